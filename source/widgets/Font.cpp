#include "Font.h"

#include <map>
#include <utility>

namespace kui
{
namespace
{
// Typefaces with the widest reach beyond Latin, Greek and Cyrillic that Linux systems install, best first.
constexpr const char* kFallbackFamilies[] = { "Noto Sans CJK JP", "Noto Sans CJK SC", "Droid Sans Fallback",
                                              "WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "Unifont" };

// The installed typeface that draws what the panel's own lacks, or none.
const juce::String& fallbackFamily()
{
    static const juce::String family = [] {
        const auto installed = juce::Font::findAllTypefaceNames();
        for (const auto* name : kFallbackFamilies)
            if (installed.contains (name))
                return juce::String (name);
        return juce::String();
    }();
    return family;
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

juce::Font fontFor (const juce::Font& f, const juce::String& text)
{
    // Latin text (most names) needs no look: the panel's typeface has all of it.
    bool latin = true;
    for (auto p = text.getCharPointer(); ! p.isEmpty() && latin;)
        latin = p.getAndAdvance() < 0x250;
    if (latin || fallbackFamily().isEmpty())
        return f;

    auto typeface = f.getTypefacePtr();
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (! juce::CharacterFunctions::isWhitespace (c) && lacks (*typeface, c))
        {
            juce::Font other (fallbackFamily(), f.getHeight(), juce::Font::plain);
            other.setExtraKerningFactor (f.getExtraKerningFactor());
            return other;
        }
    }
    return f;
}

void fitFont (juce::Graphics& g, const juce::String& text, float width, float smallest)
{
    const auto asked = g.getCurrentFont();
    auto f = fontFor (asked, text);
    // The width follows the height closely but not exactly (hinting): a few rounds settle it.
    for (int round = 0; round < 8 && width > 0.0f && f.getHeight() > smallest; ++round)
    {
        const float needed = f.getStringWidthFloat (text);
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
    if (f.getStringWidthFloat (text) <= width)
        return text;
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    // The longest start that fits with the ellipsis: widths grow with the length, so halve the range.
    int fits = 0, tooLong = text.length();
    while (tooLong - fits > 1)
    {
        const int mid = (fits + tooLong) / 2;
        if (f.getStringWidthFloat (text.substring (0, mid).trimEnd() + ellipsis) <= width)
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
    g.drawText (text, area, justification, false);
}

void shadowedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float drop)
{
    fitFont (g, text, area.getWidth());
    g.setColour (juce::Colours::black.withAlpha (0.6f * colour.getFloatAlpha()));
    g.drawText (text, area.translated (0.0f, drop), justification, false);
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}
} // namespace kui
