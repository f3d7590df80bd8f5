#pragma once

#include "support/ProcessorRig.h"
#include "support/UniqueTemp.h"

#include "Audio.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <string>
#include <vector>

// Signals, files and the command itself, for the tests of the offline renderer.
namespace rendertest
{
using Channels = std::vector<std::vector<float>>;

// Noise with bursts of a low sine in it: wide-band and with loud and quiet stretches, so that every part
// of the machine (converter ranging, filters, tail) does some work.
inline Channels testSignal (int length, double rate, int channels, juce::uint32 seed = 7)
{
    Channels out;
    for (int ch = 0; ch < channels; ++ch)
    {
        auto x = noise (length, 0.2f, seed + static_cast<juce::uint32> (ch));
        const auto tone = sine (length, rate, 110.0 * (ch + 1), 0.5f);
        for (size_t i = 0; i < x.size(); ++i)
            if ((i / static_cast<size_t> (rate * 0.1)) % 3 == 1)
                x[i] += tone[i];
        out.push_back (std::move (x));
    }
    return out;
}

inline render::Audio audioOf (const Channels& channels, double rate)
{
    render::Audio a;
    a.channels = channels;
    a.rate = rate;
    return a;
}

// What the plug-in itself gives for an input followed by `extra` samples of silence: the rig plays the
// host, in blocks of the given size.
inline Channels pluginOutput (ProcessorRig& rig, Channels input, int extra, double rate, int block)
{
    for (auto& ch : input)
        ch.resize (ch.size() + static_cast<size_t> (extra), 0.0f);
    rig.prepare (rate, block);
    return rig.render (input, block);
}

inline void writeAudioFile (const juce::File& file, const Channels& channels, double rate, int bits,
                            juce::AudioFormat&& format)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.release(), rate, static_cast<unsigned> (channels.size()), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    std::vector<const float*> data;
    for (const auto& ch : channels)
        data.push_back (ch.data());
    ASSERT_TRUE (writer->writeFromFloatArrays (data.data(), static_cast<int> (channels.size()),
                                               static_cast<int> (channels[0].size())));
}

inline void writeWav (const juce::File& file, const Channels& channels, double rate, int bits = 32)
{
    writeAudioFile (file, channels, rate, bits, juce::WavAudioFormat());
}

struct FileContent
{
    Channels channels;
    double rate = 0.0;
    juce::String format;
    int bits = 0;
    bool floatingPoint = false;
};

// Read with the framework's own readers, independently of the renderer's.
inline FileContent readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    FileContent c;
    if (reader == nullptr)
        return c;
    const auto length = static_cast<int> (reader->lengthInSamples);
    juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), length);
    reader->read (&buffer, 0, length, 0, true, true);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        c.channels.emplace_back (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + length);
    c.rate = reader->sampleRate;
    c.format = reader->getFormatName();
    c.bits = static_cast<int> (reader->bitsPerSample);
    c.floatingPoint = reader->usesFloatingPointData;
    return c;
}

// A fresh folder for one test's files, removed afterwards.
struct TempFolder
{
    juce::File dir = uniqueTempFolder ("tarn-render");
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
    juce::File operator[] (const char* name) const { return dir.getChildFile (name); }
    std::string path (const char* name) const { return dir.getChildFile (name).getFullPathName().toStdString(); }
};

inline bool contains (const std::string& text, const std::string& part)
{
    return text.find (part) != std::string::npos;
}

// The names in a folder, sorted: what a run left behind shows as a difference.
inline juce::StringArray namesIn (const juce::File& dir)
{
    juce::StringArray names;
    for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

// Sample for sample: the first difference is reported with its position.
inline void expectSameSamples (const std::vector<float>& expected, const std::vector<float>& actual, size_t count,
                               const std::string& what)
{
    ASSERT_GE (expected.size(), count) << what;
    ASSERT_GE (actual.size(), count) << what;
    for (size_t i = 0; i < count; ++i)
        ASSERT_EQ (expected[i], actual[i]) << what << " differs at sample " << i;
}
} // namespace rendertest
