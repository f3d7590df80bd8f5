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

// The values a Tarn 480 preset file sets (parameters it does not store left out); nothing when the file
// is missing, unreadable or no Tarn 480 preset.
std::optional<k_presets::ValueMap> load (const juce::File& file);
// Every parameter entry of a file with a preset root, the product not checked; empty when it has none.
k_presets::ValueMap entries (const juce::File& file);

// The file a save to `chosen` writes: whatever follows its last dot is taken for an extension and
// replaced, and a name without one gets ".oapreset".
juce::File target (const juce::File& chosen);
// The file named `name` in the folder.
juce::File named (const juce::String& name);
// Whether a save to `chosen` names its preset: the target's name, trimmed, is neither empty nor dots
// alone (which would write a hidden file with no name to show).
bool namesPreset (const juce::File& chosen);
// The name a save dialog proposes for a preset called `name`: trimmed, without a trailing extension of
// ours, and `fallback` when nothing but dots or blanks would be left.
juce::String proposedName (const juce::String& name, const juce::String& fallback);

// Writes (id, plain value) entries, in their order, to the file, leaving out those a file does not store;
// the file is replaced whole or not at all. The values written, or nothing when the file could not be
// written.
std::optional<k_presets::ValueMap> write (const juce::File& file,
                                          const std::vector<std::pair<juce::String, float>>& values);
} // namespace user_presets
