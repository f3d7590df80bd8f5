#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace kui
{
// The panel's smallest text, in base units (the captions under the output pills): no text shrinks below
// it to fit.
inline constexpr float kSmallestText = 11.0f;

// The editor's one text face: the framework's default typeface at a height, bold or plain, with extra
// spacing between letters as a share of the height.
juce::Font font (float height, bool bold, float kerning);

// A text cut into runs, each with the font to draw it in: the font itself, or, for characters its typeface
// lacks (a preset named in another script), an installed typeface that has them, at the same height.
// The framework's own typefaces on Linux draw such characters as empty boxes.
struct TextRun
{
    juce::String text;
    juce::Font font;
};
std::vector<TextRun> textRuns (const juce::Font& font, const juce::String& text);
// The width of a text drawn in its runs.
float textWidth (const juce::Font& font, const juce::String& text);
// Text on one line in the graphics' current font, each run in its own (see textRuns).
void drawRuns (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification);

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
