#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace render
{
// What the frames of a FLAC stream really hold, found without decoding them: each frame's header
// checksum, its data checksum and the sample number it carries, against the length that the stream
// header declares. The framework's decoder turns a frame that fails its checksum into silence and
// skips one whose header is lost, without a word: this is how the renderer learns of either.
struct FlacFrames
{
    long long declared = 0;   // samples per channel that the stream header gives (or the frames show)
    long long intact = 0;     // samples from the start up to the first missing or damaged frame
    long long good = 0;       // samples in every frame that passes its checks
};

// Reads the stream from its start (an ID3v2 tag before it and an ID3v1 tag after it are allowed);
// nothing when it is not a FLAC stream with a readable stream header.
std::optional<FlacFrames> checkFlacFrames (juce::InputStream& in);
} // namespace render
