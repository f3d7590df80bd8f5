#pragma once

#include "AudioFiles.h"
#include "ImpulseResponse.h"

#include <juce_graphics/juce_graphics.h>

namespace render
{
inline constexpr int kPlotWidth = 1200;
inline constexpr int kPlotHeight = 800;

// The picture of a measured response: the title, the energy decay of each octave band with its RT60,
// and the first 200 ms of the waveform.
juce::Image drawPlot (const ImpulseResponse& ir, int width = kPlotWidth, int height = kPlotHeight);

// Draws the plot and writes it as a PNG into the staged file, which the caller moves into place.
void writePlot (StagedFile& file, const ImpulseResponse& ir);
} // namespace render
