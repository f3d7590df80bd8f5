#include "UserFolder.h"
#include "support/ResourceGuard.h"
#include "state/UserPresetFiles.h"

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

using namespace statetest;

namespace
{
// Things under a preset's name that are not files and that a careless reader would hang on or read
// for ever: a FIFO, and a link to an endless device. Windows keeps both out of its folders.
#if JUCE_WINDOWS
constexpr bool kSpecialFiles = false;
void makeSpecialFiles (const juce::File&) {}
#else
constexpr bool kSpecialFiles = true;
void makeSpecialFiles (const juce::File& dir)
{
    ASSERT_EQ (mkfifo (dir.getChildFile ("Fifo.oapreset").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (dir.getChildFile ("Zero.oapreset"), false));
}
#endif

juce::StringArray names (const juce::Array<juce::File>& files)
{
    juce::StringArray list;
    for (const auto& f : files)
        list.add (f.getFileName());
    return list;
}

TEST (UserPresets, FolderAndListing)
{
    TemporaryHome temp;
    const auto dir = user_presets::folder();
#if JUCE_MAC
    EXPECT_EQ (dir, temp.home.getChildFile ("Library/Audio/Presets/ORBIS AUDIO/Tarn 480"));
#elif JUCE_LINUX
    EXPECT_EQ (dir, temp.home.getChildFile (".local/share/ORBIS AUDIO/Tarn 480"));
#elif JUCE_WINDOWS
    EXPECT_EQ (dir, temp.home.getChildFile ("Documents/ORBIS AUDIO/Tarn 480"));
#endif
    EXPECT_EQ (dir.getFileName(), "Tarn 480");
    EXPECT_EQ (dir.getParentDirectory().getFileName(), "ORBIS AUDIO");

    // No folder yet: nothing listed, and listing does not create it.
    EXPECT_TRUE (user_presets::list().isEmpty());
    EXPECT_FALSE (dir.exists());

    for (auto name : { "Cherry.oapreset", "banana.oapreset", "Apple.oapreset", "notes.txt", "old.oapreset.bak",
                       "sub/Inner.oapreset" })
        temp.write (name, presetText (""));
    dir.getChildFile ("Folder.oapreset").createDirectory();
    // Things under a preset's name that are not files: none is listed, so none can be chosen.
    makeSpecialFiles (dir);

    // Letter case does not order the list: "banana" sits between "Apple" and "Cherry".
    const auto files = user_presets::list();
    EXPECT_EQ (names (files), juce::StringArray ({ "Apple.oapreset", "banana.oapreset", "Cherry.oapreset" }));
    for (const auto& f : files)
        EXPECT_EQ (f.getParentDirectory(), dir);
}

// The file a save writes: declaration, root with product and version, one param per covered parameter
// (bypass and wet only never), plain values that read back as the very same float, CR LF line ends.
TEST (UserPresets, SaveWritesTheFileFormat)
{
    TemporaryHome temp;
    KestrelProcessor p;
    juce::Random random (11);
    randomise (p, random);
    // A switch keeps whatever normalised value it is given; a user setting is always a plain one.
    for (auto* q : covered (p))
        q->setValueNotifyingHost (q->convertTo0to1 (q->convertFrom0to1 (q->getValue())));
    setPlain (p, "lowcut", 150.0f);
    setPlain (p, "program", 0.0f);

    const auto chosen = user_presets::folder().getChildFile ("Warm Room.oapreset");
    ASSERT_TRUE (p.presets().saveUserFile (chosen));
    ASSERT_TRUE (chosen.existsAsFile());

    juce::MemoryBlock bytes;
    chosen.loadFileAsData (bytes);
    const auto text = bytes.toString();
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")) << "a line end other than CR LF";
    const auto lines = juce::StringArray::fromTokens (text.replace ("\r\n", "\n"), "\n", "");
    ASSERT_GE (lines.size(), 4) << text;
    EXPECT_EQ (lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ (lines[1], "");
    EXPECT_EQ (lines[2], "<OrbisPreset product=\"Tarn 480\" version=\"1\">");

    juce::StringArray expectedIds;
    for (auto* q : covered (p))
        if (q->paramID != "wetonly")
            expectedIds.add (q->paramID);
    ASSERT_EQ (lines.size(), expectedIds.size() + 5);   // declaration, blank, open, params, close, end
    EXPECT_EQ (lines[lines.size() - 2], "</OrbisPreset>");
    EXPECT_EQ (lines[lines.size() - 1], "");

    for (int i = 0; i < expectedIds.size(); ++i)
    {
        const auto& line = lines[i + 3];
        SCOPED_TRACE (line.toStdString());
        ASSERT_TRUE (line.startsWith ("  <param id=\"" + expectedIds[i] + "\" value=\""));
        const auto value = line.fromFirstOccurrenceOf ("value=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        EXPECT_EQ (static_cast<float> (value.getDoubleValue()), plain (p, expectedIds[i]));
    }
    EXPECT_TRUE (text.contains ("<param id=\"lowcut\" value=\"150.0\"/>"));
    EXPECT_TRUE (text.contains ("<param id=\"program\" value=\"0.0\"/>"));
    EXPECT_FALSE (text.contains ("bypass"));
    EXPECT_FALSE (text.contains ("wetonly"));

    // The save makes the file the current preset, unmodified, with the written values as reference.
    EXPECT_EQ (p.presets().presetName(), "Warm Room");
    EXPECT_EQ (p.presets().presetFile(), chosen);
    EXPECT_EQ (p.presets().factoryIndex(), -1);
    EXPECT_FALSE (p.presets().presetModified());
    EXPECT_EQ (p.presets().fileValues().size(), static_cast<size_t> (expectedIds.size()));
    EXPECT_EQ (p.presets().fileValues().at ("lowcut"), 150.0f);

    // No temporary file is left beside the target.
    EXPECT_EQ (user_presets::folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (UserPresets, RoundTripOfEveryParameter)
{
    TemporaryHome temp;
    KestrelProcessor p;
    juce::Random random (5);
    randomise (p, random);
    const auto saved = snapshot (p);
    const auto file = user_presets::folder().getChildFile ("Round.oapreset");
    ASSERT_TRUE (p.presets().saveUserFile (file));

    // Bypass and wet only differ between save and load: the file must carry neither.
    randomise (p, random);
    auto& bypass = *p.getBypassParameter();
    bypass.setValueNotifyingHost (saved.values[static_cast<size_t> (bypass.getParameterIndex())] < 0.5f ? 1.0f : 0.0f);
    setPlain (p, "wetonly", plain (p, "wetonly") < 0.5f ? 1.0f : 0.0f);
    p.properties().set ("preset", "Other");
    p.properties().set ("presetFile", "");
    const auto before = snapshot (p);
    p.presets().refreshFileValues ({});   // no reference before the load

    p.presets().applyUserFile (file);
    for (auto* q : p.getParameters())
    {
        const auto index = static_cast<size_t> (q->getParameterIndex());
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (q);
        SCOPED_TRACE (ranged->paramID.toStdString());
        if (q == &bypass || ranged->paramID == "wetonly")
            EXPECT_EQ (q->getValue(), before.values[index]);
        else
            EXPECT_NEAR (ranged->convertFrom0to1 (q->getValue()), ranged->convertFrom0to1 (saved.values[index]),
                         plainTolerance (*ranged));
    }
    EXPECT_EQ (p.presets().presetName(), "Round");
    EXPECT_EQ (p.presets().presetFile(), file);
    EXPECT_FALSE (p.presets().presetModified());
    EXPECT_EQ (p.presets().fileValues().count ("mix"), 1u);
}

TEST (UserPresets, SaveNameRules)
{
    TemporaryHome temp;
    const auto dir = user_presets::folder();
    const std::pair<const char*, const char*> cases[] = {
        { "Warm", "Warm.oapreset" },
        { "Warm.txt", "Warm.oapreset" },
        { "Warm.oapreset", "Warm.oapreset" },
        { "Warm.OAPRESET", "Warm.oapreset" },
        { "Big.Hall.v2", "Big.Hall.oapreset" },
        // A name never makes a folder: the separator is replaced and the file lies at the top.
        { "deeper/Room 1.2", "deeper-Room 1.oapreset" },
    };
    for (const auto& [typed, written] : cases)
    {
        SCOPED_TRACE (typed);
        dir.deleteRecursively();
        KestrelProcessor p;
        const auto target = dir.getChildFile (written);
        ASSERT_TRUE (p.presets().saveUserFile (dir.getChildFile (typed)));
        EXPECT_TRUE (target.existsAsFile());
        EXPECT_EQ (p.presets().presetFile(), target);
        EXPECT_EQ (p.presets().presetName(), target.getFileNameWithoutExtension());
        // Only the file of the written name (a typed name may differ from it in letter case only, which
        // names the same file where names ignore case).
        EXPECT_EQ (names (dir.findChildFiles (juce::File::findFilesAndDirectories, false)), juce::StringArray { written });
    }

    // The save dialog proposes the current preset's name, "My Preset" for Default.
    KestrelProcessor p;
    EXPECT_EQ (p.presets().proposedUserFile(), dir.getChildFile ("My Preset.oapreset"));
    p.presets().applyFactory (1);
    EXPECT_EQ (p.presets().proposedUserFile(), dir.getChildFile ("Vocal Classic.oapreset"));
    ASSERT_TRUE (p.presets().saveUserFile (dir.getChildFile ("Mine")));
    EXPECT_EQ (p.presets().proposedUserFile(), dir.getChildFile ("Mine.oapreset"));
}

// A save never writes a file without a name: a name that is blank or dots alone once its extension is
// dropped is refused with nothing written or changed, and the dialog never proposes such a name. A fresh
// instance's parked slot holds the Default preset and says so.
TEST (UserPresets, NoPresetWithoutAName)
{
    TemporaryHome temp;
    const auto dir = user_presets::folder();
    dir.createDirectory();
    for (const char* typed : { ".oapreset", "   .oapreset", "...", " ", "..oapreset", " . .txt" })
    {
        SCOPED_TRACE (typed);
        KestrelProcessor p;
        p.presets().applyFactory (2);
        const auto before = snapshot (p);
        EXPECT_FALSE (p.presets().saveUserFile (dir.getChildFile (typed)));
        expectSame (snapshot (p), before);
        EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    }

    // Names a preset can carry that would make a blank, hidden or doubled proposal.
    const std::pair<const char*, const char*> proposals[] = {
        { "", "My Preset" },           { ".oapreset", "My Preset" }, { "  ", "My Preset" },
        { "...", "My Preset" },        { " Warm ", "Warm" },         { "Warm.oapreset", "Warm" },
        { "Warm.OAPRESET.oapreset", "Warm" }, { "Big.Hall", "Big.Hall" },
    };
    for (const auto& [name, proposed] : proposals)
    {
        SCOPED_TRACE (name);
        KestrelProcessor p;
        p.presets().applyFactory (2);
        p.presets().setIdentity (name, dir.getChildFile ("elsewhere.oapreset").getFullPathName());
        EXPECT_EQ (p.presets().proposedUserFile().getFullPathName(),
                   dir.getChildFile (juce::String (proposed) + ".oapreset").getFullPathName());
    }

    // B on a fresh instance shows what it holds, and saving from it proposes "My Preset".
    KestrelProcessor p;
    EXPECT_EQ (p.compare().parked().preset, "Default");
    p.compare().abSelect (1);
    EXPECT_EQ (p.presets().presetName(), "Default");
    p.compare().copyToOther();
    p.compare().abSelect (0);
    EXPECT_EQ (p.presets().presetName(), "Default");
    EXPECT_EQ (p.presets().proposedUserFile(), dir.getChildFile ("My Preset.oapreset"));
}

// Loading reads only what is usable: bypass and wet only never, values that are no finite float not at
// all (the parameter takes its default and is not shown as modified), a missing value as 0, the last of
// duplicates, any letter case of tags.
TEST (UserPresets, LoadTakesOnlyUsableEntries)
{
    TemporaryHome temp;
    KestrelProcessor p;
    setPlain (p, "wetonly", 1.0f);
    p.getBypassParameter()->setValueNotifyingHost (1.0f);
    setPlain (p, "time", 10.0f);
    setPlain (p, "width", 1.5f);
    setPlain (p, "lowcut", 300.0f);

    const auto file = temp.write ("Odd.oapreset",
                                  presetText (paramText ("mix", "0.3") + paramText ("bypass", "0") + paramText ("wetonly", "0")
                                                  + paramText ("time", "nan") + paramText ("width", "inf")
                                                  + paramText ("duck", "1e300")
                                                  + "<param id=\"predelay\"/>" + paramText ("hf", "1") + "<PARAM id=\"hf\" value=\"2\"/>"
                                                  + paramText ("nothing", "5") + "<other id=\"lf\" value=\"3\"/>",
                                              "orbisPRESET"));
    p.presets().applyUserFile (file);
    EXPECT_FLOAT_EQ (plain (p, "mix"), 0.3f);
    EXPECT_EQ (plain (p, "wetonly"), 1.0f);
    EXPECT_EQ (p.getBypassParameter()->getValue(), 1.0f);
    for (auto id : { "time", "width", "duck", "lowcut", "lf" })
        EXPECT_EQ (param (p, id).getValue(), param (p, id).getDefaultValue()) << id;
    EXPECT_EQ (param (p, "predelay").getValue(), param (p, "predelay").convertTo0to1 (0.0f));
    EXPECT_EQ (plain (p, "hf"), 2.0f);
    EXPECT_EQ (p.presets().presetName(), "Odd");

    const k_presets::ValueMap expected { { "mix", 0.3f }, { "predelay", 0.0f }, { "hf", 2.0f }, { "nothing", 5.0f } };
    EXPECT_EQ (p.presets().fileValues(), expected);
    EXPECT_FALSE (p.presets().presetModified());

    // A file naming only the mix loads it and puts everything else back to its default.
    juce::Random random (3);
    randomise (p, random);
    setPlain (p, "wetonly", 0.0f);
    p.presets().applyUserFile (temp.write ("Mix only.oapreset", presetText (paramText ("mix", "0.25"))));
    for (auto* q : covered (p))
        if (q->paramID != "mix")
            EXPECT_EQ (q->getValue(), q->getDefaultValue()) << q->paramID;
    EXPECT_FLOAT_EQ (plain (p, "mix"), 0.25f);
}

// A file that cannot be used changes nothing at all: parameters, preset identity, the reference values.
TEST (UserPresets, UnusableFilesChangeNothing)
{
    TemporaryHome temp;
    const auto dir = user_presets::folder();
    juce::Random random (9);
    juce::MemoryBlock junk (10 * 1024 * 1024);
    for (size_t i = 0; i < junk.getSize(); ++i)
        junk[i] = static_cast<char> (random.nextInt (256));
    const auto bigJunk = dir.getChildFile ("Big.oapreset");
    dir.createDirectory();
    bigJunk.replaceWithData (junk.getData(), junk.getSize());

    // A valid root padded to 10 MB with a comment, but for the wrong product.
    const auto bigForeign = temp.write ("BigForeign.oapreset",
                                        presetText ("<!--" + juce::String::repeatedString ("x", 10 * 1024 * 1024) + "-->"
                                                        + paramText ("mix", "0.9"),
                                                    "OrbisPreset", "Other 480"));

    // A preset whose last byte starts a multi-byte sequence that the file does not hold.
    const auto malformed = dir.getChildFile ("Malformed.oapreset");
    const juce::String start ("<OrbisPreset product=\"Tarn 480\">");
    juce::MemoryBlock bytes (start.toRawUTF8(), start.getNumBytesAsUTF8());
    bytes.append ("\xff", 1);
    malformed.replaceWithData (bytes.getData(), bytes.getSize());
    // A whole preset but for an overlong form of "G" in a comment, which the framework's check passes.
    const auto overlong = dir.getChildFile ("Overlong.oapreset");
    const auto text = presetText ("<!--@@-->" + paramText ("mix", "0.9")).toStdString();
    const auto at = text.find ("@@");
    const auto withOverlong = text.substr (0, at) + "\xc1\x87" + text.substr (at + 2);
    overlong.replaceWithData (withOverlong.data(), withOverlong.size());

    const std::pair<const char*, juce::File> cases[] = {
        { "empty path", juce::File() },
        { "missing", dir.getChildFile ("Missing.oapreset") },
        { "folder", dir.getChildFile ("Folder.oapreset") },
        { "empty file", temp.write ("Empty.oapreset", "") },
        { "not XML", temp.write ("Text.oapreset", "time=3 mix=0.9") },
        { "cut off", temp.write ("Cut.oapreset", "<OrbisPreset product=\"Tarn 480\" version=\"1\">" + paramText ("mix", "0.9")) },
        { "other root", temp.write ("Root.oapreset", presetText (paramText ("mix", "0.9"), "Kestrel")) },
        { "product case", temp.write ("Case.oapreset", presetText (paramText ("mix", "0.9"), "OrbisPreset", "tarn 480")) },
        { "no product", temp.write ("None.oapreset", "<OrbisPreset>" + paramText ("mix", "0.9") + "</OrbisPreset>") },
        { "10 MB of noise", bigJunk },
        { "10 MB, other product", bigForeign },
        { "malformed UTF-8", malformed },
        { "overlong UTF-8", overlong },
        { "instruction inside", temp.write ("Pi.oapreset", presetText ("<?pi?>0" + paramText ("mix", "0.9"))) },
        { "cut inside the root tag", temp.write ("CutRoot.oapreset", "<OrbisPreset product=\"Tarn 480\"") },
        { "cut after the root's name", temp.write ("CutName.oapreset", "<?xml version=\"1.0\"?>\n<OrbisPreset") },
        { "40,000 levels deep", temp.write ("Deep.oapreset", presetText (juce::String::repeatedString ("<p>", 40000)
                                                                           + juce::String::repeatedString ("</p>", 40000))) },
        { "FIFO", dir.getChildFile ("Fifo.oapreset") },
        { "link to /dev/zero", dir.getChildFile ("Zero.oapreset") },
        { "valid but over the size limit", temp.write ("Huge.oapreset", presetText ("<!--" + juce::String::repeatedString ("x", 5 * 1024 * 1024)
                                                                                       + "-->" + paramText ("mix", "0.9"))) },
    };
    dir.getChildFile ("Folder.oapreset").createDirectory();
    makeSpecialFiles (dir);

    for (const auto& [what, file] : cases)
    {
        SCOPED_TRACE (what);
        if (! kSpecialFiles && ! file.exists())
            continue;
        // A FIFO would block for ever and /dev/zero fill memory: either ends the test program instead.
        const ResourceGuard guard (60, std::size_t { 1 } << 30);
        KestrelProcessor p;
        p.presets().applyFactory (4);
        setPlain (p, "mix", 0.42f);
        referTo (p, { { "mix", 0.5f } });
        const auto before = snapshot (p);
        p.presets().applyUserFile (file);
        expectSame (snapshot (p), before);
        EXPECT_EQ (p.presets().fileValues(), (k_presets::ValueMap { { "mix", 0.5f } }));
    }
}

// A write that cannot happen leaves the target, the preset identity and the reference values alone,
// and leaves no temporary file behind.
TEST (UserPresets, FailedSaveChangesNothing)
{
    TemporaryHome temp;
    const auto dir = user_presets::folder();
    const auto blocker = temp.write ("Blocker.oapreset", "not a folder");
    temp.write ("Taken.oapreset/inside.txt", "kept");

    // Folder permissions do not stop the superuser, so the failures here come from the file system itself:
    // a name longer than it takes, and a target that is a folder with something in it.
    const juce::File targets[] = { dir.getChildFile (juce::String::repeatedString ("x", 300)), dir.getChildFile ("Taken.oapreset") };
    for (const auto& chosen : targets)
    {
        SCOPED_TRACE (chosen.getFullPathName());
        KestrelProcessor p;
        p.presets().applyFactory (2);
        referTo (p, { { "mix", 0.5f } });
        const auto before = snapshot (p);
        EXPECT_FALSE (p.presets().saveUserFile (chosen));
        expectSame (snapshot (p), before);
        EXPECT_EQ (p.presets().fileValues(), (k_presets::ValueMap { { "mix", 0.5f } }));
        EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
        EXPECT_TRUE (dir.getChildFile ("Taken.oapreset").isDirectory());
        EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    }
}

TEST (UserPresets, ArrowsStepThroughFactoryRowsAndUserFiles)
{
    TemporaryHome temp;
    KestrelProcessor maker;
    setPlain (maker, "mix", 0.2f);
    ASSERT_TRUE (maker.presets().saveUserFile (user_presets::folder().getChildFile ("b")));
    setPlain (maker, "mix", 0.1f);
    ASSERT_TRUE (maker.presets().saveUserFile (user_presets::folder().getChildFile ("A")));

    KestrelProcessor p;
    p.presets().applyFactory (42);
    const char* forward[] = { "A", "b", "Default", "Vocal Classic" };
    for (auto name : forward)
    {
        p.presets().stepPreset (+1);
        EXPECT_EQ (p.presets().presetName(), name);
    }
    const char* backward[] = { "Default", "b", "A", "Ambient Wash" };
    for (auto name : backward)
    {
        p.presets().stepPreset (-1);
        EXPECT_EQ (p.presets().presetName(), name);
    }
    p.presets().stepPreset (+1);
    EXPECT_FLOAT_EQ (plain (p, "mix"), 0.1f);
    EXPECT_EQ (p.presets().presetFile(), user_presets::folder().getChildFile ("A.oapreset"));
    EXPECT_FALSE (p.presets().presetModified());

    // A current file that has gone from the folder steps to either end of the combined list.
    p.presets().presetFile().deleteFile();
    p.presets().stepPreset (-1);
    EXPECT_EQ (p.presets().presetName(), "b");
    p.presets().applyUserFile (user_presets::folder().getChildFile ("b.oapreset"));
    user_presets::folder().getChildFile ("b.oapreset").deleteFile();
    p.presets().stepPreset (+1);
    EXPECT_EQ (p.presets().presetName(), "Default");
}
} // namespace
