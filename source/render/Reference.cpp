/*
 * Builds the parameter reference from the processor's parameters, the lever tables and a fixed set
 * of captions. referenceRows walks params::kIds, folds a second machine's lever into the first's
 * row and fills the columns from soundNote, readoutRange and describe; referenceTable prints those
 * rows as Markdown. valueMeanings formats the same describe result as one compact line for a
 * single parameter. Times in the notes are converted from core samples, so they can differ from
 * the readout's rounded figures.
 */
#include "Reference.h"

#include "ParameterText.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "machine/LeverTables.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

namespace render
{
namespace
{
using Meanings = std::vector<std::pair<juce::String, juce::String>>;

constexpr double kCoreSamplesPerMs = 24.0;   // the machine's core runs at 24 kHz

// What the window calls each control; a lever's caption changes with the program, so each is named
// with the programs it serves.
const std::map<juce::String, const char*>& captions()
{
    // Built once, on the first call. The keys are first-machine ids and also decide what
    // firstMachineId may strip; an id that resolves to no key here makes referenceRows throw at
    // its lookup.
    static const std::map<juce::String, const char*> names {
        { "program", "REVERB to SPACE pills" },
        { "time", "DECAY (Reverb)" },
        { "lf", "LOW DECAY (Reverb)" },
        { "hf", "HIGH DECAY (Reverb), REPEATS (Echo)" },
        { "predelay", "PREDELAY" },
        { "ldelay", "DELAY LEFT (Delay)" },
        { "rdelay", "DELAY RIGHT (Delay)" },
        { "phase", "PHASE (Phase)" },
        { "chorus", "MODE (Chorus)" },
        { "echo", "ECHO TIME (Echo)" },
        { "outputs", "FRONT / REAR" },
        { "mix", "MIX" },
        { "wetonly", "WET ONLY" },
        { "noise", "NOISE" },
        { "bypass", "POWER" },
        { "duck", "DUCK" },
        { "lowcut", "LOW CUT" },
        { "highcut", "HIGH CUT" },
        { "preplus", "PRE+" },
        { "presync", "SYNC" },
        { "prenote", "PRE+ with SYNC on" },
        { "width", "WIDTH" },
        { "dual", "DUAL" },
        { "routing", "1 + 2, 1 → 2" },
        { "balance", "BALANCE" },
    };
    return names;
}

// The first machine's id for a lever of the second ("time2" is "time"); other ids as they are.
juce::String firstMachineId (const juce::String& id)
{
    // The base must itself be a known control, so an id that merely ends in 2 keeps its digit.
    const auto base = id.dropLastCharacters (1);
    return id.endsWithChar ('2') && captions().count (base) != 0 ? base : id;
}

// Fixed notation with at most `decimals` places, trailing zeros dropped.
juce::String number (double v, int decimals)
{
    auto text = juce::String (v, decimals);
    // Only text with a point is trimmed: 2.50 becomes 2.5 and 20.0 becomes 20, but a whole 100
    // would otherwise shrink to 1.
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text;
}

juce::String plain (float v)
{
    return number (static_cast<double> (v), 6);
}

// The lever tables count in core samples, 24 to the millisecond, so 120 samples give 5 ms.
// Dividing by a double keeps the fraction.
double predelayMs (int step) { return step * vr::kPredelayStep / kCoreSamplesPerMs; }
double delayMs (int step) { return vr::delaySamples (step) / kCoreSamplesPerMs; }
double echoMs (int step) { return vr::kEchoSteps[static_cast<size_t> (step)] / kCoreSamplesPerMs; }
int repeatsPercent (int step) { return juce::roundToInt (std::abs (vr::kEchoGains[static_cast<size_t> (step)]) * 100.0f); }

juce::String joined (const Meanings& meanings, const char* between, const char* separator)
{
    juce::StringArray parts;
    for (const auto& [value, meaning] : meanings)
        parts.add (value + between + meaning);
    return parts.joinIntoString (separator);
}

// Every value of a stepped parameter with the text the window shows for it.
Meanings steps (const juce::RangedAudioParameter& p)
{
    // Both ends are included, and entry i holds the value range.start + i. Callers that index the
    // result by step number rely on a range starting at 0. getText takes a normalised position,
    // hence the conversion.
    Meanings out;
    const auto& range = p.getNormalisableRange();
    for (int v = juce::roundToInt (range.start); v <= juce::roundToInt (range.end); ++v)
        out.emplace_back (juce::String (v), p.getText (p.convertTo0to1 (static_cast<float> (v)), 40));
    return out;
}

bool stepped (const juce::RangedAudioParameter& p)
{
    return dynamic_cast<const juce::AudioParameterFloat*> (&p) == nullptr;
}

// The wet share at each tenth of the mix knob: the points of the machine's curve.
Meanings mixPoints()
{
    Meanings out;
    // The index is the knob position in tenths, so entry 3 is labelled 0.3, and a share of 0.25
    // shows as 25 %. A table of 11 entries spans 0 to 1.
    for (size_t i = 0; i < vr::kMixCurve.size(); ++i)
        out.emplace_back (number (static_cast<double> (i) / 10.0, 1), number (vr::kMixCurve[i] * 100.0, 1) + " %");
    return out;
}

juce::String list (const juce::StringArray& items, const char* last = " and ")
{
    if (items.size() < 2)
        return items.joinIntoString ("");
    return items.joinIntoString (", ", 0, items.size() - 1) + last + items[items.size() - 1];
}

// The range of a control as the window's readout shows it.
juce::String readoutRange (const juce::RangedAudioParameter& p)
{
    if (dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr)
        return "off or on";
    if (! stepped (p))
        return p.getText (0.0f, 40) + " to " + p.getText (1.0f, 40);
    const auto values = steps (p);
    // Up to six choices are named one by one; longer lists and ints give just the ends and the
    // number of steps.
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p); choice != nullptr && values.size() <= 6)
        return list (choice->choices, " or ");
    return values.front().second + " to " + values.back().second + " in " + juce::String (values.size()) + " steps";
}

