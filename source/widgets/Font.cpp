#include "Font.h"

namespace kui
{
juce::Font font (float height, bool bold, float kerning)
{
    juce::Font f (height, bold ? juce::Font::bold : juce::Font::plain);
    f.setExtraKerningFactor (kerning);
    return f;
}

std::function<void (const juce::String&, const juce::Font&, const juce::Font&, float)> textProbe;

void fitFont (juce::Graphics& g, const juce::String& text, float width)
{
    const auto asked = g.getCurrentFont();
    auto f = asked;
    // The width follows the height closely but not exactly (hinting): a few rounds settle it.
    for (int round = 0; round < 8 && width > 0.0f; ++round)
    {
        const float needed = f.getStringWidthFloat (text);
        if (needed <= width)
            break;
        f.setHeight (f.getHeight() * std::max (0.5f, width / needed * 0.995f));
    }
    g.setFont (f);
    if (textProbe)
        textProbe (text, asked, f, width);
}

void fittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                 juce::Justification justification)
{
    fitFont (g, text, area.getWidth());
    g.drawText (text, area, justification, false);
}

void shadowedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float drop)
{
    fitFont (g, text, area.getWidth());
    g.setColour (juce::Colours::black.withAlpha (0.6f * colour.getFloatAlpha()));
    g.drawText (text, area.translated (0.0f, drop), justification, false);
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}
} // namespace kui
