#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kui
{
// The preset name between two arrows. The panel artwork draws its window; the box draws only the
// arrows and the name, with " *" while the settings differ from the preset.
class PresetBox : public juce::Component, public juce::SettableTooltipClient
{
public:
    juce::String shownName;
    bool modified = false;
    float uiScale = 1.0f;
    std::function<void (int)> onStep;
    std::function<void()> onClick;

    PresetBox();

    void paint (juce::Graphics& g) override;
    // The square at each end steps back or forward; the rest of the box opens the list.
    void mouseUp (const juce::MouseEvent& e) override;
    // Left and right step, Space and Return open the list.
    bool keyPressed (const juce::KeyPress& key) override;
    // A screen reader hears the box's title and the preset's name, and can open the list.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};
} // namespace kui
