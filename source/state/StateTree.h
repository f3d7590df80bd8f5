#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The parameter state tree as the message thread and the host's state calls share it. Its root
// properties ("preset", "presetFile", "mixlock", "uiw") are read from a copy that never waits, and
// writes, the host's copy and a restore's swap of the whole tree are serialised.
class StateTree
{
public:
    explicit StateTree (juce::AudioProcessorValueTreeState& parameters) : tree (parameters) {}

    juce::var get (const juce::Identifier& name) const;
    void set (const juce::Identifier& name, const juce::var& value);

    juce::ValueTree copy() const;
    // Swaps the whole tree for a restored one.
    void replace (const juce::ValueTree& restored);

private:
    juce::AudioProcessorValueTreeState& tree;
    // Serialises writes of the tree (root properties, a restore's swap) with the host's copy.
    juce::CriticalSection propertyLock;
    // The root properties as last written, for readers. The gesture callbacks read them while holding a
    // parameter's listener lock, and a restore notifies parameters (taking those locks) while it holds
    // propertyLock: readers therefore never wait on propertyLock. cacheLock is taken last and nothing is
    // called while it is held.
    juce::NamedValueSet cache;
    juce::CriticalSection cacheLock;
};
