#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kui
{
// The balance between the two machines: a track in each machine's colour either side of the thumb.
class Fader : public juce::Slider
{
public:
    juce::Colour leftColour { 0x00000000 };
    juce::Colour rightColour { 0x00000000 };
    float uiScale = 1.0f;

    void paint (juce::Graphics& g) override;
};
} // namespace kui
