#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

namespace kedit
{
// The window sizes the size menu offers, in percent of the panel's 1000 x 650.
inline constexpr std::array<int, 6> kSizePercents { 50, 75, 100, 125, 150, 200 };

// The largest editor that fits where the editor stands on screen: the usable area of the display it is on
// (the desktop's panels and docks left out), less what its window adds around it (the frame and title
// bar, and a host's own bars). Nothing while the editor is on no screen.
std::optional<juce::Rectangle<int>> roomOnScreen (const juce::Component& editor);

// Whether an editor `width` wide, at the panel's aspect, fits in the room.
bool fits (int width, juce::Rectangle<int> room);
// The largest of the menu's sizes that fits, as a width (the smallest size when none does), but never
// wider than `width`.
int largestFitting (int width, juce::Rectangle<int> room);
} // namespace kedit
