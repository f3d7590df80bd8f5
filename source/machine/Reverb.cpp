#include "Reverb.h"

#include "Allpass.h"
#include "Cpu.h"
#include "LeverTables.h"
#include "Tone.h"
#include "Xorshift.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace vr
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kCoreRate = 24000.0;

// DC blocker of the input stage: a one-pole low-pass at 20 Hz, subtracted from the input.
constexpr double kDcCoef = 0.9947776961345957;

// Early taps behind the predelay: t0..t2 feed the right side, t3..t5 the left; t0 also feeds the loops.
constexpr int32_t kEarlyTaps[6] { 1, 390, 654, 286, 675, 939 };
// Weights of the early taps: the left side mirrors the right one with opposite signs.
constexpr float kEarlyA = 0.36f, kEarlyB = 0.255f, kEarlyC = 0.225f;

// Base delays of the swept output taps. Each is moved by one of the three sweeps:
// comb1 by m1, m2, m3; comb2 (b1, b2, b3) by m2, m3, m1; comb3 (c1, c2, c3) by m1, m2, m3.
constexpr double kComb1Taps[3] { 550, 1298, 1678 };
constexpr double kComb2Taps[3] { 2281, 1254, 1860 };
constexpr double kComb3Taps[3] { 2522, 1061, 2144 };
constexpr float kFixedTapGain[3] { 0.8325f, 0.75f, 0.75f };

// Signs of each tap (a1 a2 a3 b1 b2 b3 c1 c2 c3 f1 f2 f3) in the four output sums S1 to S4.
alignas (16) constexpr float kOutputSignsByTap[12][4] {
    { +1, -1, -1, +1 }, { -1, +1, -1, +1 }, { -1, -1, -1, -1 },   // a1 a2 a3
    { -1, +1, -1, +1 }, { +1, +1, +1, +1 }, { -1, +1, +1, -1 },   // b1 b2 b3
    { +1, -1, -1, +1 }, { +1, -1, +1, -1 }, { -1, -1, -1, -1 },   // c1 c2 c3
    { -1, -1, +1, +1 }, { -1, -1, +1, +1 }, { +1, +1, -1, -1 },   // f1 f2 f3
};
constexpr float kOutputScale = 0.6247f;

// The FRONT left line is read this much further back than the right one.
constexpr int32_t kFrontLeftExtra = 285;
// The REAR right taps lie this much further back than the left ones.
constexpr int32_t kRearRightExtra = 47;

// The level follows its target with a one-pole glide of 1/600 per core sample.
constexpr float kLevelGlide = 0.0016666667f;

constexpr uint32_t kSweepSeed = 250;
// Mean slope and spread of each sweep, in hundredths of a core sample per core sample.
constexpr double kSweepMean[3] { 0.392, 0.284, 0.283 };
constexpr double kSweepSpread[3] { 0.25, 0.21, 0.13 };

FirstOrder lowShelf (double u, double r)
{
    const double d = u / r + 1.0;
    FirstOrder s;
    s.b0 = static_cast<float> ((r * u + 1.0) / d);
    s.b1 = static_cast<float> ((r * u - 1.0) / d);
    s.a1 = static_cast<float> ((u / r - 1.0) / d);
    return s;
}

FirstOrder highShelf (double w, double s)
{
    const double d = 1.0 / s + w;
    FirstOrder f;
    f.b0 = static_cast<float> ((s + w) / d);
    f.b1 = static_cast<float> ((w - s) / d);
    f.a1 = static_cast<float> ((w - 1.0 / s) / d);
    return f;
}

// Keeps the section's state, replaces its coefficients.
void setCoefficients (FirstOrder& target, const FirstOrder& from)
{
    target.b0 = from.b0;
    target.b1 = from.b1;
    target.a1 = from.a1;
}