// The values the renderer takes for a parameter and what they mean: all of them when they are steps,
// some points of the range, with what lies between in the lead and the tail, when they are not.
struct Described
{
    juce::String lead;
    Meanings meanings;
    juce::String tail;
};

Described describe (const juce::RangedAudioParameter& p)
{
    const auto id = firstMachineId (p.paramID);
    // The special cases come before the general ones: mix would otherwise show only the two ends
    // of its range, and bypass a bare on and off, which hides that bypass on means POWER off.
    if (id == "mix")
        return { "0 to 1, the knob's position, with the wet share", mixPoints(), "in a straight line between" };
    if (id == "bypass")
        return { {}, { { "0", "off (POWER lit)" }, { "1", "on (POWER off)" } }, {} };
    if (dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr)
        return { {}, { { "0", "off" }, { "1", "on" } }, {} };
    const auto& range = p.getNormalisableRange();
    if (! stepped (p))
        return { plain (range.start) + " to " + plain (range.end),
                 { { plain (range.start), p.getText (0.0f, 40) }, { plain (range.end), p.getText (1.0f, 40) } },
                 {} };
    auto meanings = steps (p);
    // In Echo this same lever sets REPEATS, so each step that has an echo gain gets its percentage
    // added. The lever must have at least as many steps as the gain table.
    if (id == "hf")
        for (int step = 0; step < static_cast<int> (vr::kEchoGains.size()); ++step)
            meanings[static_cast<size_t> (step)].second << " (REPEATS " << repeatsPercent (step) << " %)";
    return { {}, meanings, {} };
}
} // namespace

juce::String soundNote (const juce::RangedAudioParameter& p)
{
    const auto base = firstMachineId (p.paramID);
    if (base == "predelay")
    {
        juce::StringArray ms;
        for (int step = 0; step < 4; ++step)
            ms.add (number (predelayMs (step), 1));
        // The readout figures are fixed text, not read from the parameter, so they need a change
        // by hand if the readout does.
        return list (ms) + " ms (readout: " + list ({ "0", "20", "40", "60 ms" }) + ")";
    }
    // 64 values have 63 gaps between them, so the step size is the longest time divided by 63.
    if (base == "ldelay" || base == "rdelay")
        return "0 to " + number (delayMs (63), 1) + " ms in 64 steps of " + number (delayMs (63) / 63.0, 2)
               + " ms (readout: 0 to 315 ms in 5 ms steps)";
    if (base == "echo")
        return "0 to " + number (echoMs (63), 1) + " ms in 64 steps of about " + number (echoMs (63) / 63.0, 2)
               + " ms (readout: 0 to 315 ms in 5 ms steps)";
    if (base == "hf")
    {
        juce::StringArray repeats;
        for (int step = 0; step < static_cast<int> (vr::kEchoGains.size()); ++step)
            repeats.add (juce::String (repeatsPercent (step)) + " %");
        return "x 0.25 to max of DECAY (Reverb); REPEATS " + list (repeats) + " of each echo back (Echo)";
    }
    // Each cut is off at one end of its knob, and a 12 dB per octave filter everywhere else.
    const auto& range = p.getNormalisableRange();
    if (base == "lowcut")
        return "Off at the left end (" + ptext::hzText (range.start) + "), then up to " + ptext::hzText (range.end)
               + ", 12 dB per octave";
    if (base == "highcut")
        return "From " + ptext::hzText (range.start) + " up to Off at the right end (" + ptext::hzText (range.end)
               + "), 12 dB per octave";
    // An empty note makes referenceRows fall back on readoutRange.
    return {};
}

