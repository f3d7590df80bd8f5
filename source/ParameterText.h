#pragma once

#include <juce_core/juce_core.h>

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
} // namespace ptext
