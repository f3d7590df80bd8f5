#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <map>

// The compiled-in presets. Each text names only the parameters that differ from their defaults, as
// space-separated id=value tokens holding plain values in each parameter's own units.
namespace k_presets
{
struct FactoryPreset
{
    const char* category;   // menu group; empty for the Default row
    const char* name;
    const char* text;
};

inline constexpr int kCount = 43;

// Parameter id to plain value, as a preset or a preset file gives them.
using ValueMap = std::map<juce::String, float>;

// Reads key=value tokens. Empty tokens, tokens without "=" and tokens that start with it are skipped; a
// value without a leading number reads as 0; a repeated key keeps its last value.
ValueMap parseTokens (const juce::String& text);

// The parsed text of row index, or an empty map when index is not a row.
ValueMap parseFactory (int index);

// Row index, or nullptr when index is not a row.
const FactoryPreset* row (int index);

// A preset's name as lower-case letters, digits and single dashes, for file names and URIs.
juce::String slugOf (const juce::String& name);

// The row named exactly `name`, or -1.
int indexOf (const juce::String& name);

extern const std::array<FactoryPreset, kCount> kPresets;
} // namespace k_presets
