#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>

// The host-visible parameter set: 35 parameters whose IDs are the one vocabulary of the renderer, the
// state block, the presets, the compare slots and the editor.
namespace params
{
inline constexpr int kVersionHint = 1;
inline constexpr int kCount = 35;

// Host index order.
inline constexpr std::array<const char*, kCount> kIds {
    "program", "time", "lf", "hf", "predelay", "ldelay", "rdelay", "phase", "chorus", "echo",
    "outputs", "mix", "wetonly", "noise", "bypass", "duck", "lowcut", "highcut", "preplus", "presync",
    "prenote", "width", "dual", "routing", "balance",
    "program2", "time2", "lf2", "hf2", "predelay2", "ldelay2", "rdelay2", "phase2", "chorus2", "echo2"
};

// The parameters in host index order, as the processor's parameter state makes them.
juce::AudioProcessorValueTreeState::ParameterLayout layout();

// The plain value (a choice's index) that text typed for a parameter names, as its text shows values;
// nothing when the text names none. The host's text entry reads the same way.
std::optional<float> readTyped (const juce::RangedAudioParameter& parameter, const juce::String& text);

const juce::StringArray& programNames();
const juce::StringArray& noteNames();

// A frequency range mapped logarithmically onto 0..1.
juce::NormalisableRange<float> logRange (float minimum, float maximum);

// Host index of each parameter, in the order of kIds.
enum Index : int
{
    program, time, lf, hf, predelay, ldelay, rdelay, phase, chorus, echo,
    outputs, mix, wetonly, noise, bypass, duck, lowcut, highcut, preplus, presync,
    prenote, width, dual, routing, balance,
    program2, time2, lf2, hf2, predelay2, ldelay2, rdelay2, phase2, chorus2, echo2
};
} // namespace params
