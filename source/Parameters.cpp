/*
 * Builds the parameter set the host sees and turns typed text back into plain values. layout()
 * calls the small adders in host index order, and each numeric adder pairs a text function from
 * ptext with the reader that readerOf finds by the parameter's ID. The host's text entry and
 * readTyped share those readers but part ways on unreadable text: the host gets 0, readTyped
 * returns nothing. Choices are held by index, so the order of the name lists is part of what a
 * value means.
 */
#include "Parameters.h"

#include "ParameterText.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace params
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using IntText = juce::String (*) (int);
using FloatText = juce::String (*) (float);
using Reader = std::optional<float> (*) (const juce::String&);

// How typed text reads for each numeric parameter (a lever of the second machine as the first's).
Reader readerOf (const juce::String& id)
{
    // Numeric parameters only: choices read through their own list and switches have no reader.
    // intParam and addFloat call the result without testing it, so a new numeric parameter needs
    // an entry here too.
    static const std::map<juce::String, Reader> readers {
        { "ldelay", ptext::readStepMs },  { "rdelay", ptext::readStepMs }, { "echo", ptext::readStepMs },
        { "phase", ptext::readPhase },    { "mix", ptext::readMix },       { "duck", ptext::readPercent },
        { "width", ptext::readPercent },  { "lowcut", ptext::readLowCut }, { "highcut", ptext::readHighCut },
        { "preplus", ptext::readPreTime }, { "balance", ptext::readBalance },
    };
    const auto found = readers.find (id);
    if (found != readers.end())
        return found->second;
    // The whole ID is tried first, then "ldelay2" is looked up as "ldelay". The ending is tested
    // as well, so an ID such as "ldelay3" gets no reader although its shortened form is in the
    // table.
    const auto first = readers.find (id.dropLastCharacters (1));
    return id.endsWithChar ('2') && first != readers.end() ? first->second : nullptr;
}

juce::ParameterID pid (const juce::String& id)
{
    return { id, kVersionHint };
}

// The defaults in addLevers are positions in these lists; 10 is "2.8 s" here. Adding or moving an
// entry changes both the default and the 0..1 value that stands for each choice.
const juce::StringArray decayNames { "0.4 s", "0.6 s", "0.8 s", "1.0 s", "1.2 s", "1.5 s", "1.8 s", "2.0 s",
                                     "2.2 s", "2.5 s", "2.8 s", "3.0 s", "3.2 s", "3.6 s", "4.0 s", "4.5 s" };
const juce::StringArray lowDecayNames { "x 0.5", "x 1.0", "x 1.5", "x 2.0" };
const juce::StringArray highDecayNames { "x 0.25", "x 0.33", "x 0.50", "max" };
const juce::StringArray predelayNames { "0 ms", "20 ms", "40 ms", "60 ms" };
const juce::StringArray chorusNames { "I", "II", "III", "IV" };

// A host's text reads as the editor's field does; text that holds no value counts as 0, as the
// framework's own reading has it (a host's text field cannot refuse).
void addChoice (Layout& layout, const juce::String& id, const juce::String& name, const juce::StringArray& items,
                int defaultIndex)
{
    // The lambda holds its own copy of the list, because the parameter outlives this call and
    // layout() passes some lists as temporaries.
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        pid (id), name, items, defaultIndex,
        juce::AudioParameterChoiceAttributes().withValueFromStringFunction ([items] (const juce::String& text) {
            return static_cast<int> (ptext::readChoice (items, text).value_or (0.0f));
        })));
}

void intParam (Layout& layout, const juce::String& id, const juce::String& name, int maximum, IntText text)
{
    const auto read = readerOf (id);
    layout.add (std::make_unique<juce::AudioParameterInt> (
        pid (id), name, 0, maximum, 0,
        juce::AudioParameterIntAttributes()
            .withStringFromValueFunction ([text] (int v, int) { return text (v); })
            .withValueFromStringFunction ([read] (const juce::String& typed) {
                const float value = read (typed).value_or (0.0f);
                // Converting a float that does not fit an int is undefined, so a huge typed number
                // is first brought within a billion either way. The conversion then drops any
                // fraction.
                return static_cast<int> (std::clamp (value, -1.0e9f, 1.0e9f));
            })));
}

void addFloat (Layout& layout, const char* id, const char* name, juce::NormalisableRange<float> range,
               float defaultValue, FloatText text)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        pid (id), name, range, defaultValue,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction ([text] (float v, int) { return text (v); })
            .withValueFromStringFunction ([read = readerOf (id)] (const juce::String& typed) {
                return read (typed).value_or (0.0f);
            })));
}

void addBool (Layout& layout, const char* id, const char* name)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (pid (id), name, false));
}

