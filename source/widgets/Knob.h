#pragma once

#include "ParameterSlider.h"

#include <functional>

namespace kui
{
// A rotary knob: caption, tick ring, value arc, dial (artwork or drawn) and readout. The slider keeps
// all of the framework's behaviour; only the painting is ours.
class Knob : public ParameterSlider
{
public:
    Knob();

    juce::String label;
    juce::String fixedText;
    std::function<juce::String (double)> formatter;
    juce::Colour colour { 0x00000000 };
    float origin = 0.0f;
    int steps = 0;
    float gapAbove = 6.0f, gapBelow = 6.0f;
    bool inactive = false;
    juce::Image capImage;
    float capAngleOffset = 0.0f, capDiameter = 1.0f;
    juce::Point<float> capCentre;
    juce::Image shadowImage;
    float shadowDiameter = 1.0f;
    juce::Point<float> shadowCentre;

    // Ticks on the scale: one per value of a stepped parameter with fewer than 18 values, else 11
    // (or 9 for the finely stepped ones).
    int tickCount() const;

    void paint (juce::Graphics& g) override;
    // The readout's text, which is also what a screen reader reads: the formatter's when there is one.
    juce::String getTextFromValue (double value) override;

protected:
    juce::Rectangle<int> entryArea() const override;
    bool takesInput() const override { return ! inactive && isEnabled(); }

private:
    struct Cache
    {
        juce::Image image;
        float key = -1.0f;
    };

    void paintArtwork (juce::Graphics& g, float cx, float cy, float capRadius, float angle, float opacity);
    void paintVectorDial (juce::Graphics& g, float cx, float cy, float capRadius, float opacity);
    static const juce::Image& rescaledOnce (Cache& cache, const juce::Image& source, int width, int height, float key);

    Cache bodyCache, capCache, shadowCache;
};
} // namespace kui
