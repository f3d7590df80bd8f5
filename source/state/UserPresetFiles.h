#pragma once

#include "FactoryPresets.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

// User preset files: "*.oapreset" in the user's preset folder. A file is an "OrbisPreset" root with a
// "param" element (id, plain value) per parameter that the sound is made of.
namespace user_presets
{
juce::File folder();
// The preset files in the folder, listed afresh, in a fixed order.
juce::Array<juce::File> list();

// Power and send use belong to the session, not to the sound: a preset file neither stores nor sets them.
bool storesParameter (const juce::String& id);

// Whether a file in the folder can be loaded, and if not, why.
enum class Fitness
{
    usable,
    foreign,      // another product's file, or no preset at all
    damaged,      // not a whole XML document
    unreadable,   // cannot be read: no permission, not a regular file
};
Fitness check (const juce::File& file);
// A short phrase for the player: "not a Tarn 480 preset", "damaged", "unreadable".
juce::String describe (Fitness fitness);
// The folder's files that load, in the order of list().
juce::Array<juce::File> usable (const juce::Array<juce::File>& files);

// The values a Tarn 480 preset file sets (parameters it does not store left out); nothing when the file
// is missing, unreadable or no Tarn 480 preset.
std::optional<k_presets::ValueMap> load (const juce::File& file);
// Every parameter entry of a file with a preset root, the product not checked; empty when it has none.
k_presets::ValueMap entries (const juce::File& file);

// A name that can be a file's: the characters this system's file names cannot hold (a folder separator
// above all) become "-", so that a name never makes a folder.
juce::String legalName (const juce::String& name);
// True for a name that is blank or dots alone once trimmed: it names no preset.
bool nameless (const juce::String& name);
// The characters legalName replaces, for telling the player.
juce::String illegalCharacters();

// Where a save that the dialog ended at `chosen` goes. Whatever follows the last dot of the name is taken
// for an extension and replaced, and a name without one gets ".oapreset". What the player typed after the
// folder the dialog was in (a path such as "a/b" too) is one name: a save inside the user folder lands at
// its top, one elsewhere in the deepest folder that exists.
struct SaveTarget
{
    juce::File file;
    juce::String typed;   // the name as typed, its extension dropped
    bool renamed;         // typed held characters a name cannot, which were replaced
};
// Nothing when the name, trimmed, is empty or dots alone (a hidden file with no name to show).
std::optional<SaveTarget> saveTarget (const juce::File& chosen);
// The file named `name` in the folder.
juce::File named (const juce::String& name);
// The name a save dialog proposes for a preset called `name`: trimmed, without a trailing extension of
// ours, and `fallback` when nothing but dots or blanks would be left.
juce::String proposedName (const juce::String& name, const juce::String& fallback);

// Writes (id, plain value) entries, in their order, to the file, leaving out those a file does not store;
// the file is replaced whole or not at all. The values written, or nothing when the file could not be
// written.
std::optional<k_presets::ValueMap> write (const juce::File& file,
                                          const std::vector<std::pair<juce::String, float>>& values);
} // namespace user_presets
