#include "machine/LeverTables.h"
#include "machine/Reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kCoreRate = 24000.0;

struct Stereo
{
    std::vector<float> left, right;
};

// A prepared reverb with the given levers, fed one impulse and then silence.
struct ReverbFixture
{
    vr::Reverb reverb;

    explicit ReverbFixture (vr::Params p = {})
    {
        reverb.params = p;
        reverb.prepare();
    }

    Stereo impulse (int length, float rearAmt = 0.0f, int32_t pre = 0)
    {
        reverb.pre = reverb.preNext = pre;
        reverb.preFrac = 0.0f;
        reverb.rearAmt = rearAmt;
        Stereo out { std::vector<float> (static_cast<size_t> (length)), std::vector<float> (static_cast<size_t> (length)) };
        for (int n = 0; n < length; ++n)
            reverb.tick (n == 0 ? 1.0f : 0.0f, out.left[static_cast<size_t> (n)], out.right[static_cast<size_t> (n)]);
        return out;
    }
};

int firstNonZero (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return static_cast<int> (i);
    return -1;
}

// Response of a first-order section at normalised angular frequency w.
double magnitude (const vr::FirstOrder& s, double w)
{
    const std::complex<double> z1 = std::polar (1.0, -w);
    return std::abs ((static_cast<double> (s.b0) + static_cast<double> (s.b1) * z1) / (1.0 + static_cast<double> (s.a1) * z1));
}

// The time (s) in which a loop of `length` samples and gain g per pass decays by 60 dB.
double decayTime (int length, double g)
{
    return -3.0 * length / kCoreRate / std::log10 (g);
}

// The frequency (Hz) at which the shelf's gain is the geometric mean of its DC and Nyquist gains.
double shelfCorner (const vr::FirstOrder& s)
{
    const double target = std::sqrt (magnitude (s, 0.0) * magnitude (s, kPi));
    const bool rising = magnitude (s, kPi) > magnitude (s, 0.0);
    double lo = 0.0, hi = kPi;
    for (int i = 0; i < 100; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        if ((magnitude (s, mid) < target) == rising)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi) * kCoreRate / (2.0 * kPi);
}

// RT60 of a signal's energy decay in a band around `centre`, from the Schroeder integral between
// -5 and -25 dB.
double bandDecayTime (const Stereo& ir, double centre)
{
    const double w0 = 2.0 * kPi * centre / kCoreRate, q = 2.0;
    const double alpha = std::sin (w0) / (2.0 * q), a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w0) / a0, a2 = (1.0 - alpha) / a0;
    std::vector<double> energy (ir.left.size());
    for (const auto* ch : { &ir.left, &ir.right })
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (size_t n = 0; n < ch->size(); ++n)
        {
            const double x = (*ch)[n];
            const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            energy[n] += y * y;
        }
    }
    std::vector<double> edc (energy.size() + 1, 0.0);
    for (size_t n = energy.size(); n-- > 0;)
        edc[n] = edc[n + 1] + energy[n];
    auto timeAt = [&] (double db) {
        for (size_t n = 0; n < energy.size(); ++n)
            if (10.0 * std::log10 (edc[n] / edc[0]) <= db)
                return static_cast<double> (n) / kCoreRate;
        return -1.0;
    };
    return 3.0 * (timeAt (-25.0) - timeAt (-5.0));
}
} // namespace

