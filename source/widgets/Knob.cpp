/*
 * Draws a rotary slider and its value text, all placed by knobGeometry. The value becomes an
 * angle, which sets the end of the coloured arc and turns either the cap image or a drawn pointer.
 * The dial's bitmaps are costly to make, so they are kept at physical pixel size and made again
 * only when the cap radius or display scale changes; angle and opacity are applied at each paint
 * and stay out of the caches. An inactive knob shows its fixed text, no value arc, and a cap image
 * turned straight up.
 */
#include "Knob.h"

#include "Font.h"
#include "KnobGeometry.h"
#include "Palette.h"

#include <cmath>

namespace kui
{
namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;
constexpr float kArcStart = 1.25f * kPi;
// Three quarters of a turn, clockwise from lower left to lower right. The middle of the range
// falls at 1.25 pi + 0.75 pi = 2 pi, straight up.
constexpr float kArcSweep = 1.5f * kPi;

// Angles run clockwise from twelve o'clock.
juce::Point<float> polar (float cx, float cy, float radius, float angle)
{
    // Screen y grows downwards, hence the minus: angle 0 gives the point right above the centre.
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}

juce::Path arc (float cx, float cy, float radius, float from, float to)
{
    juce::Path p;
    p.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    return p;
}

juce::Path radialLine (float cx, float cy, float inner, float outer, float angle)
{
    juce::Path p;
    p.startNewSubPath (polar (cx, cy, inner, angle));
    p.lineTo (polar (cx, cy, outer, angle));
    return p;
}

juce::PathStrokeType roundStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

float physicalScale (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}

int roundHalfEven (float v)
{
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    return static_cast<int> (std::nearbyint (v));
}
} // namespace

Knob::Knob()
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRotaryParameters (kArcStart, kArcStart + kArcSweep, true);
    setMouseDragSensitivity (220);
}

int Knob::tickCount() const
{
    // From 2 to 17 steps each step gets its own tick: 5 steps make 4 intervals and 5 ticks. Fewer
    // than 2 steps give 11 ticks, 18 or more give 9.
    const int intervals = steps < 2 ? 10 : (steps < 18 ? steps - 1 : 8);
    return intervals + 1;
}

juce::String Knob::getTextFromValue (double value)
{
    if (inactive)
        return fixedText;
    return formatter ? formatter (value) : juce::Slider::getTextFromValue (value);
}

juce::Rectangle<int> Knob::entryArea() const
{
    const auto k = knobGeometry (static_cast<float> (getWidth()), static_cast<float> (getHeight()), uiScale, gapAbove,
                                 gapBelow);
    // The readout's strip, grown about its centre to at least 20 high: a strip from 80 to 94
    // becomes 77 to 97. The geometry arguments must match those in paint, or the area would leave
    // the drawn text.
    return juce::Rectangle<float> (0.0f, k.readoutY, static_cast<float> (getWidth()), k.valueH)
        .withSizeKeepingCentre (static_cast<float> (getWidth()), std::max (k.valueH, 20.0f))
        .toNearestInt()
        .getIntersection (getLocalBounds());
}

const juce::Image& Knob::rescaledOnce (Cache& cache, const juce::Image& source, int width, int height, float key)
{
    // Only the key is compared, so it must change whenever width or height does. It says nothing
    // about the source: a new source image needs cache.image cleared to be picked up. The returned
    // reference shows the new bitmap after the next rebuild.
    if (cache.key != key || ! cache.image.isValid())
    {
        cache.image = source.rescaled (std::max (width, 1), std::max (height, 1), juce::Graphics::highResamplingQuality);
        cache.key = key;
    }
    return cache.image;
}

