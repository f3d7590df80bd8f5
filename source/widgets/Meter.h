#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kui
{
// A 24-segment level bar with a caption and, for the input, a CLIP lamp. It shows what the editor's
// refresh puts in litSegment, holdSegment and clipLit; it measures nothing itself.
class Meter : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int kSegments = 24;

    juce::String label;
    float uiScale = 1.0f;
    float floorDb = -48.0f;
    float topDb = 0.0f;
    bool hasClip = false;
    int litSegment = -1;
    int holdSegment = -1;
    bool clipLit = false;

    void paint (juce::Graphics& g) override;
};
} // namespace kui
