#include "ChainFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
vx::Settings preSettings (double seconds)
{
    vx::Settings s;
    s.preSeconds = seconds;
    return s;
}
} // namespace

// An impulse comes out exactly the asked delay later (rounded to the nearest sample), negative delays
// count as none, and anything past 2 s (rounded up to a whole sample) plays at 2 s; the line is the
// smallest power of two that holds the longest delay.
TEST (PreDelay, ImpulseLandsAtTheDelayUpToTwoSeconds)
{
    struct Case { double rate; double seconds; int delay; std::size_t length; };
    const Case cases[] = {
        { 44100.0, 0.0, 0, 131072 },         { 48000.0, 1.0 / 48000.0, 1, 131072 },
        { 48000.0, 0.25, 12000, 131072 },    { 44100.0, 0.25, 11025, 131072 },
        { 44100.0, 0.0104, 459, 131072 },    { 48000.0, -0.1, 0, 131072 },
        { 44100.0, 2.0, 88200, 131072 },     { 44100.0, 3.0, 88200, 131072 },
        { 96000.0, 2.0, 192000, 262144 },    { 96000.0, 10.0, 192000, 262144 },
        { 11025.3, 5.0, 22051, 32768 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.seconds << " s");
        auto chain = vxtest::preparedChain (c.rate, preSettings (c.seconds));
        EXPECT_EQ (chain.preBuffer.size(), c.length);

        std::vector<int> hits;
        for (int n = 0; n <= c.delay + 50; ++n)
        {
            const float y = chain.preDelay (n == 0 ? 1.0f : 0.0f);
            if (y != 0.0f)
            {
                hits.push_back (n);
                EXPECT_EQ (y, 1.0f);
            }
        }
        ASSERT_EQ (hits.size(), 1u);
        EXPECT_EQ (hits[0], c.delay);
    }
}

// A delay change crossfades linearly from the old tap to the new one over 30 ms, never jumps, and a
// further change while it runs waits for the fade to end before its own fade begins.
TEST (PreDelay, ChangeCrossfadesOverThirtyMilliseconds)
{
    struct Case { double rate; int fade; };
    const Case cases[] = { { 44100.0, 1323 }, { 48000.0, 1440 }, { 96000.0, 2880 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz");
        auto chain = vxtest::preparedChain (c.rate);
        // A ramp input makes each tap's delay readable straight from the output.
        int n = 0;
        float last = 0.0f;
        for (; n < static_cast<int> (c.rate); ++n)
            last = chain.preDelay (static_cast<float> (n));

        const double d = 0.25 * c.rate; // samples
        float maxStep = 0.0f;
        auto next = [&] {
            const float y = chain.preDelay (static_cast<float> (n++));
            maxStep = std::max (maxStep, std::abs (y - last));
            last = y;
            return y;
        };

        chain.set (preSettings (0.25));
        for (int p = 1; p <= c.fade; ++p)
        {
            const double expected = n - d * p / c.fade;
            EXPECT_NEAR (next(), expected, 0.05) << "first fade, step " << p;
            if (p == c.fade / 2)
                chain.set (preSettings (0.5));
        }
        EXPECT_EQ (last, static_cast<float> (n - 1 - d));

        for (int p = 1; p <= c.fade; ++p)
        {
            const double expected = n - d - d * p / c.fade;
            EXPECT_NEAR (next(), expected, 0.05) << "second fade, step " << p;
        }
        for (int k = 0; k < 100; ++k)
        {
            const float expected = static_cast<float> (n - 2 * d);
            EXPECT_EQ (next(), expected);
        }
        // The input rises by 1 per sample; the fade adds d / fade per sample on top.
        EXPECT_LE (maxStep, 1.0 + d / c.fade + 0.05);
    }
}
