#pragma once

#include "FactoryPresets.h"
#include "Options.h"

class KestrelProcessor;

namespace render
{
// Puts the sound that the options ask for into a processor: the preset, preset file (by path, or by
// name in the user preset folder) or saved state first, then the --set values on top, then the power
// switch. Returns the name to show for it: the preset's name, followed by the --set tokens when there
// are any. Throws Failure for an unknown preset, an unusable file, an unknown parameter id, a value that
// is not a number or lies outside the parameter's range.
juce::String applySettings (KestrelProcessor& processor, const Options& options);

// Checks --set tokens ("id=value") and returns the values they give by parameter id, read as preset
// texts are read; throws Failure on the first token that is malformed, names no parameter or holds no
// number.
k_presets::ValueMap parseSets (const juce::StringArray& tokens);
} // namespace render
