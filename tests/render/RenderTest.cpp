#include "RenderFixture.h"

#include "Options.h"
#include "Progress.h"
#include "Render.h"
#include "Resample.h"
#include "Settings.h"

#include "machine/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rendertest;

namespace
{
int presetIndex (const char* name)
{
    for (int i = 0; i < k_presets::kCount; ++i)
        if (juce::String (name) == k_presets::kPresets[static_cast<size_t> (i)].name)
            return i;
    return -1;
}

render::Rendered renderWith (const render::Options& options, const Channels& input, double rate,
                             const render::RenderSettings& settings)
{
    KestrelProcessor processor;
    render::applySettings (processor, options);
    render::Progress silent (false);
    return render::renderThrough (processor, audioOf (input, rate), settings, silent);
}

render::Options presetOptions (const char* preset, juce::StringArray sets = {})
{
    render::Options o;
    o.preset = preset;
    o.sets = sets;
    return o;
}

float peakAt (const Channels& c, size_t i)
{
    float p = 0.0f;
    for (const auto& ch : c)
        p = std::max (p, std::abs (ch[i]));
    return p;
}
} // namespace

// The renderer is a host: what it writes is the plug-in's own output for the same input, settings,
// layout, rate and block size, moved earlier by exactly the reported latency.
TEST (Render, EqualsThePluginsOwnOutputAfterTheLatencyShift)
{
    struct Case
    {
        const char* preset;
        int ins;
        bool monoOut;
        double rate;
        int block;
    };
    const Case cases[] {
        { "Vocal Classic", 2, false, 48000.0, 512 },
        { "Chorus Hall", 1, false, 44100.0, 333 },          // Dual, mono in, stereo out
        { "Echo Into Plate", 2, true, 96000.0, 64 },        // stereo in mixed down for a mono output
        { "Vintage Hiss Hall", 2, false, 44100.0, 1000 },   // the converter hiss is part of the sound
        { "Dark Cathedral", 1, true, 22050.0, 4096 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.preset << " at " << c.rate << " Hz, block " << c.block);
        const int length = static_cast<int> (0.6 * c.rate);
        const auto input = testSignal (length, c.rate, c.ins);
        const render::RenderSettings settings { c.block, 0.5, c.monoOut };
        const auto rendered = renderWith (presetOptions (c.preset), input, c.rate, settings);

        const int tail = static_cast<int> (std::lround (0.5 * c.rate));
        ASSERT_EQ (rendered.audio.length(), length + tail);
        ASSERT_EQ (rendered.audio.numChannels(), c.monoOut ? 1 : 2);

        Channels hostInput = input;
        if (c.monoOut && c.ins == 2)
        {
            hostInput = { std::vector<float> (input[0].size()) };
            for (size_t i = 0; i < input[0].size(); ++i)
                hostInput[0][i] = (input[0][i] + input[1][i]) * 0.5f;
        }
        ProcessorRig rig (c.monoOut ? 1 : c.ins, c.monoOut ? 1 : 2);
        rig->presets().applyFactory (presetIndex (c.preset));
        const auto host = pluginOutput (rig, hostInput, rendered.latency + tail, c.rate, c.block);
        EXPECT_EQ (rendered.latency, rig->getLatencySamples());
        EXPECT_GT (rendered.latency, 0);

        for (size_t ch = 0; ch < host.size(); ++ch)
        {
            const std::vector<float> shifted (host[ch].begin() + rendered.latency, host[ch].end());
            expectSameSamples (shifted, rendered.audio.channels[ch], static_cast<size_t> (length + tail),
                               "channel " + std::to_string (ch));
        }
    }
}

// Power off: the plug-in passes the input through its latency-matched dry line, which the renderer
// takes out again, so the output is the input itself, with no tail after it.
TEST (Render, BypassGivesTheInputBackInTime)
{
    for (int ins : { 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << ins << " input channels");
        const auto input = testSignal (20000, 44100.0, ins);
        render::Options o = presetOptions ("Big Hall 4.5");
        o.bypass = true;
        const auto rendered = renderWith (o, input, 44100.0, {});
        ASSERT_EQ (rendered.audio.length(), 20000);
        for (size_t ch = 0; ch < 2; ++ch)
            expectSameSamples (input[std::min (ch, input.size() - 1)], rendered.audio.channels[ch], 20000,
                               "channel " + std::to_string (ch));
    }
}

