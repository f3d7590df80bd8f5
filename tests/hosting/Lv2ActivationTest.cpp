// The built LV2 bundle hosted through lilv, the library LV2 hosts such as Ardour use, with the calls
// a host makes around activation and the features hosts offer or leave out. The framework's own LV2 host
// cannot show this: it builds a new instance whenever it prepares one, always with the same features.
#include "../support/CountingAllocator.h"

#include "Lv2Host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace lv2host;

class Lv2Activation : public WithBuiltPlugin<::testing::Test>
{
protected:
    std::unique_ptr<HostedInstance> make (Offer offer = Offer::usual, uint32_t runLength = kBlock, double rate = kRate)
    {
        auto instance = std::make_unique<HostedInstance> (world, plugin, urids, offer, runLength, rate);
        EXPECT_TRUE (instance->valid());
        return instance;
    }

    UridMap urids;
};

Signal loud()
{
    std::mt19937 random (480);
    std::uniform_real_distribution<float> uniform (-0.9f, 0.9f);
    Signal x (static_cast<size_t> (kRate));
    for (auto& v : x)
        v = uniform (random);
    return x;
}

Signal probe()
{
    Signal x (static_cast<size_t> (kRate));
    x[100] = 0.8f;
    return x;
}

long firstDifference (const Signal& a, const Signal& b)
{
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return static_cast<long> (i);
    return a.size() == b.size() ? -1 : static_cast<long> (std::min (a.size(), b.size()));
}

TEST_F (Lv2Activation, ReactivationCarriesNothingOfTheAudioBefore)
{
    auto used = make();
    auto fresh = make();
    ASSERT_TRUE (used->valid() && fresh->valid());
    used->activate();
    used->run (loud());
    used->deactivate();
    used->activate();
    fresh->activate();
    EXPECT_EQ (firstDifference (used->run (probe()), fresh->run (probe())), -1);
}

TEST_F (Lv2Activation, WithoutReactivationTheTailRingsOn)
{
    auto used = make();
    auto fresh = make();
    ASSERT_TRUE (used->valid() && fresh->valid());
    used->activate();
    fresh->activate();
    used->run (loud());
    const auto tail = used->run (probe());
    EXPECT_GE (firstDifference (tail, fresh->run (probe())), 0);
    float peak = 0.0f;
    for (size_t i = 0; i < 4800; ++i)
        peak = std::max (peak, std::abs (tail[i]));
    EXPECT_GT (peak, 0.01f) << "the loud phrase left no tail to clear";
}
} // namespace

// Whatever a host offers, the plug-in loads and sounds the same, sample for sample, also when the host
// hands it runs longer than the block length it promised (or than the one the plug-in chose itself).
TEST_F (Lv2Activation, LoadsAndSoundsTheSameWhateverTheHostOffers)
{
    auto reference = make();
    ASSERT_TRUE (reference->valid());
    reference->activate();
    const auto expected = reference->run (loud());

    const struct
    {
        const char* what;
        Offer offer;
        uint32_t runLength;
    } cases[] = {
        { "the usual features, runs of 100", Offer::usual, 100 },
        { "a block length option of the wrong size, runs of 3000", Offer::oddlySizedOption, 3000 },
        { "a URID map alone, runs of 5000", Offer::mapOnly, 5000 },
        { "no features at all, runs of 1", Offer::nothing, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto instance = make (c.offer, c.runLength);
        if (! instance->valid())
            continue;
        instance->activate();
        EXPECT_EQ (firstDifference (instance->run (loud()), expected), -1);
    }
}

// Pre+ in note values follows the tempo the host tells through the time position: a sixteenth at 120
// beats a minute delays the wet sound exactly as Pre+ set to 125 ms does, and at 60 it delays it more.
TEST_F (Lv2Activation, PrePlusFollowsTheHostsTempo)
{
    const auto played = [this] (float bpm, bool synced) {
        auto instance = make();
        EXPECT_TRUE (instance->set ("mix", 1.0f) && instance->set ("wetonly", 1.0f) && instance->set ("highcut", 20000.0f)
                     && instance->set ("width", 1.0f) && instance->set ("prenote", 3.0f));   // 1/16
        instance->set (synced ? "presync" : "preplus", synced ? 1.0f : 125.0f);
        instance->tellTempo (bpm);
        instance->activate();
        return instance->run (probe());
    };
    const auto at120 = played (120.0f, true);
    EXPECT_EQ (firstDifference (at120, played (120.0f, false)), -1);
    EXPECT_GE (firstDifference (at120, played (60.0f, true)), 0);
}

// The audio thread's run neither allocates nor locks, whatever arrives: every port moving, the power
// switched, the tempo, and the window's messages (its session, and a request that the plug-in answers
// on its output).
TEST_F (Lv2Activation, RunNeitherAllocatesNorLocks)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        auto instance = make (Offer::usual, kBlock, rate);
        ASSERT_TRUE (instance->valid());
        instance->activate();
        instance->runSilence (kBlock);
        bool answered = false;
        std::vector<std::vector<char>> sessions;
        for (char letter = 'a'; letter <= 'z'; ++letter)
            sessions.emplace_back (3000, letter);
        armed = true;
        allocations = 0;
        locks = 0;
        for (int b = 0; b < 200; ++b)
        {
            instance->set ("mix", 0.1f * static_cast<float> (b % 10));
            instance->set ("program", static_cast<float> (b % 6));
            instance->set ("enabled", b % 50 == 5 ? 0.0f : 1.0f);
            instance->set ("dual", static_cast<float> (b % 2));
            instance->set ("lowcut", 20.0f + static_cast<float> (b));
            if (b % 20 == 0)
                instance->tellTempo (90.0f + static_cast<float> (b));
            if (b % 30 == 1)
                instance->sendSession (sessions[static_cast<size_t> (b % 26)]);
            if (b % 40 == 2)
                instance->askForSession();
            instance->runSilence (kBlock);
            answered = answered || instance->told (TARN_LV2_URI "#session");
        }
        armed = false;
        EXPECT_EQ (allocations.load(), 0) << rate;
        EXPECT_EQ (locks.load(), 0) << rate;
        EXPECT_TRUE (answered) << "the plug-in never answered the window's request";
    }
}