// The three loops' damping and gain over a run of steps, their states held in registers until keep.
// Each lane runs the float steps of its loop's sections in their order: bit for bit what the sections
// give one by one.
class Loops
{
public:
#if defined(__SSE__)
    explicit Loops (const Reverb::LoopLanes& l)
        : lowB0 (_mm_load_ps (l.lowB0)), lowB1 (_mm_load_ps (l.lowB1)), lowA1 (_mm_load_ps (l.lowA1)),
          highB0 (_mm_load_ps (l.highB0)), highB1 (_mm_load_ps (l.highB1)), highA1 (_mm_load_ps (l.highA1)),
          gain (_mm_load_ps (l.gain)), lowX1 (_mm_load_ps (l.lowX1)), lowY1 (_mm_load_ps (l.lowY1)),
          highX1 (_mm_load_ps (l.highX1)), highY1 (_mm_load_ps (l.highY1))
    {
    }

    void keep (Reverb::LoopLanes& l) const noexcept
    {
        _mm_store_ps (l.lowX1, lowX1);
        _mm_store_ps (l.lowY1, lowY1);
        _mm_store_ps (l.highX1, highX1);
        _mm_store_ps (l.highY1, highY1);
    }

    // What each comb takes: in less the loop's gain times its damped read r[k].
    void feed (float in, float r1, float r2, float r3, float* w) noexcept
    {
        const __m128 reads = _mm_setr_ps (r1, r2, r3, 0.0f);
        const __m128 low = section (reads, lowB0, lowB1, lowA1, lowX1, lowY1);
        const __m128 high = section (low, highB0, highB1, highA1, highX1, highY1);
        _mm_store_ps (w, _mm_sub_ps (_mm_set1_ps (in), _mm_mul_ps (gain, high)));
    }

private:
    static __m128 section (__m128 x, __m128 b0, __m128 b1, __m128 a1, __m128& x1, __m128& y1) noexcept
    {
        const __m128 y = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (b0, x), _mm_mul_ps (b1, x1)), _mm_mul_ps (a1, y1));
        x1 = x;
        y1 = y;
        return y;
    }

    __m128 lowB0, lowB1, lowA1, highB0, highB1, highA1, gain;
    __m128 lowX1, lowY1, highX1, highY1;
#else
    explicit Loops (Reverb& r) : reverb (r) {}
    void keep (Reverb::LoopLanes&) const noexcept {}

    void feed (float in, float r1, float r2, float r3, float* w) noexcept
    {
        auto& r = reverb;
        w[0] = in - r.loopGain[0] * r.loopHigh[0].tick (r.loopLow[0].tick (r1));
        w[1] = in - r.loopGain[1] * r.loopHigh[1].tick (r.loopLow[1].tick (r2));
        w[2] = in - r.loopGain[2] * r.loopHigh[2].tick (r.loopLow[2].tick (r3));
    }

private:
    Reverb& reverb;
#endif
};
} // namespace

void Reverb::prepare()
{
    input.prepare (4096);
    ap1.prepare (64);
    ap2.prepare (256);
    ap3.prepare (512);
    diffused.prepare (512);
    comb1.prepare (4096);
    comb2.prepare (4096);
    comb3.prepare (4096);
    for (auto* line : { &out1, &out2, &out3, &out4 })
        line->prepare (2048);

    apLen = { 41, 132, 356 };
    combLen = { 2009, 2280, 2523 };
    fixedTap = { 2008, 724, 1631 };
    frontOffset = 1;
    rearOffset = 195;
    startSweeps();
    dcCoef = kDcCoef;
    snapLevel = true;
    setParams (params);
}

