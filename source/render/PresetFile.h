#pragma once

#include "FactoryPresets.h"

namespace render
{
// The values of a user preset file ("OrbisPreset" XML of product "Tarn 480"), by parameter id, as
// loading it in the plug-in takes them: entries without a finite value, and "bypass" and "wetonly",
// are left out. Throws Failure when the file is missing, not XML, or not a Tarn 480 preset.
k_presets::ValueMap readPresetFile (const juce::File& file);
} // namespace render
