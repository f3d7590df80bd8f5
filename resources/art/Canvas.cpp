/*
 * Drawing helpers that work on pixels and outlines: soft shadows, surface textures and lettering
 * as paths. Both shadows rasterise a path into a single-channel mask, blur it with repeated box
 * passes and paint the current colour through it. The textures share one pixel loop, whose
 * row-by-row order the brushed effect relies on.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace art
{
namespace
{
// One running-sum box pass over a strided line of bytes, edges held at their end values.
void boxLine (std::uint8_t* line, int count, int stride, int radius, std::vector<int>& scratch)
{
    // The sum still needs original values behind the write position, so the line is copied before
    // it is overwritten.
    scratch.resize (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        scratch[static_cast<size_t> (i)] = line[i * stride];

    // With radius 1 the window is 3, and half of it is added before dividing, to round to nearest:
    // 0, 0, 90 becomes 0, 30, 60, the last from (0 + 90 + 90 + 1) / 3 with the edge value
    // repeated.
    const int window = 2 * radius + 1;
    auto at = [&] (int i) { return scratch[static_cast<size_t> (std::clamp (i, 0, count - 1))]; };
    int sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += at (i);
    for (int i = 0; i < count; ++i)
    {
        line[i * stride] = static_cast<std::uint8_t> ((sum + window / 2) / window);
        // Sliding the window adds the value entering and drops the one leaving, so the cost per
        // pixel does not grow with the radius.
        sum += at (i + radius + 1) - at (i - radius);
    }
}
} // namespace

void blurAlpha (juce::Image& image, int radius)
{
    if (radius < 1 || ! image.isValid())
        return;
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    // The alpha byte of an ARGB pixel is its last one on little-endian machines.
    const int offset = image.getFormat() == juce::Image::ARGB ? 3 : 0;
    std::vector<int> scratch;
    // Three box passes come close to a Gaussian and spread a pixel by up to 3 * radius, which is
    // the margin the shadow functions leave around their paths.
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int y = 0; y < data.height; ++y)
            boxLine (data.getLinePointer (y) + offset, data.width, data.pixelStride, radius, scratch);
        for (int x = 0; x < data.width; ++x)
            boxLine (data.getPixelPointer (x, 0) + offset, data.height, data.lineStride, radius, scratch);
    }
}

juce::Image blurredMask (const juce::Path& path, juce::Rectangle<int> area, int radius)
{
    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    {
        // This scope ends the drawing context before blurAlpha opens the pixels.
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        // Mask pixel (0, 0) stands for the area's top-left corner, so callers must draw the mask
        // back at that position.
        g.fillPath (path, juce::AffineTransform::translation (static_cast<float> (-area.getX()),
                                                              static_cast<float> (-area.getY())));
    }
    blurAlpha (mask, radius);
    return mask;
}

void dropShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                 juce::Point<float> offset)
{
    auto moved = path;
    moved.applyTransform (juce::AffineTransform::translation (offset));
    const auto area = moved.getBounds().getSmallestIntegerContainer().expanded (radius * 3);
    const auto mask = blurredMask (moved, area, radius);
    g.setColour (colour);
    // The last argument makes the mask's alpha a stencil for the colour set above, so the colour's
    // own opacity sets the shadow's strength.
    g.drawImageAt (mask, area.getX(), area.getY(), true);
}

void innerShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                  juce::Point<float> offset)
{
    const auto area = path.getBounds().getSmallestIntegerContainer().expanded (radius * 3 + 2);
    juce::Path outside;
    outside.addRectangle (area.toFloat().expanded (static_cast<float> (radius * 4)));
    outside.addPath (path);
    // Even-odd filling turns the path into a hole in the rectangle, so the mask is solid around
    // the shape and its blur bleeds inwards.
    outside.setUsingNonZeroWinding (false);
    // The hole moves, not the clip below: an offset of (0, 4) lowers it and thickens the shadow
    // along the inside of the top edge.
    outside.applyTransform (juce::AffineTransform::translation (offset));

    const auto mask = blurredMask (outside, area, radius);
    juce::Graphics::ScopedSaveState keep (g);
    g.reduceClipRegion (path);
    g.setColour (colour);
    g.drawImageAt (mask, area.getX(), area.getY(), true);
}

namespace
{
// Adds the value of shade (x, y) equally to red, green and blue, visiting rows from the top and
// pixels from the left; alpha is kept.
template <typename Shade>
void perPixel (juce::Image& image, juce::Rectangle<int> area, Shade&& shade)
{
    area = area.getIntersection (image.getBounds());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = data.getPixelColour (x, y);
            // Skipped before shade is called, so fully transparent pixels draw no random numbers.
            if (c.getAlpha() == 0)
                continue;
            const float delta = shade (x, y);
            // Clamped because a byte would wrap: 250 + 9.6 rounds to 260 and is stored as 255.
            auto channel = [delta] (std::uint8_t v) {
                return static_cast<std::uint8_t> (std::clamp (std::lround (v + delta), 0L, 255L));
            };
            data.setPixelColour (x, y, juce::Colour (channel (c.getRed()), channel (c.getGreen()),
                                                     channel (c.getBlue()), c.getAlpha()));
        }
}
} // namespace

void grain (juce::Image& image, juce::Rectangle<int> area, int amount, std::uint32_t seed)
{
    Random random (seed);
    perPixel (image, area, [&] (int, int) { return random.bipolar() * static_cast<float> (amount); });
}

void brushed (juce::Image& image, juce::Rectangle<int> area, float amount, std::uint32_t seed)
{
    // One generator serves the row offsets and the pixels, so changing the order or number of
    // draws changes the whole texture.
    Random random (seed);
    // Each row: a base offset, plus a wander that drifts along the row like the scratch of a brush.
    std::vector<float> rowBase (static_cast<size_t> (image.getHeight()));
    // Sized by the image, not the area, because the y passed to the lambda is an image coordinate.
    for (auto& r : rowBase)
        r = random.bipolar();
    float wander = 0.0f;
    int lastY = -1;
    perPixel (image, area, [&] (int, int y) {
        // Each row starts its wander afresh, so streaks do not carry over from the end of the row
        // above.
        if (y != lastY)
        {
            wander = random.bipolar();
            lastY = y;
        }
        // The wander keeps 97 % of itself per pixel, so a value halves in about 23 pixels; that
        // makes the streaks long and horizontal.
        wander = 0.97f * wander + 0.03f * random.bipolar() * 4.0f;
        const float fine = 0.35f * random.bipolar();
        return amount * (0.55f * rowBase[static_cast<size_t> (y)] + 0.35f * wander + fine);
    });
}

// Tries the files in the order given; one that is absent, unreadable or not accepted as a font
// falls through to the next, and finally to the bold default sans-serif.
juce::Typeface::Ptr typeface (std::initializer_list<const char*> files)
{
    for (const auto* name : files)
    {
        const juce::File file (name);
        juce::MemoryBlock bytes;
        if (file.existsAsFile() && file.loadFileAsData (bytes))
            if (auto face = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize()))
                return face;
    }
    return juce::Typeface::createSystemTypefaceFor (juce::Font (juce::Font::getDefaultSansSerifFontName(),
                                                                10.0f, juce::Font::bold));
}

// Outlines the text from x = 0 with its baseline at y = 0. Characters are laid out one at a time
// so that tracking can be added to each advance, which means no kerning between pairs.
juce::Path textPath (const juce::Font& font, const juce::String& text, float tracking)
{
    juce::Path result;
    float x = 0.0f;
    for (auto c : text)
    {
        juce::GlyphArrangement glyph;
        glyph.addLineOfText (font, juce::String::charToString (c), x, 0.0f);
        juce::Path p;
        glyph.createPath (p);
        result.addPath (p);
        x += font.getStringWidthFloat (juce::String::charToString (c)) + tracking;
    }
    return result;
}
} // namespace art
