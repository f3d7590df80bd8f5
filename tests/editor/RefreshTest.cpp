// The editor's periodic refresh and its own mouse handling, on the real processor: what a tick shows,
// what it leaves alone, the meter ballistics on a fake clock, and the clicks that are not attachments.
#include "EditorRig.h"
#include "state/UserFolder.h"
#include "widgets/Palette.h"

#include <gtest/gtest.h>

namespace
{
// The machine title's rectangle at 100 %.
const juce::Rectangle<int> kTitle { 55, 198, 108, 26 };

juce::Colour brightestTitlePixel (KestrelEditor& e)
{
    const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    juce::Colour brightest;
    for (int y = kTitle.getY(); y < kTitle.getBottom(); ++y)
        for (int x = kTitle.getX(); x < kTitle.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > brightest.getBrightness())
                brightest = image.getPixelAt (x, y);
    return brightest;
}

TEST (EditorRefresh, DualOffOnTheSecondPageReturnsToTheFirstMachine)
{
    Open open;
    auto& e = *open.editor;
    open.setPlain ("dual", 1.0f);
    open.setPlain ("program2", 3.0f);
    e.refresh();
    e.pages.machine2Pill.onClick();
    ASSERT_EQ (e.pages.page, 1);
    ASSERT_EQ (e.pages.levers[0].label, "MODE");

    auto& log = RepaintLog::on (e);
    open.setPlain ("dual", 0.0f);
    e.refresh();

    EXPECT_EQ (e.pages.page, 0);
    EXPECT_TRUE (e.pages.machine1Pill.getToggleState());
    EXPECT_FALSE (e.pages.machine2Pill.getToggleState());
    for (juce::Component* c : { (juce::Component*) &e.pages.machine2Pill, (juce::Component*) &e.pages.parallelPill,
                                (juce::Component*) &e.pages.seriesPill, (juce::Component*) &e.pages.balanceFader })
        EXPECT_FALSE (c->isEnabled());
    EXPECT_EQ (e.pages.levers[0].label, "DECAY");
    EXPECT_EQ (e.pages.levers[0].colour, kui::kAmber);
    EXPECT_EQ (e.pages.programPills[0].colour, kui::kAmber);
    EXPECT_TRUE (e.pages.programPills[0].getToggleState());
    for (auto& pill : e.pages.programPills)
        EXPECT_FALSE (pill.mark);

    // The title is asked to repaint and now reads "MACHINE", the only title drawn in plain white.
    EXPECT_TRUE (log.touched (kTitle));
    const auto colour = brightestTitlePixel (e);
    EXPECT_LT (colour.getSaturation(), 0.1f) << colour.toString();
    EXPECT_GT (colour.getBrightness(), 0.9f) << colour.toString();
}

TEST (EditorRefresh, TickRepaintsOnlyWhatChanged)
{
    Open open;
    auto& e = *open.editor;
    auto& log = RepaintLog::on (e);

    // Nothing changed: a tick asks for no repaint at all.
    e.refresh();
    e.refresh();
    EXPECT_TRUE (log.areas.empty()) << log.areas.front().toString();

    // A lever's value is the attachment's business, not the tick's: the tick only marks the preset as
    // modified.
    open.setPlain ("time", 7.0f);
    log.areas.clear();
    e.refresh();
    EXPECT_FALSE (log.touched (e.pages.levers[0].getBounds()));
    EXPECT_TRUE (log.touched (e.actions.presetBox.getBounds()));
    EXPECT_TRUE (e.actions.presetBox.modified);

    // The other machine's program moves the dot: pills and levers are redone, the title is not.
    open.setPlain ("dual", 1.0f);
    e.refresh();
    log.areas.clear();
    open.setPlain ("program2", 4.0f);
    e.refresh();
    EXPECT_TRUE (e.pages.programPills[4].mark);
    EXPECT_TRUE (log.touched (e.pages.programPills[4].getBounds()));
    EXPECT_TRUE (log.touched (e.pages.levers[0].getBounds()));
    EXPECT_FALSE (log.touched (kTitle));
}

TEST (EditorRefresh, TheModifiedMarkFollowsTheMixLockAlone)
{
    // With MIX moved off the preset's value the preset is modified; locking MIX takes it out of the
    // comparison, so the mark goes with no parameter moving, and comes back when the lock is released.
    Open open;
    auto& e = *open.editor;
    open.setPlain ("mix", 71.0f);
    e.refresh();
    ASSERT_TRUE (e.actions.presetBox.modified);
    for (const bool locked : { true, false, true })
    {
        open.processor.properties().set ("mixlock", locked);
        e.refresh();
        EXPECT_EQ (e.actions.presetBox.modified, ! locked) << locked;
    }
}

TEST (EditorRefresh, WetOnlyDisablesMixAndItsLock)
{
    Open open;
    auto& e = *open.editor;
    for (const float wet : { 1.0f, 0.0f, 1.0f })
    {
        open.setPlain ("wetonly", wet);
        e.refresh();
        EXPECT_EQ (e.mixKnob.isEnabled(), wet < 0.5f) << wet;
        EXPECT_EQ (e.mixLockButton.isEnabled(), wet < 0.5f) << wet;
    }
}

TEST (EditorRefresh, PowerAndPadlockFollowTheProcessor)
{
    Open open;
    auto& e = *open.editor;
    EXPECT_TRUE (e.powerPill.getToggleState());
    open.setPlain ("bypass", 1.0f);
    e.refresh();
    EXPECT_FALSE (e.powerPill.getToggleState());

    // POWER flips the bypass; the pill shows it once the tick has run.
    e.powerPill.onClick();
    EXPECT_FLOAT_EQ (open.plain ("bypass"), 0.0f);
    e.refresh();
    EXPECT_TRUE (e.powerPill.getToggleState());

    // The mix lock set from elsewhere (a restored project) reaches the padlock.
    open.processor.properties().set ("mixlock", true);
    e.refresh();
    EXPECT_TRUE (e.mixLockButton.getToggleState());
    open.processor.properties().set ("mixlock", false);
    e.refresh();
    EXPECT_FALSE (e.mixLockButton.getToggleState());
}

TEST (EditorRefresh, PresetBoxArrowsStepAndTheBoxShowsNameAndMark)
{
    Open open;
    auto& e = *open.editor;
    EXPECT_EQ (e.actions.presetBox.shownName, "Default");
    EXPECT_FALSE (e.actions.presetBox.modified);

    // A release on the right arrow loads the next factory preset.
    auto& box = e.actions.presetBox;
    box.mouseUp (mouseAt (box, { static_cast<float> (box.getWidth() - 12), 16.0f }));
    EXPECT_EQ (open.processor.presets().presetName(), "Vocal Classic");
    EXPECT_FLOAT_EQ (open.plain ("time"), 8.0f);
    e.refresh();
    EXPECT_EQ (box.shownName, "Vocal Classic");
    EXPECT_FALSE (box.modified);

    auto& log = RepaintLog::on (e);
    open.setPlain ("hf", 0.0f);
    e.refresh();
    EXPECT_TRUE (box.modified);
    EXPECT_TRUE (log.touched (box.getBounds()));

    // The left arrow goes back, and from the first row round to the last.
    box.mouseUp (mouseAt (box, { 12.0f, 16.0f }));
    box.mouseUp (mouseAt (box, { 12.0f, 16.0f }));
    e.refresh();
    EXPECT_EQ (box.shownName, k_presets::kPresets.back().name);
    EXPECT_FALSE (box.modified);
}

TEST (EditorRefresh, CompareSlotsCopyUndoAndRedo)
{
    Open open;
    auto& e = *open.editor;
    const auto shows = [&e] (int liveSlot, bool undo, bool redo) {
        e.refresh();
        EXPECT_EQ (e.actions.slotAPill.getToggleState(), liveSlot == 0);
        EXPECT_EQ (e.actions.slotBPill.getToggleState(), liveSlot == 1);
        EXPECT_EQ (e.actions.undoPill.isEnabled(), undo);
        EXPECT_EQ (e.actions.redoPill.isEnabled(), redo);
    };
    shows (0, false, false);

    // A program click is one gesture: one step to undo once the tick has settled its closing mark.
    e.pages.programPills[4].onClick();
    shows (0, true, false);

    // B holds the settings from before the change; A gets them back.
    e.actions.slotBPill.onClick();
    EXPECT_FLOAT_EQ (open.plain ("program"), 0.0f);
    shows (1, true, false);
    EXPECT_TRUE (e.pages.programPills[0].getToggleState());
    e.actions.slotAPill.onClick();
    EXPECT_FLOAT_EQ (open.plain ("program"), 4.0f);
    shows (0, true, false);

    // COPY makes B the same as A: selecting it changes nothing.
    e.actions.copyPill.onClick();
    e.actions.slotBPill.onClick();
    EXPECT_FLOAT_EQ (open.plain ("program"), 4.0f);
    shows (1, true, false);

    e.actions.undoPill.onClick();
    shows (0, true, true);
    e.actions.redoPill.onClick();
    shows (1, true, false);

    // Undoing all the way back: the first settings, A live, nothing left to undo.
    for (int i = 0; i < 10 && e.actions.undoPill.isEnabled(); ++i)
    {
        e.actions.undoPill.onClick();
        e.refresh();
    }
    EXPECT_FLOAT_EQ (open.plain ("program"), 0.0f);
    shows (0, false, true);
}

// The A and B tooltips name the preset each slot holds, the live one marked while it is modified.
TEST (EditorRefresh, SlotTooltipsNameTheirPresets)
{
    Open open;
    auto& e = *open.editor;
    e.refresh();
    EXPECT_EQ (e.actions.slotAPill.getTooltip(), "Settings A: Default");
    EXPECT_EQ (e.actions.slotBPill.getTooltip(), "Settings B: Default");

    open.processor.presets().applyFactory (k_presets::indexOf ("Snare Big"));
    e.actions.slotBPill.onClick();
    open.processor.presets().applyFactory (k_presets::indexOf ("Vocal Classic"));
    open.setPlain ("mix", 0.9f);
    e.refresh();
    EXPECT_EQ (e.actions.slotAPill.getTooltip(), "Settings A: Snare Big");
    EXPECT_EQ (e.actions.slotBPill.getTooltip(), "Settings B: Vocal Classic (modified)");
    e.actions.slotAPill.onClick();
    e.refresh();
    EXPECT_EQ (e.actions.slotAPill.getTooltip(), "Settings A: Snare Big");
    EXPECT_TRUE (e.actions.slotBPill.getTooltip().startsWith ("Settings B: Vocal Classic")) << e.actions.slotBPill.getTooltip();
}

// B on a fresh instance names what it holds; COPY carries that name, and the save path through the
// editor neither proposes nor writes a preset without a name: the save dialog opens again and nothing is
// written.
TEST (EditorRefresh, SavingFromAFreshSlotNeedsAName)
{
    statetest::TemporaryHome home;
    Open open;
    auto& e = *open.editor;
    juce::StringArray told, dialogs;
    e.actions.dialogs.tell = [&told] (const juce::String&, const juce::String& message) { told.add (message); };
    e.actions.dialogs.chooseSaveFile = [&dialogs] (const juce::String& title, const juce::File&,
                                                   kedit::Dialogs::FileAnswer) { dialogs.add (title); };

    e.actions.slotBPill.onClick();
    e.refresh();
    EXPECT_EQ (e.actions.presetBox.shownName, "Default");
    e.actions.copyPill.onClick();
    e.actions.slotAPill.onClick();
    e.refresh();
    EXPECT_EQ (e.actions.presetBox.shownName, "Default");
    const auto dir = user_presets::folder();
    EXPECT_EQ (open.processor.presets().proposedUserFile(), dir.getChildFile ("My Preset.oapreset"));

    dir.createDirectory();
    e.actions.saveChosen (dir.getChildFile (".oapreset"));
    e.refresh();
    EXPECT_EQ (dialogs.size(), 1);
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    EXPECT_EQ (e.actions.presetBox.shownName, "Default");

    e.actions.saveChosen (dir.getChildFile ("Warm.oapreset"));
    e.refresh();
    EXPECT_EQ (dialogs.size(), 1);
    EXPECT_TRUE (told.isEmpty());
    EXPECT_TRUE (dir.getChildFile ("Warm.oapreset").existsAsFile());
    EXPECT_EQ (e.actions.presetBox.shownName, "Warm");
    EXPECT_EQ (open.processor.presets().proposedUserFile(), dir.getChildFile ("Warm.oapreset"));
}

// A preset from the host's own menu, applied while the editor is open, shows as after choosing it in the
// preset box: the same settings and compare slots, wet only and the locked mix kept, and one undo step
// back to the settings before it.
TEST (EditorRefresh, HostPresetShowsAsAfterChoosingItInThePresetBox)
{
    const int index = k_presets::indexOf ("Chorus Hall");
    const auto files = juce::File (TARN_PRESETS_DIR "/state")
                           .findChildFiles (juce::File::findFiles, false, "factory-" + juce::String (index).paddedLeft ('0', 2) + "-*");
    ASSERT_EQ (files.size(), 1);
    juce::MemoryBlock state;
    ASSERT_TRUE (files[0].loadFileAsData (state));

    Open open;
    auto& e = *open.editor;
    e.pages.programPills[4].onClick();
    open.setPlain ("wetonly", 1.0f);
    open.processor.properties().set ("mixlock", true);
    e.refresh();
    const auto before = open.processor.presets().sound();

    open.processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    e.refresh();
    EXPECT_EQ (e.actions.presetBox.shownName, "Chorus Hall");
    EXPECT_FALSE (e.actions.presetBox.modified);
    EXPECT_TRUE (e.pages.programPills[0].getToggleState());
    EXPECT_TRUE (e.wetOnlyPill.getToggleState());
    EXPECT_TRUE (e.actions.undoPill.isEnabled());

    KestrelProcessor chosen;
    chosen.tree.getParameter ("program")->setValueNotifyingHost (open.processor.tree.getParameter ("program")->getValue());
    chosen.tree.getParameter ("wetonly")->setValueNotifyingHost (1.0f);
    chosen.properties().set ("mixlock", true);
    chosen.presets().applyFactory (index);
    const auto live = open.processor.presets().sound(), parked = open.processor.compare().parked();
    const auto expectedLive = chosen.presets().sound(), expectedParked = chosen.compare().parked();
    EXPECT_EQ (live.values, expectedLive.values);
    EXPECT_EQ (live.preset, expectedLive.preset);
    EXPECT_EQ (parked.values, expectedParked.values);
    EXPECT_EQ (parked.preset, expectedParked.preset);
    EXPECT_EQ (open.processor.compare().liveSlot(), chosen.compare().liveSlot());

    e.actions.undoPill.onClick();
    e.refresh();
    EXPECT_EQ (open.processor.presets().sound().values, before.values);
    EXPECT_TRUE (e.pages.programPills[4].getToggleState());
}

// One tick of the meter timeline: when it runs (ms after the first), what the audio thread put in the
// meters since the tick before, and what the INPUT meter shows afterwards.
struct MeterTick
{
    double at;
    float input;
    int newClips;
    int lit, hold;
    bool lamp, repainted;
};

TEST (EditorMeters, BallisticsHoldAndLampOnTheClock)
{
    Open open;
    auto& e = *open.editor;
    double now = e.meters.lastTick;
    const double start = now;
    e.meters.clock = [&now] { return now; };
    auto& log = RepaintLog::on (e);

    // INPUT spans -48..0 dB in 24 segments of 2 dB; the bar falls 0.99 dB per 33 ms tick and at most
    // 6 dB after a longer gap.
    const MeterTick ticks[] = {
        { 33, 1.0f, 1, 23, 23, true, true },      // a peak at the clip point lights every segment
        { 66, 0, 0, 23, 23, true, false },        // -0.99 dB: same segments, no repaint
        { 566, 0, 0, 20, 23, true, true },        // half a second late: -6.99 dB, not -15.99
        { 1033, 0, 0, 17, 23, true, true },       // -12.99 dB; the hold lasts 1000 ms after its peak
        { 1066, 0, 0, 17, -1, true, true },       // ... and then takes this tick's silence
        { 1099, 0.09f, 0, 16, 13, true, true },   // -20.9 dB under a bar at -14.97: the hold takes it
        { 1532, 0, 0, 13, 13, true, true },       // the lamp stays lit until 1500 ms after the clip
        { 1533, 0, 0, 13, 13, false, true },
        { 1566, 0, 1, 13, 13, true, true },       // a new clip lights it again
        { 3065, 0, 0, 10, -1, true, true },
        { 3066, 0, 0, 9, -1, false, true },
    };
    for (const auto& t : ticks)
    {
        SCOPED_TRACE (t.at);
        now = start + t.at;
        open.processor.meters().inputLevel.store (t.input);
        open.processor.meters().clipCount.fetch_add (t.newClips);
        log.areas.clear();
        e.refresh();
        EXPECT_EQ (e.meters.inputMeter.litSegment, t.lit);
        EXPECT_EQ (e.meters.inputMeter.holdSegment, t.hold);
        EXPECT_EQ (e.meters.inputMeter.clipLit, t.lamp);
        EXPECT_EQ (log.touched (e.meters.inputMeter.getBounds()), t.repainted);
        EXPECT_FLOAT_EQ (open.processor.meters().inputLevel.load(), 0.0f) << "the tick takes the peak";
    }
}

TEST (EditorMeters, FirstTickShowsWhatGatheredBeforeOpening)
{
    KestrelProcessor processor;
    processor.meters().inputLevel.store (1.0f);
    processor.meters().outputPeak.store (0.5f);
    processor.meters().clipCount.store (3);
    KestrelEditor e (processor);

    EXPECT_EQ (e.meters.inputMeter.litSegment, 23);
    EXPECT_TRUE (e.meters.inputMeter.clipLit);
    // OUTPUT spans -60..0 dB: -6.02 dB is segment 21. It has no lamp, whatever clipped.
    EXPECT_EQ (e.meters.outputMeter.litSegment, 21);
    EXPECT_EQ (e.meters.outputMeter.holdSegment, 21);
    EXPECT_FALSE (e.meters.outputMeter.clipLit);
    EXPECT_FLOAT_EQ (processor.meters().outputPeak.load(), 0.0f);
}

TEST (EditorLogo, AreaFollowsTheScale)
{
    Open open;
    auto& e = *open.editor;
    // The logo (727 by 253 pixels) is drawn 115 units wide from x 56.5, centred on y 467.5: 40.02 high.
    struct Case
    {
        float x, y;
        bool on;
    };
    const Case cases[] = {
        { 56.5f, 447.5f, true },   { 56.4f, 460, false },   { 171.4f, 460, true },   { 171.5f, 460, false },
        { 100, 447.48f, false },   { 100, 487.5f, true },    { 100, 487.52f, false },
    };
    for (const float scale : { 1.0f, 1.5f })
    {
        e.setSize (juce::roundToInt (1000 * scale), juce::roundToInt (650 * scale));
        for (const auto& c : cases)
            EXPECT_EQ (e.onLogo (c.x * scale, c.y * scale), c.on) << scale << ": " << c.x << ", " << c.y;
    }
}

TEST (EditorLogo, PointingHandAndLeftClickOpenTheWebsite)
{
    Open open;
    auto& e = *open.editor;
    juce::StringArray opened;
    e.openInBrowser = [&opened] (const juce::URL& url) { opened.add (url.toString (false)); };
    const juce::Point<float> logo { 110, 467 }, panel { 400, 470 };

    e.mouseMove (mouseAt (e, logo));
    EXPECT_TRUE (e.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    e.mouseMove (mouseAt (e, panel));
    EXPECT_TRUE (e.getMouseCursor() == juce::MouseCursor::NormalCursor);

    using M = juce::ModifierKeys;
    e.mouseDown (mouseAt (e, logo, M (M::rightButtonModifier)));
    e.mouseDown (mouseAt (e, logo, M (M::leftButtonModifier | M::ctrlModifier)));
    e.mouseDown (mouseAt (e, panel, M (M::leftButtonModifier)));
    EXPECT_TRUE (opened.isEmpty()) << opened.joinIntoString (" ");

    e.mouseDown (mouseAt (e, logo, M (M::leftButtonModifier)));
    EXPECT_EQ (opened, juce::StringArray (KestrelEditor::kMakerWebsite));
}
} // namespace
