/*
 * Pins down the parameters as a host and a typing user meet them: their order, names, defaults and
 * step counts, then the choice lists, the mappings between normalised and plain values, and the
 * reading of text. Typed text is followed along two paths: params::readTyped gives a plain value
 * or none, while getValueForText gives the host a normalised value. No test sets a parameter, so
 * each new processor still stands at its defaults.
 */
#include "Parameters.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// What one parameter must report. The place of a row in kTable is part of the expectation, since
// rows are compared with the host's list index by index.
struct Row
{
    const char* id;
    const char* name;
    // In the parameter's own units, not normalised: the index for a choice (10 for "time" is the
    // entry "2.8 s"), 0 or 1 for a switch.
    float defaultPlain;
    int steps;   // 0: continuous
    const char* defaultText;
};

// The host-visible parameter table, in host index order.
const Row kTable[] = {
    { "program", "Program", 0, 6, "Reverb" },       { "time", "Decay", 10, 16, "2.8 s" },
    { "lf", "Low decay", 1, 4, "x 1.0" },           { "hf", "High decay", 2, 4, "x 0.50" },
    { "predelay", "Predelay", 2, 4, "40 ms" },       { "ldelay", "Delay left", 0, 64, "0 ms" },
    { "rdelay", "Delay right", 0, 64, "0 ms" },      { "phase", "Phase", 0, 16, "0.0 ms" },
    { "chorus", "Chorus", 0, 4, "I" },              { "echo", "Echo", 0, 64, "0 ms" },
    { "outputs", "Outputs", 1, 2, "Front" },        { "mix", "Mix", 0.458832f, 0, "13 %" },
    { "wetonly", "Wet only", 0, 2, "Off" },         { "noise", "Noise", 0, 2, "Off" },
    { "bypass", "Bypass", 0, 2, "Off" },            { "duck", "Duck", 0, 0, "0 %" },
    { "lowcut", "Low cut", 20, 0, "Off" },          { "highcut", "High cut", 20000, 0, "Off" },
    { "preplus", "Pre+ time", 0, 0, "0.0 ms" },     { "presync", "Pre+ sync", 0, 2, "Off" },
    { "prenote", "Pre+ note", 3, 10, "1/16" },      { "width", "Width", 1, 0, "100 %" },
    { "dual", "Dual", 0, 2, "Off" },                { "routing", "Dual routing", 0, 2, "Parallel" },
    { "balance", "Dual balance", 0.5f, 0, "50 : 50" },
    { "program2", "Program 2", 3, 6, "Chorus" },    { "time2", "Decay 2", 10, 16, "2.8 s" },
    { "lf2", "Low decay 2", 1, 4, "x 1.0" },        { "hf2", "High decay 2", 2, 4, "x 0.50" },
    { "predelay2", "Predelay 2", 2, 4, "40 ms" },   { "ldelay2", "Delay left 2", 0, 64, "0 ms" },
    { "rdelay2", "Delay right 2", 0, 64, "0 ms" },  { "phase2", "Phase 2", 0, 16, "0.0 ms" },
    { "chorus2", "Chorus 2", 0, 4, "I" },           { "echo2", "Echo 2", 0, 64, "0 ms" },
};

TEST (ParameterSet, HostSeesTheTableInOrder)
{
    KestrelProcessor p;
    const auto& hosted = p.getParameters();
    // Stops the test on a mismatch, because the loop below runs to the host's count and would read
    // past the end of kTable if there were more parameters than rows.
    ASSERT_EQ (hosted.size(), static_cast<int> (std::size (kTable)));

    for (int i = 0; i < hosted.size(); ++i)
    {
        const auto& row = kTable[i];
        SCOPED_TRACE (row.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (hosted[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), row.id);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_EQ (ranged->getName (100), row.name);
        // The default is held normalised and converted back here. Near 20000 neighbouring floats
        // lie about 0.002 apart, so for "highcut" this tolerance demands an exact hit.
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getDefaultValue()), row.defaultPlain, 1e-5f);
        EXPECT_EQ (ranged->getCurrentValueAsText(), row.defaultText);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        // Steps count the values, both ends included: a range of 0 to 63 has 64. A continuous
        // parameter must report JUCE's default number instead.
        if (row.steps > 0)
            EXPECT_EQ (ranged->getNumSteps(), row.steps);
        else
            EXPECT_EQ (ranged->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
        EXPECT_EQ (p.tree.getParameter (row.id), ranged);
    }
}

