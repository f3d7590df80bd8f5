/*
 * Finds an image embedded in the program and decodes it through JUCE's image cache.
 */
#include "editor/Artwork.h"

#include "KestrelArt.h"

namespace kedit
{
juce::Image art (const char* resource)
{
    int size = 0;
    const auto* data = KestrelArt::getNamedResource (resource, size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}
} // namespace kedit
