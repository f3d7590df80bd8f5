#pragma once

#include "Audio.h"

#include <juce_core/juce_core.h>

namespace render
{
enum class FileFormat
{
    wav,
    aiff,
    flac
};

// The format that a file's extension names; throws Failure for any other extension.
FileFormat formatFor (const juce::File& file);

// Reads a mono or stereo WAV, AIFF or FLAC file; throws Failure when the file is missing, unreadable,
// in another format or has more channels.
Audio readAudio (const juce::File& file);

// Throws Failure when the folder that is to hold the file cannot take it, so that a long render does not
// end in an error that could have been found at the start.
void checkWritable (const juce::File& file);

// Writes into a temporary file beside the target and moves it into place: a failure leaves no partial
// file behind, and an existing file keeps its content. WAV is 24-bit unless floatWav asks for 32-bit
// float; FLAC and AIFF are 24-bit.
void writeAudio (const juce::File& file, const Audio& audio, bool floatWav);

// Writes bytes the same way, for the files that are not audio.
void writeFile (const juce::File& file, const juce::MemoryBlock& bytes);
} // namespace render
