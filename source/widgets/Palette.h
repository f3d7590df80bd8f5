#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's colours, shared by the panel painting and every widget.
namespace kui
{
inline const juce::Colour kBack { 0xff101114 };    // panel background, keyhole of the padlock
inline const juce::Colour kText { 0xfff4f7fa };    // bright text, push pills
inline const juce::Colour kLabel { 0xffdfe6ee };   // captions
inline const juce::Colour kDim { 0xff8d99a6 };     // text of disabled pills
inline const juce::Colour kAmber { 0xfff2a93b };   // machine 1, amber accents
inline const juce::Colour kAmberHi { 0xffffd27a }; // padlock closed, "MACHINE 1" title
inline const juce::Colour kRed { 0xffff4d4d };     // clip lamp, top meter segments
inline const juce::Colour kTeal { 0xff5cd0f8 };    // machine 2, teal accents
inline const juce::Colour kTealHi { 0xffb0ebff };  // "MACHINE 2" title

// Widgets that are disabled (themselves or through a parent) draw at this share of their alpha.
inline constexpr float kDisabledAlpha = 0.4f;
} // namespace kui
