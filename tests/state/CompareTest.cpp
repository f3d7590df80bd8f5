#include "UserFolder.h"
#include "state/UserPresetFiles.h"

#include <thread>

namespace juce
{
// The framework's own step of its message loop (the loop itself is compiled out with modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace statetest;

namespace
{
// Delivers every message already posted to the message thread, such as the mark after a gesture end.
void deliverMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// A knob drag as the editor's attachment makes it: one gesture around the change, then the messages.
void drag (KestrelProcessor& p, const juce::String& id, float plainValue)
{
    auto& q = param (p, id);
    q.beginChangeGesture();
    q.setValueNotifyingHost (q.convertTo0to1 (plainValue));
    q.endChangeGesture();
    deliverMessages();
}

CompareSlots::Step stepOf (std::vector<float> values, const char* preset = "", int slot = 0)
{
    CompareSlots::Step s;
    s.values = values;
    s.otherValues = values;
    s.preset = preset;
    s.slot = slot;
    return s;
}

TEST (Compare, SameStepTolerance)
{
    const auto base = stepOf ({ 0.5f, 0.25f });
    auto withValue = [&] (float v) {
        auto s = base;
        s.values[1] = v;
        return s;
    };
    auto withOther = [&] (float v) {
        auto s = base;
        s.otherValues[0] = v;
        return s;
    };
    auto shorter = base;
    shorter.values.pop_back();
    auto otherShorter = base;
    otherShorter.otherValues.pop_back();
    auto otherFile = base;
    otherFile.otherPresetFile = "/u/x.oapreset";
    auto otherName = base;
    otherName.otherPreset = "X";

    const std::pair<const char*, std::pair<CompareSlots::Step, bool>> cases[] = {
        { "identical", { base, true } },
        { "value within 1e-5", { withValue (0.25f + 0.9e-5f), true } },
        { "value beyond 1e-5", { withValue (0.25f + 2e-5f), false } },
        { "parked value within 1e-5", { withOther (0.5f - 0.9e-5f), true } },
        { "parked value beyond 1e-5", { withOther (0.5f - 2e-5f), false } },
        { "slot", { stepOf ({ 0.5f, 0.25f }, "", 1), false } },
        { "preset name, letter case", { stepOf ({ 0.5f, 0.25f }, "default"), false } },
        { "shorter values", { shorter, false } },
        { "shorter parked values", { otherShorter, false } },
        { "parked file", { otherFile, false } },
        { "parked name", { otherName, false } },
    };
    for (const auto& [what, c] : cases)
    {
        EXPECT_EQ (CompareSlots::sameStep (base, c.first), c.second) << what;
        EXPECT_EQ (CompareSlots::sameStep (c.first, base), c.second) << what;
    }
}

TEST (Compare, DragIsOneStepThatUndoAndRedoWalk)
{
    KestrelProcessor p;
    EXPECT_FALSE (p.compare().canUndo());
    EXPECT_FALSE (p.compare().canRedo());

    drag (p, "time", 5.0f);
    EXPECT_TRUE (p.compare().canUndo());
    EXPECT_FALSE (p.compare().canRedo());

    p.compare().undo();
    EXPECT_EQ (param (p, "time").getValue(), param (p, "time").getDefaultValue());
    EXPECT_FALSE (p.compare().canUndo());
    EXPECT_TRUE (p.compare().canRedo());

    p.compare().redo();
    EXPECT_FLOAT_EQ (plain (p, "time"), 5.0f);
    EXPECT_TRUE (p.compare().canUndo());
    EXPECT_FALSE (p.compare().canRedo());
}

// Wheel notches and arrow keys are nudges: nudges of one control that follow each other within half a
// second are one step, as a drag is. Anything between them, a pause, another control or plain drags
// keep their own steps, and nudges that end where they began leave no step.
TEST (Compare, QuickNudgesOfOneControlAreOneStep)
{
    struct Move
    {
        const char* id;
        float value;
        bool nudge;
        double gapMs;   // since the previous move
    };
    struct Case
    {
        const char* what;
        std::vector<Move> moves;
        int steps;
    };
    const Case cases[] = {
        { "seven notches", { { "width", 1.1f, true, 0 }, { "width", 1.2f, true, 80 }, { "width", 1.3f, true, 80 },
                             { "width", 1.4f, true, 80 }, { "width", 1.5f, true, 450 }, { "width", 1.6f, true, 80 },
                             { "width", 1.7f, true, 80 } }, 1 },
        { "a pause", { { "width", 1.1f, true, 0 }, { "width", 1.2f, true, 80 }, { "width", 1.3f, true, 700 } }, 2 },
        { "two controls", { { "width", 1.1f, true, 0 }, { "mix", 0.3f, true, 80 }, { "width", 1.3f, true, 80 } }, 3 },
        { "drags", { { "width", 1.1f, false, 0 }, { "width", 1.2f, false, 80 } }, 2 },
        { "a drag between", { { "width", 1.1f, true, 0 }, { "width", 1.2f, false, 80 }, { "width", 1.3f, true, 80 } }, 3 },
        { "there and back", { { "width", 1.1f, true, 0 }, { "width", 1.0f, true, 80 } }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KestrelProcessor p;
        double now = 1000.0;
        p.compare().clock = [&now] { return now; };
        setPlain (p, "width", 1.0f);
        const auto start = p.compare().step();
        for (const auto& m : c.moves)
        {
            now += m.gapMs;
            p.compare().nudging (m.nudge);
            drag (p, m.id, m.value);
            p.compare().nudging (false);
        }
        const auto end = p.compare().step();

        int steps = 0;
        while (p.compare().canUndo() && steps < 10)
        {
            p.compare().undo();
            ++steps;
        }
        EXPECT_EQ (steps, c.steps);
        EXPECT_TRUE (CompareSlots::sameStep (p.compare().step(), start));
        while (p.compare().canRedo())
            p.compare().redo();
        EXPECT_TRUE (CompareSlots::sameStep (p.compare().step(), end));
    }

    // A nudge right after an undo starts a step of its own: redo is gone, the undone step stays undone.
    KestrelProcessor p;
    double now = 1000.0;
    p.compare().clock = [&now] { return now; };
    p.compare().nudging (true);
    drag (p, "width", 1.3f);
    p.compare().undo();
    now += 50;
    drag (p, "width", 1.5f);
    p.compare().nudging (false);
    EXPECT_FALSE (p.compare().canRedo());
    p.compare().undo();
    EXPECT_EQ (param (p, "width").getValue(), param (p, "width").getDefaultValue());
    EXPECT_FALSE (p.compare().canUndo());
}

// Changes without a gesture (host automation) record nothing; the next undo records them first, so that
// redo can return to them. The mark after a gesture comes from the posted message, taken when it is
// delivered: had it waited for undo to settle it, it would hold the automated value instead.
TEST (Compare, AutomationIsRecordedOnlyByUndo)
{
    KestrelProcessor p;
    setPlain (p, "mix", 0.9f);
    deliverMessages();
    EXPECT_FALSE (p.compare().canUndo());

    drag (p, "time", 5.0f);
    setPlain (p, "time", 9.0f);
    p.compare().undo();
    EXPECT_FLOAT_EQ (plain (p, "time"), 5.0f);
    p.compare().redo();
    EXPECT_FLOAT_EQ (plain (p, "time"), 9.0f);
    EXPECT_FALSE (p.compare().canRedo());
    p.compare().undo();
    p.compare().undo();
    EXPECT_FLOAT_EQ (plain (p, "mix"), 0.9f);
    EXPECT_EQ (param (p, "time").getValue(), param (p, "time").getDefaultValue());
    EXPECT_FALSE (p.compare().canUndo());
}

TEST (Compare, PresetLoadIsOneStep)
{
    KestrelProcessor p;
    drag (p, "width", 1.7f);
    p.presets().applyFactory (1);
    deliverMessages();
    // Loading it again changes nothing and records nothing.
    p.presets().applyFactory (1);
    deliverMessages();

    p.compare().undo();
    EXPECT_FLOAT_EQ (plain (p, "width"), 1.7f);
    EXPECT_EQ (param (p, "time").getValue(), param (p, "time").getDefaultValue());
    EXPECT_EQ (p.presets().presetName(), "Default");   // the step was taken before any preset had been named

    p.compare().redo();
    EXPECT_EQ (p.presets().presetName(), "Vocal Classic");
    EXPECT_FALSE (p.presets().presetModified());
    EXPECT_FLOAT_EQ (plain (p, "lowcut"), 150.0f);
    EXPECT_EQ (param (p, "width").getValue(), param (p, "width").getDefaultValue());
    EXPECT_FALSE (p.compare().canRedo());
}

// Gestures that start inside another one add no mark of their own; gestures on the bypass, and from
// other threads, add none at all.
TEST (Compare, WhichGesturesRecord)
{
    KestrelProcessor p;
    auto& time = param (p, "time");
    auto& mix = param (p, "mix");
    time.beginChangeGesture();
    time.setValueNotifyingHost (0.9f);
    mix.beginChangeGesture();
    mix.setValueNotifyingHost (0.1f);
    mix.endChangeGesture();
    time.endChangeGesture();
    deliverMessages();
    p.compare().undo();
    EXPECT_EQ (time.getValue(), time.getDefaultValue());
    EXPECT_EQ (mix.getValue(), mix.getDefaultValue());
    EXPECT_FALSE (p.compare().canUndo());

    KestrelProcessor q;
    auto& bypass = *q.getBypassParameter();
    bypass.beginChangeGesture();
    bypass.setValueNotifyingHost (1.0f);
    bypass.endChangeGesture();
    std::thread host ([&] {
        auto& width = param (q, "width");
        width.beginChangeGesture();
        width.setValueNotifyingHost (0.8f);
        width.endChangeGesture();
    });
    host.join();
    deliverMessages();
    EXPECT_FALSE (q.compare().canUndo());
    EXPECT_FALSE (q.compare().canRedo());
    // Had either gesture's end left a mark, undo would now go back to it and lose the automated mix.
    setPlain (q, "mix", 0.2f);
    q.compare().undo();
    EXPECT_FLOAT_EQ (plain (q, "mix"), 0.2f);
}

TEST (Compare, FreshSelectOfB)
{
    KestrelProcessor p;
    HostWatcher host;
    p.addListener (&host);

    p.compare().abSelect (0);
    EXPECT_FALSE (p.compare().canUndo());

    p.compare().abSelect (1);
    EXPECT_EQ (p.compare().liveSlot(), 1);
    EXPECT_EQ (host.changes, 0);
    // The parked slot was taken before any preset was named: it holds, and names, the Default preset.
    EXPECT_EQ (p.presets().presetName(), "Default");
    EXPECT_EQ (p.presets().factoryIndex(), 0);
    EXPECT_FALSE (p.presets().presetModified());
    EXPECT_TRUE (p.compare().canUndo());

    p.compare().abSelect (1);
    p.compare().undo();
    EXPECT_EQ (p.compare().liveSlot(), 0);
    EXPECT_FALSE (p.compare().canUndo());
    p.removeListener (&host);
}

TEST (Compare, SlotSwapAndUndoAcrossIt)
{
    KestrelProcessor p;
    const float start = plain (p, "time");
    drag (p, "time", 6.0f);
    p.compare().abSelect (1);
    EXPECT_FLOAT_EQ (plain (p, "time"), start);
    drag (p, "mix", 0.8f);
    EXPECT_FLOAT_EQ (p.compare().parked().values[coveredIndex (p, "time")], param (p, "time").convertTo0to1 (6.0f));

    p.compare().abSelect (0);
    EXPECT_FLOAT_EQ (plain (p, "time"), 6.0f);
    EXPECT_FLOAT_EQ (p.compare().parked().values[coveredIndex (p, "mix")], param (p, "mix").convertTo0to1 (0.8f));

    p.compare().undo();   // B live again, with its mix
    EXPECT_EQ (p.compare().liveSlot(), 1);
    EXPECT_FLOAT_EQ (plain (p, "mix"), 0.8f);
    p.compare().undo();   // B before its drag
    p.compare().undo();   // A live, with the changed knob
    EXPECT_EQ (p.compare().liveSlot(), 0);
    EXPECT_FLOAT_EQ (plain (p, "time"), 6.0f);
    p.compare().undo();   // the knob's earlier value
    EXPECT_FLOAT_EQ (plain (p, "time"), start);
    EXPECT_FALSE (p.compare().canUndo());
}

TEST (Compare, CopyMakesTheParkedSlotEqual)
{
    KestrelProcessor p;
    drag (p, "time", 3.0f);
    p.presets().applyFactory (22);
    deliverMessages();

    p.compare().copyToOther();
    const auto parked = p.compare().parked();
    const auto live = p.presets().sound();
    EXPECT_EQ (parked.values, live.values);
    EXPECT_EQ (parked.preset, "Dark Cathedral");
    EXPECT_EQ (p.compare().liveSlot(), 0);

    HostWatcher host;
    p.addListener (&host);
    p.compare().abSelect (1);
    EXPECT_EQ (host.changes, 0);
    EXPECT_EQ (p.compare().liveSlot(), 1);
    EXPECT_EQ (p.presets().presetName(), "Dark Cathedral");
    p.removeListener (&host);

    // Undo walks back over the swap and then the copy: the parked slot is the old A again.
    p.compare().undo();
    p.compare().undo();
    EXPECT_EQ (p.compare().parked().preset, "Default");
    EXPECT_EQ (p.presets().presetName(), "Dark Cathedral");
}

TEST (Compare, HistoryKeepsTheLast64Steps)
{
    KestrelProcessor p;
    auto mixOf = [] (int drag) { return 0.01f * static_cast<float> (drag); };
    for (int i = 1; i <= 70; ++i)
        drag (p, "mix", mixOf (i));

    // 71 settings were recorded (the start and 70 drags); the first 7 are gone.
    int undos = 0;
    while (p.compare().canUndo() && undos < 100)
    {
        p.compare().undo();
        ++undos;
    }
    EXPECT_EQ (undos, CompareSlots::kHistoryLimit - 1);
    EXPECT_NEAR (plain (p, "mix"), mixOf (7), 1e-6f);
    p.compare().undo();
    EXPECT_NEAR (plain (p, "mix"), mixOf (7), 1e-6f);
    for (int i = 0; i < 3; ++i)
        p.compare().redo();
    EXPECT_NEAR (plain (p, "mix"), mixOf (10), 1e-6f);
}

TEST (Compare, NewChangeAfterUndoDropsRedo)
{
    KestrelProcessor p;
    drag (p, "time", 4.0f);
    drag (p, "time", 8.0f);
    p.compare().undo();
    EXPECT_TRUE (p.compare().canRedo());
    p.compare().redo();
    EXPECT_FLOAT_EQ (plain (p, "time"), 8.0f);
    p.compare().undo();
    drag (p, "hf", 1.0f);
    EXPECT_FALSE (p.compare().canRedo());
    p.compare().redo();
    EXPECT_FLOAT_EQ (plain (p, "time"), 4.0f);
    p.compare().undo();
    EXPECT_EQ (param (p, "hf").getValue(), param (p, "hf").getDefaultValue());
}

// Undo and redo set parameters as the host expects (one gesture for each parameter that changes), but
// those gestures record nothing: a change made afterwards without a gesture keeps the redo tail.
TEST (Compare, ApplyingAStepShowsGesturesButRecordsNone)
{
    KestrelProcessor p;
    drag (p, "time", 4.0f);
    p.presets().applyFactory (1);
    deliverMessages();
    const auto loaded = p.presets().sound();
    p.compare().undo();
    const auto back = p.presets().sound();
    int differing = 0;
    for (size_t i = 0; i < loaded.values.size(); ++i)
        differing += std::abs (loaded.values[i] - back.values[i]) > 1e-6f ? 1 : 0;
    ASSERT_GT (differing, 1);

    HostWatcher host;
    p.addListener (&host);
    p.compare().redo();
    p.removeListener (&host);
    EXPECT_EQ (host.begins, differing);
    EXPECT_EQ (host.ends, differing);
    EXPECT_EQ (host.changes, differing);

    p.compare().undo();
    setPlain (p, "hf", 1.0f);
    deliverMessages();
    EXPECT_TRUE (p.compare().canRedo());
    p.compare().redo();
    EXPECT_EQ (p.presets().presetName(), "Vocal Classic");
}

TEST (Compare, RestoreStartsAFreshHistory)
{
    KestrelProcessor p;
    drag (p, "time", 4.0f);
    drag (p, "time", 8.0f);
    p.compare().undo();
    const auto block = save (p);
    EXPECT_TRUE (p.compare().canUndo());
    EXPECT_TRUE (p.compare().canRedo());

    // A host may restore from any thread.
    std::thread host ([&] { restore (p, block); });
    host.join();
    EXPECT_FALSE (p.compare().canUndo());
    EXPECT_FALSE (p.compare().canRedo());
    p.compare().undo();
    p.compare().redo();
    EXPECT_FLOAT_EQ (plain (p, "time"), 4.0f);

    drag (p, "time", 2.0f);
    p.compare().undo();
    EXPECT_FLOAT_EQ (plain (p, "time"), 4.0f);
    EXPECT_FALSE (p.compare().canUndo());
}

// A step names its preset file; applying it makes that file's current contents the modified mark's
// reference again, or none when the file has gone.
TEST (Compare, AStepRestoresTheFileReference)
{
    TemporaryHome temp;
    KestrelProcessor p;
    setPlain (p, "mix", 0.35f);
    const auto file = user_presets::folder().getChildFile ("Ref.oapreset");
    ASSERT_TRUE (p.presets().saveUserFile (file));
    drag (p, "width", 1.6f);
    EXPECT_TRUE (p.presets().presetModified());

    p.compare().abSelect (1);
    EXPECT_TRUE (p.presets().fileValues().empty());
    p.compare().abSelect (0);
    EXPECT_EQ (p.presets().fileValues().count ("mix"), 1u);
    EXPECT_FLOAT_EQ (p.presets().fileValues().at ("mix"), 0.35f);
    EXPECT_TRUE (p.presets().presetModified());
    EXPECT_EQ (p.presets().presetFile(), file);

    file.deleteFile();
    p.compare().abSelect (1);
    p.compare().abSelect (0);
    EXPECT_TRUE (p.presets().fileValues().empty());
    EXPECT_FLOAT_EQ (plain (p, "width"), 1.6f);
    EXPECT_EQ (p.presets().presetFile(), file);
}
} // namespace
