#pragma once

#include "AudioStream.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace juce
{
class AudioFormatWriter;
}

namespace render
{
enum class FileFormat
{
    wav,
    aiff,
    flac
};

// The rates that the renderer takes, an input's own as well as --rate's.
inline constexpr double kMinRate = 8000.0;
inline constexpr double kMaxRate = 384000.0;

// The format that a file's extension names; throws Failure for any other extension.
FileFormat formatFor (const juce::File& file);

struct InputFile
{
    std::unique_ptr<AudioSource> source;
    std::string warning;   // set when only the intact start of a damaged file is given
};

// Opens a mono or stereo WAV, AIFF or FLAC file for reading a block at a time. Throws Failure, with the
// reason, when the file is missing, not a file, in another format or encoding, has more channels or a
// sample rate outside kMinRate to kMaxRate, or holds less audio than its header declares: a file cut
// short, or FLAC frames that are damaged. With acceptDamage such a file gives its intact start instead,
// and the warning says how much is missing.
InputFile openAudio (const juce::File& file, bool acceptDamage);

// Throws Failure when the folder that is to hold the file cannot take it, so that a long render does not
// end in an error that could have been found at the start.
void checkWritable (const juce::File& file);

// A file that is written beside its target under a temporary name and moved into place by commit():
// until then the target keeps what it had, and a failure, or an interrupted run, leaves nothing behind.
class StagedFile
{
public:
    explicit StagedFile (const juce::File& target);
    ~StagedFile();
    StagedFile (const StagedFile&) = delete;
    StagedFile& operator= (const StagedFile&) = delete;

    const juce::File& target() const { return finalFile; }
    // A new, empty temporary file to write; throws Failure when it cannot be made.
    std::unique_ptr<juce::FileOutputStream> open();
    void write (const juce::MemoryBlock& bytes);
    void commit();

private:
    juce::File finalFile;
    juce::File temporary;
    int slot = -1;
};

// Encodes audio into a staged file block by block, in the format of the target's extension: WAV is
// 24-bit unless floatWav asks for 32-bit float; FLAC and AIFF are 24-bit.
class AudioFileWriter final : public AudioSink
{
public:
    AudioFileWriter (StagedFile& file, int channels, double rate, bool floatWav);
    ~AudioFileWriter() override;

    void write (const float* const* channels, int numChannels, int count) override;
    // Completes the file (the header learns the length); throws Failure when anything was not written.
    void finish();
    // The highest magnitude written.
    float peak() const { return highest; }

private:
    void check (bool ok, const char* what);

    StagedFile& file;
    std::unique_ptr<juce::FileOutputStream> stream;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    float highest = 0.0f;
};
} // namespace render
