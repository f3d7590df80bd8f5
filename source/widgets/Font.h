#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace kui
{
// The panel's smallest text, in base units (the captions under the output pills): no text shrinks below
// it to fit.
inline constexpr float kSmallestText = 11.0f;

// The editor's one text face: the framework's default typeface at a height, bold or plain, with extra
// spacing between letters as a share of the height.
juce::Font font (float height, bool bold, float kerning);

// The font to draw a text in: the font itself, or, when its typeface lacks characters of the text (a
// preset named in another script), an installed typeface that has them, at the same height. Every text
// that goes through fitFont gets it.
juce::Font fontFor (const juce::Font& font, const juce::String& text);

// Makes the graphics' font small enough for the text to fit the width, but no smaller than `smallest`
// pixels: the framework would drop the letters that do not fit. Text that fits keeps the font.
void fitFont (juce::Graphics& g, const juce::String& text, float width, float smallest = 0.0f);

// The text cut to fit the width in the font and ended with an ellipsis; the whole text when it fits.
juce::String elided (const juce::Font& font, const juce::String& text, float width);

// Text on one line in the graphics' current font, shrunk to fit the area's width.
void fittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                 juce::Justification justification);

// Text with the panel's soft shadow: black at 0.6 of the text's alpha, `drop` pixels lower; shrunk to
// fit the area's width.
void shadowedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float drop);

// Told of every text the controls and the panel draw: the font asked for, the font drawn (smaller when the
// text did not fit) and the width it had. Unset except in tests that measure texts against their boxes.
extern std::function<void (const juce::String& text, const juce::Font& asked, const juce::Font& drawn, float width)>
    textProbe;
} // namespace kui
