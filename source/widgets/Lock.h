#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kui
{
// The MIX LOCK padlock: shackle closed and amber while on, swung open while off.
class Lock : public juce::Button
{
public:
    Lock();

    float uiScale = 1.0f;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    bool keyPressed (const juce::KeyPress& key) override;
};
} // namespace kui
