#include "Art.h"
#include "Canvas.h"
#include "Palette.h"

#include <cmath>

namespace art
{
// The application's icon: one of the machine's lever knobs, turned up, on a tile of its dark panel with
// the amber arc that the editor draws around a knob of the first machine.
juce::Image appIcon (int size)
{
    const auto s = static_cast<float> (size);
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // The tile: the panel's near-black metal with a light top edge.
    const auto tile = juce::Rectangle<float> (s, s).reduced (s * 0.03f);
    juce::Path tileShape;
    tileShape.addRoundedRectangle (tile, s * 0.17f);
    dropShadow (g, tileShape, juce::Colours::black.withAlpha (0.55f), juce::jmax (1, size / 40), { 0.0f, s * 0.012f });
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2e35), 0.0f, tile.getY(), kui::kBack, 0.0f, tile.getBottom(), false));
    g.fillPath (tileShape);
    {
        juce::Image metal (juce::Image::ARGB, size, size, true);
        {
            juce::Graphics m (metal);
            m.setColour (juce::Colours::white.withAlpha (0.0f));
            m.fillAll();
            m.reduceClipRegion (tileShape);
            m.setColour (juce::Colour (0xff202328));
            m.fillAll();
        }
        brushed (metal, metal.getBounds(), 3.0f, 480u);
        g.setOpacity (0.35f);
        g.drawImageAt (metal, 0, 0);
        g.setOpacity (1.0f);
    }
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.strokePath (tileShape, juce::PathStrokeType (juce::jmax (1.0f, s / 128.0f)));

    // The knob: its cap image scaled so that the cap (537 px across in the image) fills 58 % of the tile.
    const juce::Point<float> centre (s * 0.5f, s * 0.5f);
    const float capRadius = s * 0.29f;
    juce::Path well;
    well.addEllipse (juce::Rectangle<float> (capRadius * 2.3f, capRadius * 2.3f).withCentre (centre));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillPath (well);
    juce::Path capShape;
    capShape.addEllipse (juce::Rectangle<float> (capRadius * 2.0f, capRadius * 2.0f).withCentre (centre));
    dropShadow (g, capShape, juce::Colours::black.withAlpha (0.8f), juce::jmax (1, size / 48), { 0.0f, s * 0.02f });
    const auto cap = knobCap();
    const float scale = capRadius * 2.0f / 537.0f;
    // The cap is drawn pointer up; turned to about two o'clock, as a lever halfway up its travel and more.
    constexpr float kPointer = 0.72f;   // radians clockwise from twelve o'clock
    g.drawImageTransformed (cap, juce::AffineTransform::translation (-303.9f, -310.5f)
                                     .scaled (scale)
                                     .rotated (kPointer)
                                     .translated (centre.x, centre.y));

    // The arc from the knob's lowest position (seven o'clock) to the pointer.
    const float arcRadius = capRadius * 1.32f;
    constexpr float kStart = -0.75f * juce::MathConstants<float>::pi;
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, kStart, kPointer, true);
    g.setColour (kui::kAmber.withAlpha (0.35f));
    g.strokePath (arc, juce::PathStrokeType (s * 0.06f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (kui::kAmber);
    g.strokePath (arc, juce::PathStrokeType (s * 0.03f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The pointer line across the cap.
    const auto tip = centre.getPointOnCircumference (capRadius * 0.85f, kPointer);
    const auto tail = centre.getPointOnCircumference (capRadius * 0.2f, kPointer);
    g.setColour (kui::kText);
    g.drawLine ({ tail, tip }, juce::jmax (1.0f, s * 0.022f));
    return image;
}
} // namespace art
