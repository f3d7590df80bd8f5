// When a host starts afresh, so does the sound: a re-activation carries nothing of the audio before,
// and a render that starts from silence is the same however long the plug-in ran before it, while a
// transport start during a ringing tail changes nothing.
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

namespace
{
using Signal = std::vector<float>;
using Channels = std::vector<Signal>;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

int seconds (double s) { return static_cast<int> (s * kRate); }

Signal silence (int length) { return Signal (static_cast<size_t> (length), 0.0f); }

// The first sample at which two renders differ, or -1.
long firstDifference (const Channels& a, const Channels& b)
{
    EXPECT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a[0].size(); ++i)
        for (size_t ch = 0; ch < a.size(); ++ch)
            if (a[ch][i] != b[ch][i])
                return static_cast<long> (i);
    return -1;
}

// A host's transport that the test starts and stops.
class Transport : public juce::AudioPlayHead
{
public:
    bool playing = false;
    double bpm = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (bpm);
        return info;
    }
};

// A rig on a transport, with the settings of a case.
struct Session
{
    ProcessorRig rig { 2, 2 };
    Transport transport;

    explicit Session (std::initializer_list<std::pair<const char*, float>> settings, double bpm = 120.0)
    {
        for (const auto& [id, value] : settings)
            rig.set (id, value);
        transport.bpm = bpm;
        rig->setPlayHead (&transport);
        rig.prepare (kRate, kBlock);
    }
    ~Session() { rig->setPlayHead (nullptr); }

    Channels render (const Signal& x) { return rig.render ({ x }, kBlock); }

    // Starts the transport (or an offline render) and renders x.
    Channels start (const Signal& x, bool offline)
    {
        if (offline)
            rig->setNonRealtime (true);
        else
            transport.playing = true;
        return render (x);
    }
};

// The random parts of each program: the Reverb's sweeps, the Chorus drift (the second machine's
// default program), and the converters' hiss.
struct Case
{
    const char* name;
    std::initializer_list<std::pair<const char*, float>> settings;
};

const Case kCases[] = {
    { "Reverb", { { "noise", 0.0f } } },
    { "Reverb with hiss", { { "noise", 1.0f } } },
    { "Dual Reverb and Chorus with hiss", { { "noise", 1.0f }, { "dual", 1.0f } } },
    { "Space with hiss, wide", { { "noise", 1.0f }, { "program", 5.0f }, { "width", 2.0f } } },
};

// A phrase to leave a tail behind, and a probe: an impulse with the sound after it.
const Signal kLoud = noise (seconds (1.0), 0.9f);
Signal probe() { return impulse (seconds (1.5), 100, 0.8f); }

TEST (FreshStart, ReactivationCarriesNothingOfTheAudioBefore)
{
    for (const auto& c : kCases)
    {
        SCOPED_TRACE (c.name);
        Session used (c.settings), fresh (c.settings);
        used.render (kLoud);
        used.rig->releaseResources();
        used.rig->prepareToPlay (kRate, kBlock);
        EXPECT_EQ (firstDifference (used.render (probe()), fresh.render (probe())), -1);
    }
}

TEST (FreshStart, RendersFromSilenceRepeatHoweverLongThePlugInRanBefore)
{
    for (const bool offline : { false, true })
    {
        for (const auto& c : kCases)
        {
            SCOPED_TRACE (std::string (c.name) + (offline ? ", offline render" : ", transport"));
            // Played, stopped and left until the tail is gone (the Space's takes longest) and the hold
            // has passed...
            Session played (c.settings);
            played.transport.playing = true;
            played.render (kLoud);
            played.transport.playing = false;
            played.render (silence (seconds (20.0)));
            // ... against a fresh instance that ran only briefly.
            Session fresh (c.settings);
            fresh.render (silence (seconds (0.3)));

            const auto a = played.start (probe(), offline);
            const auto b = fresh.start (probe(), offline);
            EXPECT_EQ (firstDifference (a, b), -1);
        }
    }

    // Without a start, while the hiss keeps the machines running, the random parts run on: the same
    // history gives another sound.
    Session running (kCases[1].settings), fresh (kCases[1].settings);
    running.transport.playing = fresh.transport.playing = true;
    running.render (kLoud);
    running.render (silence (seconds (20.0)));
    fresh.render (silence (seconds (0.3)));
    EXPECT_GE (firstDifference (running.render (probe()), fresh.render (probe())), 0);
}

// Hosts pre-roll and cut their blocks as they please (Ardour's export runs a pre-roll that depends on
// when its latency update lands): a render from silence is the same from its first sound on, and,
// with no hiss before that sound, from its start.
TEST (FreshStart, ARenderFromSilenceDoesNotDependOnThePreRoll)
{
    constexpr int impulseAt = 100;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE (c.name);
        Channels renders[2];
        const int preRolls[2] = { 2048, 1028 };
        for (int k = 0; k < 2; ++k)
        {
            Session session (c.settings);
            session.render (silence (seconds (0.2)));
            session.start (silence (preRolls[k]), false);
            renders[k] = session.render (probe());
        }
        bool hiss = false;
        for (const auto& [id, value] : c.settings)
            hiss = hiss || (std::string (id) == "noise" && value > 0.5f);
        const auto difference = firstDifference (renders[0], renders[1]);
        if (hiss)
            EXPECT_TRUE (difference == -1 || difference < impulseAt) << difference;
        else
            EXPECT_EQ (difference, -1);
        if (difference >= 0)
        {
            for (auto& r : renders)
                for (auto& channel : r)
                    channel.erase (channel.begin(), channel.begin() + impulseAt);
            EXPECT_EQ (firstDifference (renders[0], renders[1]), -1) << "after the first sound";
        }
    }
}

TEST (FreshStart, ATransportStartWhileSoundIsInsideChangesNothing)
{
    struct Ringing
    {
        const char* name;
        std::initializer_list<std::pair<const char*, float>> settings;
        Signal before;
        double bpm = 120.0;
    };
    // A tail still ringing half a second after the phrase; and an impulse still waiting in a 2 s Pre+
    // (a quarter note at 30 beats per minute) while the output is silent.
    auto ringing = kLoud;
    ringing.resize (ringing.size() + static_cast<size_t> (seconds (0.5)));
    const Ringing cases[] = {
        { "ringing tail", { { "noise", 0.0f } }, ringing },
        { "ringing tail with hiss", { { "noise", 1.0f }, { "dual", 1.0f } }, kLoud },
        { "sound waiting in Pre+", { { "noise", 0.0f }, { "wetonly", 1.0f }, { "presync", 1.0f }, { "prenote", 9.0f } },
          impulse (seconds (1.9), 10), 30.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Session started (c.settings, c.bpm), stopped (c.settings, c.bpm);
        for (auto* s : { &started, &stopped })
            s->render (c.before);
        const auto a = started.start (probe(), false);
        const auto b = stopped.render (probe());
        EXPECT_EQ (firstDifference (a, b), -1);
    }
}
} // namespace
