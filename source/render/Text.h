#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Reading numbers from, and quoting words into, the tool's one-line messages.
namespace render
{
// True when the whole text (surrounding spaces aside) is one finite decimal number, stored in value.
bool parseNumber (const juce::String& text, double& value);

// The text in double quotes, as messages show what the user typed.
std::string quoted (const juce::String& text);
} // namespace render
