#include "AudioFiles.h"

#include "Failure.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace render
{
namespace
{
constexpr int kIntegerBits = 24;
constexpr int kFloatBits = 32;

std::string path (const juce::File& f)
{
    return f.getFullPathName().toStdString();
}

std::unique_ptr<juce::AudioFormat> makeFormat (FileFormat format)
{
    switch (format)
    {
        case FileFormat::aiff: return std::make_unique<juce::AiffAudioFormat>();
        case FileFormat::flac: return std::make_unique<juce::FlacAudioFormat>();
        case FileFormat::wav: break;
    }
    return std::make_unique<juce::WavAudioFormat>();
}
} // namespace

FileFormat formatFor (const juce::File& file)
{
    const auto ext = file.getFileExtension().toLowerCase();
    if (ext == ".wav" || ext == ".wave")
        return FileFormat::wav;
    if (ext == ".aif" || ext == ".aiff")
        return FileFormat::aiff;
    if (ext == ".flac")
        return FileFormat::flac;
    throw Failure (path (file) + ": unsupported output format \"" + ext.toStdString()
                   + "\" (use .wav, .flac, .aif or .aiff)");
}

Audio readAudio (const juce::File& file)
{
    if (! file.exists())
        throw Failure (path (file) + ": no such file");
    if (file.isDirectory())
        throw Failure (path (file) + ": is a folder, not an audio file");
    auto stream = file.createInputStream();
    if (stream == nullptr)
        throw Failure (path (file) + ": cannot be read");

    // The content decides, not the extension: a WAV named .aif still reads.
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
        throw Failure (path (file) + ": not a WAV, AIFF or FLAC file that can be read");

    const auto channels = static_cast<int> (reader->numChannels);
    if (channels < 1 || channels > 2)
        throw Failure (path (file) + ": has " + std::to_string (channels)
                       + " channels; only mono and stereo are supported");
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        throw Failure (path (file) + ": too long");
    if (reader->sampleRate <= 0.0)
        throw Failure (path (file) + ": has no sample rate");

    const auto length = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> buffer (channels, length);
    if (! reader->read (&buffer, 0, length, 0, true, channels > 1))
        throw Failure (path (file) + ": the audio data cannot be read");

    Audio audio;
    audio.rate = reader->sampleRate;
    audio.floatingPoint = reader->usesFloatingPointData;
    for (int ch = 0; ch < channels; ++ch)
        audio.channels.emplace_back (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + length);
    return audio;
}

void checkWritable (const juce::File& file)
{
    if (file.isDirectory())
        throw Failure ("cannot write " + path (file) + ": it is a folder");
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
        throw Failure ("cannot write " + path (file) + ": folder " + path (folder) + " does not exist");
    if (! folder.hasWriteAccess())
        throw Failure ("cannot write " + path (file) + ": folder " + path (folder) + " is not writable");
}

void writeAudio (const juce::File& file, const Audio& audio, bool floatWav)
{
    const auto format = formatFor (file);
    const int bits = format == FileFormat::wav && floatWav ? kFloatBits : kIntegerBits;

    // Encoded in memory first: a stream that a writer owns cannot report a failed write afterwards.
    juce::MemoryBlock bytes;
    {
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (makeFormat (format)->createWriterFor (
            stream, audio.rate, static_cast<unsigned> (audio.numChannels()), bits, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            throw Failure ("cannot write " + path (file) + ": the format does not take "
                           + std::to_string (audio.numChannels()) + " channels at "
                           + juce::String (audio.rate).toStdString() + " Hz");
        }
        std::vector<const float*> data;
        for (const auto& ch : audio.channels)
            data.push_back (ch.data());
        if (! writer->writeFromFloatArrays (data.data(), audio.numChannels(), audio.length()))
            throw Failure ("cannot write " + path (file) + ": encoding failed");
    }
    writeFile (file, bytes);
}

void writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    checkWritable (file);
    juce::TemporaryFile temp (file);
    {
        juce::FileOutputStream out (temp.getFile());
        if (out.failedToOpen())
            throw Failure ("cannot write " + path (file) + ": " + out.getStatus().getErrorMessage().toStdString());
        out.write (bytes.getData(), bytes.getSize());
        out.flush();
        if (out.getStatus().failed())
            throw Failure ("cannot write " + path (file) + ": " + out.getStatus().getErrorMessage().toStdString());
    }
    if (! temp.overwriteTargetFileWithTemporary())
        throw Failure ("cannot write " + path (file) + ": the finished file could not be moved into place");
}
} // namespace render
