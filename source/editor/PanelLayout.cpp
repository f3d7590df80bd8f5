#include "editor/PanelLayout.h"

#include <algorithm>

namespace kedit
{
namespace lay = kui::layout;

void PanelLayout::fitWidth (int width)
{
    uiScale = static_cast<float> (width) / 1000.0f;
}

int PanelLayout::percent() const
{
    return roundHalfEven (uiScale * 100.0f);
}

juce::Rectangle<int> PanelLayout::scaled (const lay::Box& box) const
{
    return { roundHalfEven (box.x * uiScale), roundHalfEven (box.y * uiScale), roundHalfEven (box.w * uiScale),
             roundHalfEven (box.h * uiScale) };
}

void PanelLayout::placeFader (kui::Fader& fader) const
{
    fader.uiScale = uiScale;
    // The slider region is inset by the thumb radius the framework uses (half the height, at most 12
    // pixels), so that the track runs between the marks.
    const int thickness = roundHalfEven (30.0 * uiScale);
    const int pad = std::min (thickness / 2, 12);
    const int left = roundHalfEven (lay::kFaderLeft * uiScale);
    const int right = roundHalfEven (lay::kFaderRight * uiScale);
    fader.setBounds (left - pad, roundHalfEven (lay::kFaderY * uiScale) - thickness / 2, right + 2 * pad - left,
                     thickness);
}
} // namespace kedit
