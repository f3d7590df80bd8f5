#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class KestrelProcessor;

// The parameter reference: every control as the window, the host and the renderer name it, what its
// values are in the sound, and what the renderer's numbers mean. Everything but the window's captions
// is read from the parameter set and the machine's lever tables, so the reference follows them.
namespace render
{
struct ReferenceRow
{
    juce::String caption;     // what the window calls it
    juce::String names;       // the host's automation names (the second machine's after the first's)
    juce::String ids;         // what --set, preset texts and files call it
    juce::String sound;       // its range as the sound has it: units and steps
    juce::String byDefault;   // its default, as the window shows it
    juce::String values;      // what the renderer's numbers mean
};

// One row a control, in host order; a lever of the second machine shares the first machine's row.
std::vector<ReferenceRow> referenceRows (const KestrelProcessor& processor);

// The rows as a Markdown table.
juce::String referenceTable (const KestrelProcessor& processor);

// What every value the renderer takes for the parameter means, in order ("0=0 ms 1=5 ms ..."): every
// step of a choice, an int or a switch; for a continuous control its range, and for the mix the wet
// share at each tenth of the knob.
juce::String valueMeanings (const juce::RangedAudioParameter& parameter);

// What the sound has where the readout alone does not say it (the real predelay, delay and echo times,
// REPEATS, where a cut is off), or nothing.
juce::String soundNote (const juce::RangedAudioParameter& parameter);
} // namespace render
