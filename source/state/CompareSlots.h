#pragma once

#include "PresetLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

// The A/B compare slots and the undo history. A history entry covers both slots and which one is live,
// so undo also reverts slot swaps, copies and preset loads. Everything here runs on the message thread;
// only the parked slot (under its lock) and the restore flag are shared with the host's state calls.
class CompareSlots : private juce::AsyncUpdater
{
public:
    // An undo and compare snapshot: the live slot, the parked slot and which one is live.
    struct Step
    {
        std::vector<float> values;
        juce::String preset;
        juce::String presetFile;
        std::vector<float> otherValues;
        juce::String otherPreset;
        juce::String otherPresetFile;
        int slot = 0;
    };

    static constexpr int kHistoryLimit = 64;
    // Nudges of one control (wheel notches, arrow key presses) that follow each other within this time
    // are one undo step, as one drag is.
    static constexpr double kJoinMs = 500.0;

    // `sound` lists the parameters that snapshots cover, in the order of the slots' values. Both slots
    // start as the live settings, with A live.
    CompareSlots (PresetLibrary& presets, const juce::Array<juce::RangedAudioParameter*>& sound);
    ~CompareSlots() override;

    // The compare slot that is not live, and which slot is live (0 = A, 1 = B).
    Sound parked() const;
    int liveSlot() const;
    // The parked slot with the live slot's index, read together (a save on a host thread).
    std::pair<Sound, int> parkedWithLiveSlot() const;
    // Sets the parked slot and the live slot's index; any thread (a restore).
    void park (const Sound& other, int live);

    Step step() const;
    static bool sameStep (const Step& a, const Step& b);
    void abMark();
    void abApply (const Step& target);
    void abSelect (int target);
    void copyToOther();
    void undo();
    void redo();
    bool canUndo();
    bool canRedo();
    void settlePendingMark();

    // While on, gestures are nudges: a nudge joins the step of a nudge of the same control that ended
    // less than kJoinMs before it, with nothing else changed since. Message thread.
    void nudging (bool on) { nudgeOpen = on; }

    // A gesture on a parameter begins or ends (from the host's listener, on any thread).
    void gestureBegan (const juce::AudioProcessorParameter* parameter);
    void gestureEnded (const juce::AudioProcessorParameter* parameter);

    // Marks a successful restore (any thread): the undo history must not reach back across it.
    void restored() noexcept { historyReset.store (true, std::memory_order_release); }
    bool restorePending() const noexcept { return historyReset.load (std::memory_order_acquire); }
    // Clears the history if a restore came since; whether one did.
    bool consumeHistoryReset();

    // The clock that times the gaps between gestures, in milliseconds; replaceable for tests.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

private:
    // The mark that closes a gesture: posted at its end, so one load of many parameters makes one step.
    void handleAsyncUpdate() override;
    void closeGesture();
    // Whether the live settings differ from the current step in this parameter's value alone.
    bool onlyMoved (const juce::AudioProcessorParameter* parameter) const;
    // Whether snapshots cover the parameter: the bypass is the host's, not part of the sound.
    bool covers (const juce::AudioProcessorParameter* parameter) const;

    PresetLibrary& library;
    const juce::Array<juce::RangedAudioParameter*>& soundParams;

    std::vector<Step> history;   // oldest first
    int historyIndex = -1;       // the entry that matches the current settings
    bool inGesture = false;
    bool applying = false;

    // The last nudge that closed a step, so that a quick next nudge of the same control can join it.
    const juce::AudioProcessorParameter* lastParameter = nullptr;
    const juce::AudioProcessorParameter* gestureParameter = nullptr;
    double lastEnd = 0.0;
    int lastStep = -1;
    bool nudgeOpen = false;
    bool nudgeGesture = false;
    bool joining = false;
    std::atomic<bool> historyReset { false };

    Sound other;
    std::atomic<int> slot { 0 };
    juce::CriticalSection parkedLock;   // recursive; guards other and writes of slot
};
