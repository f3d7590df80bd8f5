#include "MachineFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <utility>

using namespace vrtest;

namespace
{
vr::Params program (int which, int predelay, int outputs = 1)
{
    auto p = quiet();
    p.program = which;
    p.predelay = predelay;
    p.outputs = outputs;
    return p;
}

// The input `d` core samples back, 0 before the start.
float back (const std::vector<float>& x, size_t n, int d)
{
    return n >= static_cast<size_t> (d) ? x[n - static_cast<size_t> (d)] : 0.0f;
}
} // namespace

// PHASE 0 on FRONT: the swept tap is the predelayed input itself, so the left side is that input
// exactly and the right side its average with the fixed 357-sample copy. PHASE 15 on REAR: the swept
// tap equals the fixed one and the right side cancels.
TEST (PhaseProgram, FrontAndRearCombs)
{
    using Expect = std::function<std::pair<float, float> (const std::vector<float>&, size_t, int)>;
    struct Case { const char* name; int phase, outputs, predelay; Expect expect; };
    const Case cases[] = {
        { "PHASE 0, FRONT", 0, 1, 1,
          [] (auto& x, size_t n, int pre) { return std::pair { back (x, n, pre), (back (x, n, pre) + back (x, n, pre + 357)) * 0.5f }; } },
        { "PHASE 15, REAR", 15, 0, 2,
          [] (auto& x, size_t n, int pre) { return std::pair { (back (x, n, pre + 357) - back (x, n, pre)) * 0.5f, 0.0f }; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = program (vr::kPhase, c.predelay, c.outputs);
        p.phase = c.phase;
        MachineFixture f (48000, p);
        const auto in = noise (6000);
        const auto out = f.core (in);
        for (size_t n = 0; n < in.size(); ++n)
        {
            const auto [l, r] = c.expect (in, n, 516 * c.predelay);
            ASSERT_EQ (out.left[n], l) << "sample " << n;
            ASSERT_EQ (out.right[n], r) << "sample " << n;
        }
    }
}

// The PHASE delay glides to a new position, fast at first and then at the minimum rate, landing
// exactly on it after 42349 core samples either way. It moves only while the Phase program runs.
TEST (PhaseProgram, DelayGlidesToTheLever)
{
    auto p = program (vr::kPhase, 0);
    MachineFixture f (48000, p);
    f.core ({ 0.0f });
    for (const auto& [phase, target] : { std::pair { 15, 357.0 }, std::pair { 0, 0.0 } })
    {
        SCOPED_TRACE (testing::Message() << "to PHASE " << phase);
        p.phase = phase;
        f.m.setParams (p);
        const double from = f.m.phaseNow;
        f.core (std::vector<float> (42348, 0.0f));
        EXPECT_NE (f.m.phaseNow, target);
        EXPECT_NEAR (f.m.phaseNow, target, 0.001);
        f.core ({ 0.0f });
        EXPECT_EQ (f.m.phaseNow, target);
        EXPECT_NE (from, target);
    }

    p.program = vr::kDelay;
    f.m.setParams (p);
    f.core (std::vector<float> (3000, 0.0f));
    p.phase = 15;
    f.m.setParams (p);
    f.core (std::vector<float> (3000, 0.0f));
    EXPECT_EQ (f.m.phaseNow, 0.0);
}

// With the drift generators still at 0 (the first 1200 core samples after a reset) every tap sits at
// its base delay: 936, 1133, 707 and 1559 behind the predelay, mixed by the mode's weights.
TEST (ChorusProgram, ModesMixTheTapsAtTheirBaseDelays)
{
    using Taps = std::vector<std::pair<int, float>>;
    struct Case { int mode, predelay; Taps left, right; };
    const Case cases[] = {
        { 0, 0, { { 936, 1.0f } }, { { 1133, 1.0f } } },
        { 0, 3, { { 1548 + 936, 1.0f } }, { { 1548 + 1133, 1.0f } } },
        { 1, 0, { { 707, 1.0f } }, { { 1559, 1.0f } } },
        { 2, 0, { { 707, 0.70711f }, { 936, 0.70711f } }, { { 1133, 0.70711f }, { 1559, 0.70711f } } },
        { 3, 0, { { 707, 0.57735f }, { 936, 0.57735f }, { 1559, 0.57735f } },
          { { 707, 0.57735f }, { 1133, 0.57735f }, { 1559, -0.57735f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "MODE " << c.mode + 1 << ", predelay " << c.predelay);
        auto p = program (vr::kChorus, c.predelay);
        p.chorus = c.mode;
        MachineFixture f (48000, p);
        const auto out = f.core (impulse (4000));
        for (const auto& [side, taps] : { std::pair { &out.left, &c.left }, std::pair { &out.right, &c.right } })
        {
            std::vector<float> expected (out.left.size(), 0.0f);
            for (const auto& [at, weight] : *taps)
                expected[static_cast<size_t> (at)] = weight;
            EXPECT_EQ (*side, expected);
        }
    }
}

TEST (ChorusProgram, RearGivesTheScaledSumOnBothSides)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        auto p = program (vr::kChorus, 1);
        p.chorus = mode;
        EXPECT_EQ (firstUnfolded (p, 0.70711f, noise (20000)), -1) << "MODE " << mode + 1;
    }
}

// The four drift generators run in every program. After a reset their first glides start 4800,
// 14400, 1200 and 8400 core samples later; then they wander between 0 and 260 samples, no faster
// than 700 samples per second.
TEST (ChorusProgram, DriftGeneratorsStartLateAndStayInRange)
{
    const std::array<int, 4> firstGlide { 4800, 14400, 1200, 8400 };
    for (int which : { vr::kReverb, vr::kEcho })
    {
        SCOPED_TRACE (testing::Message() << "program " << which);
        MachineFixture f (48000, program (which, 2));
        std::array<int, 4> moved { -1, -1, -1, -1 };
        std::array<double, 4> lowest {}, highest {}, previous {};
        double fastest = 0.0;
        for (int n = 1; n <= 24000 * 10; ++n)
        {
            f.core ({ 0.0f });
            for (size_t k = 0; k < 4; ++k)
            {
                const double v = f.m.drift[k].smooth;
                if (moved[k] < 0 && v != 0.0)
                    moved[k] = n;
                lowest[k] = std::min (lowest[k], v);
                highest[k] = std::max (highest[k], v);
                fastest = std::max (fastest, std::fabs (v - previous[k]));
                previous[k] = v;
            }
        }
        EXPECT_EQ (moved, firstGlide);
        for (size_t k = 0; k < 4; ++k)
        {
            EXPECT_GE (lowest[k], 0.0) << "generator " << k;
            EXPECT_LE (highest[k], 260.0) << "generator " << k;
            EXPECT_GT (highest[k], 100.0) << "generator " << k;  // it does wander over the range
        }
        EXPECT_LE (fastest, 700.0 / 24000.0);
    }
}

// A MODE change crossfades the weights linearly over about 1200 core samples. If the lever returns
// to the mode being left before the end, that mode sounds again at once.
TEST (ChorusProgram, ModeChangeCrossfades)
{
    auto p = program (vr::kChorus, 0);
    MachineFixture fromMode (48000, p), changed (48000, p);
    p.chorus = 1;
    MachineFixture toMode (48000, p);
    const auto in = noise (12000);
    const auto a = fromMode.core (in), b = toMode.core (in);

    Stereo x;
    int start = -1, end = -1;
    for (size_t n = 0; n < in.size(); ++n)
    {
        if (n == 3000)
            changed.m.setParams (p);
        const auto y = changed.core ({ in[n] });
        x.left.push_back (y.left[0]);
        if (start < 0 && changed.m.modeFrom >= 0)
            start = static_cast<int> (n);
        if (start >= 0 && end < 0 && changed.m.modeFrom < 0)
            end = static_cast<int> (n);
    }
    EXPECT_EQ (start, 3000);
    EXPECT_NEAR (end - start, 1200, 1);
    for (size_t n = 0; n < in.size(); ++n)
    {
        const auto k = static_cast<int> (n) - start;
        if (k < 0)
            ASSERT_EQ (x.left[n], a.left[n]) << "sample " << n;
        else if (static_cast<int> (n) >= end)
            ASSERT_EQ (x.left[n], b.left[n]) << "sample " << n;
        else
        {
            const float g = static_cast<float> (k + 1) / 1200.0f;
            ASSERT_NEAR (x.left[n], a.left[n] + (b.left[n] - a.left[n]) * g, 1e-4f) << "sample " << n;
        }
    }

    // Towards MODE III, and back to MODE II part way through: MODE II sounds again at once.
    const auto more = noise (600, 0.5f, 5), rest = noise (3000, 0.5f, 6);
    p.chorus = 2;
    changed.m.setParams (p);
    EXPECT_NE (changed.core (more).left, toMode.core (more).left);
    p.chorus = 1;
    changed.m.setParams (p);
    EXPECT_EQ (changed.core (rest).left, toMode.core (rest).left);
}