TEST (ParameterSet, ChoiceListsAndIntRanges)
{
    KestrelProcessor p;
    // Only for IDs of choice parameters: the cast gives null for other kinds, and its result is
    // used unchecked.
    auto choices = [&] (const char* id) { return dynamic_cast<juce::AudioParameterChoice*> (p.tree.getParameter (id))->choices; };

    EXPECT_EQ (choices ("program"), juce::StringArray ({ "Reverb", "Delay", "Phase", "Chorus", "Echo", "Space" }));
    EXPECT_EQ (choices ("outputs"), juce::StringArray ({ "Rear", "Front" }));
    EXPECT_EQ (choices ("hf2"), juce::StringArray ({ "x 0.25", "x 0.33", "x 0.50", "max" }));
    // Ordered by length, with a triplet at 2/3 and a dotted note at 3/2 of the plain one: 1/8T
    // lasts 1/12, 1/16D lasts 3/32, 1/8 lasts 4/32. The parameter's value is the index, so a new
    // entry in the middle would shift the meaning of those after it.
    EXPECT_EQ (choices ("prenote"),
               juce::StringArray ({ "1/64", "1/32", "1/16T", "1/16", "1/8T", "1/16D", "1/8", "1/4T", "1/8D", "1/4" }));
    EXPECT_EQ (choices ("time")[0], "0.4 s");
    EXPECT_EQ (choices ("time")[15], "4.5 s");

    for (const char* id : { "ldelay", "rdelay", "echo", "phase2" })
    {
        auto* param = dynamic_cast<juce::AudioParameterInt*> (p.tree.getParameter (id));
        ASSERT_NE (param, nullptr) << id;
        EXPECT_EQ (param->getRange().getStart(), 0);
        // The prefix test covers "phase2" as well. The end is inclusive, so 15 goes with the 16
        // steps in kTable and 63 with 64.
        EXPECT_EQ (param->getRange().getEnd(), juce::String (id).startsWith ("phase") ? 15 : 63);
    }
}

// Continuous ranges: the log mapping of the cuts and the 0.5 skew of Pre+.
TEST (ParameterSet, ContinuousRangeMappings)
{
    KestrelProcessor p;
    auto plainAt = [&] (const char* id, float normalised) { return p.tree.getParameter (id)->convertFrom0to1 (normalised); };
    auto normalisedAt = [&] (const char* id, float plain) { return p.tree.getParameter (id)->convertTo0to1 (plain); };

    // Halfway along a log range lies the geometric mean of its ends: 200 is the root of 20 x 2000,
    // and 4472.136 the root of 1000 x 20000.
    EXPECT_NEAR (plainAt ("lowcut", 0.5f), 200.0f, 0.01f);
    EXPECT_NEAR (plainAt ("highcut", 0.5f), 4472.136f, 0.05f);
    EXPECT_NEAR (plainAt ("lowcut", 0.0f), 20.0f, 1e-4f);
    EXPECT_NEAR (plainAt ("highcut", 1.0f), 20000.0f, 0.01f);
    EXPECT_NEAR (normalisedAt ("lowcut", 2.0f), 0.0f, 1e-6f);       // clamped below the range
    EXPECT_NEAR (normalisedAt ("highcut", 50000.0f), 1.0f, 1e-6f);  // and above it
    EXPECT_NEAR (normalisedAt ("lowcut", 200.0f), 0.5f, 1e-5f);
    // A skew of 0.5 squares the position: 0.5 squared is 0.25, and a quarter of 250 ms is 62.5 ms.
    EXPECT_NEAR (plainAt ("preplus", 0.5f), 62.5f, 1e-4f);
    EXPECT_NEAR (plainAt ("preplus", 1.0f), 250.0f, 1e-4f);
    EXPECT_NEAR (plainAt ("mix", 0.25f), 0.25f, 1e-6f);
    EXPECT_NEAR (plainAt ("width", 0.25f), 0.5f, 1e-6f);

    // Host text entry goes through the default parsing of each kind.
    EXPECT_NEAR (p.tree.getParameter ("lowcut")->getValueForText ("200"), 0.5f, 1e-5f);
}

// Whatever a user types into a host's parameter field, the parameter gets a value in its range: "nan"
// reads like text without a number, infinities clamp to the ends.
TEST (ParameterSet, TypedTextGivesAValueInRange)
{
    KestrelProcessor p;
    struct Case { const char* text; float normalised; };
    // "nAnccA" and "information" begin like nan and inf, which catches a parser that is content
    // with the prefix.
    const Case cases[] = { { "nan", 0.0f }, { "-NaN", 0.0f }, { "nAnccA", 0.0f }, { "inf", 1.0f }, { "-inf", 0.0f },
                           { "abc", 0.0f }, { "information", 0.0f } };
    for (auto* q : p.getParameters())
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (q))
            for (const auto& c : cases)
            {
                // All texts but "inf" are expected to act as a plain 0 brought into the
                // parameter's range: "lowcut" starts at 20, so 0 lands on its lower end.
                const float expected = juce::String (c.text) == "information" || c.normalised == 0.0f
                                           ? f->convertTo0to1 (0.0f) : c.normalised;
                EXPECT_EQ (q->getValueForText (c.text), expected) << f->paramID << " \"" << c.text << "\"";
            }
}

