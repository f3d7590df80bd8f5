#include "CompareSlots.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Values that went through the host or a text field come back rounded: that is still the same setting.
constexpr float kSameTolerance = 1e-5f;
// abApply leaves a parameter alone when it already holds the value, so the host sees no empty gesture.
constexpr float kApplyTolerance = 1e-6f;

bool closeValues (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > kSameTolerance)
            return false;
    return true;
}

bool onMessageThread()
{
    const auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}
} // namespace

CompareSlots::CompareSlots (PresetLibrary& presets, const juce::Array<juce::RangedAudioParameter*>& sound)
    : library (presets), soundParams (sound)
{
    park (library.sound(), 0);
}

CompareSlots::~CompareSlots()
{
    cancelPendingUpdate();
}

Sound CompareSlots::parked() const
{
    const juce::ScopedLock lock (parkedLock);
    return other;
}

std::pair<Sound, int> CompareSlots::parkedWithLiveSlot() const
{
    const juce::ScopedLock lock (parkedLock);
    return { other, slot.load() };
}

int CompareSlots::liveSlot() const
{
    return slot.load();
}

void CompareSlots::park (const Sound& sound, int live)
{
    const juce::ScopedLock lock (parkedLock);
    other = sound;
    slot.store (live);
}

CompareSlots::Step CompareSlots::step() const
{
    auto live = library.sound();
    Step s;
    s.values = std::move (live.values);
    s.preset = live.preset;
    s.presetFile = live.presetFile;

    const juce::ScopedLock lock (parkedLock);
    s.otherValues = other.values;
    s.otherPreset = other.preset;
    s.otherPresetFile = other.presetFile;
    s.slot = slot.load();
    return s;
}

bool CompareSlots::sameStep (const Step& a, const Step& b)
{
    return a.slot == b.slot && a.values.size() == b.values.size() && a.preset == b.preset
           && a.presetFile == b.presetFile && closeValues (a.values, b.values)
           && a.otherValues.size() == b.otherValues.size() && a.otherPreset == b.otherPreset
           && a.otherPresetFile == b.otherPresetFile && closeValues (a.otherValues, b.otherValues);
}

bool CompareSlots::consumeHistoryReset()
{
    if (! historyReset.exchange (false, std::memory_order_acq_rel))
        return false;
    history.clear();
    historyIndex = -1;
    inGesture = false;
    joining = false;
    lastStep = -1;
    return true;
}

void CompareSlots::settlePendingMark()
{
    if (! isUpdatePending())
        return;
    cancelPendingUpdate();
    closeGesture();
}

void CompareSlots::abMark()
{
    consumeHistoryReset();
    auto s = step();
    if (historyIndex >= 0 && sameStep (history[static_cast<size_t> (historyIndex)], s))
        return;

    // A new change after undo drops the steps that redo would have reached.
    history.resize (static_cast<size_t> (historyIndex + 1));
    history.push_back (std::move (s));
    if (history.size() > static_cast<size_t> (kHistoryLimit))
        history.erase (history.begin());
    historyIndex = static_cast<int> (history.size()) - 1;
}

void CompareSlots::abApply (const Step& target)
{
    // What comes after a jump through the history never joins what came before it.
    lastStep = -1;
    const bool wasApplying = applying;
    applying = true;
    const auto count = std::min (static_cast<size_t> (soundParams.size()), target.values.size());
    for (size_t i = 0; i < count; ++i)
    {
        auto* p = soundParams[static_cast<int> (i)];
        if (std::abs (p->getValue() - target.values[i]) <= kApplyTolerance)
            continue;
        p->beginChangeGesture();
        p->setValueNotifyingHost (target.values[i]);
        p->endChangeGesture();
    }
    library.setIdentity (target.preset, target.presetFile);
    applying = wasApplying;

    park ({ target.otherValues, target.otherPreset, target.otherPresetFile }, target.slot);
    library.refreshFileValues (target.presetFile);
}

void CompareSlots::abSelect (int target)
{
    settlePendingMark();
    if (target == slot.load())
        return;
    abMark();

    Step t;
    {
        const juce::ScopedLock lock (parkedLock);
        t.values = other.values;
        t.preset = other.preset;
        t.presetFile = other.presetFile;
    }
    auto live = library.sound();
    t.otherValues = std::move (live.values);
    t.otherPreset = live.preset;
    t.otherPresetFile = live.presetFile;
    t.slot = target;
    abApply (t);

    abMark();
}

