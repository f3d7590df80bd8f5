#pragma once

#include "FactoryPresets.h"
#include "StateTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// The live settings as a compare slot holds them: normalised values indexed like the parameters that
// snapshots cover, the preset's name and its file.
struct Sound
{
    std::vector<float> values;
    juce::String preset;
    juce::String presetFile;
};

// The presets: the factory rows and the user's files, loading and saving them, and the live settings'
// preset identity ("preset" and "presetFile" in the state tree) with its modified mark. Message thread.
class PresetLibrary
{
public:
    // `sound` lists the parameters that presets and snapshots cover, in a fixed order.
    PresetLibrary (StateTree& state, const juce::Array<juce::RangedAudioParameter*>& sound)
        : tree (state), soundParams (sound)
    {
    }

    // The live settings and their preset identity.
    Sound sound() const;

    // Sets the covered parameters to the values (defaults for those not named; the mix stays when
    // locked) and names the preset.
    void applyValues (const k_presets::ValueMap& values, const juce::String& name, const juce::String& file);
    void applyFactory (int index);
    // The factory row that is the current preset, or -1.
    int factoryIndex() const;
    juce::String presetName() const;
    juce::File presetFile() const;
    bool mixLock() const;
    void stepPreset (int delta);
    // The entry of the list of factory rows followed by the user files (file j at k_presets::kCount + j)
    // that a step of delta reaches from the current preset.
    int stepTarget (int delta, const juce::Array<juce::File>& files) const;
    bool presetModified() const;

    // Loads a preset file into the live settings; a file that cannot be used changes nothing.
    void applyUserFile (const juce::File& file);
    // Where the save dialog starts: the current preset's name in the user folder, "My Preset" for Default
    // and for a name that is blank or dots alone.
    juce::File proposedUserFile() const;
    // Writes the current settings to the chosen file, its extension made ".oapreset", and makes that
    // file the current preset. False, with nothing changed, when the file could not be written or the
    // chosen name is blank or dots alone (see user_presets::saveTarget).
    bool saveUserFile (const juce::File& chosen);

    // The file of the current preset when it is a user file that is there, otherwise no file.
    juce::File currentUserFile() const;
    enum class FileChange
    {
        done,
        refused,   // no current user file, or a name that is blank or dots alone
        exists,    // another preset has the name: asked again with replace
        failed,    // the file system said no
    };
    // Renames the current user file to the name (made legal, see user_presets::legalName), which stays
    // the current preset with the same settings.
    FileChange renameUserFile (const juce::String& name, bool replace);
    // Deletes the current user file (to the trash where there is one). The settings stay as they are.
    FileChange deleteUserFile();

    // Names the live settings' preset, as a compare slot or an undo step brings it back.
    void setIdentity (const juce::String& name, const juce::String& file);
    // The modified mark's reference after a slot or undo step names a file: whatever the file holds now.
    void refreshFileValues (const juce::String& path);
    // Reference values of the current user preset file; empty while a factory preset is current.
    const k_presets::ValueMap& fileValues() const { return reference; }

private:
    StateTree& tree;
    const juce::Array<juce::RangedAudioParameter*>& soundParams;
    k_presets::ValueMap reference;
};
