// The window and the screen it stands on: the size menu offers only the sizes that fit, and a size stored
// on a larger screen opens at the largest that fits this one, the project keeping the size it stored.
#include "EditorRig.h"
#include "VirtualDisplay.h"
#include "editor/ScreenRoom.h"

#include <gtest/gtest.h>

namespace
{
std::vector<bool> enabledSizes (KestrelEditor& e)
{
    std::vector<bool> enabled;
    const auto menu = e.actions.sizeMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        enabled.push_back (it.getItem().isEnabled);
    return enabled;
}

// A 1920 x 1200 screen with a 48-pixel panel, less a host's bars: 200 % (2000 x 1300) spills off it.
const juce::Rectangle<int> kLaptop { 0, 0, 1904, 1056 };
const juce::Rectangle<int> kSmall { 0, 0, 1100, 700 };

TEST (ScreenFit, TheSizeMenuOffersWhatFits)
{
    Open open;
    auto& e = *open.editor;
    e.actions.screenRoom = [] { return std::optional<juce::Rectangle<int>> (kLaptop); };
    EXPECT_EQ (enabledSizes (e), (std::vector<bool> { true, true, true, true, true, false }));
    e.actions.chooseSize (6);
    EXPECT_EQ (e.getWidth(), 1000);
    e.actions.chooseSize (5);
    EXPECT_EQ (e.getWidth(), 1500);

    e.actions.screenRoom = [] { return std::optional<juce::Rectangle<int>> (kSmall); };
    // The size the window has stays on offer, ticked, even where it no longer fits.
    EXPECT_EQ (enabledSizes (e), (std::vector<bool> { true, true, true, false, true, false }));

    // Off any screen (no window yet), nothing is held back.
    e.actions.screenRoom = [] { return std::optional<juce::Rectangle<int>>(); };
    EXPECT_EQ (enabledSizes (e), std::vector<bool> (6, true));
}

TEST (ScreenFit, ARestoredSizeThatDoesNotFitOpensAtTheLargestThatDoes)
{
    struct Case
    {
        int stored;
        juce::Rectangle<int> room;
        int opened;
    };
    const Case cases[] = {
        { 2000, kLaptop, 1500 }, { 1500, kLaptop, 1500 }, { 1800, kSmall, 1000 },
        { 1100, kSmall, 1000 },  { 900, kSmall, 900 },    { 2000, { 0, 0, 600, 400 }, 500 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stored) + " on " + c.room.toString());
        Open open (c.stored);
        auto& e = *open.editor;
        e.actions.screenRoom = [room = c.room] { return std::optional<juce::Rectangle<int>> (room); };
        // As when a host puts the window on its screen.
        juce::Component host;
        host.addAndMakeVisible (e);
        EXPECT_EQ (e.getWidth(), c.opened);
        EXPECT_EQ (e.getHeight(), c.opened * 650 / 1000);
        EXPECT_EQ (static_cast<int> (open.storedWidth()), c.stored);
        host.removeChildComponent (&e);
    }
}

// On the real screen of this display: the window, put on the desktop at the largest stored size, fits
// the display's usable area.
TEST (ScreenFit, OnTheDesktopTheWindowFitsItsDisplay)
{
    Open open (2000);
    auto& e = *open.editor;
    ignoreXErrors();
    e.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    const auto room = kedit::roomOnScreen (e);
    ASSERT_TRUE (room.has_value());
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (e.getScreenBounds());
    ASSERT_NE (display, nullptr);
    EXPECT_TRUE (kedit::fits (e.getWidth(), *room)) << e.getWidth() << " in " << room->toString();
    EXPECT_LE (e.getHeight(), display->userArea.getHeight());
    if (kedit::fits (2000, *room))
        EXPECT_EQ (e.getWidth(), 2000);
    e.removeFromDesktop();
}
} // namespace
