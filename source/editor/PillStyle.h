#pragma once

#include "widgets/Pill.h"

#include <initializer_list>

namespace kedit
{
// How a pill of the panel looks and behaves when clicked; each part styles its own pills from a table.
struct PillStyle
{
    enum Flags
    {
        none = 0,
        toggles = 1,   // a click flips its state
        momentary = 2, // never drawn lit
        bezel = 4
    };

    kui::Pill& pill;
    const char* caption; // UTF-8
    juce::Colour colour;
    float fontSize;
    int flags;
    const char* tooltip;
    const char* title = nullptr;   // what a screen reader calls it; the caption in sentence case if none
};

// "WET ONLY" -> "Wet only".
inline juce::String sentenceCase (const juce::String& caption)
{
    return caption.substring (0, 1).toUpperCase() + caption.substring (1).toLowerCase();
}

inline void applyStyles (std::initializer_list<PillStyle> styles)
{
    for (const auto& s : styles)
    {
        s.pill.caption = juce::CharPointer_UTF8 (s.caption);
        s.pill.colour = s.colour;
        s.pill.fontSize = s.fontSize;
        s.pill.momentary = (s.flags & PillStyle::momentary) != 0;
        s.pill.bezel = (s.flags & PillStyle::bezel) != 0;
        s.pill.setClickingTogglesState ((s.flags & PillStyle::toggles) != 0);
        // A pill that shows a state tells screen readers whether it is on.
        s.pill.setToggleable ((s.flags & PillStyle::toggles) != 0 || (s.flags & PillStyle::momentary) == 0);
        s.pill.setTooltip (s.tooltip);
        s.pill.setTitle (s.title != nullptr ? juce::String (s.title) : sentenceCase (s.pill.caption));
    }
}
} // namespace kedit