void Reverb::setParams (const Params& p)
{
    // Nominal decay (s) of each DECAY position, as the level normalisation knows it.
    static constexpr double T[16] { 0.43, 0.6, 0.81, 0.99, 1.25, 1.51, 1.79, 2.01,
                                    2.27, 2.49, 2.78, 3.01, 3.27, 3.61, 3.97, 4.43 };

    params = p;
    const auto d = static_cast<size_t> (std::clamp (p.time, 0, 15));
    const auto lo = static_cast<size_t> (std::clamp (p.lf, 0, 3));
    const auto hi = static_cast<size_t> (std::clamp (p.hf, 0, 3));

    const double rtm = tab::RTM[d];
    const double rtl = tab::RTL[d][lo];
    const double rth = tab::RTH[d][hi];
    const double u = std::tan (kPi * tab::FL[d][lo] / kCoreRate);
    const double w = std::tan (kPi * tab::FH[d][hi] / kCoreRate);

    for (size_t k = 0; k < 3; ++k)
    {
        // Gains per pass that give a 60 dB decay in rtm, rtl and rth seconds.
        const double e = -3.0 * combLen[k] / kCoreRate;
        const double gm = std::pow (10.0, e / rtm);
        const double gl = std::pow (10.0, e / rtl);
        const double gh = std::pow (10.0, e / rth);
        loopGain[k] = static_cast<float> (gm);

        // Shelves that bend the mid gain to gl at DC and to gh at Nyquist.
        const auto low = lowShelf (u, std::sqrt (gl / gm));
        const auto high = highShelf (w, std::sqrt (gh / gm));
        setCoefficients (loopLow[k], low);
        setCoefficients (loopHigh[k], high);
        if (k > 0)
        {
            setCoefficients (tapLow[k - 1], low);
            setCoefficients (tapHigh[k - 1], high);
        }
    }

    for (size_t k = 0; k < 3; ++k)
    {
        loopLanes.lowB0[k] = loopLow[k].b0;
        loopLanes.lowB1[k] = loopLow[k].b1;
        loopLanes.lowA1[k] = loopLow[k].a1;
        loopLanes.highB0[k] = loopHigh[k].b0;
        loopLanes.highB1[k] = loopHigh[k].b1;
        loopLanes.highA1[k] = loopHigh[k].a1;
        loopLanes.gain[k] = loopGain[k];
    }

    levelTarget = static_cast<float> (levelScale * std::sqrt ((T[d] * 0.0575 + 0.0453) / tab::EN[d]));
    if (snapLevel)
        level = levelTarget;
}

void Reverb::clear (bool full)
{
    for (auto* line : { &input, &ap1, &ap2, &ap3, &diffused, &comb1, &comb2, &comb3, &out1, &out2, &out3, &out4 })
        line->clear (full);
    for (auto* s : { &tapLow[0], &tapLow[1], &tapHigh[0], &tapHigh[1], &loopLow[0], &loopLow[1], &loopLow[2],
                     &loopHigh[0], &loopHigh[1], &loopHigh[2] })
        s->reset();
    for (float* state : { loopLanes.lowX1, loopLanes.lowY1, loopLanes.highX1, loopLanes.highY1 })
        std::fill (state, state + 4, 0.0f);
    dcState = h1 = h2 = h3 = y1 = 0.0f;
}

void Reverb::reset()
{
    clear (true);
    startSweeps();
    snapLevel = true;
    setParams (params);
}

void Reverb::startSweeps() noexcept
{
    sweepCount = 0;
    sweepRng = kSweepSeed;
    sweepPos = {};
    sweepSlope = {};
    sweepUp = { true, true, true };
}

void Reverb::drawSlopes() noexcept
{
    // Each slope is its mean plus a near-normal deviation: four uniforms less 2, scaled by sqrt(3) to
    // unit variance.
    const double q = std::sqrt (50.0 / sweepPeriodMs) * std::sqrt (3.0);
    for (size_t k = 0; k < 3; ++k)
    {
        double sum = 0.0;
        for (int j = 0; j < 4; ++j)
        {
            sweepRng = xorshift32 (sweepRng);
            sum += static_cast<double> (sweepRng >> 8) * 0x1p-24;
        }
        sweepSlope[k] = 0.01 * (kSweepMean[k] + kSweepSpread[k] * q * (sum - 2.0));
    }
    sweepCount = std::max (static_cast<int32_t> (std::lround (sweepPeriodMs * 24.0)), 1) - 1;
}

void Reverb::advanceSweeps() noexcept
{
    const double e = sweepMs * 0.001 * kCoreRate;
    if (--sweepCount < 0)
        drawSlopes();
    for (size_t k = 0; k < 3; ++k)
    {
        double p = sweepUp[k] ? sweepPos[k] + sweepSlope[k] : sweepPos[k] - sweepSlope[k];
        // Reflect at both ends, so a swept tap never leaves its 60-sample range.
        if (p >= e)
        {
            p = 2.0 * e - p;
            sweepUp[k] = ! sweepUp[k];
        }
        else if (p <= 0.0)
        {
            p = -p;
            sweepUp[k] = ! sweepUp[k];
        }
        sweepPos[k] = p;
    }
}

