#include "Font.h"

namespace kui
{
juce::Font font (float height, bool bold, float kerning)
{
    juce::Font f (height, bold ? juce::Font::bold : juce::Font::plain);
    f.setExtraKerningFactor (kerning);
    return f;
}

void shadowedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float drop)
{
    g.setColour (juce::Colours::black.withAlpha (0.6f * colour.getFloatAlpha()));
    g.drawText (text, area.translated (0.0f, drop), justification, false);
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}
} // namespace kui
