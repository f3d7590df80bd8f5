#include "Listing.h"

#include "FactoryPresets.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "Reference.h"

namespace render
{
namespace
{
juce::String plain (float v)
{
    // Whole numbers without a point; others with as many digits as they need, at most six.
    return v == std::round (v) ? juce::String (juce::roundToInt (v)) : juce::String (v, 6).trimCharactersAtEnd ("0");
}

// Where a listed value's continuation lines begin: under the first value.
const juce::String kIndent = juce::String().paddedRight (' ', 25);
constexpr int kWidth = 110;

// The text on lines of at most kWidth, broken only before a value ("12=60 ms") or before the default,
// so that a value and its meaning stay on one line; each line ends with a newline.
juce::String wrapped (const juce::String& text)
{
    juce::StringArray pieces;
    for (const auto& word : juce::StringArray::fromTokens (text, " ", ""))
    {
        if (word.isEmpty())
            continue;
        if (pieces.isEmpty() || word.containsChar ('=') || word == "default")
            pieces.add (word);
        else
            pieces.getReference (pieces.size() - 1) << " " << word;
    }
    juce::String out, line;
    for (const auto& piece : pieces)
    {
        // The default stands apart from the values before it.
        const juce::String gap = piece.startsWith ("default") ? "   " : " ";
        if (line.isNotEmpty() && kIndent.length() + line.length() + gap.length() + piece.length() > kWidth)
        {
            out << line << "\n" << kIndent;
            line = {};
        }
        line << (line.isEmpty() ? juce::String() : gap) << piece;
    }
    return out + line + "\n";
}
} // namespace

juce::String presetList()
{
    juce::String out;
    for (int i = 0; i < k_presets::kCount; ++i)
    {
        const auto& p = k_presets::kPresets[static_cast<size_t> (i)];
        out << juce::String (i).paddedLeft (' ', 2) << "  " << juce::String (p.category).paddedRight (' ', 12)
            << juce::String (p.name).paddedRight (' ', 22) << "  " << p.text << "\n";
    }
    return out;
}

juce::String parameterList (const KestrelProcessor& processor)
{
    juce::String out;
    for (const char* id : params::kIds)
    {
        const auto* p = processor.tree.getParameter (id);
        const float def = p->convertFrom0to1 (p->getDefaultValue());
        out << juce::String (id).paddedRight (' ', 11) << p->getName (40).paddedRight (' ', 14)
            << wrapped (valueMeanings (*p) + "   default " + plain (def) + " (" + p->getText (p->getDefaultValue(), 40) + ")");
        if (const auto note = soundNote (*p); note.isNotEmpty())
            out << kIndent << wrapped ("sounds " + note);
    }
    return out;
}
} // namespace render