void Reverb::tick (float x, float& left, float& right) noexcept
{
    const Steps one { &x, &pre, &preNext, &preFrac, &rearAmt };
    process (one, &left, &right, 1);
}

void Reverb::process (const Steps& steps, float* left, float* right, int n) noexcept
{
    for (int done = 0; done < n;)
    {
        const int run = std::min (n - done, kMostSteps);
        const Steps part { steps.x + done, steps.pre + done, steps.preNext + done, steps.preFrac + done,
                           steps.rearAmt + done };
        processRun (part, left + done, right + done, run);
        done += run;
    }
}

VR_CLONED void Reverb::processRun (const Steps& steps, float* left, float* right, int n) noexcept
{
    if (n <= 0)
        return;
    snapLevel = false;

    // The input stage, the early taps behind the predelay, the allpasses and the loops, step by step:
    // each loop reads its comb a whole loop back, damps it and writes it again. The states that carry
    // from step to step stay in registers over the run.
    const int32_t inputAt = input.pos, ap1At = ap1.pos, ap2At = ap2.pos, ap3At = ap3.pos, diffusedAt = diffused.pos;
    const int32_t at1 = comb1.pos, at2 = comb2.pos, at3 = comb3.pos;
    const auto loopScale = static_cast<float> (loopInput);
    const auto dcKeep = 1.0 - dcCoef;
    const float glideTarget = levelTarget;
    float glide = level, dc = dcState, t1 = h1, t2 = h2, t3 = h3, tOut = y1;
#if defined(__SSE__)
    Loops loops (loopLanes);
#else
    Loops loops (*this);
#endif
    for (int k = 0; k < n; ++k)
    {
        glide = glide + (glideTarget - glide) * kLevelGlide;
        levels[static_cast<size_t> (k)] = glide;
        const float x = steps.x[k];
        dc = static_cast<float> (dcKeep * x + dcCoef * dc);
        const float h = x - dc;
        const int32_t at = inputAt + k;
        input.writeAt (at, tone (kReverbTone, h, t1, t2, t3, tOut));

        const int32_t preNow = steps.pre[k];
        float t[6];
        for (int i = 0; i < 6; ++i)
            t[i] = input.readAt (at, preNow + kEarlyTaps[i]);
        const float frac = steps.preFrac[k];
        if (frac > 0.0f)
            for (int i = 0; i < 6; ++i)
                t[i] = t[i] + (input.readAt (at, steps.preNext[k] + kEarlyTaps[i]) - t[i]) * frac;

        earlyRight[static_cast<size_t> (k)] = kEarlyB * t[1] - kEarlyA * t[0] - kEarlyC * t[2];
        earlyLeft[static_cast<size_t> (k)] = kEarlyA * t[3] - kEarlyB * t[4] + kEarlyC * t[5];

        const float a = allpassAt (ap3, ap3At + k, apLen[2],
                                   allpassAt (ap2, ap2At + k, apLen[1], allpassAt (ap1, ap1At + k, apLen[0], t[0])));
        diffused.writeAt (diffusedAt + k, a);
        alignas (16) float w[4];
        loops.feed (loopScale * a, comb1.readAt (at1 + k, combLen[0]), comb2.readAt (at2 + k, combLen[1]),
                    comb3.readAt (at3 + k, combLen[2]), w);
        comb1.writeAt (at1 + k, w[0]);
        comb2.writeAt (at2 + k, w[1]);
        comb3.writeAt (at3 + k, w[2]);
    }
    for (auto* line : { &input, &ap1, &ap2, &ap3, &diffused, &comb1, &comb2, &comb3 })
        line->skip (n);
    loops.keep (loopLanes);
    level = glide;
    dcState = dc;
    h1 = t1;
    h2 = t2;
    h3 = t3;
    y1 = tOut;

    // The output taps, as each step read them before its own write to the combs.
    const auto g = static_cast<float> (tapGain);
    const auto early = static_cast<float> (earlyGain);
    const auto gr = static_cast<float> (rearGain * earlyGain);
    const float gainB = g * loopGain[1], gainC = g * loopGain[2];
    FirstOrder lowB = tapLow[0], highB = tapHigh[0], lowC = tapLow[1], highC = tapHigh[1];
    const int32_t o1 = out1.pos, o2 = out2.pos, o3 = out3.pos, o4 = out4.pos;
    for (int k = 0; k < n; ++k)
    {
        advanceSweeps();
        const double m1 = sweepPos[0], m2 = sweepPos[1], m3 = sweepPos[2];
        const int32_t c1 = at1 + k, c2 = at2 + k, c3 = at3 + k;
        const float taps[12] {
            g * comb1.linAt (c1, kComb1Taps[0] + m1),
            g * comb1.linAt (c1, kComb1Taps[1] + m2),
            g * comb1.linAt (c1, kComb1Taps[2] + m3),
            gainB * highB.tick (lowB.tick (comb2.linAt (c2, kComb2Taps[0] + m2))),
            g * comb2.linAt (c2, kComb2Taps[1] + m3),
            g * comb2.linAt (c2, kComb2Taps[2] + m1),
            gainC * highC.tick (lowC.tick (comb3.linAt (c3, kComb3Taps[0] + m1))),
            g * comb3.linAt (c3, kComb3Taps[1] + m2),
            g * comb3.linAt (c3, kComb3Taps[2] + m3),
            kFixedTapGain[0] * comb1.readAt (c1, fixedTap[0]),
            kFixedTapGain[1] * comb2.readAt (c2, fixedTap[1]),
            kFixedTapGain[2] * comb3.readAt (c3, fixedTap[2]),
        };
        // The four sums side by side, one per lane; a sign is exactly ±1, so each lane adds or
        // subtracts its taps in the table's order whichever way it is computed.
        float s[4];
#if defined(__SSE__)
        __m128 sums = _mm_mul_ps (_mm_load_ps (kOutputSignsByTap[0]), _mm_set1_ps (taps[0]));
        for (int j = 1; j < 12; ++j)
            sums = _mm_add_ps (sums, _mm_mul_ps (_mm_load_ps (kOutputSignsByTap[j]), _mm_set1_ps (taps[j])));
        _mm_storeu_ps (s, sums);
#else
        for (int q = 0; q < 4; ++q)
        {
            float sum = kOutputSignsByTap[0][q] * taps[0];
            for (int j = 1; j < 12; ++j)
                sum = sum + kOutputSignsByTap[j][q] * taps[j];
            s[q] = sum;
        }
#endif
        out1.writeAt (o1 + k, kOutputScale * s[0]);
        out2.writeAt (o2 + k, kOutputScale * s[1]);
        out3.writeAt (o3 + k, kOutputScale * s[2]);
        out4.writeAt (o4 + k, kOutputScale * s[3]);

        // The output lines as they stand after this step's write.
        const float lv = levels[static_cast<size_t> (k)];
        float l = early * earlyLeft[static_cast<size_t> (k)] + lv * out1.readAt (o1 + k + 1, frontOffset + kFrontLeftExtra);
        float r = early * earlyRight[static_cast<size_t> (k)] + lv * out2.readAt (o2 + k + 1, frontOffset);
        const float rear = steps.rearAmt[k];
        if (rear > 0.0f)
        {
            // The diffused line as it stood after this step's write.
            const int32_t d = diffusedAt + k + 1;
            const float rl = -gr * diffused.readAt (d, rearTap) + lv * out3.readAt (o3 + k + 1, rearOffset);
            const float rr = gr * diffused.readAt (d, rearTap + kRearRightExtra)
                           + lv * out4.readAt (o4 + k + 1, rearOffset + kRearRightExtra);
            l = l + (rl - l) * rear;
            r = r + (rr - r) * rear;
        }
        left[k] = l;
        right[k] = r;
    }
    for (auto* line : { &out1, &out2, &out3, &out4 })
        line->skip (n);
    tapLow[0] = lowB;
    tapHigh[0] = highB;
    tapLow[1] = lowC;
    tapHigh[1] = highC;
}
} // namespace vr
