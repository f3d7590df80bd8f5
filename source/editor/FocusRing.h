#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kedit
{
// The ring round the control that has the keyboard: it follows the focus inside the window and is
// hidden while the focus is elsewhere. It takes no clicks.
class FocusRing : public juce::Component, private juce::FocusChangeListener
{
public:
    explicit FocusRing (juce::Component& window);
    ~FocusRing() override;

    // Rings the window's control that holds this component (itself or a part of it), or hides.
    void follow (juce::Component* focused);
    // Puts the ring back round its control after the window was resized.
    void refit();
    juce::Component* target() const { return ringed.getComponent(); }

    float uiScale = 1.0f;

    void paint (juce::Graphics& g) override;

private:
    void globalFocusChanged (juce::Component* focused) override { follow (focused); }

    juce::Component& window;
    juce::Component::SafePointer<juce::Component> ringed;
};
} // namespace kedit
