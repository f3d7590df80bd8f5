// What the preset menu's actions do with the player's files, the windows answered by the test: saving
// asks before it replaces, a name never makes a folder, files that will not load say why and are stepped
// over, presets are renamed and deleted in the window, and the folder's path is told when no file browser
// shows it.
#include "EditorRig.h"
#include "editor/FolderOpener.h"
#include "state/UserFolder.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
using statetest::paramText;
using statetest::presetText;

// Stands in for the windows: records what the actions say and ask, and answers as told.
struct Player
{
    juce::StringArray told, asked, saveTitles, nameTitles;
    std::deque<bool> confirms;                 // answers to the questions, in turn; no when none is left
    std::deque<juce::File> saveChoices;        // what the save dialog returns when it opens, in turn
    std::optional<juce::String> typedName;     // what the rename window returns
    bool folderOpens = true;

    explicit Player (kedit::Actions& actions)
    {
        auto& d = actions.dialogs;
        d.tell = [this] (const juce::String&, const juce::String& message) { told.add (message); };
        d.confirm = [this] (const juce::String&, const juce::String& question, const juce::String&,
                            kedit::Dialogs::Answer answer) {
            asked.add (question);
            const bool yes = ! confirms.empty() && confirms.front();
            if (! confirms.empty())
                confirms.pop_front();
            answer (yes);
        };
        d.askName = [this] (const juce::String& title, const juce::String&, const juce::String&, const juce::String&,
                            kedit::Dialogs::NameAnswer answer) {
            nameTitles.add (title);
            answer (typedName);
        };
        d.chooseSaveFile = [this] (const juce::String& title, const juce::File&, kedit::Dialogs::FileAnswer answer) {
            saveTitles.add (title);
            if (saveChoices.empty())
                return answer (juce::File());
            const auto chosen = saveChoices.front();
            saveChoices.pop_front();
            answer (chosen);
        };
        d.chooseLoadFile = [] (const juce::String&, const juce::File&, kedit::Dialogs::FileAnswer) {};
        d.showFolder = [this] (const juce::File&, std::function<void()> failed) {
            if (! folderOpens)
                failed();
        };
    }
};

juce::String textOf (const juce::File& f)
{
    return f.loadFileAsString();
}

struct Rig
{
    statetest::TemporaryHome home;
    Open open;
    Player player { open.editor->actions };
    juce::File dir = user_presets::folder();

    Rig() { dir.createDirectory(); }
    kedit::Actions& actions() { return open.editor->actions; }
    juce::File write (const juce::String& name, const juce::String& text) const { return home.write (name, text); }
};

// Whatever was typed, an existing preset is replaced only when the player says so; "no" leaves the file,
// the settings and the preset shown as they were.
TEST (PresetActions, SavingAsksBeforeReplacingWhateverWasTyped)
{
    struct Case
    {
        const char* typed;
        bool exists, replace;
    };
    const Case cases[] = {
        { "Vocal Dark Ballad", true, false },          { "Vocal Dark Ballad", true, true },
        { "Vocal Dark Ballad.oapreset", true, false }, { "Vocal Dark Ballad.txt", true, true },
        { "Fresh Name", false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.typed) + (c.replace ? ", replace" : ", keep"));
        Rig rig;
        const auto existing = rig.write ("Vocal Dark Ballad.oapreset", presetText (paramText ("mix", "0.25")));
        const auto before = textOf (existing);
        rig.open.processor.presets().applyFactory (2);
        rig.open.setPlain ("mix", 0.75f);
        const auto shownBefore = rig.open.processor.presets().presetName();
        rig.player.confirms.push_back (c.replace);

        rig.actions().saveChosen (rig.dir.getChildFile (c.typed));
        EXPECT_EQ (rig.player.asked.size(), c.exists ? 1 : 0);
        const auto target = juce::String (c.typed).startsWith ("Vocal") ? existing : rig.dir.getChildFile ("Fresh Name.oapreset");
        if (c.exists && ! c.replace)
        {
            EXPECT_EQ (textOf (existing), before);
            EXPECT_EQ (rig.open.processor.presets().presetName(), shownBefore);
        }
        else
        {
            EXPECT_NE (textOf (target), before);
            EXPECT_EQ (rig.open.processor.presets().presetFile(), target);
        }
        EXPECT_FLOAT_EQ (rig.open.plain ("mix"), 0.75f);
        EXPECT_TRUE (rig.player.told.isEmpty()) << rig.player.told[0];
        EXPECT_EQ (rig.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), c.exists ? 1 : 2);
    }
}

