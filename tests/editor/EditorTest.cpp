/*
 * Opens the real editor on a real processor and checks that the two stay in step. A test changes
 * one side, by setting a parameter or by driving a control directly, and reads the result on the
 * other. Where refresh or bindSlots is called, it comes before the controls are read, since it
 * brings them up to date with the parameters or the page. The last part paints the editor into an
 * image to check the cached panel and the title drawn over it.
 */
#include "EditorRig.h"
#include "widgets/Palette.h"

#include <gtest/gtest.h>

namespace
{
// The stored width is put into the processor's properties before the editor is built, so the
// constructor has to pick it up. Opening must leave the property as it was, even when its value is
// refused.
TEST (EditorFrame, OpensAtTheStoredWidthWithoutRewritingIt)
{
    struct Case
    {
        std::optional<int> stored;
        int width, height;
        const char* sizeCaption;
    };
    // Widths from 500 to 2000 are accepted, both ends included; 499 and 2001 fall back to 1000.
    // Heights are width * 650 / 1000 cut to a whole pixel, so 750 gives 487, not 488.
    const Case cases[] = {
        { std::nullopt, 1000, 650, "100 %" }, { 1500, 1500, 975, "150 %" }, { 750, 750, 487, "75 %" },
        { 500, 500, 325, "50 %" },            { 2000, 2000, 1300, "200 %" }, { 499, 1000, 650, "100 %" },
        { 2001, 1000, 650, "100 %" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored ? *c.stored : 0);
        Open open (c.stored);
        EXPECT_EQ (open.editor->getWidth(), c.width);
        EXPECT_EQ (open.editor->getHeight(), c.height);
        EXPECT_EQ (open.editor->actions.sizePill.caption, c.sizeCaption);
        EXPECT_FLOAT_EQ (open.editor->layout.scale(), static_cast<float> (c.width) / 1000.0f);
        // The refused 499 must still read 499 here, and with nothing stored the property must not
        // have been created.
        if (c.stored)
            EXPECT_EQ (static_cast<int> (open.storedWidth()), *c.stored);
        else
            EXPECT_TRUE (open.storedWidth().isVoid());
    }
}

// Checks whole-pixel bounds at 1500 wide, where the scale is 1.5. A change to the layout's base
// rectangles or to its rounding shows up here as a shifted edge.
TEST (EditorFrame, ControlsSitAtTheirScaledRectangles)
{
    Open open (1500);
    auto& e = *open.editor;
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &e.actions.presetBox, { 489, 44, 477, 50 } },       { &e.pages.levers[0], { 73, 363, 198, 288 } },
        { &e.pages.programPills[5], { 1225, 140, 197, 49 } }, { &e.pages.seriesPill, { 818, 214, 123, 49 } },
        { &e.mixLockButton, { 716, 783, 39, 39 } },     { &e.meters.outputMeter, { 75, 862, 453, 37 } },
    };
    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getBounds().toString();
    // The controls carry the scale themselves as well, so resizing their bounds alone is not
    // enough.
    EXPECT_FLOAT_EQ (e.pages.levers[2].uiScale, 1.5f);
    EXPECT_FLOAT_EQ (e.actions.presetBox.uiScale, 1.5f);
}

// The fader's bounds are rounded to whole pixels, yet the ends of its travel must still meet the
// marks on the panel. The test therefore adds the component's x to the thumb position and compares
// panel coordinates.
TEST (EditorFrame, FaderTrackEndsStayOnTheirMarksAtEverySize)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> bounds;
    };
    Open open;
    auto& e = *open.editor;
    auto& fader = e.pages.balanceFader;
    for (const auto& c : { Case { 500, { 364, 74, 111, 15 } }, Case { 1000, { 730, 146, 218, 30 } },
                           Case { 2000, { 1472, 292, 411, 60 } } })
    {
        SCOPED_TRACE (c.width);
        e.setSize (c.width, c.width * 650 / 1000);
        EXPECT_EQ (fader.getBounds(), c.bounds);
        const double a = c.width / 1000.0;
        // The comparison is exact. At 500 wide the scale is 0.5, so the left mark is 371.06,
        // rounded to 371, and the fader at x 364 must put its minimum 7 pixels in. The right mark
        // is 467.85, rounded to 468, which is 104 pixels in.
        EXPECT_EQ (fader.getX() + fader.getPositionOfValue (fader.getMinimum()), std::nearbyint (742.12213 * a));
        EXPECT_EQ (fader.getX() + fader.getPositionOfValue (fader.getMaximum()), std::nearbyint (935.6913 * a));
    }
}