void Knob::paint (juce::Graphics& g)
{
    const float a = uiScale;
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto k = knobGeometry (w, h, a, gapAbove, gapBelow);
    const float af = isEnabled() ? 1.0f : kDisabledAlpha;

    const float t = inactive ? 2.0f * kPi
                             : kArcStart + static_cast<float> (valueToProportionOfLength (getValue())) * kArcSweep;
    // Where the value arc begins, as a share of the range. With origin 0.5 the arc starts at 2 pi,
    // and a value a quarter up the range ends it at 1.625 pi; min and max below put the two in
    // order.
    const float u = kArcStart + origin * kArcSweep;

    // Caption.
    g.setFont (font (12.0f * a, true, 0.06f));
    const float captionAlpha = inactive ? 0.45f : af;
    shadowedText (g, label, { 0.0f, k.captionY, w, k.labelH }, juce::Justification::centred,
                  kLabel.withAlpha (captionAlpha), 1.2f * a);

    // Ticks.
    g.setColour (juce::Colours::white.withAlpha ((inactive ? 0.3f : 0.8f) * af));
    const int intervals = tickCount() - 1;
    for (int i = 0; i <= intervals; ++i)
    {
        const float angle = kArcStart + static_cast<float> (i) * kArcSweep / static_cast<float> (intervals);
        g.strokePath (radialLine (k.cx, k.cy, 0.91f * k.f, k.f, angle), juce::PathStrokeType (std::max (1.5f * a, 1.0f)));
    }

    // Track and value arc.
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x73)));
    g.strokePath (arc (k.cx, k.cy, k.arcRadius, kArcStart, kArcStart + kArcSweep), roundStroke (k.arcThickness));
    // At the origin the arc has no length, and its round caps would still leave a dot.
    if (! inactive && std::abs (t - u) > 0.001f)
    {
        const auto valueArc = arc (k.cx, k.cy, k.arcRadius, std::min (t, u), std::max (t, u));
        g.setColour (colour.withAlpha (0.3f * af * colour.getFloatAlpha()));
        g.strokePath (valueArc, roundStroke (2.2f * k.arcThickness));
        g.setColour (colour.withAlpha (af * colour.getFloatAlpha()));
        g.strokePath (valueArc, roundStroke (k.arcThickness));
    }

    // Dial.
    const float opacity = inactive ? 0.35f : af;
    if (capImage.isValid())
        paintArtwork (g, k.cx, k.cy, k.capRadius, t, opacity);
    else
        paintVectorDial (g, k.cx, k.cy, k.capRadius, opacity);

    // The drawn dial is cached without a pointer, so one bitmap serves every value. A cap image
    // turns as a whole and gets no pointer here.
    if (! inactive && ! capImage.isValid())
    {
        const float o = k.capRadius;
        const float pw = std::max (2.5f * a, 0.085f * o);
        const auto pointer = radialLine (k.cx, k.cy, 0.12f * o, 0.93f * o, t);
        g.setColour (juce::Colours::black.withAlpha (0.5f * af));
        g.strokePath (pointer, roundStroke (pw + 1.6f * a));
        g.setColour (juce::Colour (0xfff6f6f4).withAlpha (af));
        g.strokePath (pointer, roundStroke (pw));
    }

    // Readout.
    const juce::Rectangle<float> readout (0.0f, k.readoutY, w, k.valueH);
    if (inactive)
    {
        g.setFont (font (12.5f * a, true, 0.0f));
        shadowedText (g, fixedText, readout, juce::Justification::centred, kLabel.withAlpha (0.55f), 1.2f * a);
    }
    else
    {
        const auto text = getTextFromValue (getValue());
        g.setFont (font (14.0f * a, true, 0.0f));
        shadowedText (g, text, readout, juce::Justification::centred, kText.withAlpha (af), 1.2f * a);
    }
}

void Knob::paintArtwork (juce::Graphics& g, float cx, float cy, float capRadius, float angle, float opacity)
{
    const float s = physicalScale (g);
    const float key = capRadius * 1000.0f + s;
    juce::Graphics::ScopedSaveState keep (g);
    g.setOpacity (opacity);

    // The shadow stays put while the cap turns above it.
    if (shadowImage.isValid())
    {
        const float k = 2.0f * capRadius / shadowDiameter;
        const auto& shadow = rescaledOnce (shadowCache, shadowImage,
                                           roundHalfEven (s * k * static_cast<float> (shadowImage.getWidth())),
                                           roundHalfEven (s * k * static_cast<float> (shadowImage.getHeight())), key);
        // Taken from the rounded bitmap width, not from the wanted scale, so that the centre point
        // lands exactly where the resampled image has it.
        const float ratio = static_cast<float> (shadow.getWidth()) / static_cast<float> (shadowImage.getWidth());
        g.drawImageTransformed (shadow, juce::AffineTransform::translation (-shadowCentre * ratio)
                                            .scaled (1.0f / s)
                                            .translated (cx, cy));
    }

    // Makes capDiameter source pixels span the knob's cap. Radius 20, scale 2, a diameter of 400
    // in an image 500 wide: 100 pixels. The one side serves as width and height, so the image has
    // to be square.
    const int side = roundHalfEven (s * 2.0f * capRadius / capDiameter * static_cast<float> (capImage.getWidth()));
    const auto& cap = rescaledOnce (capCache, capImage, side, side, key);
    const float ratio = static_cast<float> (cap.getWidth()) / static_cast<float> (capImage.getWidth());
    // The order matters: the cap's centre goes to the origin first, so that the turn is about it;
    // then physical pixels shrink to logical ones and the cap moves into place. At capAngleOffset
    // the image is drawn unturned.
    g.drawImageTransformed (cap, juce::AffineTransform::translation (-capCentre * ratio)
                                     .rotated (angle - capAngleOffset)
                                     .scaled (1.0f / s)
                                     .translated (cx, cy));
}

