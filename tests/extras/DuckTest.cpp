#include "ChainFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
vx::Settings duckSettings (float duck)
{
    vx::Settings s;
    s.duck = duck;
    return s;
}

float levelAt (double dbfs)
{
    return static_cast<float> (std::pow (10.0, dbfs / 20.0));
}

constexpr double kRate = 48000.0;
} // namespace

// A steady input settles the reduction on the smoothstep curve from -50 dBFS (none) to -20 dBFS
// (duck x 24 dB). Where nothing is reduced the gain is exactly 1 on every sample, so the wet pair is
// left bit for bit.
TEST (Duck, SteadyInputSettlesOnTheCurve)
{
    struct Case { float duck; double levelDb; double reductionDb; bool untouched; };
    const Case cases[] = {
        { 1.0f, -20.0, 24.0, false },   { 1.0f, -35.0, 12.0, false },  { 1.0f, -50.0, 0.0, false },
        { 1.0f, -27.5, 20.25, false },  { 1.0f, -42.5, 3.75, false },  { 1.0f, -6.0, 24.0, false },
        { 0.5f, -20.0, 12.0, false },   { 0.5f, -35.0, 6.0, false },   { 1.0f, -60.0, 0.0, true },
        { 0.0f, -6.0, 0.0, true },      { 0.0f, 0.0, 0.0, true },      { 3.0f, -20.0, 24.0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "duck " << c.duck << " at " << c.levelDb << " dBFS");
        auto chain = vxtest::preparedChain (kRate, duckSettings (c.duck));
        const float level = levelAt (c.levelDb);
        double g = 0.0;
        for (int n = 0; n < 2 * static_cast<int> (kRate); ++n)
        {
            g = chain.duckGain (level);
            if (c.untouched)
                ASSERT_EQ (g, 1.0) << "sample " << n;
        }
        EXPECT_NEAR (vxtest::toDb (g), -c.reductionDb, 1e-3);
    }
}

// The detector catches the first loud sample, and the reduction closes in on its target with a 15 ms
// time constant.
TEST (Duck, AttackTakesFifteenMilliseconds)
{
    struct Case { double rate; int tau; };
    const Case cases[] = { { 44100.0, 662 }, { 48000.0, 720 }, { 96000.0, 1440 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz");
        auto chain = vxtest::preparedChain (c.rate, duckSettings (1.0f));
        const float level = levelAt (-20.0);
        EXPECT_LT (chain.duckGain (level), 1.0);
        for (int n = 1; n < 3 * c.tau; ++n)
        {
            const double g = chain.duckGain (level);
            const double t = (n + 1) / (0.015 * c.rate);
            EXPECT_NEAR (-vxtest::toDb (g), 24.0 * (1.0 - std::exp (-t)), 1e-6) << "sample " << n;
        }
    }
}

// With the duck turned off the reduction comes back at exactly 50 dB per second and ends at a gain
// of exactly 1.
TEST (Duck, ReleaseIsFiftyDecibelsPerSecond)
{
    auto chain = vxtest::preparedChain (kRate, duckSettings (1.0f));
    const float level = levelAt (-20.0);
    for (int n = 0; n < static_cast<int> (kRate); ++n)
        chain.duckGain (level);
    ASSERT_NEAR (chain.reduction, 24.0, 1e-9);

    chain.set (duckSettings (0.0f));
    const int released = static_cast<int> (24.0 / 50.0 * kRate); // 0.48 s
    for (int n = 1; n <= released + 2; ++n)
    {
        const double g = chain.duckGain (level);
        if (n <= released - 2)
            EXPECT_NEAR (-vxtest::toDb (g), 24.0 - 50.0 * n / kRate, 1e-6) << "sample " << n;
        if (n >= released + 1)
            EXPECT_EQ (g, 1.0) << "sample " << n;
    }
}

// When the input falls silent the detector lets go over 60 ms and the reduction holds while it stays
// above -20 dBFS; then the gain never rises faster than 50 dB per second, so the wet signal swells back
// rather than jumping.
TEST (Duck, SilenceReleasesTheDetectorAndTheGainSlowly)
{
    auto chain = vxtest::preparedChain (kRate, duckSettings (1.0f));
    for (int n = 0; n < static_cast<int> (kRate); ++n)
        chain.duckGain (1.0f);

    double lastDb = vxtest::toDb (chain.duckGain (0.0f));
    for (int n = 2; n <= static_cast<int> (kRate); ++n)
    {
        const double db = vxtest::toDb (chain.duckGain (0.0f));
        ASSERT_LE (db - lastDb, 50.0 / kRate + 1e-9) << "sample " << n;
        lastDb = db;
        if (n == static_cast<int> (0.06 * kRate))
            EXPECT_NEAR (chain.envelope, std::exp (-1.0), 1e-9);
        // 100 ms after 0 dBFS the detector is at -14.5 dBFS: still full depth.
        if (n == static_cast<int> (0.1 * kRate))
            EXPECT_NEAR (chain.reduction, 24.0, 1e-9);
        // It falls below -20 dBFS after 138 ms; 24 dB at 50 dB/s need another 480 ms at least.
        if (n == static_cast<int> (0.6 * kRate))
            EXPECT_GT (chain.reduction, 0.5);
    }
    EXPECT_EQ (lastDb, 0.0);
}
