#pragma once

#include "ParameterSlider.h"

namespace kui
{
// The balance between the two machines: a track in each machine's colour either side of the thumb.
class Fader : public ParameterSlider
{
public:
    juce::Colour leftColour { 0x00000000 };
    juce::Colour rightColour { 0x00000000 };

    void paint (juce::Graphics& g) override;
};
} // namespace kui
