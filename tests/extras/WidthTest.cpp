#include "ChainFixture.h"

#include <gtest/gtest.h>


namespace
{
vx::Settings widthSettings (float width)
{
    vx::Settings s;
    s.width = width;
    return s;
}
} // namespace

// Width scales the side signal and keeps the mid: 0 is mono, 2 doubles the side, and settings outside
// 0..2 are held at the ends.
TEST (Width, ScalesTheSideAndKeepsTheMid)
{
    struct Case { float width; float inL, inR; float outL, outR; };
    const Case cases[] = {
        { 0.0f, 1.0f, 0.0f, 0.5f, 0.5f },    { 0.0f, 0.3f, -0.7f, -0.2f, -0.2f },
        { 2.0f, 1.0f, 0.0f, 1.5f, -0.5f },   { 2.0f, 0.25f, 0.75f, 0.0f, 1.0f },
        { 0.5f, 1.0f, 0.0f, 0.75f, 0.25f },  { 1.5f, 0.0f, 1.0f, -0.25f, 1.25f },
        { 3.0f, 1.0f, 0.0f, 1.5f, -0.5f },   { -1.0f, 1.0f, 0.0f, 0.5f, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "width " << c.width << ", pair (" << c.inL << ", " << c.inR << ")");
        auto chain = vxtest::preparedChain (48000.0, widthSettings (c.width));
        float left = c.inL, right = c.inR;
        chain.applyWidth (left, right);
        EXPECT_FLOAT_EQ (left, c.outL);
        EXPECT_FLOAT_EQ (right, c.outR);
    }
}

TEST (Width, OneLeavesThePairBitForBit)
{
    auto chain = vxtest::preparedChain (48000.0, widthSettings (1.0f));
    EXPECT_TRUE (vxtest::leavesPairsUntouched ([&] (float& l, float& r) { chain.applyWidth (l, r); }));
}

// A width change ramps linearly over 20 ms and lands exactly on the new width; the mono sum of the
// pair stays the same all the way.
TEST (Width, ChangeRampsOverTwentyMilliseconds)
{
    struct Case { double rate; int ramp; };
    const Case cases[] = { { 44100.0, 882 }, { 48000.0, 960 }, { 96000.0, 1920 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz");
        auto chain = vxtest::preparedChain (c.rate);
        chain.set (widthSettings (0.0f));
        for (int k = 1; k <= c.ramp + 10; ++k)
        {
            float left = 1.0f, right = 0.0f;
            chain.applyWidth (left, right);
            const double width = k >= c.ramp ? 0.0 : 1.0 - static_cast<double> (k) / c.ramp;
            ASSERT_NEAR (left, 0.5 + 0.5 * width, 1e-6) << "sample " << k;
            ASSERT_NEAR (left + right, 1.0f, 1e-6) << "sample " << k;
            if (k == c.ramp - 1)
                EXPECT_GT (chain.width, 0.0);
        }
        EXPECT_EQ (chain.width, 0.0);
    }
}
