/*
 * Ties the editor's controls to the processor's parameters, found by id. An unknown id comes back
 * from the lookup as null, and the callers absorb it: a read gives 0, an attachment stays empty, a
 * choice is dropped. Values cross to the host normalised to 0..1, while callers deal in plain
 * values and indices.
 */
#include "editor/ParameterAccess.h"

#include "Parameters.h"
#include "widgets/ParameterSlider.h"

#include <cmath>

namespace kedit
{
ParameterAccess::ParameterAccess (KestrelProcessor& p) : processor (p)
{
}

juce::RangedAudioParameter* ParameterAccess::parameter (const juce::String& id) const
{
    return processor.tree.getParameter (id);
}

float ParameterAccess::plainValue (const juce::String& id) const
{
    const auto* p = parameter (id);
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
}

bool ParameterAccess::isOn (const juce::String& id) const
{
    return plainValue (id) >= 0.5f;
}

void ParameterAccess::attach (std::unique_ptr<juce::SliderParameterAttachment>& attachment, juce::Slider& slider,
                              const juce::String& id) const
{
    // Reset comes first because assigning alone would build the new attachment while the old one
    // still listens, and its initial update of the slider could then be written to the old
    // parameter.
    attachment.reset();
    auto* p = parameter (id);
    if (p == nullptr)
        return;
    attachment = std::make_unique<juce::SliderParameterAttachment> (*p, slider);
    if (auto* control = dynamic_cast<kui::ParameterSlider*> (&slider))
    {
        // Both callbacks keep a bare pointer or reference into the processor, so the processor
        // must outlive the control.
        control->readTyped = [p] (const juce::String& text) -> std::optional<double> {
            if (const auto value = params::readTyped (*p, text))
                return *value;
            return std::nullopt;
        };
        auto& slots = processor.compare();
        control->nudging = [&slots] (bool on) { slots.nudging (on); };
    }
}

void ParameterAccess::attach (std::unique_ptr<juce::ButtonParameterAttachment>& attachment, juce::Button& button,
                              const juce::String& id) const
{
    attachment.reset();
    if (auto* p = parameter (id))
        attachment = std::make_unique<juce::ButtonParameterAttachment> (*p, button);
}

void ParameterAccess::setChoice (const char* id, int index) const
{
    auto* p = parameter (id);
    if (p == nullptr)
        return;
    const float v = p->convertTo0to1 (static_cast<float> (index));
    // Compared with a tolerance, as the normalised values are floats.
    if (std::abs (p->getValue() - v) < 1.0e-6f)
        return;
    p->beginChangeGesture();
    p->setValueNotifyingHost (v);
    p->endChangeGesture();
}

int ParameterAccess::stepsOf (const juce::RangedAudioParameter& p)
{
    const auto& range = p.getNormalisableRange();
    // A fractional interval counts as continuous too, not just 0.
    if (range.interval < 1.0f)
        return 0;
    // Both ends count: 0 to 5 in steps of 1 gives 6.
    return static_cast<int> (std::nearbyint ((range.end - range.start) / range.interval)) + 1;
}
} // namespace kedit
