#pragma once

#include <juce_core/juce_core.h>

class KestrelProcessor;

namespace render
{
// The factory presets, one a line: index, category, name and the values it sets.
juce::String presetList();

// The parameters, one a line: the id that --set takes, the name, the plain values it accepts and the
// default; choice lists spell out what each number means.
juce::String parameterList (const KestrelProcessor& processor);
} // namespace render
