// The editor without a mouse drag: wheel notches, arrow keys, typed values, Tab, the focus ring, what a
// screen reader hears and the menus' scale, on the real processor.
#include "EditorRig.h"
#include "Parameters.h"
#include "VirtualDisplay.h"
#include "widgets/Palette.h"

#include <gtest/gtest.h>

namespace juce
{
// The framework's own step of its message loop (the loop itself is compiled out with modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
void deliverMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// A key press as the message loop delivers it.
bool press (juce::Component& c, const juce::KeyPress& key)
{
    const bool used = c.keyPressed (key);
    deliverMessages();
    return used;
}

void wheel (juce::Component& c, int notches, float direction = 1.0f)
{
    juce::MouseWheelDetails details {};
    details.deltaY = 0.5f * direction;
    const auto start = juce::Time::getCurrentTime();
    // Each notch comes from the message loop, which delivers what the one before posted.
    for (int i = 0; i < notches; ++i)
    {
        c.mouseWheelMove (mouseAt (c, { 5.0f, 5.0f }, {}, start + juce::RelativeTime::milliseconds (10 * (i + 1))), details);
        deliverMessages();
    }
}

// Undo as the UNDO pill does, until there is nothing left; how many steps that took.
int undoAll (KestrelEditor& e)
{
    int steps = 0;
    e.refresh();
    while (e.actions.undoPill.isEnabled() && steps < 20)
    {
        e.actions.undoPill.onClick();
        e.refresh();
        ++steps;
    }
    return steps;
}

TEST (EditorKeyboard, QuickWheelNotchesOfOneControlAreOneUndoStep)
{
    Open open;
    auto& e = *open.editor;
    const float width = open.plain ("width");
    wheel (e.widthKnob, 7);
    deliverMessages();
    EXPECT_GT (open.plain ("width"), width + 0.5f);
    EXPECT_LE (open.plain ("width"), 2.0f);
    EXPECT_EQ (undoAll (e), 1);
    EXPECT_FLOAT_EQ (open.plain ("width"), width);

    // Notches of two controls stay two steps, a stepped lever moves a step a notch.
    e.pages.bindSlots (0, 0);
    const float time = open.plain ("time");
    wheel (e.pages.levers[0], 3, -1.0f);
    wheel (e.duckKnob, 2);
    deliverMessages();
    EXPECT_GT (open.plain ("duck"), 0.1f);
    EXPECT_FLOAT_EQ (open.plain ("time"), time - 3.0f);
    EXPECT_EQ (undoAll (e), 2);
    EXPECT_FLOAT_EQ (open.plain ("time"), time);
}

// Arrows move a focused control by a hundredth of its travel (a thousandth with Shift) or by one step of
// a stepped one, each press a gesture the host sees; quick presses are one undo step.
TEST (EditorKeyboard, ArrowsNudgeAndShiftNudgesFinely)
{
    Open open;
    auto& e = *open.editor;
    GestureCounter host;
    open.processor.addListener (&host);

    const auto up = juce::KeyPress (juce::KeyPress::upKey);
    const auto fineUp = juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0);
    const auto down = juce::KeyPress (juce::KeyPress::downKey);
    EXPECT_TRUE (press (e.widthKnob, up));
    EXPECT_NEAR (open.plain ("width"), 1.02f, 1e-5f);
    EXPECT_TRUE (press (e.widthKnob, fineUp));
    EXPECT_NEAR (open.plain ("width"), 1.022f, 1e-5f);
    EXPECT_TRUE (press (e.widthKnob, juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_NEAR (open.plain ("width"), 1.002f, 1e-5f);
    EXPECT_EQ (host.begins, 3);
    EXPECT_EQ (host.ends, 3);

    e.pages.bindSlots (0, 0);
    auto& predelay = e.pages.levers[3];
    open.setPlain ("predelay", 0.0f);
    EXPECT_TRUE (press (predelay, down));   // already at the bottom: nothing to do
    EXPECT_FLOAT_EQ (open.plain ("predelay"), 0.0f);
    EXPECT_TRUE (press (predelay, fineUp));
    EXPECT_FLOAT_EQ (open.plain ("predelay"), 1.0f);
    EXPECT_FALSE (press (predelay, juce::KeyPress ('a')));

    deliverMessages();
    EXPECT_EQ (undoAll (e), 3);   // the width presses, the predelay set without a gesture, the predelay press
    open.processor.removeListener (&host);
}

// Ctrl+Z undoes and Ctrl+Shift+Z redoes (Cmd on the Mac) from wherever the keyboard is in the window; a
// typing field keeps them for its own text.
TEST (EditorKeyboard, UndoAndRedoKeys)
{
    Open open;
    auto& e = *open.editor;
    const auto undo = juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0);
    const auto redo = juce::KeyPress ('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);

    e.pages.programPills[4].onClick();
    e.refresh();
    ASSERT_FLOAT_EQ (open.plain ("program"), 4.0f);
    // The key goes to the control with the keyboard first; it passes the key on to the window.
    EXPECT_FALSE (e.widthKnob.keyPressed (undo));
    EXPECT_FALSE (e.actions.presetBox.keyPressed (undo));
    EXPECT_TRUE (e.keyPressed (undo));
    EXPECT_FLOAT_EQ (open.plain ("program"), 0.0f);
    EXPECT_TRUE (e.actions.redoPill.isEnabled());
    EXPECT_TRUE (e.keyPressed (redo));
    EXPECT_FLOAT_EQ (open.plain ("program"), 4.0f);
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('z')));
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0)));
    deliverMessages();
}

