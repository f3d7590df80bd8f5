#include "ChainFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

// Every heap allocation of this test program passes through here, so a test can prove that the audio
// steps allocate nothing.
namespace
{
std::atomic<long> allocationCount { 0 };
}

void* operator new (std::size_t size)
{
    allocationCount.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept
{
    std::free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}

namespace
{
vx::Settings busySettings (double pre, float duck, float lowCut, float highCut, float width)
{
    vx::Settings s;
    s.preSeconds = pre;
    s.duck = duck;
    s.lowCut = lowCut;
    s.highCut = highCut;
    s.width = width;
    return s;
}
} // namespace

// After reset a chain caught in the middle of every fade, glide and ramp behaves exactly like one
// freshly prepared with the same settings.
TEST (Chain, ResetClearsEverything)
{
    constexpr double rate = 48000.0;
    const auto first = busySettings (0.1, 1.0f, 200.0f, 3000.0f, 0.5f);
    const auto second = busySettings (0.2, 0.5f, 400.0f, 8000.0f, 1.5f);

    std::mt19937 random (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    auto used = vxtest::preparedChain (rate, first);
    // Long enough to fill the whole Pre+ line, so stale samples would show after the reset.
    for (int n = 0; n < static_cast<int> (3.0 * rate); ++n)
        vxtest::renderFrame (used, noise (random));
    used.set (second);
    for (int n = 0; n < 100; ++n)
        vxtest::renderFrame (used, noise (random));
    // The fixture must really be mid-way through everything for the comparison to mean anything.
    ASSERT_NE (used.fadePos, 0);
    ASSERT_GT (used.reduction, 0.0);
    ASSERT_NE (used.lowCut.freq, used.lowCut.targetFreq);
    ASSERT_NE (used.highCut.freq, used.highCut.targetFreq);
    ASSERT_NE (used.widthCount, 0);
    used.reset();

    auto fresh = vxtest::preparedChain (rate, second);
    for (int n = 0; n < static_cast<int> (0.5 * rate); ++n)
    {
        const float x = noise (random);
        const auto a = vxtest::renderFrame (used, x);
        const auto b = vxtest::renderFrame (fresh, x);
        ASSERT_EQ (a.delayed, b.delayed) << "sample " << n;
        ASSERT_EQ (a.left, b.left) << "sample " << n;
        ASSERT_EQ (a.right, b.right) << "sample " << n;
    }
}

// Once prepared, nothing the renderer calls allocates, whatever the settings do from block to block.
TEST (Chain, NothingAllocatesAfterPrepare)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        vx::Extras chain;
        chain.prepare (rate);
        std::mt19937 random (9);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

        const long before = allocationCount.load();
        for (int block = 0; block < 400; ++block)
        {
            chain.set (busySettings (3.0 * unit (random) - 0.5, unit (random), 10.0f + 2100.0f * unit (random),
                                     900.0f + 20000.0f * unit (random), 2.5f * unit (random) - 0.2f));
            if (block % 97 == 0)
                chain.reset();
            for (int n = 0; n < 256; ++n)
                vxtest::renderFrame (chain, noise (random));
        }
        EXPECT_EQ (allocationCount.load() - before, 0);
    }
}
