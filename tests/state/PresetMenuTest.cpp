/*
 * Reads the preset menu as data, without showing it, and checks that its ids and ticks agree with
 * what gets loaded. Each test builds a processor and an editor, asks editor.actions.presetMenu for
 * a menu over a list of user files, or hands ids to choosePreset with such a list. Both sides
 * share one numbering: a factory row's id is its index plus one, a user file's is 1000 plus its
 * place in the list, and the file actions use 9001 to 9005. A change to one side has to be matched
 * in the other.
 */
#include "PluginEditor.h"
#include "UserFolder.h"

#include <tuple>

using namespace statetest;

namespace
{
struct Entry
{
    int id;
    juce::String text;
    bool enabled, ticked, separator;
    const juce::PopupMenu* sub;   // points into the menu listed: valid while it lives
};

// Lists one level only; submenus are reached through sub. Separators get an entry too, so they
// count in the indexes the tests use.
std::vector<Entry> entries (const juce::PopupMenu& menu)
{
    std::vector<Entry> list;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        list.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSeparator, item.subMenu.get() });
    }
    return list;
}

// Walks depth first, a parent's text ahead of its children's, so "Drums;Snare Big;" means that the
// category is ticked as well as the preset in it.
juce::String ticks (const juce::PopupMenu& menu)
{
    juce::String text;
    for (const auto& e : entries (menu))
    {
        if (e.ticked)
            text << e.text << ";";
        if (e.sub != nullptr)
            text << ticks (*e.sub);
    }
    return text;
}

// The whole menu: Default, the factory rows by category, the user files, the file actions; each item's
// id loads what it names.
TEST (PresetMenu, StructureAndIds)
{
    // Declared first and so destroyed last, after the editor and the processor it refers to.
    TemporaryHome temp;
    KestrelProcessor p;
    KestrelEditor editor (p);

    // Kept in a named variable because the sub pointers in top point into it.
    const auto menu = editor.actions.presetMenu ({});
    const auto top = entries (menu);
    // Default, a separator, six categories, a separator, User, a separator and five actions make
    // 16; the fixed indexes below rely on it.
    ASSERT_EQ (top.size(), 16u);
    EXPECT_EQ (top[0].id, 1);
    EXPECT_EQ (top[0].text, "Default");
    EXPECT_TRUE (top[0].ticked);
    for (size_t i : { 1u, 8u, 10u })
        EXPECT_TRUE (top[i].separator) << i;

    const char* categories[] = { "Vocals", "Drums", "Instruments", "Spaces", "Effects", "Dual" };
    // Starts at 1 because row 0 is Default, at the top with id 1. It runs on across the
    // categories, so the submenus must follow the order of kPresets without gaps.
    int row = 1;
    for (size_t c = 0; c < 6; ++c)
    {
        const auto& group = top[2 + c];
        EXPECT_EQ (group.text, categories[c]);
        ASSERT_NE (group.sub, nullptr);
        for (const auto& item : entries (*group.sub))
        {
            EXPECT_EQ (item.text, k_presets::kPresets[static_cast<size_t> (row)].name);
            EXPECT_STREQ (k_presets::kPresets[static_cast<size_t> (row)].category, categories[c]);
            EXPECT_EQ (item.id, row + 1);
            ++row;
        }
    }
    // Reached only if no factory row was left out of the submenus.
    EXPECT_EQ (row, k_presets::kCount);

    EXPECT_EQ (top[9].text, "User");
    ASSERT_NE (top[9].sub, nullptr);
    const auto empty = entries (*top[9].sub);
    ASSERT_EQ (empty.size(), 1u);
    EXPECT_EQ (empty[0].text, "(no saved presets yet)");
    EXPECT_EQ (empty[0].id, -1);
    EXPECT_FALSE (empty[0].enabled);

    // Rename and Delete act on the current user preset: none is current here.
    const std::tuple<int, const char*, bool> actions[] = { { 9001, "Save Preset...", true },
                                                           { 9004, "Rename...", false },
                                                           { 9005, "Delete...", false },
                                                           { 9002, "Load Preset...", true },
                                                           { 9003, "Show Presets Folder", true } };
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (top[11 + i].id, std::get<0> (actions[i]));
        EXPECT_EQ (top[11 + i].text, std::get<1> (actions[i]));
        EXPECT_EQ (top[11 + i].enabled, std::get<2> (actions[i]));
    }
}

TEST (PresetMenu, TicksFollowTheCurrentPreset)
{
    TemporaryHome temp;
    KestrelProcessor p;
    KestrelEditor editor (p);
    const auto dir = user_presets::folder();
    ASSERT_TRUE (p.presets().saveUserFile (dir.getChildFile ("Zed")));
    // Saved last, which makes it the current preset for the first tick check.
    ASSERT_TRUE (p.presets().saveUserFile (dir.getChildFile ("alpha")));
    // The list ignores case when sorting: by character code "Zed" would come before "alpha".
    const auto files = user_presets::list();

    const auto menu = editor.actions.presetMenu (files);
    const auto user = entries (*entries (menu)[9].sub);
    ASSERT_EQ (user.size(), 2u);
    EXPECT_EQ (user[0].text, "alpha");
    EXPECT_EQ (user[0].id, 1000);
    EXPECT_EQ (user[1].text, "Zed");
    EXPECT_EQ (user[1].id, 1001);
    EXPECT_EQ (ticks (editor.actions.presetMenu (files)), "User;alpha;");

    // The path of the current file compares without regard to case.
    p.properties().set ("presetFile", dir.getChildFile ("ZED.OAPRESET").getFullPathName());
    EXPECT_EQ (ticks (editor.actions.presetMenu (files)), "User;Zed;");

    p.presets().applyFactory (9);
    EXPECT_EQ (ticks (editor.actions.presetMenu (files)), "Drums;Snare Big;");
    // Unlike the file path, a factory name must match in case; with no match nothing is ticked,
    // not even Default.
    p.properties().set ("preset", "snare big");
    EXPECT_EQ (ticks (editor.actions.presetMenu (files)), "");
}

TEST (PresetMenu, ChoicesLoadWhatTheyName)
{
    TemporaryHome temp;
    KestrelProcessor p;
    KestrelEditor editor (p);
    setPlain (p, "mix", 0.15f);
    const auto file = user_presets::folder().getChildFile ("Mine.oapreset");
    ASSERT_TRUE (p.presets().saveUserFile (file));
    const juce::Array<juce::File> files { file };

    // Moves the sound off the saved one, so that the 0.15 read below has to come from the file.
    p.presets().applyFactory (0);
    editor.actions.choosePreset (1000, files);
    EXPECT_EQ (p.presets().presetFile(), file);
    EXPECT_FLOAT_EQ (plain (p, "mix"), 0.15f);

    editor.actions.choosePreset (2, files);
    EXPECT_EQ (p.presets().presetName(), "Vocal Classic");
    // Id 43 is row 42, the last one, as 44 below loads nothing.
    editor.actions.choosePreset (43, files);
    EXPECT_EQ (p.presets().presetName(), "Ambient Wash");

    // Dismissal, the disabled item, ids past the rows or the list: nothing.
    const auto before = snapshot (p);
    // A dismissed juce::PopupMenu returns 0. 999 lies just under the user ids, and 1001 would be a
    // second file where the list holds one.
    for (int id : { 0, -1, 44, 999, 1001 })
    {
        editor.actions.choosePreset (id, files);
        expectSame (snapshot (p), before);
    }
}
} // namespace
