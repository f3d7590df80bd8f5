#include "Art.h"
#include "Canvas.h"

namespace art
{
namespace
{
using juce::Colour;
using juce::Path;

constexpr float kHalfPi = juce::MathConstants<float>::halfPi;

juce::Font displayFont (float height)
{
    static const auto face = typeface ({ "/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf",
                                         "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" });
    return juce::Font (face).withHeight (height);
}

juce::Font plainFont (float height)
{
    static const auto face = typeface ({ "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf",
                                         "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" });
    return juce::Font (face).withHeight (height);
}

// Polished metal: bright sky above the horizon line, dark ground just below it, a glow near the base.
juce::ColourGradient chrome (Colour sky, Colour horizon, Colour ground, Colour base, float top, float bottom)
{
    juce::ColourGradient grad (sky, 0.0f, top, base, 0.0f, bottom, false);
    grad.addColour (0.48, horizon);
    grad.addColour (0.52, ground);
    grad.addColour (0.8, ground.brighter (0.6f));
    return grad;
}

// Lettering with a dark keyline, a metallic fill and a fine highlight along the upper edges.
void metalLetters (juce::Graphics& g, const Path& letters, const juce::ColourGradient& fill)
{
    g.setColour (Colour (0xff0a0c10));
    g.strokePath (letters, juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setGradientFill (fill);
    g.fillPath (letters);

    juce::Graphics::ScopedSaveState keep (g);
    g.reduceClipRegion (letters);
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.strokePath (letters, juce::PathStrokeType (1.6f), juce::AffineTransform::translation (0.0f, 1.6f));
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.strokePath (letters, juce::PathStrokeType (1.6f), juce::AffineTransform::translation (0.0f, -1.6f));
}

// Places a path so that its bounds fill target, stretched at most maxStretch times wider than tall.
juce::AffineTransform fit (const Path& p, juce::Rectangle<float> target, float maxStretch)
{
    const auto b = p.getBounds();
    const float sy = target.getHeight() / b.getHeight();
    const float sx = std::min (target.getWidth() / b.getWidth(), sy * maxStretch);
    const float x = target.getCentreX() - b.getWidth() * sx / 2;
    return juce::AffineTransform::translation (-b.getX(), -b.getY()).scaled (sx, sy).translated (x, target.getY());
}
} // namespace

juce::Image productName()
{
    juce::Image image (juce::Image::ARGB, 887, 115, true);
    juce::Graphics g (image);

    // An extended, forward-leaning face: "TARN" in silver, "480" in blue, set as one word.
    const auto font = displayFont (100.0f);
    auto silverPart = textPath (font, "TARN", 6.0f);
    auto bluePart = textPath (font, "480", 6.0f);
    const float gap = 38.0f;
    bluePart.applyTransform (juce::AffineTransform::translation (silverPart.getBounds().getRight() + gap, 0.0f));

    Path both (silverPart);
    both.addPath (bluePart);
    const auto shear = juce::AffineTransform::shear (-0.24f, 0.0f);
    both.applyTransform (shear);
    const auto place = shear.followedBy (fit (both, { 8.0f, 9.0f, 871.0f, 97.0f }, 2.0f));
    silverPart.applyTransform (place);
    bluePart.applyTransform (place);

    const float top = silverPart.getBounds().getY(), bottom = silverPart.getBounds().getBottom();
    metalLetters (g, silverPart,
                  chrome (Colour (0xffffffff), Colour (0xffc3c9d2), Colour (0xff5d6470), Colour (0xffe9edf2), top, bottom));
    metalLetters (g, bluePart,
                  chrome (Colour (0xffd8f1ff), Colour (0xff5fb4f2), Colour (0xff1b4f9a), Colour (0xff8fd3ff), top, bottom));
    return image;
}

juce::Image makerLogo()
{
    juce::Image image (juce::Image::ARGB, 727, 253, true);
    juce::Graphics g (image);
    const Colour blue (0xff2f8dff), violet (0xff9a4dff);

    // The mark: a world with a ring in orbit round it, shading from blue to violet. The whole ring is
    // drawn behind the world, then its near half again in front, parted from the world by a clear gap.
    const juce::Point<float> c (363.5f, 70.0f);
    const float r = 54.0f;
    const auto tilt = juce::AffineTransform::rotation (-0.32f).translated (c);
    const juce::ColourGradient sweep (blue, c.x - 120, c.y, violet, c.x + 120, c.y, false);

    Path ring, nearHalf;
    ring.addEllipse (-132.0f, -28.0f, 264.0f, 56.0f);
    nearHalf.addCentredArc (0.0f, 0.0f, 132.0f, 28.0f, 0.0f, kHalfPi, 3 * kHalfPi, true);
    auto stroked = [&tilt] (const Path& p, float width) {
        Path out;
        juce::PathStrokeType (width).createStrokedPath (out, p);
        out.applyTransform (tilt);
        return out;
    };

    g.setGradientFill (sweep);
    g.fillPath (stroked (ring, 12.0f));

    Path world;
    world.addEllipse (c.x - r, c.y - r, 2 * r, 2 * r);
    juce::ColourGradient body (blue.brighter (0.7f), c.x - 0.45f * r, c.y - 0.5f * r, violet.darker (0.35f), c.x + r,
                               c.y + r, true);
    body.addColour (0.55, blue.interpolatedWith (violet, 0.5f));
    {
        Path outsideGap;
        outsideGap.addRectangle (image.getBounds().toFloat());
        outsideGap.addPath (stroked (nearHalf, 26.0f));
        outsideGap.setUsingNonZeroWinding (false);
        juce::Graphics::ScopedSaveState keep (g);
        g.reduceClipRegion (outsideGap);
        g.setGradientFill (body);
        g.fillPath (world);
    }
    g.setGradientFill (sweep);
    g.fillPath (stroked (nearHalf, 12.0f));

    // The maker's name: "ORBIS" in white, "AUDIO" in violet, widely spaced.
    const auto font = plainFont (80.0f);
    auto first = textPath (font, "ORBIS", 14.0f);
    auto second = textPath (font, "AUDIO", 14.0f);
    second.applyTransform (juce::AffineTransform::translation (first.getBounds().getRight() + 34.0f, 0.0f));
    Path name (first);
    name.addPath (second);
    const auto place = fit (name, { 10.0f, 156.0f, 707.0f, 84.0f }, 1.15f);
    first.applyTransform (place);
    second.applyTransform (place);
    g.setColour (Colour (0xfff4f7fa));
    g.fillPath (first);
    g.setGradientFill ({ violet.brighter (0.35f), 0.0f, second.getBounds().getY(), violet, 0.0f,
                         second.getBounds().getBottom(), false });
    g.fillPath (second);
    return image;
}
} // namespace art
