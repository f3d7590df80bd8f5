#pragma once

#include <juce_graphics/juce_graphics.h>

// The manual's signal-flow diagram: the input, Pre+, the two machines in parallel and in series, the
// extras on the wet pair, the dry line, MIX and WET ONLY, and where POWER acts.
juce::Image signalFlow();