juce::String valueMeanings (const juce::RangedAudioParameter& p)
{
    // A switch has neither lead nor tail and gives "0=off 1=on"; the mix has both, with the tail
    // in brackets.
    const auto d = describe (p);
    auto text = d.lead.isEmpty() ? juce::String() : d.lead + ": ";
    text << joined (d.meanings, "=", " ");
    return d.tail.isEmpty() ? text : text + " (" + d.tail + ")";
}

std::vector<ReferenceRow> referenceRows (const KestrelProcessor& processor)
{
    std::vector<ReferenceRow> rows;
    // Holds indices, not pointers, since rows may reallocate as it grows.
    std::map<juce::String, size_t> rowOf;
    for (const char* id : params::kIds)
    {
        const auto* p = processor.tree.getParameter (id);
        const auto base = firstMachineId (id);
        const auto defaultText = p->getText (p->getDefaultValue(), 40);
        // The second machine's lever only adds its name, id and any differing default; sound and
        // values stay those of the first id met, so kIds should list the first machine's lever
        // first.
        if (const auto found = rowOf.find (base); found != rowOf.end())
        {
            auto& row = rows[found->second];
            row.names << ", " << p->getName (40);
            row.ids << ", `" << id << "`";
            if (defaultText != row.byDefault)
                row.byDefault << " (second machine: " << defaultText << ")";
            continue;
        }
        rowOf[base] = rows.size();

        ReferenceRow row;
        // Captions hold non-ASCII text, such as the arrow in the routing entry, so they are
        // decoded as UTF-8.
        row.caption = juce::String::fromUTF8 (captions().at (base));
        row.names = p->getName (40);
        row.ids = juce::String ("`") + id + "`";
        row.sound = soundNote (*p).isNotEmpty() ? soundNote (*p) : readoutRange (*p);
        if (base == "mix")
            row.sound = "wet share " + row.sound + " along the unit's curve; dry is the rest";
        row.byDefault = defaultText;
        if (base == "bypass")
            row.byDefault = "off (POWER lit)";

        // The 64 time steps, too many for a table, by their rule and two examples.
        const auto d = describe (*p);
        if (base == "ldelay" || base == "rdelay" || base == "echo")
        {
            // At 5 ms a step, 47 stands for 235 ms and the last, 63, for 315 ms.
            const auto values = steps (*p);
            row.values = "0 to " + values.back().first + ", the readout in 5 ms steps: " + values[47].first + " = "
                         + values[47].second + ", " + values.back().first + " = " + values.back().second;
        }
        else
            row.values = (d.lead.isEmpty() ? juce::String() : d.lead + ": ") + joined (d.meanings, " = ", ", ")
                         + (d.tail.isEmpty() ? juce::String() : ", " + d.tail);
        rows.push_back (row);
    }
    return rows;
}

juce::String referenceTable (const KestrelProcessor& processor)
{
    juce::String out;
    // Cell text goes in unescaped, so no caption, name or meaning may contain a vertical bar.
    out << "| Control | Host name | Renderer id | Range in the sound | Default | Renderer value |\n"
        << "|---|---|---|---|---|---|\n";
    for (const auto& row : referenceRows (processor))
        out << "| " << row.caption << " | " << row.names << " | " << row.ids << " | " << row.sound << " | "
            << row.byDefault << " | " << row.values << " |\n";
    return out;
}
} // namespace render