// A name that names nothing brings the save dialog back, saying why, instead of a message to dismiss;
// what is typed there then saves.
TEST (PresetActions, ARefusedNameReopensTheSaveDialog)
{
    Rig rig;
    rig.player.saveChoices.push_back (rig.dir.getChildFile ("Second Try"));
    rig.actions().saveChosen (rig.dir.getChildFile (" ..oapreset"));
    ASSERT_EQ (rig.player.saveTitles.size(), 1);
    EXPECT_TRUE (rig.player.saveTitles[0].contains ("name")) << rig.player.saveTitles[0];
    EXPECT_TRUE (rig.player.told.isEmpty());
    EXPECT_TRUE (rig.dir.getChildFile ("Second Try.oapreset").existsAsFile());
    EXPECT_EQ (rig.dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// A preset name is never a path: what is typed becomes one file at the top of the folder, which the menu
// lists, and the player is told how the name was changed.
TEST (PresetActions, ANameWithSeparatorsStaysOneFileAtTheTop)
{
    struct Case
    {
        const char* typed;
        const char* saved;
    };
    const Case cases[] = {
        { "a/b", "a-b" },
        { "Drums/Room 1.2", "Drums-Room 1" },
        { "deep/er/Hall", "deep-er-Hall" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        Rig rig;
        rig.actions().saveChosen (rig.dir.getChildFile (c.typed));
        const auto saved = rig.dir.getChildFile (juce::String (c.saved) + ".oapreset");
        EXPECT_TRUE (saved.existsAsFile());
        EXPECT_EQ (rig.dir.getNumberOfChildFiles (juce::File::findDirectories), 0);
        EXPECT_EQ (user_presets::list(), juce::Array<juce::File> ({ saved }));
        EXPECT_EQ (rig.open.processor.presets().presetName(), c.saved);
        ASSERT_EQ (rig.player.told.size(), 1);
        EXPECT_TRUE (rig.player.told[0].contains (c.saved) && rig.player.told[0].contains ("/")) << rig.player.told[0];
    }

    // Into a subfolder that an older version made, the save lands at the top too; over an existing
    // preset, it asks first.
    Rig rig;
    rig.dir.getChildFile ("Old").createDirectory();
    rig.write ("Old-Inner.oapreset", presetText (""));
    rig.actions().saveChosen (rig.dir.getChildFile ("Old/Inner"));
    EXPECT_EQ (rig.player.asked.size(), 1);
    EXPECT_FALSE (rig.dir.getChildFile ("Old/Inner.oapreset").exists());

    // Saved elsewhere on purpose (the dialog let the player choose another folder), the name is one file
    // in the deepest folder that exists.
    const auto elsewhere = rig.home.home.getChildFile ("Elsewhere");
    elsewhere.createDirectory();
    rig.actions().saveChosen (elsewhere.getChildFile ("x/y.oapreset"));
    EXPECT_TRUE (elsewhere.getChildFile ("x-y.oapreset").existsAsFile());
    EXPECT_FALSE (elsewhere.getChildFile ("x").exists());
}

// Another product's file, a damaged one: listed, marked, never a step of the arrows; choosing one says
// in one line why it cannot be used and changes nothing.
TEST (PresetActions, FilesThatWillNotLoadAreMarkedSkippedAndExplained)
{
    Rig rig;
    const auto first = rig.write ("A First.oapreset", presetText (paramText ("mix", "0.2")));
    const auto foreign = rig.write ("B Foreign.oapreset", presetText (paramText ("mix", "0.9"), "OrbisPreset", "Other 480"));
    const auto damaged = rig.write ("C Damaged.oapreset", "<OrbisPreset product=\"Tarn 480\"><param id=\"mix\" va");
    const auto other = rig.write ("D Other.oapreset", "<Preset><value/></Preset>");
    const auto last = rig.write ("E Last.oapreset", presetText (paramText ("mix", "0.6")));
    const auto files = user_presets::list();
    ASSERT_EQ (files.size(), 5);

    // The menu lists every file; those that will not load say so in their text.
    const auto menu = rig.actions().presetMenu (files);
    juce::StringArray userItems;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID >= 1000 && it.getItem().itemID < 2000)
            userItems.add (it.getItem().text);
    EXPECT_EQ (userItems, juce::StringArray ({ "A First", "B Foreign  (not a Tarn 480 preset)", "C Damaged  (damaged)",
                                               "D Other  (not a Tarn 480 preset)", "E Last" }));

    // Stepping from the first user file reaches the last one, over those between.
    auto& presets = rig.open.processor.presets();
    presets.applyUserFile (first);
    presets.stepPreset (1);
    EXPECT_EQ (presets.presetFile(), last);
    presets.stepPreset (-1);
    EXPECT_EQ (presets.presetFile(), first);

    const std::pair<juce::File, const char*> unusable[] = { { foreign, "not a Tarn 480 preset" }, { damaged, "damaged" } };
    for (const auto& [file, why] : unusable)
    {
        SCOPED_TRACE (file.getFileName());
        const auto before = statetest::snapshot (rig.open.processor);
        rig.player.told.clear();
        rig.actions().choosePreset (1000 + files.indexOf (file), files);
        statetest::expectSame (statetest::snapshot (rig.open.processor), before);
        ASSERT_EQ (rig.player.told.size(), 1);
        EXPECT_TRUE (rig.player.told[0].contains (file.getFileNameWithoutExtension()) && rig.player.told[0].contains (why))
            << rig.player.told[0];
    }
}

// Rename and Delete act on the current user preset only; Delete asks first, Rename asks over another
// preset's name; a name that is made legal says so.
TEST (PresetActions, RenameAndDeleteTheCurrentUserPreset)
{
    Rig rig;
    auto& presets = rig.open.processor.presets();
    const auto enabled = [&rig] (int id) {
        const auto menu = rig.actions().presetMenu (user_presets::list());
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == id)
                return it.getItem().isEnabled;
        ADD_FAILURE() << "no item " << id;
        return false;
    };
    constexpr int kRename = 9004, kDelete = 9005;
    EXPECT_FALSE (enabled (kRename));
    EXPECT_FALSE (enabled (kDelete));

    rig.open.setPlain ("mix", 0.3f);
    ASSERT_TRUE (presets.saveUserFile (rig.dir.getChildFile ("Mine")));
    const auto other = rig.write ("Taken.oapreset", presetText (paramText ("mix", "0.9")));
    EXPECT_TRUE (enabled (kRename));
    EXPECT_TRUE (enabled (kDelete));

    rig.player.typedName = "Yours";
    rig.actions().choosePreset (kRename, {});
    ASSERT_EQ (rig.player.nameTitles.size(), 1);
    const auto yours = rig.dir.getChildFile ("Yours.oapreset");
    EXPECT_TRUE (yours.existsAsFile());
    EXPECT_FALSE (rig.dir.getChildFile ("Mine.oapreset").exists());
    EXPECT_EQ (presets.presetFile(), yours);
    EXPECT_EQ (presets.presetName(), "Yours");
    EXPECT_FALSE (presets.presetModified());

    // Over another preset: asked, and "no" leaves both files.
    rig.player.typedName = "Taken";
    rig.player.confirms.push_back (false);
    rig.actions().choosePreset (kRename, {});
    EXPECT_EQ (rig.player.asked.size(), 1);
    EXPECT_TRUE (yours.existsAsFile());
    EXPECT_TRUE (textOf (other).contains ("0.9"));

    rig.player.typedName = "a/b";
    rig.actions().choosePreset (kRename, {});
    EXPECT_EQ (presets.presetName(), "a-b");
    ASSERT_EQ (rig.player.told.size(), 1);
    EXPECT_TRUE (rig.player.told[0].contains ("a-b"));
    rig.player.typedName = " .. ";
    rig.actions().choosePreset (kRename, {});
    EXPECT_EQ (presets.presetName(), "a-b");
    EXPECT_EQ (rig.player.told.size(), 2);

    // Delete: "no" keeps it, "yes" removes it from the folder and the menu; the sound stays.
    const auto renamed = rig.dir.getChildFile ("a-b.oapreset");
    rig.player.confirms = { false, true };
    rig.actions().choosePreset (kDelete, {});
    EXPECT_TRUE (renamed.existsAsFile());
    rig.actions().choosePreset (kDelete, {});
    EXPECT_FALSE (renamed.exists());
    EXPECT_EQ (user_presets::list(), juce::Array<juce::File> ({ other }));
    EXPECT_FLOAT_EQ (rig.open.plain ("mix"), 0.3f);
    EXPECT_FALSE (enabled (kDelete));
    EXPECT_EQ (rig.player.asked.size(), 3);
}

// When no file browser shows the folder, the player is told where it is.
TEST (PresetActions, ShowPresetsFolderTellsThePathWhenNothingOpensIt)
{
    Rig rig;
    rig.actions().choosePreset (9003, {});
    EXPECT_TRUE (rig.player.told.isEmpty());
    rig.player.folderOpens = false;
    rig.actions().choosePreset (9003, {});
    ASSERT_EQ (rig.player.told.size(), 1);
    EXPECT_TRUE (rig.player.told[0].contains (rig.dir.getFullPathName())) << rig.player.told[0];
}

#if JUCE_LINUX
// The desktop's opener gets the folder as its one argument, no shell between (a name with quotes or
// spaces stays whole), and its failure is told; with no opener at all, at once.
TEST (PresetActions, FolderOpenerRunsTheDesktopsOpenerAndHearsItFail)
{
    statetest::TemporaryHome home;
    const auto bin = home.home.getChildFile ("bin");
    bin.createDirectory();
    const auto log = home.home.getChildFile ("opened.txt");
    const auto folder = home.home.getChildFile ("it's a \"folder\" $HOME");
    folder.createDirectory();

    const char* oldPath = std::getenv ("PATH");
    const std::string savedPath = oldPath != nullptr ? oldPath : "";
    setenv ("PATH", bin.getFullPathName().toRawUTF8(), 1);

    struct Case
    {
        int exitCode;
        bool failed;
    };
    for (const auto& c : { Case { 0, false }, Case { 3, true } })
    {
        SCOPED_TRACE (c.exitCode);
        const auto opener = bin.getChildFile ("xdg-open");
        opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + log.getFullPathName() + "'\nexit "
                                + juce::String (c.exitCode) + "\n",
                                false, false, "\n");
        opener.setExecutePermission (true);
        bool failed = false;
        kedit::FolderOpener open (folder, [&failed] { failed = true; });
        for (int i = 0; i < 100 && open.poll(); ++i)
            juce::Thread::sleep (20);
        EXPECT_EQ (failed, c.failed);
        EXPECT_EQ (log.loadFileAsString(), "1\n" + folder.getFullPathName() + "\n");
    }

    bin.getChildFile ("xdg-open").deleteFile();
    bool failed = false;
    kedit::FolderOpener none (folder, [&failed] { failed = true; });
    EXPECT_TRUE (failed);
    setenv ("PATH", savedPath.c_str(), 1);
}
#endif
} // namespace