// A parameter's own text reads back as the value it shows, in the host and in the editor's field: for
// every parameter and values across its range, text -> value -> text gives the same text.
TEST (ParameterSet, ShownTextReadsBackAsItsValue)
{
    KestrelProcessor p;
    for (auto* q : p.getParameters())
    {
        auto* r = dynamic_cast<juce::RangedAudioParameter*> (q);
        if (dynamic_cast<juce::AudioParameterBool*> (q) != nullptr)
            continue;
        // 1/64 is exact in binary, so the sum gathers no error and the loop takes 65 values, 1.0
        // included.
        for (float n = 0.0f; n <= 1.0f; n += 1.0f / 64.0f)
        {
            const auto shown = q->getText (n, 40);
            // Asked separately because getValueForText returns a value even for text it cannot
            // read, which could match by luck at the bottom of a range.
            ASSERT_TRUE (params::readTyped (*r, shown).has_value()) << r->paramID << " \"" << shown << "\"";
            // Texts are compared, not values: shown text is rounded, so reading it back need not
            // return n itself.
            EXPECT_EQ (q->getText (q->getValueForText (shown), 40), shown) << r->paramID << " at " << n;
        }
    }
}

// Typed the way players type: units left out or abbreviated, any letter case, the nearest choice for a
// number between choices; out of range clamps; text that names no value is no value.
TEST (ParameterSet, TypedTextAsPlayersTypeIt)
{
    KestrelProcessor p;
    // An empty plain value means that the number is not compared, not that reading should fail.
    // "mix" needs this, as its plain value is not the share it shows: the default 0.458832 reads
    // "13 %".
    struct Case { const char* id; const char* typed; std::optional<float> plain; const char* shown; };
    const Case cases[] = {
        { "time", "2.8", 10.0f, "2.8 s" },        { "time", "2.7 S", 10.0f, "2.8 s" },
        { "time", "9", 15.0f, "4.5 s" },          { "lf", "1.5", 2.0f, "x 1.5" },
        { "hf", "MAX", 3.0f, "max" },             { "hf", "0.3", 1.0f, "x 0.33" },
        { "chorus", "ii", 1.0f, "II" },           { "program2", "echo", 4.0f, "Echo" },
        { "prenote", "1/8t", 4.0f, "1/8T" },      { "ldelay", "120", 24.0f, "120 ms" },
        { "echo2", "400 ms", 80.0f, "315 ms" },   { "phase", "6", 7.0f, "5.9 ms" },
        { "mix", "50", std::nullopt, "50 %" },    { "width", "150 %", 1.5f, "150 %" },
        { "width", "-20", -0.2f, "0 %" },         { "lowcut", "1.5k", 1500.0f, "1.50 kHz" },
        { "lowcut", "off", 20.0f, "Off" },        { "highcut", "8 kHz", 8000.0f, "8.00 kHz" },
        { "preplus", "62.5", 62.5f, "62.5 ms" },  { "balance", "75 : 25", 0.25f, "75 : 25" },
        { "balance", "40", 0.4f, "60 : 40" },
        // A decimal comma reads as the point: the host's text box and the editor's field alike.
        { "time", "2,2", 8.0f, "2.2 s" },         { "lf", "1,5", 2.0f, "x 1.5" },
        { "preplus", "62,5 ms", 62.5f, "62.5 ms" }, { "highcut", "8,5 kHz", 8500.0f, "8.50 kHz" },
        { "balance", "62,5 : 37,5", 0.375f, "62 : 38" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " \"" + c.typed + "\"");
        auto& q = *p.tree.getParameter (c.id);
        // The value read may lie outside the range: "400 ms" for "echo2" gives 400 / 5 = 80,
        // though the range ends at 63. The clamp shows in the text further down, 63 x 5 = 315 ms.
        const auto read = params::readTyped (q, c.typed);
        ASSERT_TRUE (read.has_value());
        if (c.plain)
            EXPECT_NEAR (*read, *c.plain, 1e-4f);
        EXPECT_EQ (q.getText (q.getValueForText (c.typed), 40), c.shown);
    }

    // One ID or more for choices, whole numbers and continuous values. Unreadable text must give
    // no value here, which a caller can tell apart from a typed 0.
    for (const char* id : { "time", "chorus", "prenote", "ldelay", "mix", "lowcut", "balance" })
        for (const char* typed : { "", "abc", "nan", "  " })
            EXPECT_FALSE (params::readTyped (*p.tree.getParameter (id), typed).has_value()) << id << " \"" << typed << "\"";
    // A balance is the second share of the sum, as 25 / (75 + 25) = 0.25. That needs two finite
    // shares, neither negative, with a sum above zero; a lone "40" is fine, but a colon with
    // nothing after it is not.
    for (const char* typed : { "inf : 3", "0 : 0", "-5 : 20", "50 :" })
        EXPECT_FALSE (params::readTyped (*p.tree.getParameter ("balance"), typed).has_value()) << typed;
}
} // namespace
