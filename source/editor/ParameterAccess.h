#pragma once

#include "PluginProcessor.h"

#include <memory>

namespace kedit
{
// The controls' one way to the processor's parameters: lookup by id, plain values, attachments, and
// changes made by a click, each sent to the host as one gesture.
class ParameterAccess
{
public:
    explicit ParameterAccess (KestrelProcessor&);

    juce::RangedAudioParameter* parameter (const juce::String& id) const;
    // A parameter's plain value; a missing parameter reads as 0.
    float plainValue (const juce::String& id) const;
    bool isOn (const juce::String& id) const;

    // Ties a control to a parameter, dropping its former tie first; a missing parameter leaves it untied.
    void attach (std::unique_ptr<juce::SliderParameterAttachment>& attachment, juce::Slider& slider,
                 const juce::String& id) const;
    void attach (std::unique_ptr<juce::ButtonParameterAttachment>& attachment, juce::Button& button,
                 const juce::String& id) const;

    // Sets a choice (or switch) parameter to an index as one host gesture; nothing for an unchanged value.
    void setChoice (const char* id, int index) const;

    // Number of values of a stepped parameter (one tick each on its knob), 0 for a continuous one.
    static int stepsOf (const juce::RangedAudioParameter& p);

private:
    KestrelProcessor& processor;
};
} // namespace kedit