void CompareSlots::copyToOther()
{
    settlePendingMark();
    abMark();
    {
        // The live slot index is left alone: a restore on a host thread may be setting it.
        auto live = library.sound();
        const juce::ScopedLock lock (parkedLock);
        other = std::move (live);
    }
    abMark();
}

void CompareSlots::undo()
{
    // A change made without a gesture (host automation) is recorded first, so that redo can return to it.
    settlePendingMark();
    abMark();
    if (historyIndex > 0)
    {
        --historyIndex;
        abApply (history[static_cast<size_t> (historyIndex)]);
    }
}

void CompareSlots::redo()
{
    settlePendingMark();
    if (consumeHistoryReset() || historyIndex < 0)
        return;
    if (static_cast<size_t> (historyIndex + 1) < history.size())
    {
        ++historyIndex;
        abApply (history[static_cast<size_t> (historyIndex)]);
    }
}

bool CompareSlots::canUndo()
{
    settlePendingMark();
    if (consumeHistoryReset())
        return false;
    if (historyIndex > 0)
        return true;
    if (historyIndex == 0)
        return ! sameStep (history.front(), step());
    return false;
}

bool CompareSlots::canRedo()
{
    settlePendingMark();
    if (consumeHistoryReset())
        return false;
    return historyIndex >= 0 && static_cast<size_t> (historyIndex + 1) < history.size();
}

void CompareSlots::gestureBegan (const juce::AudioProcessorParameter* parameter)
{
    // The thread comes first: a host thread must not even read the message thread's flags.
    if (! onMessageThread())
        return;
    const bool nudged = nudgeOpen;
    if (inGesture || applying || ! covers (parameter))
        return;

    // A gesture that starts before the previous one's closing mark arrived records that mark first.
    settlePendingMark();
    inGesture = true;
    gestureParameter = parameter;
    nudgeGesture = nudged;

    // The same control nudged again, soon after, with nothing else changed since: its step goes on.
    joining = nudgeGesture && parameter == lastParameter && lastStep >= 0 && lastStep == historyIndex
              && clock() - lastEnd <= kJoinMs && ! restorePending()
              && sameStep (history[static_cast<size_t> (historyIndex)], step());
    if (! joining)
        abMark();
}

void CompareSlots::gestureEnded (const juce::AudioProcessorParameter* parameter)
{
    if (! onMessageThread())
        return;
    if (applying || ! covers (parameter))
        return;

    // A preset load ends one gesture per parameter: they all close with a single mark.
    triggerAsyncUpdate();
}

void CompareSlots::handleAsyncUpdate()
{
    closeGesture();
}

void CompareSlots::closeGesture()
{
    inGesture = false;
    if (joining && ! restorePending() && historyIndex >= 0 && onlyMoved (gestureParameter))
    {
        // The joined step now ends where this gesture ended; back where the step began, it is no step.
        const auto index = static_cast<size_t> (historyIndex);
        history.resize (index + 1);
        history[index] = step();
        if (index > 0 && sameStep (history[index - 1], history[index]))
        {
            history.pop_back();
            --historyIndex;
            nudgeGesture = false;
        }
    }
    else
    {
        abMark();
    }
    joining = false;
    lastParameter = nudgeGesture ? gestureParameter : nullptr;
    gestureParameter = nullptr;
    nudgeGesture = false;
    lastEnd = clock();
    lastStep = historyIndex;
}

bool CompareSlots::onlyMoved (const juce::AudioProcessorParameter* parameter) const
{
    const auto& joined = history[static_cast<size_t> (historyIndex)];
    auto now = step();
    const auto moved = std::find (soundParams.begin(), soundParams.end(), parameter) - soundParams.begin();
    if (moved < 0 || static_cast<size_t> (moved) >= now.values.size() || now.values.size() != joined.values.size())
        return false;
    now.values[static_cast<size_t> (moved)] = joined.values[static_cast<size_t> (moved)];
    return sameStep (joined, now);
}

bool CompareSlots::covers (const juce::AudioProcessorParameter* parameter) const
{
    return parameter != nullptr
           && std::any_of (soundParams.begin(), soundParams.end(), [parameter] (const auto* q) { return q == parameter; });
}
