#include "Art.h"
#include "Canvas.h"

#include <cmath>

namespace art
{
namespace
{
using juce::Colour;
using juce::Path;
using juce::Point;

constexpr float kPi = juce::MathConstants<float>::pi;

// Angles are measured clockwise from twelve o'clock, as the knob turns.
Point<float> polar (Point<float> c, float radius, float angle)
{
    return { c.x + radius * std::sin (angle), c.y - radius * std::cos (angle) };
}

Path circle (Point<float> c, float radius)
{
    Path p;
    p.addEllipse (c.x - radius, c.y - radius, 2 * radius, 2 * radius);
    return p;
}

Path polygon (Point<float> c, float radius, int sides, float start)
{
    Path p;
    for (int i = 0; i < sides; ++i)
    {
        const auto v = polar (c, radius, start + 2 * kPi * static_cast<float> (i) / static_cast<float> (sides));
        if (i == 0)
            p.startNewSubPath (v);
        else
            p.lineTo (v);
    }
    p.closeSubPath();
    return p;
}

// How much of the light, falling from the upper left, a surface facing the given way catches.
float lit (float facing)
{
    return 0.5f + 0.5f * std::cos (facing + kPi / 4);
}
} // namespace

juce::Image knobCap()
{
    juce::Image image (juce::Image::ARGB, 608, 608, true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const Point<float> c (303.9f, 310.5f);
    const float radius = 537.0f / 2;

    // Skirt: a dark ring, knurled round its edge.
    {
        juce::ColourGradient skirt (Colour (0xff34373d), c.x - 90, c.y - 110, Colour (0xff0b0c0e), c.x + radius,
                                    c.y + radius, true);
        g.setGradientFill (skirt);
        g.fillPath (circle (c, radius));

        juce::Graphics::ScopedSaveState keep (g);
        g.reduceClipRegion (circle (c, radius - 1.5f));
        constexpr int grooves = 90;
        for (int i = 0; i < grooves; ++i)
        {
            const float a = 2 * kPi * static_cast<float> (i) / grooves;
            const float light = lit (a);
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.drawLine ({ polar (c, radius - 24, a), polar (c, radius + 2, a) }, 3.2f);
            g.setColour (juce::Colours::white.withAlpha (0.03f + 0.1f * light));
            const float b = a + kPi / grooves;
            g.drawLine ({ polar (c, radius - 24, b), polar (c, radius + 2, b) }, 1.6f);
        }
    }
    g.setColour (juce::Colours::black.withAlpha (0.9f));
    g.strokePath (circle (c, radius - 1.0f), juce::PathStrokeType (2.0f));

    // Faceted shoulder: twelve flat faces rising from the skirt to the top, each lit by its own angle.
    constexpr int facets = 12;
    const float outer = radius - 27, inner = 178;
    const float start = -kPi / facets;
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (circle (c, outer + 1.5f), juce::PathStrokeType (3.0f));
    for (int i = 0; i < facets; ++i)
    {
        const float a0 = start + 2 * kPi * static_cast<float> (i) / facets;
        const float a1 = a0 + 2 * kPi / facets;
        Path face;
        face.startNewSubPath (polar (c, outer, a0));
        face.lineTo (polar (c, outer, a1));
        face.lineTo (polar (c, inner, a1));
        face.lineTo (polar (c, inner, a0));
        face.closeSubPath();

        const float light = lit ((a0 + a1) / 2);
        const auto base = Colour (0xff16171b).interpolatedWith (Colour (0xff5d626b), light * light);
        const auto mid = (a0 + a1) / 2;
        g.setGradientFill ({ base.darker (0.25f), polar (c, outer, mid), base.brighter (0.12f), polar (c, inner, mid),
                             false });
        g.fillPath (face);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawLine ({ polar (c, outer, a0), polar (c, inner, a0) }, 1.6f);
    }

    // Top: a turned face with a soft reflection of the light.
    const auto top = polygon (c, inner, facets, start);
    g.setGradientFill ({ Colour (0xff34373e), polar (c, inner, -kPi / 4), Colour (0xff121316), polar (c, inner, 3 * kPi / 4),
                         false });
    g.fillPath (top);
    {
        juce::Graphics::ScopedSaveState keep (g);
        g.reduceClipRegion (top);
        for (float r = 3; r < inner; r += 2.5f)
        {
            const bool lightRing = static_cast<int> (r * 1.7f) % 3 == 0;
            g.setColour (lightRing ? juce::Colours::white.withAlpha (0.035f) : juce::Colours::black.withAlpha (0.05f));
            g.strokePath (circle (c, r), juce::PathStrokeType (1.0f));
        }
        juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.16f), c.x - 70, c.y - 85,
                                    juce::Colours::white.withAlpha (0.0f), c.x + 40, c.y + 30, true);
        g.setGradientFill (sheen);
        g.fillPath (top);
    }
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.strokePath (top, juce::PathStrokeType (1.5f));

    // Pointer: a white line inlaid from near the centre to the edge of the skirt, at twelve o'clock.
    const juce::Line<float> pointer (polar (c, 44, 0), polar (c, radius - 9, 0));
    Path line;
    line.addLineSegment (pointer, 0.0f);
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.strokePath (line, juce::PathStrokeType (17.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setGradientFill ({ Colour (0xfff6f6f4), pointer.getStart(), Colour (0xffd8d9d6), pointer.getEnd(), false });
    g.strokePath (line, juce::PathStrokeType (12.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

juce::Image knobShadow()
{
    constexpr int w = 1109, h = 1119;
    // The disc that the knob covers falls down and to the right of the reference point.
    const Point<float> reference (497.3f, 489.3f);
    const Point<float> centre = reference + Point<float> (36.0f, 48.0f);
    const float radius = 520.0f;

    auto mask = blurredMask (circle (centre, radius), { 0, 0, w, h }, 18);

    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Image::BitmapData src (mask, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Fade to nothing in the last pixels of the right and bottom edges, so no cut shows.
            const float edge = std::min ({ 1.0f, static_cast<float> (w - 1 - x) / 24.0f,
                                           static_cast<float> (h - 1 - y) / 24.0f });
            const float alpha = 0.78f * src.getPixelColour (x, y).getFloatAlpha() * std::max (edge, 0.0f);
            dst.setPixelColour (x, y, juce::Colours::black.withAlpha (alpha));
        }
    return image;
}
} // namespace art
