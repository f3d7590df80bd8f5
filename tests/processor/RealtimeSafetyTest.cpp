// The audio callback must never allocate or lock. This program replaces the global allocation functions
// and the mutex entry points with counting versions; counting is armed only around processBlock.
#include "support/CountingAllocator.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
struct Armed
{
    Armed() { armed = true; }
    ~Armed() { armed = false; }
};

TEST (RealtimeSafety, TheCountersSeeWhatTheyCount)
{
    const long before = allocations.load();
    {
        Armed on;
        auto* p = new int (3);
        delete p;
        std::mutex m;
        m.lock();
        m.unlock();
    }
    EXPECT_EQ (allocations.load() - before, 1);
    EXPECT_GE (locks.load(), 1);
    locks = 0;
}

// A transport that starts after long silences, with sound beginning inside a block: the clearing that a
// render from silence does at its start and at its first sound happens on the audio thread.
class StartingTransport : public juce::AudioPlayHead
{
public:
    bool playing = false;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }
};

// With the hiss on the machines run through the silence; without it they sleep and wake at the sound.
class FromSilence : public ::testing::TestWithParam<float>
{
};

TEST_P (FromSilence, RendersFromSilenceNeitherAllocateNorLock)
{
    constexpr double rate = 48000.0;
    constexpr int block = 500;
    ProcessorRig rig (2, 2);
    rig.set ("dual", 1.0f);
    rig.set ("noise", GetParam());
    StartingTransport transport;
    rig->setPlayHead (&transport);
    rig.prepare (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const long allocationsBefore = allocations.load();
    const long locksBefore = locks.load();
    for (int phrase = 0; phrase < 3; ++phrase)
    {
        // Silence long enough for every tail to go, then the transport starts and sound begins mid-block.
        transport.playing = false;
        const int quietBlocks = static_cast<int> ((SilenceGate::kHoldSeconds + 8.0) * rate / block);
        for (int b = 0; b < quietBlocks + 20; ++b)
        {
            if (b == quietBlocks)
                transport.playing = true;
            buffer.clear();
            if (b > quietBlocks)
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = b == quietBlocks + 1 ? 123 : 0; i < block; ++i)
                        buffer.setSample (ch, i, 0.3f * std::sin (0.01f * static_cast<float> (i + b * block)));
            Armed on;
            rig->processBlock (buffer, midi);
        }
    }
    rig->setPlayHead (nullptr);
    EXPECT_EQ (allocations.load() - allocationsBefore, 0) << "allocations in the audio callback";
    EXPECT_EQ (locks.load() - locksBefore, 0) << "locks in the audio callback";
}

INSTANTIATE_TEST_SUITE_P (RealtimeSafety, FromSilence, ::testing::Values (1.0f, 0.0f),
                          [] (const auto& info) { return info.param > 0.5f ? std::string ("Hiss") : std::string ("NoHiss"); });

struct Config { double rate; int ins, outs; };

class AutomatedRun : public ::testing::TestWithParam<Config>
{
};

// Every block: every parameter to a random value (programs, Dual, routing, bypass, sync included) and a
// random block size from 1 to 4096.
TEST_P (AutomatedRun, ProcessBlockNeitherAllocatesNorLocks)
{
    const auto config = GetParam();
    ProcessorRig rig (config.ins, config.outs);
    rig.prepare (config.rate, 4096);

    std::mt19937 random (static_cast<unsigned> (config.rate) + static_cast<unsigned> (config.ins * 10 + config.outs));
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_int_distribution<int> blockSize (1, 4096);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    auto& parameters = rig->getParameters();

    const long allocationsBefore = allocations.load();
    const long locksBefore = locks.load();
    double rendered = 0.0;
    float worst = 0.0f;
    while (rendered < config.rate * 60.0)
    {
        for (auto* p : parameters)
            p->setValueNotifyingHost (unit (random));
        const int n = blockSize (random);
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, 0.5f * (unit (random) * 2.0f - 1.0f));
        {
            Armed on;
            if (unit (random) < 0.05f)
                rig->processBlockBypassed (buffer, midi);
            else
                rig->processBlock (buffer, midi);
        }
        for (int ch = 0; ch < config.outs; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float s = buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (s));
                worst = std::max (worst, std::abs (s));
            }
        rendered += n;
    }
    EXPECT_EQ (allocations.load() - allocationsBefore, 0) << "allocations in the audio callback";
    EXPECT_EQ (locks.load() - locksBefore, 0) << "locks in the audio callback";
    EXPECT_LT (worst, 16.0f);   // +24 dBFS
}

INSTANTIATE_TEST_SUITE_P (RatesAndLayouts, AutomatedRun,
                          ::testing::Values (Config { 44100.0, 2, 2 }, Config { 48000.0, 2, 2 }, Config { 96000.0, 2, 2 },
                                             Config { 44100.0, 1, 1 }, Config { 48000.0, 1, 2 }, Config { 96000.0, 1, 1 }),
                          [] (const auto& info) {
                              return std::to_string (static_cast<int> (info.param.rate)) + "_" + std::to_string (info.param.ins)
                                     + "in" + std::to_string (info.param.outs) + "out";
                          });
} // namespace
