#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Paints a component over opaque black, as the panel would sit under it, at a display density.
inline juce::Image render (juce::Component& c, float density = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (c.getWidth()) * density),
                       juce::roundToInt (static_cast<float> (c.getHeight()) * density), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    g.addTransform (juce::AffineTransform::scale (density));
    c.paintEntireComponent (g, true);
    return image;
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Colours in the probes below are told apart by their channels, not matched exactly: what is tested
// is where and in which colour something is drawn, not the anti-aliasing of its edges.
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
