#pragma once

#include <juce_core/juce_core.h>

class KestrelProcessor;

namespace render
{
// The factory presets, one a line: index, category, name and the values it sets.
juce::String presetList();

// The parameters, each from a new line: the id that --set takes, the name, what every value it takes
// means (each step of a stepped one, the range of a continuous one, the wet share along the mix
// knob) and the default; then, where the sound differs from the readout, what it really is.
juce::String parameterList (const KestrelProcessor& processor);
} // namespace render
