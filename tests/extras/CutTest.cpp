#include "ChainFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace
{
constexpr double kPi = 3.141592653589793;

vx::Settings cutSettings (float lowCut, float highCut)
{
    vx::Settings s;
    s.lowCut = lowCut;
    s.highCut = highCut;
    return s;
}

// The analogue Butterworth prototype carried over by the bilinear transform with the cutoff prewarped:
// the response a trapezoidal state-variable filter must have at every frequency.
double prototypeMagnitude (bool highPass, double cutoff, double probe, double rate)
{
    const double w = std::tan (kPi * probe / rate) / std::tan (kPi * cutoff / rate);
    const double denominator = std::sqrt ((1.0 - w * w) * (1.0 - w * w) + 2.0 * w * w);
    return (highPass ? w * w : 1.0) / denominator;
}

// Amplitude of the component at `probe` Hz over one second (a whole number of periods).
struct Probe
{
    std::complex<double> left, right;
};
} // namespace

// Each cut, once settled, follows the Butterworth prototype on both channels independently; cutoffs
// outside 10 Hz .. 0.45 x the rate are held at those ends.
TEST (Cut, MagnitudeFollowsTheButterworthPrototype)
{
    struct Case { double rate; bool highPass; float setting; double cutoff; double probe; };
    const Case cases[] = {
        { 48000.0, true, 100.0f, 100.0, 25.0 },     { 48000.0, true, 100.0f, 100.0, 50.0 },
        { 48000.0, true, 100.0f, 100.0, 100.0 },    { 48000.0, true, 100.0f, 100.0, 200.0 },
        { 48000.0, true, 100.0f, 100.0, 1000.0 },   { 48000.0, false, 5.0f, 10.0, 10.0 },
        { 48000.0, false, 5000.0f, 5000.0, 1000.0 }, { 48000.0, false, 5000.0f, 5000.0, 5000.0 },
        { 48000.0, false, 5000.0f, 5000.0, 10000.0 }, { 48000.0, false, 5000.0f, 5000.0, 20000.0 },
        { 32000.0, false, 19000.0f, 14400.0, 1000.0 }, { 32000.0, false, 19000.0f, 14400.0, 14400.0 },
        { 44100.0, false, 1000.0f, 1000.0, 3000.0 }, { 48000.0, true, 20.01f, 20.01f, 20.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.highPass ? "low cut " : "high cut ") << c.setting << " Hz at "
                                         << c.rate << " Hz, probe " << c.probe << " Hz");
        const auto settings = c.highPass ? cutSettings (c.setting, 20000.0f) : cutSettings (20.0f, c.setting);
        auto chain = vxtest::preparedChain (c.rate, settings);
        const int second = static_cast<int> (c.rate);
        const double w = 2.0 * kPi * c.probe / c.rate;
        Probe sum;
        for (int n = 0; n < 2 * second; ++n)
        {
            // Left a sine, right a cosine at half level: the channels must not share state.
            float left = static_cast<float> (std::sin (w * n));
            float right = static_cast<float> (0.5 * std::cos (w * n));
            chain.applyCuts (left, right);
            if (n >= second)
            {
                const auto turn = std::polar (1.0, -w * n);
                sum.left += static_cast<double> (left) * turn;
                sum.right += static_cast<double> (right) * turn;
            }
        }
        const double expectedDb = vxtest::toDb (prototypeMagnitude (c.highPass, c.cutoff, c.probe, c.rate));
        EXPECT_NEAR (vxtest::toDb (2.0 * std::abs (sum.left) / second), expectedDb, 0.01);
        EXPECT_NEAR (vxtest::toDb (4.0 * std::abs (sum.right) / second), expectedDb, 0.01);
    }
}

