#include "Font.h"

#include <map>
#include <utility>

namespace kui
{
namespace
{
// Typefaces that Linux systems install with the widest reach beyond Latin, Greek and Cyrillic, best first
// (the framework reads only .ttf and .otf files).
constexpr const char* kFallbackFamilies[] = { "Noto Sans CJK JP", "Noto Sans CJK SC", "Droid Sans Fallback",
                                              "IPAGothic", "UnDotum", "Noto Sans", "Unifont" };

const juce::StringArray& installedFallbacks()
{
    static const juce::StringArray families = [] {
        const auto installed = juce::Font::findAllTypefaceNames();
        juce::StringArray found;
        for (const auto* name : kFallbackFamilies)
            if (installed.contains (name))
                found.add (name);
        return found;
    }();
    return families;
}

// Whether a typeface draws a character only as its "missing" box: the framework's Linux typefaces give a
// lacking character that box instead of falling back, so its outline is compared with the box's, taken
// from a character no typeface has.
bool lacks (juce::Typeface& typeface, juce::juce_wchar c)
{
    static juce::CriticalSection lock;
    static std::map<std::pair<juce::String, juce::juce_wchar>, bool> known;
    const juce::ScopedLock held (lock);
    const auto key = std::pair (typeface.getName() + "/" + typeface.getStyle(), c);
    if (const auto it = known.find (key); it != known.end())
        return it->second;
    juce::Path missing, glyph;
    typeface.getOutlineForGlyph (0x10fffd, missing);
    typeface.getOutlineForGlyph (static_cast<int> (c), glyph);
    const bool lacking = glyph.toString() == missing.toString();
    known[key] = lacking;
    return lacking;
}
} // namespace

juce::Font font (float height, bool bold, float kerning)
{
    juce::Font f (height, bold ? juce::Font::bold : juce::Font::plain);
    f.setExtraKerningFactor (kerning);
    return f;
}

std::function<void (const juce::String&, const juce::Font&, const juce::Font&, float)> textProbe;

namespace
{
bool latinOnly (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (p.getAndAdvance() >= 0x250)
            return false;
    return true;
}

// The font for one character: the given one, or the first installed fallback that has the character.
juce::Font fontForCharacter (const juce::Font& f, juce::juce_wchar c)
{
    if (juce::CharacterFunctions::isWhitespace (c) || ! lacks (*f.getTypefacePtr(), c))
        return f;
    for (const auto& family : installedFallbacks())
    {
        juce::Font other (family, f.getHeight(), juce::Font::plain);
        other.setExtraKerningFactor (f.getExtraKerningFactor());
        if (! lacks (*other.getTypefacePtr(), c))
            return other;
    }
    return f;
}
} // namespace

std::vector<TextRun> textRuns (const juce::Font& f, const juce::String& text)
{
    // Latin text (most of what the panel shows) needs no look: the panel's typeface has all of it.
    if (latinOnly (text))
        return { { text, f } };
    std::vector<TextRun> runs;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // A space goes with the run it is in.
        const auto chosen = juce::CharacterFunctions::isWhitespace (c) && ! runs.empty() ? runs.back().font
                                                                                          : fontForCharacter (f, c);
        if (runs.empty() || runs.back().font.getTypefaceName() != chosen.getTypefaceName())
            runs.push_back ({ {}, chosen });
        runs.back().text += juce::String::charToString (c);
    }
    return runs;
}

float textWidth (const juce::Font& f, const juce::String& text)
{
    float width = 0.0f;
    for (const auto& run : textRuns (f, text))
        width += run.font.getStringWidthFloat (run.text);
    return width;
}

void drawRuns (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification)
{
    const auto runs = textRuns (g.getCurrentFont(), text);
    if (runs.size() == 1)
    {
        const juce::Graphics::ScopedSaveState keep (g);
        g.setFont (runs.front().font);
        g.drawText (text, area, justification, false);
        return;
    }
    juce::GlyphArrangement glyphs;
    float x = 0.0f;
    for (const auto& run : runs)
    {
        glyphs.addLineOfText (run.font, run.text, x, 0.0f);
        x += run.font.getStringWidthFloat (run.text);
    }
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification);
    glyphs.draw (g);
}

void fitFont (juce::Graphics& g, const juce::String& text, float width, float smallest)
{
    const auto asked = g.getCurrentFont();
    auto f = asked;
    // The width follows the height closely but not exactly (hinting): a few rounds settle it.
    for (int round = 0; round < 8 && width > 0.0f && f.getHeight() > smallest; ++round)
    {
        const float needed = textWidth (f, text);
        if (needed <= width)
            break;
        f.setHeight (std::max (smallest, f.getHeight() * std::max (0.5f, width / needed * 0.995f)));
    }
    g.setFont (f);
    if (textProbe)
        textProbe (text, asked, f, width);
}

juce::String elided (const juce::Font& f, const juce::String& text, float width)
{
    if (textWidth (f, text) <= width)
        return text;
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    // The longest start that fits with the ellipsis: widths grow with the length, so halve the range.
    int fits = 0, tooLong = text.length();
    while (tooLong - fits > 1)
    {
        const int mid = (fits + tooLong) / 2;
        if (textWidth (f, text.substring (0, mid).trimEnd() + ellipsis) <= width)
            fits = mid;
        else
            tooLong = mid;
    }
    return text.substring (0, fits).trimEnd() + ellipsis;
}

void fittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                 juce::Justification justification)
{
    fitFont (g, text, area.getWidth());
    drawRuns (g, text, area, justification);
}

void shadowedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float drop)
{
    fitFont (g, text, area.getWidth());
    g.setColour (juce::Colours::black.withAlpha (0.6f * colour.getFloatAlpha()));
    drawRuns (g, text, area.translated (0.0f, drop), justification);
    g.setColour (colour);
    drawRuns (g, text, area, justification);
}
} // namespace kui
