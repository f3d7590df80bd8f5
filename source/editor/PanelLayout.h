#pragma once

#include "widgets/Fader.h"
#include "widgets/Layout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>

namespace kedit
{
// Rounds to the nearest integer, ties to even: the one rounding of every size and position on the panel.
inline int roundHalfEven (double v)
{
    return static_cast<int> (std::nearbyint (v));
}

// The panel at the window's size: the base-unit rectangles of kui::layout scaled with the width, and the
// controls put on them at that scale.
class PanelLayout
{
public:
    // The scale for a window this wide: the panel is 1000 base units wide.
    void fitWidth (int width);
    float scale() const { return uiScale; }
    // The scale in whole percent, as the size pill shows it.
    int percent() const;

    // A base-unit rectangle at the current scale, each edge rounded to the nearest pixel (ties to even).
    juce::Rectangle<int> scaled (const kui::layout::Box& box) const;

    // Puts a control on its rectangle and has it draw at the current scale.
    template <typename Widget>
    void place (Widget& widget, const kui::layout::Box& box) const
    {
        widget.uiScale = uiScale;
        widget.setBounds (scaled (box));
    }

    template <typename Widget, size_t count>
    void place (std::array<Widget, count>& widgets, const std::array<kui::layout::Box, count>& boxes) const
    {
        for (size_t i = 0; i < count; ++i)
            place (widgets[i], boxes[i]);
    }

    // The balance fader, whose track must end on the same two marks whatever the size of its thumb.
    void placeFader (kui::Fader& fader) const;

private:
    float uiScale = 1.0f;
};
} // namespace kedit
