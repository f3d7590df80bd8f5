#include "MachineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vrtest;

namespace
{
constexpr double kCoreRate = 24000.0;

vr::Params program (int which, int predelay = 0)
{
    auto p = quiet();
    p.program = which;
    p.predelay = predelay;
    return p;
}

// The input as a ramp, so that every output sample names the delay it was read at.
std::vector<float> ramp (int n)
{
    std::vector<float> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = static_cast<float> (i);
    return x;
}

// The largest step between neighbouring samples, from `from` on.
float largestStep (const std::vector<float>& x, size_t from = 1)
{
    float step = 0.0f;
    for (size_t n = std::max<size_t> (from, 1); n < x.size(); ++n)
        step = std::max (step, std::fabs (x[n] - x[n - 1]));
    return step;
}

float largestMagnitude (const std::vector<float>& x)
{
    float m = 0.0f;
    for (float v : x)
        m = std::max (m, std::fabs (v));
    return m;
}
} // namespace

// Each side is the input read behind the predelay plus its own DELAY lever: zero levers give the
// input of the same core sample, and the longest delays still fit in the main memory.
TEST (DelayProgram, TapsLandAtTheLeverDelays)
{
    struct Case { int ldelay, rdelay, predelay, left, right; };
    for (const Case c : { Case { 0, 0, 0, 0, 0 }, Case { 62, 10, 3, 9110, 1548 + 1219 }, Case { 63, 200, 1, 516 + 7683, 516 + 7683 } })
    {
        SCOPED_TRACE (testing::Message() << "ldelay " << c.ldelay << ", rdelay " << c.rdelay << ", predelay " << c.predelay);
        auto p = program (vr::kDelay, c.predelay);
        p.ldelay = c.ldelay;
        p.rdelay = c.rdelay;
        MachineFixture f (48000, p);
        const auto in = noise (12000);
        const auto out = f.core (in);
        for (size_t n = 0; n < in.size(); ++n)
        {
            const auto at = [&] (int d) { return n >= static_cast<size_t> (d) ? in[n - static_cast<size_t> (d)] : 0.0f; };
            ASSERT_EQ (out.left[n], at (c.left)) << "sample " << n;
            ASSERT_EQ (out.right[n], at (c.right)) << "sample " << n;
        }
    }
}

TEST (DelayProgram, RearGivesTheHalvedMonoSumOnBothSides)
{
    auto p = program (vr::kDelay, 1);
    p.ldelay = 5;
    p.rdelay = 17;
    EXPECT_EQ (firstUnfolded (p, 0.5f, noise (5000)), -1);
}

// A lever change waits for the scheduler's point (t = 1560 for the left delay, t = 360 for the right)
// and then moves the tap linearly to its new delay over 1200 core samples, without a jump.
TEST (DelayProgram, LeverChangeCrossfadesAtTheSchedulerPoint)
{
    struct Case { const char* name; bool left; int64_t start; };
    for (const Case c : { Case { "left", true, 6360 }, Case { "right", false, 5160 } })
    {
        SCOPED_TRACE (c.name);
        auto p = program (vr::kDelay);
        p.ldelay = p.rdelay = 10;  // 1219
        MachineFixture f (48000, p);
        const auto in = ramp (10000);
        const auto before = f.core (std::vector<float> (in.begin(), in.begin() + 4000));
        (c.left ? p.ldelay : p.rdelay) = 30; // 3659
        f.m.setParams (p);
        const auto after = f.core (std::vector<float> (in.begin() + 4000, in.end()));

        auto out = c.left ? before.left : before.right;
        const auto& rest = c.left ? after.left : after.right;
        out.insert (out.end(), rest.begin(), rest.end());
        const auto& other = c.left ? after.right : after.left;
        for (size_t n = 2000; n < out.size(); ++n)
        {
            const double delay = static_cast<double> (n) - out[n];
            const auto k = static_cast<int64_t> (n) - c.start;
            if (k <= 0)
                ASSERT_EQ (delay, 1219.0) << "sample " << n;
            else if (k >= 1200)
                ASSERT_EQ (delay, 3659.0) << "sample " << n;
            else
                ASSERT_NEAR (delay, 1219.0 + 2440.0 * static_cast<double> (k) / 1200.0, 0.01) << "sample " << n;
        }
        for (size_t n = 0; n < other.size(); ++n)
            ASSERT_EQ (static_cast<double> (n + 4000) - other[n], 1219.0) << "other side, sample " << n;
    }
}

