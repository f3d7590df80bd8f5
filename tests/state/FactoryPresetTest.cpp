/*
 * These tests pin down the factory preset table and what loading from it does to a processor. They
 * run from the token text of a row, through the map of plain values parsed from it, to the
 * parameters and the preset's name, file and reference values. Those stored names and values then
 * decide which row is reported, whether the modified mark shows and where the next step leads.
 * Each test builds its own processors, so the order of the tests does not matter.
 */
#include "UserFolder.h"

using namespace statetest;
using k_presets::kPresets;

namespace
{
// Expected maps are compared whole, so an extra key fails as surely as a missing one.
TEST (FactoryPresets, TokenParser)
{
    using Map = k_presets::ValueMap;
    // A token counts only with a name before its first equals sign, so "=5", "mix" and "7" are
    // dropped while "lowcut=200" beside them survives. Text that is no number reads as 0, as in
    // "a=b=c", where the value is "b=c". A leading number is kept, so "1.2x" gives 1.2. A repeated
    // key takes its last value, and letter case is preserved.
    const std::pair<const char*, Map> cases[] = {
        { "", {} },
        { "time=8 hf=2", { { "time", 8.0f }, { "hf", 2.0f } } },
        { "  mix=0.55   lowcut=150 ", { { "mix", 0.55f }, { "lowcut", 150.0f } } },
        { "mix=abc", { { "mix", 0.0f } } },
        { "mix=", { { "mix", 0.0f } } },
        { "=5 mix 7 lowcut=200", { { "lowcut", 200.0f } } },
        { "mix=0.2 mix=0.4", { { "mix", 0.4f } } },
        { "Mix=0.3 a=b=c", { { "Mix", 0.3f }, { "a", 0.0f } } },
        { "width=1.2x duck=-0.5", { { "width", 1.2f }, { "duck", -0.5f } } },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (k_presets::parseTokens (text), expected) << '"' << text << '"';

    // Row 1 is spelled out by hand, so that the table and the parser are checked together against
    // known numbers.
    EXPECT_EQ (k_presets::parseFactory (1), (Map { { "time", 8.0f }, { "hf", 2.0f }, { "predelay", 2.0f },
                                                   { "lowcut", 150.0f }, { "mix", 0.55f } }));
    // Valid rows are 0 to 42, so -1 and 43 are the nearest misses on each side. The smallest int
    // catches index arithmetic that would overflow.
    for (int outside : { -1, 43, 1000, std::numeric_limits<int>::min() })
    {
        EXPECT_TRUE (k_presets::parseFactory (outside).empty()) << outside;
        EXPECT_EQ (k_presets::row (outside), nullptr) << outside;
    }
}

// Every key of every row names a covered parameter and every value lies inside its range, so a typo in
// the table cannot silently load a default or a clamped value.
TEST (FactoryPresets, TableNamesRealParametersWithinRange)
{
    KestrelProcessor p;
    EXPECT_STREQ (kPresets[0].name, "Default");
    EXPECT_STREQ (kPresets[0].category, "");
    EXPECT_STREQ (kPresets[0].text, "");

    // A category is added only when it differs from the last one, so runs holds the stretches of
    // equal categories in table order. If a "Drums" row stood among the "Spaces" rows, "Drums"
    // would appear twice and the comparison at the end would fail. Row 0 is skipped because its
    // category is empty.
    juce::StringArray runs, names;
    for (int i = 0; i < k_presets::kCount; ++i)
    {
        const auto& row = kPresets[static_cast<size_t> (i)];
        SCOPED_TRACE (row.name);
        EXPECT_FALSE (names.contains (row.name));
        names.add (row.name);
        if (i > 0 && (runs.isEmpty() || runs[runs.size() - 1] != row.category))
            runs.add (row.category);

        for (const auto& [key, value] : k_presets::parseFactory (i))
        {
            SCOPED_TRACE (key);
            auto* q = p.tree.getParameter (key);
            // A fatal check, since an unknown key gives a null pointer that the range lookup below
            // would dereference.
            ASSERT_NE (q, nullptr);
            EXPECT_NE (q, p.getBypassParameter());
            const auto& range = q->getNormalisableRange();
            EXPECT_GE (value, range.start);
            EXPECT_LE (value, range.end);
        }
    }
    EXPECT_EQ (runs, juce::StringArray ({ "Vocals", "Drums", "Instruments", "Spaces", "Effects", "Dual" }));
    EXPECT_STREQ (kPresets[42].name, "Ambient Wash");
}

TEST (FactoryPresets, EachRowLoadsExactlyItsValues)
{
    // A fixed seed gives the same starting values on every run, so a failure can be repeated.
    juce::Random random (43);
    for (int i = 0; i < k_presets::kCount; ++i)
    {
        const auto& row = kPresets[static_cast<size_t> (i)];
        SCOPED_TRACE (row.name);
        KestrelProcessor p;
        // Starting away from the defaults matters: on a fresh processor, a load that forgot to
        // reset the parameters a row leaves out would still pass.
        randomise (p, random);
        // A user file and a reference value are planted first, so the checks below show that a
        // factory load clears both.
        p.properties().set ("presetFile", "/somewhere/else.oapreset");
        referTo (p, { { "mix", 0.1f } });
        const float wetOnly = param (p, "wetonly").getValue();
        const float bypass = param (p, "bypass").getValue();

        // The watcher joins after the randomising, so it counts only what the load itself changes.
        HostWatcher host;
        p.addListener (&host);
        p.presets().applyFactory (i);

        const auto values = k_presets::parseFactory (i);
        for (auto* q : covered (p))
        {
            SCOPED_TRACE (q->paramID);
            if (q->paramID == "wetonly")
                continue;
            // The map holds plain values while getValue is normalised from 0 to 1. Defaults are
            // therefore compared normalised, and named values are converted back to plain units
            // first, with a tolerance that suits the parameter but is never below 1e-6.
            const auto it = values.find (q->paramID);
            if (it == values.end())
                EXPECT_NEAR (q->getValue(), q->getDefaultValue(), 1e-6f);
            else
                EXPECT_NEAR (q->convertFrom0to1 (q->getValue()), it->second, std::max (plainTolerance (*q), 1e-6f));
        }
        EXPECT_EQ (param (p, "wetonly").getValue(), wetOnly);
        EXPECT_EQ (param (p, "bypass").getValue(), bypass);
        EXPECT_EQ (p.presets().presetName(), row.name);
        EXPECT_EQ (p.presets().presetFile(), juce::File());
        EXPECT_TRUE (p.presets().fileValues().empty());
        EXPECT_EQ (p.presets().factoryIndex(), i);
        EXPECT_FALSE (p.presets().presetModified());

        // Every change came inside its own gesture.
        EXPECT_GT (host.changes, 0);
        EXPECT_EQ (host.begins, host.changes);
        EXPECT_EQ (host.ends, host.changes);

        // The second load finds nothing to change.
        host.changes = host.begins = host.ends = 0;
        p.presets().applyFactory (i);
        EXPECT_EQ (host.changes, 0);
        EXPECT_EQ (host.begins, 0);
        // The watcher is destroyed before the processor, being declared later, so it must be
        // removed here or the processor would keep a dangling pointer.
        p.removeListener (&host);
    }
}

TEST (FactoryPresets, MixLockKeepsTheMix)
{
    KestrelProcessor p;
    p.properties().set ("mixlock", true);
    setPlain (p, "mix", 0.9f);
    p.presets().applyFactory (1);   // its text asks for 0.55
    EXPECT_FLOAT_EQ (plain (p, "mix"), 0.9f);
    EXPECT_FLOAT_EQ (plain (p, "lowcut"), 150.0f);
    // While the lock is on, the mix is left out of the comparison too, so 0.9 against the row's
    // 0.55 does not count as a change.
    EXPECT_FALSE (p.presets().presetModified());

    // Unlocking changes no parameter, yet the mark appears at once because the mix is compared
    // again. The next load then sets it to 0.55.
    p.properties().set ("mixlock", false);
    EXPECT_TRUE (p.presets().presetModified());
    p.presets().applyFactory (1);
    EXPECT_FLOAT_EQ (plain (p, "mix"), 0.55f);
}

TEST (FactoryPresets, OutOfRangeRowChangesNothing)
{
    KestrelProcessor p;
    p.presets().applyFactory (5);
    // One planted reference value shows whether a refused load still clears the references: the
    // size must stay 1.
    referTo (p, { { "mix", 0.1f } });
    const auto before = snapshot (p);
    for (int outside : { -1, 43 })
    {
        p.presets().applyFactory (outside);
        expectSame (before, snapshot (p));
        EXPECT_EQ (p.presets().presetName(), "Vocal Slap Room");
        EXPECT_EQ (p.presets().fileValues().size(), 1u);
    }
}

TEST (FactoryPresets, ApplyValuesTakesDefaultsForWhatItCannotUse)
{
    KestrelProcessor p;
    juce::Random random (2);
    randomise (p, random);
    const float bypass = param (p, "bypass").getValue();
    const float wetOnly = param (p, "wetonly").getValue();
    const auto fromFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("presets/From File.oapreset").getFullPathName();
    // Infinity and NaN fall back to the default, while a finite value beyond the range is clamped:
    // 1.0e6 for "lowcut" ends at the top, which is 1.0 normalised. The bypass and "wetonly" are
    // offered the opposite of their current values, so that a write to either would show. The
    // unknown key must do no harm.
    p.presets().applyValues ({ { "mix", std::numeric_limits<float>::infinity() },
                     { "width", std::numeric_limits<float>::quiet_NaN() },
                     { "lowcut", 1.0e6f },
                     { "bypass", 1.0f - bypass },
                     { "wetonly", 1.0f - wetOnly },
                     { "nothing", 3.0f } },
                   "From File", fromFile);

    EXPECT_EQ (param (p, "mix").getValue(), param (p, "mix").getDefaultValue());
    EXPECT_EQ (param (p, "width").getValue(), param (p, "width").getDefaultValue());
    EXPECT_EQ (param (p, "lowcut").getValue(), 1.0f);
    EXPECT_EQ (param (p, "bypass").getValue(), bypass);
    EXPECT_EQ (param (p, "wetonly").getValue(), wetOnly);
    EXPECT_EQ (p.presets().presetName(), "From File");
    EXPECT_EQ (p.presets().presetFile().getFullPathName(), fromFile);
    EXPECT_EQ (p.presets().factoryIndex(), -1);
}

TEST (FactoryPresets, IdentityFromTheStateProperties)
{
    // With no preset property set at all, the name and row are those of Default, unlike the
    // property that is present but empty below.
    KestrelProcessor fresh;
    EXPECT_EQ (fresh.presets().presetName(), "Default");
    EXPECT_EQ (fresh.presets().factoryIndex(), 0);
    EXPECT_FALSE (fresh.presets().mixLock());
    EXPECT_FALSE (fresh.presets().presetModified());

    struct Case { const char* preset; const char* file; int index; const char* shown; };
    // A row is found only by its exact name, so another letter case or a trailing space gives -1.
    // A preset file also gives -1, even when its name equals that of a row.
    const Case cases[] = {
        { "Piano Hall", "", 16, "Piano Hall" },
        { "piano hall", "", -1, "piano hall" },
        { "", "", -1, "" },   // present but empty: not the Default row
        { "Piano Hall", "/u/Piano Hall.oapreset", -1, "Piano Hall" },
        { "Snare Big ", "", -1, "Snare Big " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        KestrelProcessor p;
        p.properties().set ("preset", c.preset);
        p.properties().set ("presetFile", c.file);
        EXPECT_EQ (p.presets().presetName(), c.shown);
        EXPECT_EQ (p.presets().factoryIndex(), c.index);
    }
}

TEST (FactoryPresets, ModifiedMarkFollowsTheLevers)
{
    KestrelProcessor p;
    p.presets().applyFactory (2);   // "Vocal Ducked Long": width=1.2
    ASSERT_FALSE (p.presets().presetModified());

    auto& width = param (p, "width");
    const float loaded = width.getValue();
    // Offsets are normalised and added to the loaded value. They bracket the tolerance on both
    // sides: 0.8e-4 still counts as unchanged and 2.0e-4 does not. The last case returns to the
    // loaded value, which shows that the mark is worked out from the current values and does not
    // stick once set.
    struct Case { float offset; bool modified; };
    const Case cases[] = { { 0.3f, true },     { 2.0e-4f, true },  { 0.8e-4f, false },
                           { -0.8e-4f, false }, { -2.0e-4f, true }, { 0.0f, false } };
    for (const auto& c : cases)
    {
        width.setValueNotifyingHost (loaded + c.offset);
        EXPECT_EQ (p.presets().presetModified(), c.modified) << c.offset;
    }

    // A lever the text does not name is compared against its default.
    setPlain (p, "program2", 5.0f);
    EXPECT_TRUE (p.presets().presetModified());
    setPlain (p, "program2", 3.0f);
    EXPECT_FALSE (p.presets().presetModified());

    // Wet only is not part of a preset.
    setPlain (p, "wetonly", 1.0f);
    EXPECT_FALSE (p.presets().presetModified());
}

TEST (FactoryPresets, ModifiedMarkAgainstAUserFile)
{
    KestrelProcessor p;
    p.properties().set ("preset", "Mine");
    p.properties().set ("presetFile", "/u/Mine.oapreset");
    // Without reference values there is nothing to compare against.
    setPlain (p, "mix", 0.8f);
    EXPECT_FALSE (p.presets().presetModified());

    // The reference now equals the current mix, so the mark stays off until the mix moves to 0.7.
    // Locking the mix then hides that difference, as it does for factory rows.
    referTo (p, { { "mix", 0.8f } });
    EXPECT_FALSE (p.presets().presetModified());
    setPlain (p, "mix", 0.7f);
    EXPECT_TRUE (p.presets().presetModified());
    p.properties().set ("mixlock", true);
    EXPECT_FALSE (p.presets().presetModified());
}

TEST (FactoryPresets, SteppingWrapsThroughFactoryRowsAndUserFiles)
{
    // Full paths of this system, in a folder that need not exist.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto u = [&root] (const char* name) { return root.getChildFile ("u").getChildFile (name).getFullPathName(); };
    const juce::Array<juce::File> none;
    const juce::Array<juce::File> two { juce::File (u ("A.oapreset")), juce::File (u ("b.oapreset")) };
    // Targets run through one ring: rows 0 to 42, then the files in list order, here 43 and 44.
    // From row 42 a step forward gives 43 with files and 0 without. A preset found in neither list
    // enters at an end: forward gives 0, backward gives the last entry.
    struct Case { const char* preset; juce::String file; bool withFiles; int delta; int target; };
    const Case cases[] = {
        { "Ambient Wash", "", false, +1, 0 },
        { "Default", "", false, -1, 42 },
        { "Vocal Classic", "", false, +1, 2 },
        { "Vocal Classic", "", false, -1, 0 },
        { "Ambient Wash", "", true, +1, 43 },
        { "Default", "", true, -1, 44 },
        { "b", u ("b.oapreset"), true, +1, 0 },
        { "A", root.getChildFile ("U").getChildFile ("a.OAPRESET").getFullPathName(), true, -1, 42 },   // paths compare without regard to case
        { "A", u ("A.oapreset"), true, +1, 44 },
        { "Gone", u ("Gone.oapreset"), true, +1, 0 },   // a file no longer in the folder
        { "Gone", u ("Gone.oapreset"), true, -1, 44 },
        { "Renamed", "", false, -1, 42 },   // a name in neither list
        { "Renamed", "", false, +1, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.preset) + " " + juce::String (c.delta));
        KestrelProcessor p;
        p.properties().set ("preset", c.preset);
        p.properties().set ("presetFile", c.file);
        EXPECT_EQ (p.presets().stepTarget (c.delta, c.withFiles ? two : none), c.target);
    }

    // The arrows list the user folder: an empty one here, never the real user's.
    TemporaryHome temp;
    // From row 0 the steps go back to 42, forward to 0 and forward again to 1, whose low cut of
    // 150 shows that stepping loads the values as well as the name.
    KestrelProcessor p;
    p.presets().stepPreset (-1);
    EXPECT_EQ (p.presets().presetName(), "Ambient Wash");
    EXPECT_FALSE (p.presets().presetModified());
    p.presets().stepPreset (+1);
    p.presets().stepPreset (+1);
    EXPECT_EQ (p.presets().presetName(), "Vocal Classic");
    EXPECT_FLOAT_EQ (plain (p, "lowcut"), 150.0f);
}
} // namespace