// The ten levers of one machine; the second machine's IDs and names carry the suffix.
void addLevers (Layout& layout, int machine)
{
    // An empty suffix leaves the first machine's IDs bare, as kIds lists them; the second gets
    // "ldelay2" and "Delay left 2".
    const juce::String idSuffix = machine == 1 ? "" : "2";
    const juce::String nameSuffix = machine == 1 ? "" : " 2";
    auto id = [&] (const char* base) { return juce::String (base) + idSuffix; };
    auto name = [&] (const char* base) { return juce::String (base) + nameSuffix; };

    // The machines start on different programs: index 0, "Reverb", for the first and index 3,
    // "Chorus", for the second.
    addChoice (layout, id ("program"), name ("Program"), programNames(), machine == 1 ? 0 : 3);
    addChoice (layout, id ("time"), name ("Decay"), decayNames, 10);
    addChoice (layout, id ("lf"), name ("Low decay"), lowDecayNames, 1);
    addChoice (layout, id ("hf"), name ("High decay"), highDecayNames, 2);
    addChoice (layout, id ("predelay"), name ("Predelay"), predelayNames, 2);
    // Levers hold steps, not milliseconds: at 5 ms a step the top position 63 shows as 315 ms.
    intParam (layout, id ("ldelay"), name ("Delay left"), 63, ptext::stepMsText);
    intParam (layout, id ("rdelay"), name ("Delay right"), 63, ptext::stepMsText);
    intParam (layout, id ("phase"), name ("Phase"), 15, ptext::phaseText);
    addChoice (layout, id ("chorus"), name ("Chorus"), chorusNames, 0);
    intParam (layout, id ("echo"), name ("Echo"), 63, ptext::stepMsText);
}
} // namespace

const juce::StringArray& programNames()
{
    // Built on the first call and kept for the whole run, so callers may hold on to the reference.
    static const juce::StringArray names { "Reverb", "Delay", "Phase", "Chorus", "Echo", "Space" };
    return names;
}

const juce::StringArray& noteNames()
{
    static const juce::StringArray names { "1/64", "1/32", "1/16T", "1/16", "1/8T", "1/16D", "1/8", "1/4T", "1/8D", "1/4" };
    return names;
}

// The minimum must be above zero and below the maximum, since both directions divide by it and
// take the logarithm of the ratio.
juce::NormalisableRange<float> logRange (float minimum, float maximum)
{
    return { minimum, maximum,
             [] (float start, float end, float normalised) {
                 // Equal moves multiply by equal factors: halfway through 20..2000 Hz is 20 *
                 // 100^0.5 = 200 Hz.
                 return start * std::pow (end / start, juce::jlimit (0.0f, 1.0f, normalised));
             },
             [] (float start, float end, float value) {
                 // Limiting the value first keeps zero and negative input away from the logarithm.
                 // The second limit catches rounding that would land just outside 0..1.
                 const float x = juce::jlimit (start, end, value);
                 return juce::jlimit (0.0f, 1.0f, std::log (x / start) / std::log (end / start));
             },
             [] (float start, float end, float value) { return juce::jlimit (start, end, value); } };
}

std::optional<float> readTyped (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    // Choices go first, as their IDs have no entry in readerOf's table and would otherwise end up
    // as unreadable.
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return ptext::readChoice (choice->choices, text);
    if (const auto read = readerOf (parameter.paramID))
        return read (text);
    return std::nullopt;
}

juce::AudioProcessorValueTreeState::ParameterLayout layout()
{
    Layout layout;
    // The order of these calls sets the host index and has to match kIds and Index: ten levers,
    // fifteen shared parameters, then ten levers again.
    addLevers (layout, 1);
    addChoice (layout, "outputs", "Outputs", { "Rear", "Front" }, 1);
    addFloat (layout, "mix", "Mix", { 0.0f, 1.0f }, 0.458832f, ptext::mixText);
    addBool (layout, "wetonly", "Wet only");
    addBool (layout, "noise", "Noise");
    addBool (layout, "bypass", "Bypass");
    addFloat (layout, "duck", "Duck", { 0.0f, 1.0f }, 0.0f, ptext::percentText);
    // Both filters start at their "Off" end: the bottom of the range for the low cut, the top for
    // the high cut.
    addFloat (layout, "lowcut", "Low cut", logRange (20.0f, 2000.0f), 20.0f, ptext::lowCutText);
    addFloat (layout, "highcut", "High cut", logRange (1000.0f, 20000.0f), 20000.0f, ptext::highCutText);
    // The skew of 0.5 gives short times more of the travel: the middle of the range is 0.5^2 * 250
    // = 62.5 ms. An interval of 0 means no stepping.
    addFloat (layout, "preplus", "Pre+ time", { 0.0f, 250.0f, 0.0f, 0.5f }, 0.0f, ptext::preTimeText);
    addBool (layout, "presync", "Pre+ sync");
    addChoice (layout, "prenote", "Pre+ note", noteNames(), 3);
    addFloat (layout, "width", "Width", { 0.0f, 2.0f }, 1.0f, ptext::percentText);
    addBool (layout, "dual", "Dual");
    addChoice (layout, "routing", "Dual routing", { "Parallel", "Series" }, 0);
    addFloat (layout, "balance", "Dual balance", { 0.0f, 1.0f }, 0.5f, ptext::balanceText);
    addLevers (layout, 2);
    return layout;
}
} // namespace params
