#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The texts the host and the editor show for parameter values. Each takes the plain value.
namespace ptext
{
juce::String stepMsText (int v);      // delay and echo levers: 5 ms a step
juce::String phaseText (int v);       // phase lever: comb delay in ms
juce::String mixText (float x);       // the machine's wet gain in percent
juce::String percentText (float x);
juce::String lowCutText (float x);
juce::String highCutText (float x);
juce::String hzText (float x);
juce::String preTimeText (float x);
juce::String balanceText (float x);

// Reading typed text back into a plain value: each reader takes what its text function above shows, the
// unit left out or in any letter case, and returns nothing when the text holds no value of its kind.
// Values beyond the range come back as typed; the parameter clamps them.
std::optional<float> readStepMs (const juce::String& text);     // a lever step: 5 ms each
std::optional<float> readPhase (const juce::String& text);      // the phase step nearest the time in ms
std::optional<float> readMix (const juce::String& text);        // the mix whose wet gain is the percentage
std::optional<float> readPercent (const juce::String& text);
std::optional<float> readLowCut (const juce::String& text);     // Hz or kHz; "Off" is the bottom end
std::optional<float> readHighCut (const juce::String& text);    // Hz or kHz; "Off" is the top end
std::optional<float> readPreTime (const juce::String& text);    // ms
std::optional<float> readBalance (const juce::String& text);    // "first : second", or the second's share
// The index of a choice: its text in any letter case, or, for lists of numbered choices such as "2.8 s"
// or "x 0.5", the choice whose number is nearest the number typed.
std::optional<float> readChoice (const juce::StringArray& choices, const juce::String& text);
} // namespace ptext
