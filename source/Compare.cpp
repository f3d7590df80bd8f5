// The A/B compare slots and the undo history. A history entry covers both slots and which one is live,
// so undo also reverts slot swaps, copies and preset loads. Everything here runs on the message thread;
// only the parked slot (under abLock) and historyReset are shared with the host's state calls.
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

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

KestrelProcessor::Step KestrelProcessor::step() const
{
    auto live = sound();
    Step s;
    s.values = std::move (live.values);
    s.preset = live.preset;
    s.presetFile = live.presetFile;

    const juce::ScopedLock lock (abLock);
    s.otherValues = otherValues;
    s.otherPreset = otherPreset;
    s.otherPresetFile = otherPresetFile;
    s.slot = slot.load();
    return s;
}

bool KestrelProcessor::sameStep (const Step& a, const Step& b)
{
    return a.slot == b.slot && a.values.size() == b.values.size() && a.preset == b.preset
           && a.presetFile == b.presetFile && closeValues (a.values, b.values)
           && a.otherValues.size() == b.otherValues.size() && a.otherPreset == b.otherPreset
           && a.otherPresetFile == b.otherPresetFile && closeValues (a.otherValues, b.otherValues);
}

bool KestrelProcessor::consumeHistoryReset()
{
    if (! historyReset.exchange (false, std::memory_order_acq_rel))
        return false;
    history.clear();
    historyIndex = -1;
    inGesture = false;
    return true;
}

void KestrelProcessor::settlePendingMark()
{
    if (! later.isUpdatePending())
        return;
    later.cancelPendingUpdate();
    inGesture = false;
    abMark();
}

void KestrelProcessor::abMark()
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

void KestrelProcessor::abApply (const Step& target)
{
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
    setPresetIdentity (target.preset, target.presetFile);
    applying = wasApplying;

    park ({ target.otherValues, target.otherPreset, target.otherPresetFile }, target.slot);
    refreshFileValues (target.presetFile);
}

void KestrelProcessor::abSelect (int target)
{
    settlePendingMark();
    if (target == slot.load())
        return;
    abMark();

    Step t;
    {
        const juce::ScopedLock lock (abLock);
        t.values = otherValues;
        t.preset = otherPreset;
        t.presetFile = otherPresetFile;
    }
    auto live = sound();
    t.otherValues = std::move (live.values);
    t.otherPreset = live.preset;
    t.otherPresetFile = live.presetFile;
    t.slot = target;
    abApply (t);

    abMark();
}

void KestrelProcessor::copyToOther()
{
    settlePendingMark();
    abMark();
    {
        // The live slot index is left alone: a restore on a host thread may be setting it.
        auto live = sound();
        const juce::ScopedLock lock (abLock);
        otherValues = std::move (live.values);
        otherPreset = live.preset;
        otherPresetFile = live.presetFile;
    }
    abMark();
}

void KestrelProcessor::undo()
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

void KestrelProcessor::redo()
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

bool KestrelProcessor::canUndo()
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

bool KestrelProcessor::canRedo()
{
    settlePendingMark();
    if (consumeHistoryReset())
        return false;
    return historyIndex >= 0 && static_cast<size_t> (historyIndex + 1) < history.size();
}

void KestrelProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    // The thread comes first: a host thread must not even read the message thread's flags.
    if (! onMessageThread())
        return;
    if (inGesture || applying || ! coversParameter (parameterIndex))
        return;

    // A gesture that starts before the previous one's closing mark arrived records that mark first.
    settlePendingMark();
    inGesture = true;
    abMark();
}

void KestrelProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (! onMessageThread())
        return;
    if (applying || ! coversParameter (parameterIndex))
        return;

    // A preset load ends one gesture per parameter: they all close with a single mark.
    later.triggerAsyncUpdate();
}

bool KestrelProcessor::coversParameter (int parameterIndex) const
{
    // The bypass is the host's, not part of the sound: switching it never records a step.
    const auto* p = getParameters()[parameterIndex];
    return p != nullptr && std::any_of (soundParams.begin(), soundParams.end(), [p] (const auto* q) { return q == p; });
}
