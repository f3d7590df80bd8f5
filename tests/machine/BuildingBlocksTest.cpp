#include "machine/Biquad.h"
#include "machine/Delay.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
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