// The on and off thresholds and the cutoff limits, as seen by set: a low cut below its off threshold is
// off however low it is, so only the high cut ever meets the 10 Hz floor. A silent cut takes its cutoff
// at once; an off cut leaves the wet pair untouched.
TEST (Cut, ThresholdsAndLimits)
{
    struct Case { double rate; float lowCut; float highCut; bool lowOn; double lowHz; bool highOn; double highHz; };
    const Case cases[] = {
        { 48000.0, 20.0f, 20000.0f, false, 0.0, false, 0.0 },
        { 48000.0, 20.002f, 19998.0f, false, 0.0, false, 0.0 },
        { 48000.0, 20.01f, 19997.0f, true, 20.01f, true, 19997.0 },
        { 48000.0, 5.0f, 5.0f, false, 0.0, true, 10.0 },
        { 32000.0, 20.0f, 19000.0f, false, 0.0, true, 14400.0 },
        { 48000.0, 30000.0f, 20000.0f, true, 21600.0, false, 0.0 },
        { 44100.0, 2000.0f, 1000.0f, true, 2000.0, true, 1000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, low " << c.lowCut << ", high " << c.highCut);
        vx::Extras chain;
        chain.prepare (c.rate);
        chain.set (cutSettings (c.lowCut, c.highCut));
        EXPECT_EQ (chain.lowCut.engaged, c.lowOn);
        EXPECT_EQ (chain.highCut.engaged, c.highOn);
        if (c.lowOn)
        {
            EXPECT_DOUBLE_EQ (chain.lowCut.targetFreq, c.lowHz);
            EXPECT_DOUBLE_EQ (chain.lowCut.freq, c.lowHz);
        }
        if (c.highOn)
        {
            EXPECT_DOUBLE_EQ (chain.highCut.targetFreq, c.highHz);
            EXPECT_DOUBLE_EQ (chain.highCut.freq, c.highHz);
        }
        if (! c.lowOn && ! c.highOn)
            EXPECT_TRUE (vxtest::leavesPairsUntouched ([&] (float& l, float& r) { chain.applyCuts (l, r); }));
    }
}

// Switching a cut on fades the filtered signal in linearly over 20 ms; switching it off fades it out
// the same way, then clears the filter and leaves the pair exactly as it came.
TEST (Cut, OnAndOffFadeOverTwentyMilliseconds)
{
    struct Case { double rate; int fade; };
    const Case cases[] = { { 44100.0, 882 }, { 48000.0, 960 }, { 96000.0, 1920 } };
    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz");
        auto fading = vxtest::preparedChain (c.rate);
        fading.set (cutSettings (200.0f, 20000.0f));
        EXPECT_EQ (fading.lowCut.freq, 200.0);
        // A cut that is fully on from the start runs the same filter: the states follow the input only.
        auto full = vxtest::preparedChain (c.rate, cutSettings (200.0f, 20000.0f));

        for (int k = 1; k <= c.fade + 2; ++k)
        {
            const float inL = noise (random), inR = noise (random);
            float left = inL, right = inR, fullLeft = inL, fullRight = inR;
            fading.applyCuts (left, right);
            full.applyCuts (fullLeft, fullRight);
            const double share = std::min (1.0, static_cast<double> (k) / c.fade);
            ASSERT_NEAR (left, inL + share * (fullLeft - inL), 1e-5) << "sample " << k;
            ASSERT_NEAR (right, inR + share * (fullRight - inR), 1e-5) << "sample " << k;
            if (k == c.fade - 2)
                EXPECT_LT (fading.lowCut.amount, 1.0);
        }
        EXPECT_EQ (fading.lowCut.amount, 1.0);

        fading.set (cutSettings (20.0f, 20000.0f));
        for (int k = 1; k <= c.fade + 100; ++k)
        {
            const float inL = noise (random), inR = noise (random);
            float left = inL, right = inR, fullLeft = inL, fullRight = inR;
            fading.applyCuts (left, right);
            full.applyCuts (fullLeft, fullRight);
            const double share = std::max (0.0, 1.0 - static_cast<double> (k) / c.fade);
            if (k <= c.fade - 2)
            {
                ASSERT_NEAR (left, inL + share * (fullLeft - inL), 1e-5) << "sample " << k;
                ASSERT_NEAR (right, inR + share * (fullRight - inR), 1e-5) << "sample " << k;
            }
            if (k > c.fade + 1)
            {
                ASSERT_EQ (left, inL) << "sample " << k;
                ASSERT_EQ (right, inR) << "sample " << k;
            }
        }
        EXPECT_EQ (fading.lowCut.amount, 0.0);
        for (double s : fading.lowCut.states)
            EXPECT_EQ (s, 0.0);
    }
}

// A new cutoff on a running cut glides in the logarithmic domain with a 20 ms time constant, never
// overshooting, and finally lands exactly on the target.
TEST (Cut, CutoffGlidesOverTwentyMilliseconds)
{
    constexpr double rate = 48000.0;
    auto chain = vxtest::preparedChain (rate, cutSettings (1000.0f, 20000.0f));
    chain.set (cutSettings (4000.0f, 20000.0f));
    EXPECT_EQ (chain.lowCut.freq, 1000.0);

    double last = chain.lowCut.freq;
    for (int n = 1; n <= static_cast<int> (0.5 * rate); ++n)
    {
        float left = 0.1f, right = -0.1f;
        chain.applyCuts (left, right);
        const double f = chain.lowCut.freq;
        ASSERT_GE (f, last) << "sample " << n;
        ASSERT_LE (f, 4000.0) << "sample " << n;
        last = f;
        if (n == 960)
        {
            const double expected = std::exp (std::log (4000.0) - std::log (4.0) * std::exp (-1.0));
            EXPECT_NEAR (f, expected, expected * 1e-9);
        }
    }
    EXPECT_EQ (chain.lowCut.freq, 4000.0);
}
