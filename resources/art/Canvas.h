#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// Drawing helpers shared by the artwork: soft shadows, surface textures and the typefaces.
namespace art
{
// A path rendered into a single-channel mask the size of area and blurred by three box passes of
// the given radius (roughly a Gaussian of sigma = radius).
juce::Image blurredMask (const juce::Path& path, juce::Rectangle<int> area, int radius);

// Blurs an image's alpha channel (or a single-channel image) in place.
void blurAlpha (juce::Image& image, int radius);

// A soft shadow of path, offset and blurred, drawn in colour.
void dropShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                 juce::Point<float> offset);

// A soft shadow cast inside path by its own edge, as in a hole pressed into the surface.
void innerShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                  juce::Point<float> offset);

// Adds a random brightness offset of up to +-amount levels to every opaque pixel in area.
void grain (juce::Image& image, juce::Rectangle<int> area, int amount, std::uint32_t seed);

// Horizontal streaks of brushed metal: each row gets a slowly wandering brightness offset.
void brushed (juce::Image& image, juce::Rectangle<int> area, float amount, std::uint32_t seed);

// A typeface loaded from the first of the files that exists, or the default sans serif.
juce::Typeface::Ptr typeface (std::initializer_list<const char*> files);

// The outline of a line of text with extra spacing between letters, its baseline at y = 0.
juce::Path textPath (const juce::Font& font, const juce::String& text, float tracking);

// A small deterministic generator, so that every run draws the same images.
struct Random
{
    std::uint32_t state;
    explicit Random (std::uint32_t seed) : state (seed ? seed : 1u) {}
    std::uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Uniform in [-1, 1).
    float bipolar() { return static_cast<float> (next() >> 8) / 8388608.0f - 1.0f; }
};
} // namespace art
