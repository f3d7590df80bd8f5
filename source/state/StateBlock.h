#pragma once

#include "CompareSlots.h"
#include "PresetLibrary.h"
#include "StateTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The block the host keeps in its project, written and read on any host thread: the parameter state
// tree with its root properties, plus the parked compare slot.
class StateBlock
{
public:
    StateBlock (juce::AudioProcessorValueTreeState& parameterState, StateTree& stateTree, PresetLibrary& presets,
                CompareSlots& compareSlots, const juce::Array<juce::RangedAudioParameter*>& sound)
        : parameters (parameterState), tree (stateTree), library (presets), slots (compareSlots), soundParams (sound)
    {
    }

    void write (juce::MemoryBlock& destData);
    // Restores a block; a block that cannot be used changes nothing and returns false. A block marked as
    // a factory preset for the hosts' preset menus chooses that preset as the preset box does.
    bool read (const void* data, int sizeInBytes);

    // The block without the live parameters: what a window that runs apart from the audio (an LV2 UI,
    // which reaches the plug-in only through its ports) hands over of the player's session, the root
    // properties and the parked compare slot. readSession takes such a block, or a whole one, and leaves
    // the parameters alone; false, with nothing changed, when it is no state block.
    void writeSession (juce::MemoryBlock& destData);
    bool readSession (const void* data, int sizeInBytes);

    // Marks a block written after choosing the factory preset `name` as that preset, for the hosts' own
    // preset menus. False when the block is no state block.
    static bool markAsFactoryPreset (juce::MemoryBlock& block, const juce::String& name);

private:
    void parkOther (const juce::XmlElement* other);
    // The parked compare slot as the block holds it.
    juce::ValueTree parkedPart() const;

    juce::AudioProcessorValueTreeState& parameters;
    StateTree& tree;
    PresetLibrary& library;
    CompareSlots& slots;
    const juce::Array<juce::RangedAudioParameter*>& soundParams;
    // Held through a whole save or restore, so that one host thread's save never catches another's
    // restore half done. Taken before any other lock.
    juce::CriticalSection stateLock;
};
