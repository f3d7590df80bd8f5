#pragma once

#include "ParameterSlider.h"

namespace kui
{
// The balance between the two machines: a track in each machine's colour either side of the thumb. Its
// value shows in a small readout above the thumb while the pointer is on the fader, while it is dragged
// and for a moment after a key moves it. It sits above the fader, clear of the tooltip, which the window
// puts below the pointer in the panel's upper half.
class Fader : public ParameterSlider, private juce::Timer
{
public:
    Fader();
    ~Fader() override;

    juce::Colour leftColour { 0x00000000 };
    juce::Colour rightColour { 0x00000000 };

    void paint (juce::Graphics& g) override;
    void valueChanged() override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    // The readout, while it shows (in the coordinates of the fader's parent).
    bool showsValue() const { return readout.isVisible(); }
    juce::Rectangle<int> readoutBounds() const { return readout.getBounds(); }
    juce::String readoutText() const { return readout.text; }

private:
    struct Readout : juce::Component
    {
        juce::String text;
        float uiScale = 1.0f;
        void paint (juce::Graphics& g) override;
    };

    void showValue();
    // Hides the readout after a moment, unless the pointer is still on the fader.
    void hideSoon();
    void timerCallback() override;

    Readout readout;
    bool dragging = false;
};
} // namespace kui