// An impulse through ECHO TIME E and REPEATS g comes back at 653 + E k core samples behind the
// predelay, each repeat g times the one before.
TEST (EchoProgram, RepeatsFollowTheEchoTimeAndTheLoopGain)
{
    struct Case { int echo, repeats, predelay, time; double gain; };
    for (const Case c : { Case { 63, 3, 0, 7533, -0.9064 }, Case { 63, 3, 2, 7533, -0.9064 }, Case { 1, 0, 1, 121, -0.4076 },
                          Case { 30, 1, 0, 3588, -0.5933 } })
    {
        SCOPED_TRACE (testing::Message() << "ECHO TIME " << c.echo << ", REPEATS " << c.repeats << ", predelay " << c.predelay);
        auto p = program (vr::kEcho, c.predelay);
        p.echo = c.echo;
        p.hf = c.repeats;
        MachineFixture f (48000, p);
        const int first = 516 * c.predelay + 653 + c.time;
        const auto out = f.core (impulse (first + 3 * c.time + 10));
        EXPECT_EQ (firstNonZero (out.left), first);
        EXPECT_EQ (out.left, out.right);
        const double one = out.left[static_cast<size_t> (first)];
        EXPECT_NEAR (one, 0.47245, 1e-6);  // the tone filter's first output
        for (int k = 2; k <= 4; ++k)
            EXPECT_NEAR (out.left[static_cast<size_t> (first + (k - 1) * c.time)] / one, std::pow (c.gain, k - 1), 1e-5)
                << "repeat " << k;
    }
}

// REPEATS sets the loop gain on the next core sample; ECHO TIME waits for the scheduler's point and
// crossfades without a jump.
TEST (EchoProgram, RepeatsChangeAtOnceEchoTimeCrossfades)
{
    {
        SCOPED_TRACE ("REPEATS");
        auto p = program (vr::kEcho);
        p.echo = 10; // 1196
        p.hf = 3;
        MachineFixture f (48000, p);
        const auto a = f.core (impulse (2500));
        p.hf = 0;
        f.m.setParams (p);
        const auto b = f.core (std::vector<float> (3000, 0.0f));
        EXPECT_EQ (f.m.echoFade, 0);
        const double first = a.left[653 + 1196];
        EXPECT_NEAR (b.left[653 + 2 * 1196 - 2500] / first, -0.4076, 1e-5);
        EXPECT_NEAR (b.left[653 + 3 * 1196 - 2500] / first, 0.4076 * 0.4076, 1e-5);
    }
    {
        SCOPED_TRACE ("ECHO TIME");
        auto p = program (vr::kEcho);
        p.echo = 10;
        MachineFixture f (48000, p);
        const double freq = 150.0;
        const auto in = sine (freq, kCoreRate, 0.5, 16000);
        const auto a = f.core (std::vector<float> (in.begin(), in.begin() + 8000));
        p.echo = 20; // 2391
        f.m.setParams (p);
        int64_t start = -1, end = -1;
        std::vector<float> out (a.left);
        for (size_t n = 8000; n < in.size(); ++n)
        {
            const auto y = f.core ({ in[n] });
            out.push_back (y.left[0]);
            if (f.m.echoFade == 1)
                start = static_cast<int64_t> (n);
            if (start >= 0 && end < 0 && f.m.echoFade == 0)
                end = static_cast<int64_t> (n);
        }
        EXPECT_EQ (start, 3 * 2400 + 1560); // the first t = 1560 after the change
        EXPECT_EQ (end - start, 1200);
        EXPECT_EQ (f.m.echoCur, 2391);
        // A sine of peak A moves by at most 2 pi f / fs A per sample; a jump would be of the order of A.
        const float bound = static_cast<float> (2.0 * kPi * freq / kCoreRate) * largestMagnitude (out) * 1.05f;
        EXPECT_LE (largestStep (out, 2000), bound);
    }
}

// The Echo is mono on FRONT and silent on REAR: once the output pair has slewed over, exactly 0.
TEST (EchoProgram, SilentOnRearOnceTheSlewIsDone)
{
    auto p = program (vr::kEcho);
    p.echo = 3;
    MachineFixture f (48000, p);
    const auto before = f.core (noise (3000));
    EXPECT_GT (largestMagnitude (before.left), 0.1f);
    p.outputs = 0;
    f.m.setParams (p);
    std::vector<float> slewing;
    while (f.m.frontAmt > 0.0f && slewing.size() < 2000)
        slewing.push_back (f.core (noise (1, 0.5f, static_cast<uint32_t> (slewing.size()))).left[0]);
    EXPECT_NEAR (static_cast<double> (slewing.size()), 1200.0, 1.0);
    EXPECT_NE (slewing[slewing.size() - 2], 0.0f);  // still audible, if faintly, until the slew ends
    const auto after = f.core (noise (20000, 0.5f, 9));
    EXPECT_EQ (firstNonZero (after.left), -1);
    EXPECT_EQ (firstNonZero (after.right), -1);
}