// The menu is built anew after each resize, because its ticks depend on the width at the time of
// the call.
TEST (EditorFrame, SizeMenuTicksTheSizeWithinOnePercent)
{
    Open open;
    auto& e = *open.editor;
    // An empty string means that no entry is ticked. Around 1000 wide, 14 pixels off still ticks
    // 100 % and 15 pixels off does not.
    const std::pair<int, const char*> cases[] = {
        { 985, "" },       { 986, "100 %" }, { 1014, "100 %" }, { 1015, "" },     { 500, "50 %" },
        { 750, "75 %" },   { 1240, "125 %" }, { 1510, "150 %" }, { 1700, "" },    { 2000, "200 %" },
    };
    for (const auto& [width, ticked] : cases)
    {
        e.setSize (width, width * 650 / 1000);
        juce::StringArray items, tickedItems;
        const auto menu = e.actions.sizeMenu();
        // The iterator refers into the menu, so the menu is kept in a variable that outlives the
        // loop.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            items.add (it.getItem().text);
            if (it.getItem().isTicked)
                tickedItems.add (it.getItem().text);
        }
        EXPECT_EQ (items.joinIntoString ("|"), "50 %|75 %|100 %|125 %|150 %|200 %");
        // Joining the ticked entries also catches two ticks at once, which would read as two names
        // with a bar between them.
        EXPECT_EQ (tickedItems.joinIntoString ("|"), ticked) << "width " << width;
    }
}

TEST (EditorFrame, ChosenSizeIsStoredAndReopened)
{
    Open open;
    // Choices count from 1 in menu order, 50, 75, 100, 125, 150 and 200 %, so 2 is 75 % and 6 is
    // 200 %.
    open.editor->actions.chooseSize (2);
    EXPECT_EQ (open.editor->getBounds(), juce::Rectangle<int> (0, 0, 750, 487));
    EXPECT_EQ (static_cast<int> (open.storedWidth()), 750);
    EXPECT_EQ (open.editor->actions.sizePill.caption, "75 %");

    // 0 is what a popup menu gives when it is dismissed; 7 and -1 lie outside the six entries.
    // None of them may change the size.
    for (const int ignored : { 0, 7, -1 })
        open.editor->actions.chooseSize (ignored);
    EXPECT_EQ (open.editor->getWidth(), 750);

    // The new editor gets its size only from the property left in the processor, which shows that
    // the choice was really stored.
    open.reopen();
    EXPECT_EQ (open.editor->getBounds(), juce::Rectangle<int> (0, 0, 750, 487));

    open.editor->actions.chooseSize (6);
    EXPECT_EQ (open.editor->getBounds(), juce::Rectangle<int> (0, 0, 2000, 1300));
    EXPECT_EQ (static_cast<int> (open.storedWidth()), 2000);
}

// Sizes asked through the constrainer are held to 500 to 2000 wide at the 1000 to 650 shape. 1200
// x 780 already has that shape, 780 / 1200 = 0.65, so it passes unchanged.
TEST (EditorFrame, HostAndCornerResizesKeepLimitsAndAspect)
{
    Open open;
    auto& e = *open.editor;
    ASSERT_NE (e.getConstrainer(), nullptr);
    EXPECT_TRUE (e.isResizable());
    EXPECT_NE (e.resizableCorner, nullptr);
    const std::pair<juce::Rectangle<int>, juce::Rectangle<int>> cases[] = {
        { { 0, 0, 100, 60 }, { 0, 0, 500, 325 } },
        { { 0, 0, 5000, 3000 }, { 0, 0, 2000, 1300 } },
        { { 0, 0, 1200, 780 }, { 0, 0, 1200, 780 } },
    };
    for (const auto& [asked, got] : cases)
    {
        e.setBoundsConstrained (asked);
        EXPECT_EQ (e.getBounds(), got) << asked.toString();
        // Unlike opening, a resize does write the property, and it writes the width reached, not
        // the one asked: 500 for a request of 100.
        EXPECT_EQ (static_cast<int> (open.storedWidth()), got.getWidth());
    }
}

