#pragma once

#include "Audio.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace render
{
// Audio that is read a block at a time, front to back, so that a render holds no more of it than a
// block whatever its length.
class AudioSource
{
public:
    virtual ~AudioSource() = default;

    virtual int numChannels() const = 0;
    virtual double rate() const = 0;
    virtual bool floatingPoint() const = 0;
    // The frames it gives in all.
    virtual long long length() const = 0;
    // The next count frames (at most what is left) into one array per channel.
    virtual void read (float* const* channels, int count) = 0;
};

// Where rendered audio goes, a block at a time.
class AudioSink
{
public:
    virtual ~AudioSink() = default;
    virtual void write (const float* const* channels, int numChannels, int count) = 0;
};

// A signal that is in memory already: the demo phrase, the impulse of a measurement.
class MemorySource final : public AudioSource
{
public:
    explicit MemorySource (const Audio& a) : audio (a) {}

    int numChannels() const override { return audio.numChannels(); }
    double rate() const override { return audio.rate; }
    bool floatingPoint() const override { return audio.floatingPoint; }
    long long length() const override { return audio.length(); }

    void read (float* const* channels, int count) override
    {
        for (size_t ch = 0; ch < audio.channels.size(); ++ch)
            std::copy_n (audio.channels[ch].data() + position, count, channels[ch]);
        position += static_cast<size_t> (count);
    }

private:
    const Audio& audio;
    size_t position = 0;
};

// Keeps what is written, for the measurements that need the whole response and for the tests.
class MemorySink final : public AudioSink
{
public:
    explicit MemorySink (Audio& a) : audio (a) {}

    void write (const float* const* channels, int numChannels, int count) override
    {
        audio.channels.resize (static_cast<size_t> (numChannels));
        for (int ch = 0; ch < numChannels; ++ch)
            audio.channels[static_cast<size_t> (ch)].insert (audio.channels[static_cast<size_t> (ch)].end(), channels[ch],
                                                             channels[ch] + count);
    }

private:
    Audio& audio;
};

// The average of the two channels of a stereo source.
class MonoMix final : public AudioSource
{
public:
    explicit MonoMix (AudioSource& stereo) : source (stereo) {}

    int numChannels() const override { return 1; }
    double rate() const override { return source.rate(); }
    bool floatingPoint() const override { return source.floatingPoint(); }
    long long length() const override { return source.length(); }

    void read (float* const* channels, int count) override
    {
        left.resize (static_cast<size_t> (count));
        right.resize (static_cast<size_t> (count));
        float* const both[] { left.data(), right.data() };
        source.read (both, count);
        for (size_t i = 0; i < static_cast<size_t> (count); ++i)
            channels[0][i] = (left[i] + right[i]) * 0.5f;
    }

private:
    AudioSource& source;
    std::vector<float> left, right;
};
} // namespace render