// BALANCE shows its value above its thumb while the arrow keys move it, where its tooltip does not cover it.
TEST (EditorKeyboard, BalanceShowsItsValueWhileKeysMoveIt)
{
    Open open;
    auto& e = *open.editor;
    e.setVisible (true);
    open.setPlain ("dual", 1.0f);
    e.refresh();
    ignoreXErrors();
    e.addToDesktop (0);
    auto& fader = e.pages.balanceFader;
    EXPECT_FALSE (fader.showsValue());

    EXPECT_TRUE (press (fader, juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_TRUE (fader.showsValue());
    EXPECT_EQ (fader.readoutText(), fader.getTextFromValue (fader.getValue()));
    EXPECT_EQ (fader.readoutText(), "49 : 51");
    // Above the fader, inside the window, clear of the track and of the tooltip for a pointer anywhere
    // on the fader.
    const auto readout = fader.readoutBounds();
    EXPECT_LE (readout.getBottom(), fader.getY());
    EXPECT_TRUE (e.getLocalBounds().contains (readout));
    for (const int x : { fader.getX(), fader.getBounds().getCentreX(), fader.getRight() - 1 })
        for (const int y : { fader.getY(), fader.getBottom() - 1 })
        {
            const auto tip = e.actions.menuLook.getTooltipBounds (fader.getTooltip(), { x, y }, e.getLocalBounds());
            EXPECT_FALSE (tip.intersects (readout)) << tip.toString() << " over " << readout.toString();
        }
    press (fader, juce::KeyPress (juce::KeyPress::rightKey));
    EXPECT_EQ (fader.readoutText(), "48 : 52");
    e.removeFromDesktop();
}

// A value typed into the field reads as the host reads the parameter's text, clamps to the range and
// arrives as one gesture on the parameter; text that names no value changes nothing and keeps the
// field open. REPEATS takes the loop gain it shows.
TEST (EditorKeyboard, TypedValuesGoThroughTheParameter)
{
    Open open;
    auto& e = *open.editor;
    GestureCounter host;
    open.processor.addListener (&host);

    struct Case { kui::ParameterSlider* control; const char* id; const char* typed; bool taken; float plain; };
    e.pages.bindSlots (4, 0);
    const Case cases[] = {
        // A decimal comma is the decimal point, as much of the world types it.
        { &e.widthKnob, "width", "87,5 %", true, 0.875f },  { &e.preKnob, "preplus", "12,5", true, 12.5f },
        { &e.lowCutKnob, "lowcut", "1,5 kHz", true, 1500.0f },
        { &e.widthKnob, "width", "150 %", true, 1.5f },     { &e.widthKnob, "width", "900", true, 2.0f },
        { &e.widthKnob, "width", "wide", false, 2.0f },     { &e.lowCutKnob, "lowcut", "1.5 kHz", true, 1500.0f },
        { &e.highCutKnob, "highcut", "off", true, 20000.0f }, { &e.mixKnob, "mix", "", false, 0.458832f },
        { &e.pages.levers[0], "echo", "120 ms", true, 24.0f }, { &e.pages.levers[1], "hf", "75", true, 2.0f },
        { &e.pages.balanceFader, "balance", "70 : 30", true, 0.3f },
    };
    int gestures = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " \"" + c.typed + "\"");
        EXPECT_EQ (c.control->takeTyped (c.typed), c.taken);
        EXPECT_NEAR (open.plain (c.id), c.plain, 1e-3f * std::max (1.0f, c.plain));
        gestures += c.taken ? 1 : 0;
        EXPECT_EQ (host.begins, gestures);
        EXPECT_EQ (host.ends, gestures);
    }

    // Through the field itself: Ctrl-click opens it on the value's text; Return takes a readable value
    // and closes it, an unreadable one leaves it open and the value alone; Escape closes it.
    auto& width = e.widthKnob;
    width.mouseDown (mouseAt (width, { 5.0f, 5.0f }, juce::ModifierKeys::commandModifier));
    ASSERT_NE (width.entry(), nullptr);
    EXPECT_EQ (width.entry()->getText(), "200 %");
    EXPECT_FALSE (width.entryMarkedRefused());
    width.entry()->setText ("not a number");
    width.entry()->onReturnKey();
    ASSERT_NE (width.entry(), nullptr);
    EXPECT_FLOAT_EQ (open.plain ("width"), 2.0f);
    // The refusal shows: the field turns red until the text is edited.
    EXPECT_TRUE (width.entryMarkedRefused());
    EXPECT_EQ (width.entry()->findColour (juce::TextEditor::outlineColourId), kui::kRed);
    EXPECT_TRUE (width.entry()->getTooltip().isNotEmpty());
    width.entry()->setText ("80");
    deliverMessages();
    EXPECT_FALSE (width.entryMarkedRefused());
    EXPECT_NE (width.entry()->findColour (juce::TextEditor::outlineColourId), kui::kRed);
    width.entry()->onReturnKey();
    EXPECT_EQ (width.entry(), nullptr);
    EXPECT_FLOAT_EQ (open.plain ("width"), 0.8f);
    EXPECT_TRUE (width.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_NE (width.entry(), nullptr);
    width.entry()->onEscapeKey();
    EXPECT_EQ (width.entry(), nullptr);
    deliverMessages();
    open.processor.removeListener (&host);
}

// Space and Return press a focused pill or the padlock; the preset box steps with the arrows.
TEST (EditorKeyboard, SpaceAndReturnPressPills)
{
    Open open;
    auto& e = *open.editor;
    EXPECT_TRUE (e.noisePill.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    deliverMessages();
    EXPECT_TRUE (open.processor.tree.getParameter ("noise")->getValue() > 0.5f);
    EXPECT_TRUE (e.pages.programPills[3].keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    deliverMessages();
    EXPECT_FLOAT_EQ (open.plain ("program"), 3.0f);
    EXPECT_TRUE (e.mixLockButton.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    deliverMessages();
    EXPECT_TRUE (open.processor.presets().mixLock());
    EXPECT_FALSE (e.noisePill.keyPressed (juce::KeyPress ('x')));

    EXPECT_TRUE (e.actions.presetBox.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (open.processor.presets().factoryIndex(), 1);
    EXPECT_TRUE (e.actions.presetBox.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (open.processor.presets().factoryIndex(), 0);
}

// Tab walks the controls in reading order, skipping those that are off (an empty lever slot, the Dual
// controls while Dual is off); the ring goes round the control that has the keyboard.
TEST (EditorKeyboard, TabWalksTheControlsInReadingOrderWithARing)
{
    Open open;
    auto& e = *open.editor;
    e.pages.bindSlots (2, 0);   // Phase: two empty slots
    const auto walked = e.createKeyboardFocusTraverser()->getAllComponents (&e);

    std::vector<juce::Component*> expected;
    for (auto* c : e.tabOrder())
        if (c->getWantsKeyboardFocus() && c->isEnabled())
            expected.push_back (c);
    EXPECT_EQ (walked, expected);
    EXPECT_EQ (walked.front(), &e.actions.presetBox);
    EXPECT_EQ (walked.back(), &e.powerPill);
    EXPECT_EQ (std::count (walked.begin(), walked.end(), &e.pages.levers[1]), 0);
    EXPECT_EQ (std::count (walked.begin(), walked.end(), &e.pages.balanceFader), 0);
    // Rows run top to bottom.
    for (size_t i = 1; i < expected.size(); ++i)
        EXPECT_GE (expected[i]->getBottom(), expected[i - 1]->getY()) << i;

    EXPECT_FALSE (e.focusRing.isVisible());
    e.focusRing.follow (&e.mixKnob);
    EXPECT_TRUE (e.focusRing.isVisible());
    EXPECT_TRUE (e.focusRing.getBounds().contains (e.mixKnob.getBounds()));
    for (auto* c : e.tabOrder())
        EXPECT_GT (e.getIndexOfChildComponent (&e.focusRing), e.getIndexOfChildComponent (c));
    e.setSize (2000, 1300);
    EXPECT_TRUE (e.focusRing.getBounds().contains (e.mixKnob.getBounds()));
    e.mixKnob.showEntry();
    e.focusRing.follow (e.mixKnob.entry());
    EXPECT_EQ (e.focusRing.target(), &e.mixKnob);
    e.focusRing.follow (nullptr);
    EXPECT_FALSE (e.focusRing.isVisible());
}

// Every control a player reaches with Tab has a name for screen readers, and the sliders read their
// value as the panel shows it: "Decay, 2.8 s".
TEST (EditorKeyboard, ScreenReadersHearTitleAndValue)
{
    Open open;
    auto& e = *open.editor;
    // The framework makes a control's accessibility handler only inside a window on the desktop.
    ignoreXErrors();
    e.addToDesktop (0);
    e.setVisible (true);
    e.pages.bindSlots (0, 0);
    int index = 0;
    for (auto* c : e.tabOrder())
    {
        SCOPED_TRACE (index++);
        auto* handler = c->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_TRUE (handler->getTitle().isNotEmpty());
        if (auto* slider = dynamic_cast<kui::ParameterSlider*> (c))
        {
            ASSERT_NE (handler->getValueInterface(), nullptr);
            EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), slider->getTextFromValue (slider->getValue()));
        }
    }
    const auto heard = [] (juce::Component& c) {
        auto* handler = c.getAccessibilityHandler();
        return handler->getTitle() + ", " + handler->getValueInterface()->getCurrentValueAsString();
    };
    EXPECT_EQ (heard (e.pages.levers[0]), "Decay, 2.8 s");
    EXPECT_EQ (heard (e.widthKnob), "Width, 100 %");
    e.parameters.setChoice ("program", 4);
    e.refresh();
    EXPECT_EQ (heard (e.pages.levers[1]), "Repeats, 75 %");
    e.refresh();
    EXPECT_EQ (heard (e.actions.presetBox), "Preset, Default (modified)");
    // Pills that show a state say whether they are on: the program playing, WET ONLY, POWER.
    EXPECT_TRUE (e.pages.programPills[4].getAccessibilityHandler()->getCurrentState().isChecked());
    EXPECT_FALSE (e.pages.programPills[0].getAccessibilityHandler()->getCurrentState().isChecked());
    EXPECT_TRUE (e.pages.programPills[0].getAccessibilityHandler()->getCurrentState().isCheckable());
    EXPECT_TRUE (e.powerPill.getAccessibilityHandler()->getCurrentState().isChecked());
    EXPECT_FALSE (e.actions.copyPill.getAccessibilityHandler()->getCurrentState().isCheckable());

    // In a window, the keyboard focus moves the ring, and Tab (as the window passes it on) the focus.
    e.mixKnob.grabKeyboardFocus();
    deliverMessages();
    EXPECT_EQ (e.focusRing.target(), &e.mixKnob);
    EXPECT_TRUE (e.focusRing.isVisible());
    e.mixKnob.moveKeyboardFocusToSibling (true);
    deliverMessages();
    EXPECT_TRUE (e.mixLockButton.hasKeyboardFocus (false) || ! e.mixLockButton.isEnabled());
    EXPECT_NE (e.focusRing.target(), &e.mixKnob);
    e.removeFromDesktop();
}

// The menus' text and rows scale with the window, twice as tall at 200 % as at 100 %, and stay readable
// at 50 %.
TEST (EditorKeyboard, MenusScaleWithTheWindow)
{
    Open open;
    auto& e = *open.editor;
    const auto menuAt = [&e] (int width) {
        e.setSize (width, width * 650 / 1000);
        return std::pair (e.actions.menuLook.getPopupMenuFont().getHeight(),
                          e.actions.menuOptions (e.actions.sizePill).getStandardItemHeight());
    };
    const auto [text100, row100] = menuAt (1000);
    const auto [text200, row200] = menuAt (2000);
    const auto [text50, row50] = menuAt (500);
    EXPECT_FLOAT_EQ (text200, 2.0f * text100);
    EXPECT_EQ (row200, 2 * row100);
    EXPECT_GE (text50, 12.0f);
    EXPECT_LT (text50, text100);
    EXPECT_GE (row50, text50);
}
} // namespace