TEST (EditorLevers, TicksFollowTheBoundParameter)
{
    Open open;
    auto& e = *open.editor;
    struct Case
    {
        int program;
        size_t lever;
        int ticks;
        const char* caption;
    };
    // Each row binds a program on the first page and looks at one lever. Stepped parameters up to
    // the sixteen phase steps get a tick per step; the others shown with 9 ticks use a plain
    // scale.
    const Case cases[] = {
        { 3, 0, 4, "MODE" },         // four chorus modes
        { 0, 1, 4, "LOW DECAY" },    // four multipliers
        { 2, 0, 16, "PHASE" },       // sixteen phase steps
        { 1, 0, 9, "DELAY LEFT" },   // 64 delay steps: too many to mark each
        { 1, 1, 9, "DELAY RIGHT" },
        { 4, 0, 9, "ECHO TIME" },
        { 1, 3, 4, "PREDELAY" },
    };
    for (const auto& c : cases)
    {
        e.pages.bindSlots (c.program, 0);
        EXPECT_EQ (e.pages.levers[c.lever].tickCount(), c.ticks) << c.caption;
        EXPECT_EQ (e.pages.levers[c.lever].label, c.caption);
        EXPECT_FALSE (e.pages.levers[c.lever].inactive);
    }

    // PRE+: milliseconds are continuous (11 ticks); in sync, one tick per note value.
    EXPECT_EQ (e.preKnob.tickCount(), 11);
    // One knob serves two parameters. With presync off it drives preplus, and with presync on it
    // drives prenote. The refresh after each switch is what rebinds it.
    EXPECT_EQ (e.preKnob.label, "PRE+");
    open.setPlain ("presync", 1.0f);
    e.refresh();
    EXPECT_EQ (e.preKnob.steps, 10);
    EXPECT_EQ (e.preKnob.tickCount(), 10);
    // Ten note values are numbered 0 to 9, so the far end of the knob must read 9. The synchronous
    // notification makes the parameter change before the next line reads it.
    e.preKnob.setValue (e.preKnob.getMaximum(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (open.plain ("prenote"), 9.0f);
    open.setPlain ("presync", 0.0f);
    e.refresh();
    EXPECT_EQ (e.preKnob.tickCount(), 11);
    // The same gesture now has to land on the millisecond parameter, whose top is 250; a binding
    // left over from sync would move prenote instead.
    e.preKnob.setValue (e.preKnob.getMaximum(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (open.plain ("preplus"), 250.0f);
}

// Program 5 leaves slots unused, so this covers both kinds of inactive lever: one that shows a
// fixed text and one that shows nothing.
TEST (EditorLevers, SpaceHasOneFixedDecayAndTwoEmptySlots)
{
    Open open;
    auto& e = *open.editor;
    e.pages.bindSlots (5, 0);

    auto& decay = e.pages.levers[0];
    EXPECT_EQ (decay.label, "DECAY");
    EXPECT_TRUE (decay.inactive);
    EXPECT_EQ (decay.fixedText, "10 s fixed");
    EXPECT_EQ (decay.getTooltip(), "Space has one fixed 10 s decay; only the predelay acts.");
    // Both flags start true, so the false checked below can only come from the call.
    bool selfClicks = true, childClicks = true;
    decay.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);

    // The empty slots are inactive like the fixed decay, but have neither label nor text.
    for (const size_t i : { size_t (1), size_t (2) })
    {
        EXPECT_TRUE (e.pages.levers[i].inactive);
        EXPECT_TRUE (e.pages.levers[i].label.isEmpty());
        EXPECT_TRUE (e.pages.levers[i].fixedText.isEmpty());
    }

    auto& predelay = e.pages.levers[3];
    EXPECT_EQ (predelay.label, "PREDELAY");
    EXPECT_FALSE (predelay.inactive);
    // selfClicks is still false from the fixed decay, so reading true here shows that the predelay
    // lever does take the mouse.
    predelay.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_TRUE (selfClicks);
    predelay.setValue (3.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (open.plain ("predelay"), 3.0f);

    // Going back to Reverb undoes all of it.
    e.pages.bindSlots (0, 0);
    // Levers are reused between programs, so whatever Space set on this one, the text, the tooltip
    // and the blocked mouse, has to be cleared when another program is bound.
    EXPECT_FALSE (e.pages.levers[0].inactive);
    EXPECT_TRUE (e.pages.levers[0].fixedText.isEmpty());
    EXPECT_EQ (e.pages.levers[0].getTooltip(), "Decay: how long the reverb rings, 0.4 to 4.5 s.");
    e.pages.levers[0].getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_TRUE (selfClicks);
}

// On every program and both pages, each lever in use says in its tooltip what it does there, with a
// name for screen readers, and takes the keyboard; an empty slot says nothing and is skipped by Tab.
TEST (EditorLevers, EveryLeverSaysWhatItDoesOnEachProgram)
{
    Open open;
    auto& e = *open.editor;
    // Only the first lever on the first page is checked by name here; the loops below compare just
    // whether a title is present.
    const std::pair<int, const char*> named[] = {
        { 0, "Decay" }, { 2, "Phase" }, { 3, "Chorus mode" }, { 4, "Echo time" }, { 1, "Delay left" },
    };
    for (const auto& [program, title] : named)
    {
        e.pages.bindSlots (program, 0);
        EXPECT_EQ (e.pages.levers[0].getTitle(), title);
    }
    for (int page = 0; page < 2; ++page)
        for (int program = 0; program < 6; ++program)
        {
            SCOPED_TRACE ("program " + juce::String (program) + ", page " + juce::String (page));
            e.pages.bindSlots (program, page);
            juce::StringArray tips;
            for (auto& lever : e.pages.levers)
            {
                // A fixed lever is inactive but not empty: it needs a tooltip and a title although
                // it takes no keyboard focus.
                const bool empty = lever.inactive && lever.fixedText.isEmpty();
                EXPECT_EQ (lever.getTooltip().isEmpty(), empty) << lever.label;
                EXPECT_EQ (lever.getTitle().isEmpty(), empty) << lever.label;
                EXPECT_EQ (lever.getWantsKeyboardFocus(), ! lever.inactive) << lever.label;
                if (! empty)
                {
                    // The label's first word has to open the tooltip, so LOW DECAY needs one
                    // starting with "low" in either case. Programs 4 and 5 are exempt.
                    EXPECT_TRUE (lever.getTooltip().startsWithIgnoreCase (lever.label.upToFirstOccurrenceOf (" ", false, false))
                                 || program >= 4)
                        << lever.getTooltip();
                    tips.addIfNotAlreadyThere (lever.getTooltip());
                }
            }
            // Repeated tooltips are added once, so two levers sharing a text would lower the
            // count. Expected are 4 for program 0, 3 for programs 1 and 4, and 2 for the rest.
            EXPECT_EQ (tips.size(), program == 0 ? 4 : (program == 1 || program == 4 ? 3 : 2));
        }
}

// The same four levers serve both machines, and the page decides which set of parameters they
// write. The first machine's time is read beforehand to prove that moving the second machine's
// lever leaves it alone.
TEST (EditorLevers, SecondPageDrivesTheSecondMachine)
{
    Open open;
    auto& e = *open.editor;
    const float time = open.plain ("time");
    e.pages.bindSlots (0, 1);
    for (auto& lever : e.pages.levers)
        EXPECT_EQ (lever.colour, kui::kTeal);
    e.pages.levers[0].setValue (0.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (open.plain ("time2"), 0.0f);
    EXPECT_FLOAT_EQ (open.plain ("time"), time);

    e.pages.bindSlots (0, 0);
    for (auto& lever : e.pages.levers)
        EXPECT_EQ (lever.colour, kui::kAmber);
    e.pages.levers[0].setValue (0.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (open.plain ("time"), 0.0f);
}

// The lever's value is a step from 0 to 3, while its readout shows a percentage.
TEST (EditorLevers, EchoRepeatsReadAsLoopGain)
{
    Open open;
    auto& e = *open.editor;
    e.pages.bindSlots (4, 0);
    auto& repeats = e.pages.levers[1];
    EXPECT_EQ (repeats.label, "REPEATS");
    ASSERT_TRUE (repeats.formatter);
    // Like every lever's, the tooltip starts with what the lever is and gives its range as the readout shows it.
    EXPECT_TRUE (repeats.getTooltip().startsWith ("Repeats: ")) << repeats.getTooltip();
    EXPECT_TRUE (repeats.getTooltip().contains (repeats.formatter (0.0) + " to " + repeats.formatter (3.0)))
        << repeats.getTooltip();
    // Values between steps go to the nearest one, so 1.5 reads like 2.0, and values outside the
    // range are held to its ends: 7.0 reads as 3.0 and -2.0 as 0.0.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "41 %" }, { 1.0, "59 %" }, { 1.5, "75 %" }, { 2.0, "75 %" }, { 3.0, "91 %" }, { 7.0, "91 %" }, { -2.0, "41 %" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (repeats.formatter (value), text) << value;

    e.pages.bindSlots (0, 0);
    // A formatter left behind would make LOW DECAY read as a percentage.
    EXPECT_FALSE (e.pages.levers[1].formatter);
    EXPECT_EQ (e.pages.levers[1].label, "LOW DECAY");
}

TEST (EditorPills, ProgramClickIsOneGestureAndNoneWhenAlreadySelected)
{
    Open open;
    auto& e = *open.editor;
    GestureCounter counter;
    open.processor.addListener (&counter);

    ASSERT_FLOAT_EQ (open.plain ("program"), 0.0f);
    // Program 0 is already selected, so the click must not open a gesture at all. Calling onClick
    // directly runs the pill's action without a mouse event.
    e.pages.programPills[0].onClick();
    EXPECT_EQ (counter.begins, 0);

    e.pages.programPills[4].onClick();
    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_FLOAT_EQ (open.plain ("program"), 4.0f);

    // An unknown id has to be ignored without a gesture; the count stays at 1 from the click
    // before.
    e.parameters.setChoice ("no such parameter", 1);
    EXPECT_EQ (counter.begins, 1);
    // The counter is destroyed before the processor, so it has to be taken off the listener list
    // first.
    open.processor.removeListener (&counter);
}

// Two clicks go there and back, and each must send its own begin and end, giving two of both.
TEST (EditorPills, PowerTogglesTheBypassAsOneGesture)
{
    Open open;
    GestureCounter counter;
    open.processor.addListener (&counter);
    open.editor->powerPill.onClick();
    EXPECT_FLOAT_EQ (open.plain ("bypass"), 1.0f);
    open.editor->powerPill.onClick();
    EXPECT_FLOAT_EQ (open.plain ("bypass"), 0.0f);
    EXPECT_EQ (counter.begins, 2);
    EXPECT_EQ (counter.ends, 2);
    open.processor.removeListener (&counter);
}

TEST (EditorPills, AttachedSwitchesAndTheMixLock)
{
    Open open;
    auto& e = *open.editor;
    struct Case
    {
        kui::Pill* pill;
        const char* id;
    };
    for (const auto& c : { Case { &e.wetOnlyPill, "wetonly" }, Case { &e.noisePill, "noise" },
                           Case { &e.syncPill, "presync" }, Case { &e.pages.dualPill, "dual" } })
    {
        // No refresh is called in this loop, so the pill has to follow its parameter by the time
        // setPlain returns.
        EXPECT_TRUE (c.pill->getClickingTogglesState()) << c.id;
        open.setPlain (c.id, 1.0f);
        EXPECT_TRUE (c.pill->getToggleState()) << c.id;
    }

    // FRONT/REAR: toggled on for FRONT, never drawn lit.
    EXPECT_TRUE (e.outputsPill.momentary);
    EXPECT_TRUE (e.outputsPill.getToggleState());
    EXPECT_EQ (e.outputsPill.onCaption, "FRONT");
    EXPECT_EQ (e.outputsPill.caption, "REAR");

    EXPECT_FALSE (e.mixLockButton.getToggleState());
    e.mixLockButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (open.processor.presets().mixLock());
    // The lock is held by the processor's presets, so a new editor must show it. reopen destroys
    // the editor that e refers to, which is why the next check goes through open.editor.
    open.reopen();
    EXPECT_TRUE (open.editor->mixLockButton.getToggleState());
}

TEST (EditorPages, PillsAndLeversFollowTheMachineShown)
{
    Open open;
    auto& e = *open.editor;
    // The machines get different programs, 0 and 3, so that the lit pill and the dot fall on
    // different pills and can be told apart.
    open.setPlain ("dual", 1.0f);
    open.setPlain ("program", 0.0f);
    open.setPlain ("program2", 3.0f);
    e.refresh();

    // First machine: REVERB lit in amber, CHORUS carries the second machine's teal dot.
    EXPECT_TRUE (e.pages.programPills[0].getToggleState());
    EXPECT_EQ (e.pages.programPills[0].colour, kui::kAmber);
    EXPECT_TRUE (e.pages.programPills[3].mark);
    EXPECT_EQ (e.pages.programPills[3].markColour, kui::kTeal);
    EXPECT_TRUE (e.pages.machine1Pill.getToggleState());
    EXPECT_TRUE (e.pages.machine2Pill.isEnabled());
    EXPECT_TRUE (e.pages.balanceFader.isEnabled());

    // Changing the page swaps the roles: the second machine's program is now lit in teal, and the
    // first machine's gets the amber dot. No refresh is needed after the click.
    e.pages.machine2Pill.onClick();
    EXPECT_EQ (e.pages.page, 1);
    EXPECT_TRUE (e.pages.programPills[3].getToggleState());
    EXPECT_EQ (e.pages.programPills[3].colour, kui::kTeal);
    EXPECT_FALSE (e.pages.programPills[3].mark);
    EXPECT_TRUE (e.pages.programPills[0].mark);
    EXPECT_EQ (e.pages.programPills[0].markColour, kui::kAmber);
    EXPECT_EQ (e.pages.levers[0].label, "MODE");
    EXPECT_EQ (e.pages.levers[0].colour, kui::kTeal);

    // A program pill on the second page sets the second machine's program.
    e.pages.programPills[4].onClick();
    EXPECT_FLOAT_EQ (open.plain ("program2"), 4.0f);
    EXPECT_FLOAT_EQ (open.plain ("program"), 0.0f);

    // The same program on both machines shows no dot.
    open.setPlain ("program2", 0.0f);
    e.refresh();
    for (auto& pill : e.pages.programPills)
        EXPECT_FALSE (pill.mark);

    // Dual off: back to the first machine, the Dual-only controls disabled.
    open.setPlain ("dual", 0.0f);
    // The second page is still showing at this point, so refresh has to leave it as well as
    // disable the controls.
    e.refresh();
    EXPECT_EQ (e.pages.page, 0);
    EXPECT_EQ (e.pages.levers[0].colour, kui::kAmber);
    EXPECT_FALSE (e.pages.machine2Pill.isEnabled());
    EXPECT_FALSE (e.pages.parallelPill.isEnabled());
    EXPECT_FALSE (e.pages.seriesPill.isEnabled());
    EXPECT_FALSE (e.pages.balanceFader.isEnabled());
    EXPECT_FALSE (e.pages.shownDual);

    // MACHINE 2 does nothing while Dual is off.
    e.pages.machine2Pill.onClick();
    EXPECT_EQ (e.pages.page, 0);
}

// The routing parameter keeps its value while Dual is off, so the pills cannot simply mirror it:
// with routing 1 and Dual 0 neither is lit.
TEST (EditorPages, RoutingPillsShowTheRoutingOnlyInDual)
{
    Open open;
    auto& e = *open.editor;
    struct Case
    {
        float dual, routing;
        bool parallelLit, seriesLit;
    };
    for (const auto& c : { Case { 0, 0, false, false }, Case { 0, 1, false, false }, Case { 1, 0, true, false },
                           Case { 1, 1, false, true } })
    {
        open.setPlain ("dual", c.dual);
        open.setPlain ("routing", c.routing);
        e.refresh();
        EXPECT_EQ (e.pages.parallelPill.getToggleState(), c.parallelLit) << c.dual << " " << c.routing;
        EXPECT_EQ (e.pages.seriesPill.getToggleState(), c.seriesLit) << c.dual << " " << c.routing;
    }
    // The last case leaves Dual on and routing at 1, so both clicks make a real change, first to 0
    // and then back to 1.
    e.pages.parallelPill.onClick();
    EXPECT_FLOAT_EQ (open.plain ("routing"), 0.0f);
    e.pages.seriesPill.onClick();
    EXPECT_FLOAT_EQ (open.plain ("routing"), 1.0f);
}
} // namespace

namespace
{
// Paints the editor as a display of the given density would: the image has density times as many
// pixels each way, and the scaled context tells paint about it. Calling paint directly leaves out
// the child components, so only the panel and what the editor itself draws appear.
juce::Image paintAt (KestrelEditor& e, float density)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (e.getWidth()) * density),
                       juce::roundToInt (static_cast<float> (e.getHeight()) * density), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (density));
    e.paint (g);
    return image;
}

// The cached panel must match the pixels really drawn, width times density, and be rendered again
// only when one of these changes.
TEST (EditorPanel, CacheIsBuiltPerWidthAndDensityAndKeptOtherwise)
{
    Open open;
    auto& e = *open.editor;

    paintAt (e, 2.0f);
    EXPECT_EQ (e.bgCache.getBounds(), juce::Rectangle<int> (0, 0, 2000, 1300));
    EXPECT_FLOAT_EQ (e.cachePixelScale, 2.0f);

    paintAt (e, 1.0f);
    EXPECT_EQ (e.bgCache.getBounds(), juce::Rectangle<int> (0, 0, 1000, 650));
    // The address of the pixel data identifies this rendering; the comparison after the title
    // changes shows that the cache was not replaced.
    const auto* pixels = e.bgCache.getPixelData();

    // The title follows Dual and the page without a new panel rendering.
    const auto titlePixels = [&] {
        const auto image = paintAt (e, 1.0f);
        // Starts at transparent black. Taking the brightest pixel in the title's area finds the
        // lettering's full colour, since its smoothed edges blend with the panel behind.
        juce::Colour brightest;
        for (int y = 200; y < 222; ++y)
            for (int x = 56; x < 160; ++x)
                if (image.getPixelAt (x, y).getBrightness() > brightest.getBrightness())
                    brightest = image.getPixelAt (x, y);
        return brightest;
    };
    // White has no saturation, so a low value is enough to tell it from amber and teal. Those are
    // then told apart by comparing red with blue.
    EXPECT_TRUE (titlePixels().getSaturation() < 0.1f) << "MACHINE in white";
    open.setPlain ("dual", 1.0f);
    e.refresh();
    const auto amber = titlePixels();
    EXPECT_GT (amber.getRed(), amber.getBlue() + 60) << "MACHINE 1 in bright amber: " << amber.toString();
    e.pages.machine2Pill.onClick();
    const auto teal = titlePixels();
    EXPECT_GT (teal.getBlue(), teal.getRed() + 40) << "MACHINE 2 in bright teal: " << teal.toString();
    EXPECT_EQ (e.bgCache.getPixelData(), pixels);

    // Choice 1 is 50 %, so at density 1 the cache has to shrink to 500 x 325.
    e.actions.chooseSize (1);
    paintAt (e, 1.0f);
    EXPECT_EQ (e.bgCache.getBounds(), juce::Rectangle<int> (0, 0, 500, 325));
}
} // namespace
