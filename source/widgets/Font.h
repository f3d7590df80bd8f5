#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kui
{
// The editor's one text face: the framework's default typeface at a height, bold or plain, with extra
// spacing between letters as a share of the height.
juce::Font font (float height, bool bold, float kerning);

// Text with the panel's soft shadow: black at 0.6 of the text's alpha, `drop` pixels lower.
void shadowedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float drop);
} // namespace kui