// The record defaults (DECAY 10, LOW DECAY x1.0, HIGH DECAY x0.50): the loop gain gives the mid decay,
// the two shelves bend it to the low and high decay at DC and Nyquist, with their corners where the
// tables put them. Every comb realises the same decay times.
TEST (Reverb, LoopsRealiseTheDecayTablesAtTheDefaultLevers)
{
    ReverbFixture f;
    const auto& r = f.reverb;
    for (size_t k = 0; k < 3; ++k)
    {
        SCOPED_TRACE (testing::Message() << "comb " << k + 1);
        const int len = r.combLen[k];
        const double g = r.loopGain[k];
        EXPECT_NEAR (decayTime (len, g), 2.8864, 1e-4);
        EXPECT_NEAR (decayTime (len, g * magnitude (r.loopLow[k], 0.0) * magnitude (r.loopHigh[k], 0.0)), 2.8443, 1e-3);
        EXPECT_NEAR (decayTime (len, g * magnitude (r.loopLow[k], kPi) * magnitude (r.loopHigh[k], kPi)), 1.2661, 1e-3);
        EXPECT_NEAR (shelfCorner (r.loopLow[k]), 170.4, 0.5);
        EXPECT_NEAR (shelfCorner (r.loopHigh[k]), 5369.6, 2.0);
    }
    // The damped taps on combs 2 and 3 sound like the next pass of their own loop.
    for (size_t k = 0; k < 2; ++k)
    {
        EXPECT_EQ (r.tapLow[k].b0, r.loopLow[k + 1].b0);
        EXPECT_EQ (r.tapLow[k].a1, r.loopLow[k + 1].a1);
        EXPECT_EQ (r.tapHigh[k].b1, r.loopHigh[k + 1].b1);
    }
}

TEST (Reverb, LoopGainAtTheEndsOfTheDecayLever)
{
    struct Case { int time; float comb1; };
    for (const Case c : { Case { 0, 0.2994f }, Case { 15, 0.8824f }, Case { -4, 0.2994f }, Case { 99, 0.8824f } })
    {
        vr::Params p;
        p.time = c.time;
        ReverbFixture f (p);
        EXPECT_NEAR (f.reverb.loopGain[0], c.comb1, 5e-5f) << "DECAY " << c.time;
    }
}

// The first sound of each side: FRONT starts with the early taps (right after 1 sample through
// -0.36, left after 286 through +0.36), REAR with the diffused signal (left 195, right 242); the
// predelay moves everything later.
TEST (Reverb, ImpulseOnsetsOnBothOutputPairs)
{
    const double y0 = 0.6364 * 0.9947776961345957; // the input stage's first output for an impulse
    struct Case { const char* name; float rearAmt; int32_t pre; int left, right; double leftValue, rightValue; };
    const Case cases[] = {
        { "FRONT", 0.0f, 0, 286, 1, 0.36 * y0, -0.36 * y0 },
        { "FRONT, PREDELAY 3", 0.0f, 1548, 286 + 1548, 1 + 1548, 0.36 * y0, -0.36 * y0 },
        { "REAR", 1.0f, 0, 195, 242, 0.638 * 0.70711 * 0.70711 * 0.70711 * y0, -0.638 * 0.70711 * 0.70711 * 0.70711 * y0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ReverbFixture f;
        const auto out = f.impulse (2000, c.rearAmt, c.pre);
        EXPECT_EQ (firstNonZero (out.left), c.left);
        EXPECT_EQ (firstNonZero (out.right), c.right);
        EXPECT_NEAR (out.left[static_cast<size_t> (c.left)], c.leftValue, 1e-5);
        EXPECT_NEAR (out.right[static_cast<size_t> (c.right)], c.rightValue, 1e-5);
    }
}

// The rendered tail, measured in a band around 700 Hz, decays in the mid decay time of the lever (a
// little shorter, as the two shelves already bend the loop gain there) and as the loop predicts.
TEST (Reverb, MeasuredMidBandDecayFollowsTheDecayLever)
{
    const double band = 700.0, w = 2.0 * kPi * band / kCoreRate;
    for (int time : { 4, 7, 10, 15 })
    {
        SCOPED_TRACE (testing::Message() << "DECAY " << time);
        vr::Params p;
        p.time = time;
        ReverbFixture f (p);
        const auto& r = f.reverb;
        const double rtm = vr::tab::RTM[static_cast<size_t> (time)];
        const double predicted = decayTime (r.combLen[0], r.loopGain[0] * magnitude (r.loopLow[0], w) * magnitude (r.loopHigh[0], w));
        const double measured = bandDecayTime (f.impulse (static_cast<int> ((rtm * 1.2 + 0.5) * kCoreRate)), band);
        EXPECT_NEAR (measured / rtm, 1.0, 0.04);
        EXPECT_NEAR (measured / predicted, 1.0, 0.02);
    }
}

// A program change empties the lines but keeps their positions: what follows is exact silence.
TEST (Reverb, ClearedReverbIsSilent)
{
    ReverbFixture f;
    f.impulse (5000);
    const int32_t pos = f.reverb.comb1.pos;
    f.reverb.clear (false);
    EXPECT_EQ (f.reverb.comb1.pos, pos);
    for (int n = 0; n < 20000; ++n)
    {
        float l = 1, r = 1;
        f.reverb.tick (0.0f, l, r);
        ASSERT_EQ (l, 0.0f) << n;
        ASSERT_EQ (r, 0.0f) << n;
    }
}

// The three sweeps wander and reflect, never leaving their 60-sample range.
TEST (Reverb, SweepsStayWithinTheirRange)
{
    ReverbFixture f;
    std::array<double, 3> lo { 1e9, 1e9, 1e9 }, hi { -1e9, -1e9, -1e9 };
    float l, r;
    for (int n = 0; n < 200000; ++n)
    {
        f.reverb.tick (0.0f, l, r);
        for (size_t k = 0; k < 3; ++k)
        {
            lo[k] = std::min (lo[k], f.reverb.sweepPos[k]);
            hi[k] = std::max (hi[k], f.reverb.sweepPos[k]);
        }
    }
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_GE (lo[k], 0.0) << "sweep " << k;
        EXPECT_LE (hi[k], 60.0) << "sweep " << k;
        EXPECT_GT (hi[k] - lo[k], 50.0) << "sweep " << k;
    }
}