void Knob::paintVectorDial (juce::Graphics& g, float cx, float cy, float capRadius, float opacity)
{
    const float a = uiScale;
    const float s = physicalScale (g);
    const float o = capRadius;
    // Leaves 5 units around the dial for the shadow, which is shifted down. For radius 20 at scale
    // 1 the shadow ends 21.8 below the centre, and the image reaches 25.
    const float size = 2.0f * o + 10.0f * a;
    const float key = o * 1000.0f + s;

    if (bodyCache.key != key || ! bodyCache.image.isValid())
    {
        const int pixels = std::max (roundHalfEven (size * s), 1);
        juce::Image image (juce::Image::ARGB, pixels, pixels, true);
        juce::Graphics d (image);
        d.addTransform (juce::AffineTransform::scale (s));
        const float c = size / 2.0f;
        const auto disc = [c] (float r) { return juce::Rectangle<float> (c - r, c - r, 2 * r, 2 * r); };

        d.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x8c)));
        d.fillEllipse (disc (o).translated (0.0f, 0.09f * o));

        d.setGradientFill ({ juce::Colour (0xff45484e), c, c - o, juce::Colour (0xff09090a), c, c + o, false });
        d.fillEllipse (disc (o));

        d.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x73)));
        for (int i = 0; i < 60; ++i)
            d.strokePath (radialLine (c, c, 0.86f * o, o - 0.6f * a, static_cast<float> (i) * 2.0f * kPi / 60.0f),
                          juce::PathStrokeType (std::max (0.7f * a, 0.5f)));

        const float capR = 0.8f * o;
        d.setGradientFill ({ juce::Colour (0xff34363b), c, c - capR, juce::Colour (0xff111214), c, c + capR, false });
        d.fillEllipse (disc (capR));

        // Fine turned rings; every third one catches a little more light.
        for (float r = 1.5f; r < capR; r += 1.6f)
        {
            // The test goes by radius, not by a count of rings: 1.5 gives 10 and stays dim, 3.1
            // gives 21 and is brighter, and the next brighter one is 9.5 with 66.
            const bool brighter = static_cast<int> (std::floor (7.0f * r)) % 3 == 0;
            d.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (brighter ? 9 : 3)));
            d.drawEllipse (disc (r), 0.6f);
        }

        // Radians clockwise from the top. The last two wedges are the first two turned by pi, and
        // in each pair the narrow one lies inside the wide one, so the middle shines more.
        const struct { float from, to; juce::uint8 alpha; } highlights[] = {
            { -1.05f, -0.30f, 0x0f }, { -0.85f, -0.50f, 0x12 }, { 2.09f, 2.84f, 0x0f }, { 2.29f, 2.64f, 0x12 },
        };
        for (const auto& hl : highlights)
        {
            juce::Path pie;
            pie.addPieSegment (disc (capR), hl.from, hl.to, 0.0f);
            d.setColour (juce::Colours::white.withAlpha (hl.alpha));
            d.fillPath (pie);
        }

        // Fades out at the centre's height, so only the upper half of the rim is lit.
        d.setGradientFill ({ juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x59)), c, c - capR,
                             juce::Colours::white.withAlpha (static_cast<juce::uint8> (0)), c, c, false });
        d.drawEllipse (disc (capR), std::max (0.9f * a, 0.6f));

        d.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0xcc)));
        d.drawEllipse (disc (o), std::max (0.8f * a, 0.6f));

        bodyCache.image = image;
        bodyCache.key = key;
    }

    juce::Graphics::ScopedSaveState keep (g);
    g.setOpacity (opacity);
    // Divides by the real pixel width, which undoes both the display scale and the rounding: 50.2
    // units kept in 50 pixels are drawn at 1.004.
    g.drawImageTransformed (bodyCache.image,
                            juce::AffineTransform::scale (size / static_cast<float> (bodyCache.image.getWidth()))
                                .translated (cx - size / 2.0f, cy - size / 2.0f));
}
} // namespace kui
