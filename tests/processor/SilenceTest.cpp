// A plug-in whose input and tails have gone quiet stops its machines until the next sound, which
// starts them from their cleared state: the sound after a long silence is exactly what a fresh
// instance makes of it, wherever it falls in the host's blocks. The hiss keeps the machines running.
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using Signal = std::vector<float>;
using Channels = std::vector<Signal>;
using Settings = std::vector<std::pair<const char*, float>>;

constexpr double kRate = 48000.0;

int seconds (double s) { return static_cast<int> (s * kRate); }

Signal silence (int length) { return Signal (static_cast<size_t> (length), 0.0f); }

// The first sample at which a's channels from `from` on differ from b's, or -1.
long firstDifference (const Channels& a, const Channels& b, size_t from = 0)
{
    for (size_t i = 0; i < b[0].size(); ++i)
        for (size_t ch = 0; ch < b.size(); ++ch)
            if (a[ch][from + i] != b[ch][i])
                return static_cast<long> (i);
    return -1;
}

struct Rig
{
    ProcessorRig rig;
    int block;

    Rig (const Settings& settings, int ins, int outs, int blockSize) : rig (ins, outs), block (blockSize)
    {
        for (const auto& [id, value] : settings)
            rig.set (id, value);
        rig.prepare (kRate, block);
    }

    Channels render (const Signal& x) { return rig.render ({ x }, block); }
};

// A phrase that leaves a tail, and the sound that follows the silence.
const Signal kPhrase = noise (seconds (1.0), 0.9f, 3);
Signal probe()
{
    auto x = noise (seconds (1.5), 0.3f, 11);
    std::fill (x.begin() + seconds (1.0), x.end(), 0.0f);
    x[0] = 0.5f;
    return x;
}

struct Case
{
    const char* name;
    Settings settings;
    int ins = 2, outs = 2;
};

const Case kCases[] = {
    { "Reverb", {} },
    { "Dual Reverb and Chorus in series", { { "dual", 1.0f }, { "routing", 1.0f }, { "balance", 0.5f } } },
    { "Space with every extra", { { "program", 5.0f }, { "width", 2.0f }, { "duck", 0.5f }, { "lowcut", 200.0f },
                                  { "highcut", 6000.0f }, { "preplus", 80.0f } } },
    { "Echo, mono", { { "program", 4.0f } }, 1, 1 },
    { "Chorus, mono in, stereo out", { { "program", 3.0f } }, 1, 2 },
};

TEST (Silence, TheSoundAfterALongSilenceIsAFreshInstancesWhereverItFalls)
{
    for (const auto& c : kCases)
    {
        for (const int block : { 64, 100, 256 })
        {
            SCOPED_TRACE (std::string (c.name) + ", blocks of " + std::to_string (block));
            Rig fresh (c.settings, c.ins, c.outs, block);
            const auto expected = fresh.render (probe());

            // Played, then left until the tail has gone and the hold has passed; the sound then
            // arrives 37 samples into a block.
            Rig played (c.settings, c.ins, c.outs, block);
            played.render (kPhrase);
            played.render (silence (seconds (20.0)));
            constexpr int lead = 37;
            auto x = silence (lead);
            const auto p = probe();
            x.insert (x.end(), p.begin(), p.end());
            const auto got = played.render (x);

            EXPECT_EQ (firstDifference (got, expected, lead), -1);
            for (const auto& channel : got)
                for (int i = 0; i < lead; ++i)
                    EXPECT_EQ (channel[static_cast<size_t> (i)], 0.0f);
        }
    }
}

TEST (Silence, WithTheHissOnTheMachinesRunOn)
{
    Rig played ({ { "noise", 1.0f } }, 2, 2, 256), fresh ({ { "noise", 1.0f } }, 2, 2, 256);
    played.render (kPhrase);
    const auto quiet = played.render (silence (seconds (20.0)));
    // The hiss goes on through the silence...
    double energy = 0.0;
    for (size_t i = quiet[0].size() - static_cast<size_t> (seconds (1.0)); i < quiet[0].size(); ++i)
        energy += static_cast<double> (quiet[0][i]) * quiet[0][i];
    EXPECT_GT (std::sqrt (energy / seconds (1.0)), 1.0e-6);
    // ... and its random parts with it: the sound after it is not a fresh instance's.
    EXPECT_GE (firstDifference (played.render (probe()), fresh.render (probe())), 0);
}

// Whatever ends the sleep, the machines start from their cleared state, as a fresh instance's do.
TEST (Silence, AnythingThatEndsTheSleepStartsTheMachinesAfresh)
{
    struct Wake
    {
        const char* name;
        const char* id;
        float value;
        Signal input;
    };
    const Wake wakes[] = {
        { "power off", "bypass", 1.0f, probe() },
        { "hiss on", "noise", 1.0f, silence (seconds (1.0)) },
        { "hiss on with a program change", "noise", 1.0f, probe() },
    };
    for (const auto& w : wakes)
    {
        SCOPED_TRACE (w.name);
        const bool programChange = std::string (w.name).find ("program") != std::string::npos;
        Rig fresh ({ { w.id, w.value }, { "program", programChange ? 2.0f : 0.0f } }, 2, 2, 256);
        const auto expected = fresh.render (w.input);

        Rig asleep ({}, 2, 2, 256);
        asleep.render (kPhrase);
        asleep.render (silence (seconds (20.0)));
        asleep.rig.set (w.id, w.value);
        if (programChange)
            asleep.rig.set ("program", 2.0f);
        EXPECT_EQ (firstDifference (asleep.render (w.input), expected), -1);
    }
}

// Asleep, a signal below the quiet level still takes the dry path: delayed by the latency, at the dry
// gain of the mix.
TEST (Silence, ASignalBelowTheQuietLevelTakesTheDryPath)
{
    Rig rig ({}, 2, 2, 256);
    rig.render (silence (seconds (4.0)));
    const auto x = sine (seconds (0.5), kRate, 1000.0, 3.0e-6f);
    const auto y = rig.render (x);
    const int latency = rig.rig->getLatencySamples();
    ASSERT_GT (latency, 0);
    const size_t peak = static_cast<size_t> (latency) + 12;   // a quarter period of 1 kHz after the latency
    const float gain = y[0][peak] / x[peak - static_cast<size_t> (latency)];
    EXPECT_GT (gain, 0.1f);
    EXPECT_LE (gain, 1.0f);
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < x.size(); ++i)
        {
            const float dry = i < static_cast<size_t> (latency) ? 0.0f : gain * x[i - static_cast<size_t> (latency)];
            ASSERT_NEAR (y[ch][i], dry, 1.0e-12f) << "channel " << ch << ", sample " << i;
        }
}
} // namespace
