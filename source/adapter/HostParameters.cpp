/*
 * Passes host values on in two steps. On the audio thread, applyFromHost sets the parameter and
 * its raw copy and raises two flags, one for the index and one for the whole set. On the main
 * thread, notifyFromHost clears the flags and tells the tree and the listeners. The constructor
 * fills the arrays, which share one index.
 */
#include "HostParameters.h"

#include <algorithm>
#include <cmath>

HostParameters::HostParameters (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& tree)
    : bypass (processor.getBypassParameter())
{
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        // Skipped parameters take no index, so an index here can differ from the processor's own.
        if (ranged == nullptr || count == kMaxParameters)
            continue;
        const auto i = static_cast<size_t> (count++);
        parameters[i] = ranged;
        raws[i] = tree.getRawParameterValue (ranged->paramID);
    }
}

juce::RangedAudioParameter* HostParameters::at (int index) const noexcept
{
    return index >= 0 && index < count ? parameters[static_cast<size_t> (index)] : nullptr;
}

bool HostParameters::isStepped (int index) const noexcept
{
    auto* p = at (index);
    return p != nullptr && (p->isDiscrete() || p->isBoolean() || dynamic_cast<juce::AudioParameterInt*> (p) != nullptr);
}

float HostParameters::plainValue (int index) const noexcept
{
    auto* p = at (index);
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
}

float HostParameters::plainDefault (int index) const noexcept
{
    auto* p = at (index);
    return p != nullptr ? p->convertFrom0to1 (p->getDefaultValue()) : 0.0f;
}

void HostParameters::applyFromHost (int index, double plain) noexcept
{
    auto* parameter = at (index);
    if (parameter == nullptr || ! std::isfinite (plain))
        return;
    const auto& range = parameter->getNormalisableRange();
    // Clamped as a double before narrowing: with a range of 0 to 1, 1e300 becomes 1 instead of
    // overflowing a float.
    const auto clamped = static_cast<float> (std::clamp (plain, static_cast<double> (range.start), static_cast<double> (range.end)));
    parameter->setValue (parameter->convertTo0to1 (clamped));
    // The renderer reads the parameter state's plain copy: give it what the parameter state would.
    raws[static_cast<size_t> (index)]->store (parameter->convertFrom0to1 (parameter->getValue()), std::memory_order_release);
    // The index's flag goes up before the common one, so a reader that sees anyChanged also finds
    // this entry.
    changed[static_cast<size_t> (index)].store (true, std::memory_order_release);
    anyChanged.store (true, std::memory_order_release);
}

void HostParameters::notifyFromHost (juce::ValueTree& state)
{
    // Cleared before the scan: a value that arrives during the scan raises the flag again, so the
    // next call meets it at the latest.
    if (! anyChanged.exchange (false, std::memory_order_acq_rel))
        return;
    for (int i = 0; i < count; ++i)
    {
        if (! changed[static_cast<size_t> (i)].exchange (false, std::memory_order_acq_rel))
            continue;
        auto* parameter = parameters[static_cast<size_t> (i)];
        auto child = state.getChildWithProperty ("id", parameter->paramID);
        if (child.isValid())
            child.setProperty ("value", static_cast<double> (raws[static_cast<size_t> (i)]->load()), nullptr);
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
    }
}
