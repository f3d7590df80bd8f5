#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kui
{
// Every button of the panel: a rounded body, lit in its colour while toggled on, with an optional
// bezel, indicator lamp and other-machine dot.
class Pill : public juce::Button
{
public:
    Pill();

    juce::String caption;
    juce::String onCaption;
    juce::Colour colour { 0x00000000 };
    float uiScale = 1.0f;
    bool led = false;
    bool momentary = false;
    bool bezel = false;
    float fontSize = 12.0f;
    // The caption may use the bezel's margin too (a small pill with a number in it).
    bool wideCaption = false;
    juce::Colour markColour { 0x00000000 };
    bool mark = false;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    bool keyPressed (const juce::KeyPress& key) override;
};
} // namespace kui
