#include "MachineFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vrtest;

namespace
{
constexpr double kCoreRate = 24000.0;

vr::Params space (int predelay, int outputs = 1)
{
    auto p = quiet();
    p.program = vr::kSpace;
    p.predelay = predelay;
    p.outputs = outputs;
    return p;
}

// RT60 (s) of the energy of both channels, from the Schroeder integral between -5 and -35 dB.
double decayTime (const Stereo& out)
{
    std::vector<double> edc (out.left.size() + 1, 0.0);
    for (size_t n = out.left.size(); n-- > 0;)
        edc[n] = edc[n + 1] + double (out.left[n]) * out.left[n] + double (out.right[n]) * out.right[n];
    auto timeAt = [&] (double db) {
        for (size_t n = 0; n < out.left.size(); ++n)
            if (10.0 * std::log10 (edc[n] / edc[0]) <= db)
                return static_cast<double> (n) / kCoreRate;
        return -1.0;
    };
    return 2.0 * (timeAt (-35.0) - timeAt (-5.0));
}
} // namespace

// Each comb's gain is the one that takes it down 60 dB in 10 s: 10^(-3 L / 240000).
TEST (Space, CombGainsMatchTheirLengths)
{
    MachineFixture f (48000, space (0));
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ (f.m.space.combGain[k], static_cast<float> (std::pow (10.0, -3.0 * f.m.space.combLen[k] / 240000.0)))
            << "comb " << k;
}

// FRONT: the first sound is the two direct taps of the filtered input, 387 samples behind the
// predelay on the left and 649 on the right. REAR has no direct taps: the first sound is the combs',
// one sample for the input line and 1143 for the shortest comb after the predelay.
TEST (Space, DirectTapsOnFrontOnly)
{
    struct Case { int outputs, predelay, left, right; };
    for (const Case c : { Case { 1, 0, 387, 649 }, Case { 1, 3, 1548 + 387, 1548 + 649 }, Case { 0, 0, 1144, 1144 },
                          Case { 0, 2, 1032 + 1144, 1032 + 1144 } })
    {
        SCOPED_TRACE (testing::Message() << "outputs " << c.outputs << ", predelay " << c.predelay);
        MachineFixture f (48000, space (c.predelay, c.outputs));
        const auto out = f.core (impulse (4000));
        EXPECT_EQ (firstNonZero (out.left), c.left);
        EXPECT_EQ (firstNonZero (out.right), c.right);
        if (c.outputs != 0)
        {
            // The tone filter's first output, untouched by anything else.
            EXPECT_EQ (out.left[static_cast<size_t> (c.left)], 0.47245f);
            EXPECT_EQ (out.right[static_cast<size_t> (c.right)], 0.47245f);
        }
    }
}

// The wash decays by 60 dB in about 10 s, and the Reverb's levers do not touch it at all.
TEST (Space, TailDecaysInTenSecondsWhateverTheDecayLevers)
{
    struct Case { int time, lf, hf; };
    Stereo first;
    for (const Case c : { Case { 10, 1, 2 }, Case { 0, 0, 0 }, Case { 15, 3, 3 } })
    {
        SCOPED_TRACE (testing::Message() << "DECAY " << c.time << ", LOW " << c.lf << ", HIGH " << c.hf);
        auto p = space (0);
        p.time = c.time;
        p.lf = c.lf;
        p.hf = c.hf;
        MachineFixture f (48000, p);
        const auto out = f.core (impulse (static_cast<int> (12 * kCoreRate)));
        EXPECT_NEAR (decayTime (out), 10.0, 0.5);
        if (first.left.empty())
            first = out;
        EXPECT_EQ (out.left, first.left);
        EXPECT_EQ (out.right, first.right);
    }
}

// A PREDELAY change while Space runs moves only the network's input: the sound already in the
// network goes on exactly as if nothing had changed, and new input arrives later.
TEST (Space, PredelayChangeMovesOnlyTheInput)
{
    MachineFixture changed (48000, space (0)), reference (48000, space (0));
    const int second = 6000;
    auto in = impulse (12000);
    const auto firstOnly = in;
    in[static_cast<size_t> (second)] = 1.0f;

    const auto early = changed.core (std::vector<float> (in.begin(), in.begin() + 100));
    changed.m.setParams (space (3));
    const auto late = changed.core (std::vector<float> (in.begin() + 100, in.end()));
    EXPECT_EQ (changed.m.predelayCur, 1548);

    std::vector<float> left (early.left);
    left.insert (left.end(), late.left.begin(), late.left.end());
    const auto ref = reference.core (firstOnly);
    const size_t arrival = second + 1548 + 387;
    for (size_t n = 0; n < arrival; ++n)
        ASSERT_EQ (left[n], ref.left[n]) << "sample " << n;
    EXPECT_EQ (left[arrival] - ref.left[arrival], 0.47245f);
}
