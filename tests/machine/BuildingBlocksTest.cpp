#include "machine/Biquad.h"
#include "machine/Delay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <utility>

namespace
{
uint64_t bitsOf (double x)
{
    uint64_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

uint32_t bitsOf (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

std::pair<double, double> lanes (vr::Pair p)
{
    alignas (16) double d[2];
    p.store (d);
    return { d[0], d[1] };
}
// A line of 8 that has seen the samples 1, 2, ..., 11: it has wrapped, and the last write was 11.
vr::Delay wrappedLine()
{
    vr::Delay line;
    line.prepare (8);
    for (int i = 1; i <= 11; ++i)
        line.write (static_cast<float> (i));
    return line;
}
} // namespace

// Reads before and after a write name the same past sample, across the wrap of the buffer.
TEST (Delay, ReadsCountBackFromTheCurrentSampleAcrossTheWrap)
{
    auto line = wrappedLine();
    // Before the next write: delay d is the sample written d steps ago; 8 is the oldest still held.
    EXPECT_EQ (line.read (1), 11.0f);
    EXPECT_EQ (line.read (5), 7.0f);
    EXPECT_EQ (line.read (8), 4.0f);

    line.write (12.0f);
    EXPECT_EQ (line.readAfter (0), 12.0f);
    EXPECT_EQ (line.readAfter (1), 11.0f);
    EXPECT_EQ (line.readAfter (7), 5.0f);
}

TEST (Delay, FractionalReadInterpolatesBetweenNeighbours)
{
    const auto line = wrappedLine();
    struct Case { double d; float expected; };
    for (const Case c : { Case { 1.0, 11.0f }, { 1.25, 10.75f }, { 3.5, 8.5f }, { 7.75, 4.25f } })
        EXPECT_FLOAT_EQ (line.lin (c.d), c.expected) << "delay " << c.d;
}

TEST (Delay, ClearKeepsOrRewindsThePosition)
{
    auto line = wrappedLine();
    line.clear (false);
    EXPECT_EQ (line.pos, 3);
    EXPECT_EQ (line.read (1), 0.0f);
    line.clear (true);
    EXPECT_EQ (line.pos, 0);
}

// The transposed form must realise the same transfer function as the textbook direct form.
TEST (Biquad, MatchesDirectFormOne)
{
    const double c[5] { 0.643885927418, 0.354198533819, 0.643885927418, -0.216453981992, 0.858424370647 };
    vr::Biquad section;
    section.setParams (c);

    std::mt19937 rng (7);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int n = 0; n < 2000; ++n)
    {
        const double x = dist (rng);
        const double y = c[0] * x + c[1] * x1 + c[2] * x2 - c[3] * y1 - c[4] * y2;
        ASSERT_NEAR (section.tick (x), y, 1e-12) << "sample " << n;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
}

TEST (Biquad, NewSectionPassesThrough)
{
    vr::Biquad section;
    for (double x : { 0.5, -0.25, 1.0 })
        EXPECT_EQ (section.tick (x), x);
}

// Each lane of the stereo section is the mono section bit for bit, and its zero-input step is a tick
// of +0.0, also from states of -0.0 (the sum with the zero products makes them +0.0).
TEST (Biquad, StereoLanesAndZeroStepMatchTheMonoSection)
{
    const double c[5] { 0.643885927418, 0.354198533819, 0.643885927418, -0.216453981992, 0.858424370647 };
    vr::Biquad left, right;
    vr::StereoBiquad both;
    for (auto* s : { &left, &right })
        s->setParams (c);
    both.setParams (c);
    left.z1 = left.z2 = both.z1[0] = both.z2[0] = -0.0;
    right.z1 = both.z1[1] = 0.25;
    right.z2 = both.z2[1] = -0.0;

    std::mt19937 rng (11);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    for (int n = 0; n < 400; ++n)
    {
        // Zeros between the samples, and runs of zeros long enough for the state to decay.
        const bool zero = n % 2 == 0 || (n / 50) % 3 == 2;
        const double xl = zero ? 0.0 : dist (rng), xr = zero ? 0.0 : dist (rng);
        const auto [yl, yr] = lanes (zero ? both.tickZero() : both.tick (vr::Pair::fromFloats (static_cast<float> (xl), static_cast<float> (xr))));
        ASSERT_EQ (bitsOf (yl), bitsOf (left.tick (static_cast<float> (xl)))) << "sample " << n;
        ASSERT_EQ (bitsOf (yr), bitsOf (right.tick (static_cast<float> (xr)))) << "sample " << n;
        ASSERT_EQ (bitsOf (both.z1[0]), bitsOf (left.z1));
        ASSERT_EQ (bitsOf (both.z2[0]), bitsOf (left.z2));
        ASSERT_EQ (bitsOf (both.z1[1]), bitsOf (right.z1));
        ASSERT_EQ (bitsOf (both.z2[1]), bitsOf (right.z2));
    }
}

// The vector forms of clamping and of the trip through float give what the scalar code gives,
// at the edges too: signed zeros, infinities, NaN, values on and beyond the limits.
TEST (Pair, ClampAndFloatRoundingMatchTheScalarCode)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double c = 1.04607;
    const double values[] { nan, inf, -inf, 0.0, -0.0, c, -c, 1.5, -1.5, 0.3, 1e-40, 3.4e38, -1e39 };
    for (double a : values)
    {
        for (double b : values)
        {
            SCOPED_TRACE (testing::Message() << a << ", " << b);
            const vr::Pair p = vr::Pair::load (std::array<double, 2> { a, b }.data());
            const auto [cl, cr] = lanes (p.clamp (vr::Pair::both (-c), vr::Pair::both (c)));
            EXPECT_EQ (bitsOf (cl), bitsOf (std::clamp (a, -c, c)));
            EXPECT_EQ (bitsOf (cr), bitsOf (std::clamp (b, -c, c)));

            const auto [fl, fr] = lanes (p.toFloatPrecision());
            EXPECT_EQ (bitsOf (fl), bitsOf (static_cast<double> (static_cast<float> (a))));
            EXPECT_EQ (bitsOf (fr), bitsOf (static_cast<double> (static_cast<float> (b))));

            const auto [gl, gr] = lanes (p.toFloatTimes (2.08666f));
            EXPECT_EQ (bitsOf (gl), bitsOf (static_cast<double> (static_cast<float> (a) * 2.08666f)));
            EXPECT_EQ (bitsOf (gr), bitsOf (static_cast<double> (static_cast<float> (b) * 2.08666f)));

            float l, r;
            p.toFloats (l, r);
            EXPECT_EQ (bitsOf (l), bitsOf (static_cast<float> (a)));
            EXPECT_EQ (bitsOf (r), bitsOf (static_cast<float> (b)));
        }
    }
}