// The automatic tail ends at the last sample that reaches -90 dBFS: a longer render of the same sound
// has nothing at that level after it, and nothing before it is cut.
TEST (Render, AutomaticTailEndsAtTheLastSampleAboveTheFloor)
{
    const double rate = 48000.0;
    const auto input = testSignal (12000, rate, 2);
    const auto options = presetOptions ("Snare Big");
    const auto automatic = renderWith (options, input, rate, {});
    const auto tail = automatic.tailLength;
    EXPECT_GT (tail, static_cast<int> (0.5 * rate));   // a 1.8 s reverb rings on well after the input

    const double longer = static_cast<double> (tail) / rate + 3.0;
    const auto reference = renderWith (options, input, rate, { 512, longer, false });
    const auto end = static_cast<size_t> (automatic.audio.length());
    for (size_t ch = 0; ch < 2; ++ch)
        expectSameSamples (reference.audio.channels[ch], automatic.audio.channels[ch], end, "channel " + std::to_string (ch));

    EXPECT_GE (peakAt (automatic.audio.channels, end - 1), render::kTailFloor);
    for (size_t i = end; i < static_cast<size_t> (reference.audio.length()); ++i)
        ASSERT_LT (peakAt (reference.audio.channels, i), render::kTailFloor) << "sample " << i;
}

// A delay leaves silence between the end of the input and its repeat: the tail waits for it.
TEST (Render, AutomaticTailWaitsThroughTheGapBeforeADelayedRepeat)
{
    const double rate = 48000.0;
    const auto input = testSignal (4800, rate, 1);   // 100 ms
    const auto options = presetOptions ("Default", { "program=1", "ldelay=63", "rdelay=63", "predelay=3",
                                                     "preplus=250", "wetonly=1", "mix=1" });
    const auto rendered = renderWith (options, input, rate, {});

    // The repeat comes 250 ms (Pre+) + 60 ms (predelay) + 315 ms (delay) after the input: 625 to 725 ms.
    const auto& left = rendered.audio.channels[0];
    ASSERT_GT (left.size(), static_cast<size_t> (0.7 * rate));
    float gap = 0.0f, repeat = 0.0f;
    for (size_t i = static_cast<size_t> (0.15 * rate); i < static_cast<size_t> (0.6 * rate); ++i)
        gap = std::max (gap, std::abs (left[i]));
    for (size_t i = static_cast<size_t> (0.6 * rate); i < left.size(); ++i)
        repeat = std::max (repeat, std::abs (left[i]));
    EXPECT_LT (gap, render::kTailFloor);
    EXPECT_GT (repeat, 0.05f);
}

// A sound that never falls below the floor stops at 40 s of tail, the tail the plug-in reports to hosts.
TEST (Render, AutomaticTailStopsAtFortySeconds)
{
    const double rate = 8000.0;
    render::RenderSettings settings;
    // With the hiss on the machines never stop, and the output stays far above this floor at 40 s.
    settings.tailFloor = std::numeric_limits<float>::min();
    const auto rendered = renderWith (presetOptions ("Big Hall 4.5", { "noise=1" }), testSignal (800, rate, 1), rate, settings);
    EXPECT_EQ (rendered.tailLength, static_cast<int> (render::kMaxTail * rate));
    EXPECT_GT (peakAt (rendered.audio.channels, static_cast<size_t> (rendered.audio.length() - 1)), 0.0f);
}

// --rate converts while the render reads, in whatever pieces the render asks for: the result is the
// converter's own output for the whole signal, then the silence that flushes it, cut to the length.
TEST (Render, ResamplingAsItIsReadEqualsConvertingTheWhole)
{
    const double from = 44100.0;
    const auto input = testSignal (10000, from, 2);
    for (double to : { 48000.0, 22050.0, 96000.0 })
    {
        const auto length = static_cast<size_t> (std::ceil (10000.0 * to / from));
        Channels expected;
        for (const auto& x : input)
        {
            vr::Resampler converter;
            converter.init (from, to);
            std::vector<float> y;
            for (size_t i = 0; y.size() < length; ++i)
                converter.push (i < x.size() ? x[i] : 0.0f, [&y] (float v) { y.push_back (v); });
            y.resize (length);
            expected.push_back (std::move (y));
        }

        for (int piece : { 1, 333, 4096, 10007 })
        {
            SCOPED_TRACE (testing::Message() << to << " Hz, read " << piece << " at a time");
            const auto audio = audioOf (input, from);
            render::MemorySource source (audio);
            render::Resampled converted (source, to);
            ASSERT_EQ (converted.length(), static_cast<long long> (length));
            Channels got (2, std::vector<float> (length));
            for (size_t at = 0; at < length; at += static_cast<size_t> (piece))
            {
                float* const into[] { got[0].data() + at, got[1].data() + at };
                converted.read (into, static_cast<int> (std::min<size_t> (static_cast<size_t> (piece), length - at)));
            }
            for (size_t ch = 0; ch < 2; ++ch)
                expectSameSamples (expected[ch], got[ch], length, "channel " + std::to_string (ch));
        }
    }
}
