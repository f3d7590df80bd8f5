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

// The block forms give what the steps give sample by sample, in blocks of any size: Pre+ steady (at no
// delay, short, and at its 2 s limit) and crossfading, the ducker reducing and releasing, each cut
// fading in and out within a block, the width ramping. Every output is the same to the bit but for the
// ducker's envelope, which the block form follows while nothing is ducked with its rounding in another
// order: a ducker switched on after a while without it reduces within 1e-9 of the per-sample one.
TEST (Chain, BlockFormsMatchTheStepsSampleBySample)
{
    const double rate = 48000.0;
    const vx::Settings steps[] {
        busySettings (0.0, 0.0f, 20.0f, 20000.0f, 1.0f),     // every extra off
        busySettings (0.012, 0.0f, 300.0f, 20000.0f, 1.0f),  // Pre+ fades to 12 ms, low cut fades in
        busySettings (2.0, 0.0f, 20.0f, 4000.0f, 0.3f),      // Pre+ to its limit, low cut out, high cut in
        busySettings (2.0, 0.8f, 20.0f, 20000.0f, 1.7f),     // the ducker on, high cut out
        busySettings (0.0, 0.0f, 150.0f, 20000.0f, 1.0f),    // the ducker off, releasing
        busySettings (0.0, 0.0f, 20.0f, 20000.0f, 1.0f),     // off again
        busySettings (0.0, 1.0f, 20.0f, 20000.0f, 1.0f),     // the ducker back after a long rest
    };
    auto bySample = vxtest::preparedChain (rate, steps[0]);
    auto byBlock = vxtest::preparedChain (rate, steps[0]);

    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::uniform_int_distribution<int> blockSize (1, vx::Extras::kMaxBlock);
    float in[vx::Extras::kMaxBlock], delayed[vx::Extras::kMaxBlock], level[vx::Extras::kMaxBlock];
    float left[vx::Extras::kMaxBlock], right[vx::Extras::kMaxBlock];
    double gains[vx::Extras::kMaxBlock];
    double largestGainDifference = 0.0;
    int reducedBlocks = 0;
    for (const auto& settings : steps)
    {
        bySample.set (settings);
        byBlock.set (settings);
        // 3 s per setting, so that Pre+ reads its 2 s line and the ducker rests for long.
        for (int done = 0; done < static_cast<int> (3.0 * rate);)
        {
            const int n = blockSize (random);
            const float loudness = (done / 9000) % 3 == 0 ? 0.002f : 0.5f;   // phrases and gaps
            for (int i = 0; i < n; ++i)
            {
                in[i] = loudness * noise (random);
                level[i] = std::abs (in[i]);
            }
            byBlock.preDelayBlock (in, delayed, n);
            for (int i = 0; i < n; ++i)
            {
                left[i] = delayed[i];
                right[i] = -0.5f * delayed[i] + 0.1f * in[i];
            }
            const bool reduced = byBlock.duckGains (level, gains, n);
            reducedBlocks += reduced ? 1 : 0;
            for (int i = 0; i < n; ++i)
            {
                const double g = reduced ? gains[i] : 1.0;
                left[i] = g != 1.0 ? static_cast<float> (left[i] * g) : left[i];
                right[i] = g != 1.0 ? static_cast<float> (right[i] * g) : right[i];
            }
            byBlock.applyCutsBlock (left, right, n);
            byBlock.applyWidthBlock (left, right, n);

            for (int i = 0; i < n; ++i)
            {
                const float d = bySample.preDelay (in[i]);
                ASSERT_EQ (d, delayed[i]) << "Pre+ at sample " << done + i;
                float l = d, r = -0.5f * d + 0.1f * in[i];
                const double g = bySample.duckGain (level[i]);
                const double blockGain = reduced ? gains[i] : 1.0;
                largestGainDifference = std::max (largestGainDifference, std::abs (g - blockGain));
                // Carry on from the block form's gain, so that the rest compares to the bit.
                l = blockGain != 1.0 ? static_cast<float> (l * blockGain) : l;
                r = blockGain != 1.0 ? static_cast<float> (r * blockGain) : r;
                bySample.applyCuts (l, r);
                bySample.applyWidth (l, r);
                ASSERT_EQ (l, left[i]) << "left at sample " << done + i;
                ASSERT_EQ (r, right[i]) << "right at sample " << done + i;
            }
            done += n;
        }
    }
    EXPECT_LT (largestGainDifference, 1e-9);
    EXPECT_GT (reducedBlocks, 100);
    EXPECT_NEAR (byBlock.envelope, bySample.envelope, 1e-12);
}
