#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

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

    // A tooltip worked out when the pointer asks for it, in place of a fixed one (unset: the fixed one).
    std::function<juce::String()> tooltipNow;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    juce::String getTooltip() override { return tooltipNow ? tooltipNow() : juce::Button::getTooltip(); }
    bool keyPressed (const juce::KeyPress& key) override;
};
} // namespace kui
