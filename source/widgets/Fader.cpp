#include "Fader.h"

#include "Palette.h"

namespace kui
{
void Fader::paint (juce::Graphics& g)
{
    const float c = uiScale;
    const float af = isEnabled() ? 1.0f : kDisabledAlpha;
    const auto x0 = static_cast<float> (getPositionOfValue (getMinimum()));
    const auto x1 = static_cast<float> (getPositionOfValue (getMaximum()));
    const auto xv = static_cast<float> (getPositionOfValue (getValue()));
    const float yc = static_cast<float> (getHeight()) / 2.0f;

    const float thickness = 5.0f * c;
    const auto part = [&] (float from, float to, juce::Colour start, juce::Colour end, juce::Colour base) {
        const float alpha = af * base.getFloatAlpha();
        g.setGradientFill ({ start.withAlpha (alpha), from, 0.0f, end.withAlpha (alpha), std::max (to, from + 1.0f),
                             0.0f, false });
        g.fillRoundedRectangle (from, yc - thickness / 2.0f, to - from, thickness, thickness / 2.0f);
    };
    part (x0, xv, leftColour.brighter (0.25f), leftColour, leftColour);
    part (xv, x1, rightColour, rightColour.darker (0.2f), rightColour);

    const float radius = 10.0f * c;
    const auto disc = [] (float x, float y, float r) { return juce::Rectangle<float> (x - r, y - r, 2 * r, 2 * r); };
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x80)));
    g.fillEllipse (disc (xv, yc + 2.0f * c, radius));

    g.setGradientFill ({ juce::Colour (0xfff8f9fa).withAlpha (af), xv - 0.35f * radius, yc - 0.45f * radius,
                         juce::Colour (0xff7d8188).withAlpha (af), xv + 0.7f * radius, yc + radius, true });
    g.fillEllipse (disc (xv, yc, radius));
    g.setColour (juce::Colour (0xff2b2d31));
    g.drawEllipse (disc (xv, yc, radius), c);
    g.setColour (juce::Colour (0x805d6168));
    g.drawEllipse (disc (xv, yc, 0.42f * radius), 0.8f * c);
}
} // namespace kui