// process runs a block of steps stage by stage, writing each line ahead of its reads; it must give what
// the same steps give one tick at a time, bit for bit, in runs shorter and longer than its longest, with
// the predelay at its longest and crossfading, and the output pairs slewing.
TEST (Reverb, ProcessEqualsTickInAnyRuns)
{
    vr::Params p;
    p.time = 15;
    ReverbFixture byTick (p), byBlock (p);
    constexpr int kSteps = 3000;
    std::vector<float> x (kSteps), rear (kSteps), frac (kSteps);
    std::vector<int32_t> pre (kSteps), next (kSteps);
    uint32_t s = 12345;
    for (int n = 0; n < kSteps; ++n)
    {
        s = s * 1664525u + 1013904223u;
        x[static_cast<size_t> (n)] = static_cast<float> (s >> 8) * 0x1p-24f - 0.5f;
        // Longest predelay, crossfading to none over the middle third; FRONT to REAR and back.
        const bool fading = n >= kSteps / 3 && n < 2 * kSteps / 3;
        pre[static_cast<size_t> (n)] = 3 * 516;
        next[static_cast<size_t> (n)] = fading ? 0 : 3 * 516;
        frac[static_cast<size_t> (n)] = fading ? static_cast<float> (n - kSteps / 3) / (kSteps / 3.0f) : 0.0f;
        rear[static_cast<size_t> (n)] = n < kSteps / 2 ? std::min (1.0f, n / 1000.0f) : 0.0f;
    }

    std::vector<float> tickL (kSteps), tickR (kSteps), blockL (kSteps), blockR (kSteps);
    for (size_t n = 0; n < kSteps; ++n)
    {
        byTick.reverb.pre = pre[n];
        byTick.reverb.preNext = next[n];
        byTick.reverb.preFrac = frac[n];
        byTick.reverb.rearAmt = rear[n];
        byTick.reverb.tick (x[n], tickL[n], tickR[n]);
    }
    const int runs[] { 1, 127, 128, 129, 500, 3 };
    for (size_t at = 0, r = 0; at < kSteps; ++r)
    {
        const auto n = std::min (static_cast<size_t> (runs[r % std::size (runs)]), kSteps - at);
        const vr::Reverb::Steps steps { x.data() + at, pre.data() + at, next.data() + at, frac.data() + at, rear.data() + at };
        byBlock.reverb.process (steps, blockL.data() + at, blockR.data() + at, static_cast<int> (n));
        at += n;
    }
    EXPECT_EQ (0, std::memcmp (tickL.data(), blockL.data(), sizeof (float) * kSteps));
    EXPECT_EQ (0, std::memcmp (tickR.data(), blockR.data(), sizeof (float) * kSteps));
    double energy = 0.0;
    for (size_t n = kSteps / 2; n < kSteps; ++n)
        energy += static_cast<double> (blockL[n]) * blockL[n];
    EXPECT_GT (energy, 1.0);
}
