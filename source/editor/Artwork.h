#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kedit
{
// One of the panel's images by its resource name (such as "logo_png"), through the framework's image cache;
// an invalid image for an unknown name.
juce::Image art (const char* resource);
} // namespace kedit
