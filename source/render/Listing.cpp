#include "Listing.h"

#include "FactoryPresets.h"
#include "Parameters.h"
#include "PluginProcessor.h"

namespace render
{
namespace
{
juce::String plain (float v)
{
    // Whole numbers without a point; others with as many digits as they need, at most six.
    return v == std::round (v) ? juce::String (juce::roundToInt (v)) : juce::String (v, 6).trimCharactersAtEnd ("0");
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
        const auto& range = p->getNormalisableRange();
        const float def = p->convertFrom0to1 (p->getDefaultValue());
        out << juce::String (id).paddedRight (' ', 11) << p->getName (40).paddedRight (' ', 14);

        if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (p))
        {
            juce::StringArray entries;
            for (int i = 0; i < choice->choices.size(); ++i)
                entries.add (juce::String (i) + "=" + choice->choices[i]);
            out << entries.joinIntoString (" ");
        }
        else if (dynamic_cast<const juce::AudioParameterBool*> (p) != nullptr)
            out << "0=off 1=on";
        else
            out << plain (range.start) << " to " << plain (range.end);
        out << "   default " << plain (def) << " (" << p->getText (p->getDefaultValue(), 40) << ")\n";
    }
    return out;
}
} // namespace render
