#include "Extras.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vx
{
namespace
{
constexpr double kPreMaxSeconds = 2.0;
constexpr double kPreFadeSeconds = 0.03;
// Room past the longest delay so the write never lands on a tap in use.
constexpr int kPreHeadroom = 4;

constexpr double kEnvReleaseSeconds = 0.06;
constexpr double kReductionAttackSeconds = 0.015;
constexpr double kReductionReleaseDbPerSecond = 50.0;
// The ducker starts at -50 dBFS and reaches its full depth 30 dB higher, at -20 dBFS.
constexpr double kDuckFloorDb = 50.0;
constexpr double kDuckSpanDb = 30.0;
constexpr double kDuckDepthDb = 24.0;
// Keeps the logarithm finite for a silent detector.
constexpr double kDetectorFloor = 1e-12;
// Envelopes a little above -20 dBFS and a little below -50 dBFS, where the curve is surely at its
// top or at zero.
constexpr double kSurelyFull = 0.1001;
constexpr double kSurelyNone = 0.00316;

constexpr double kWidthRampSeconds = 0.02;

// Ties away from zero, at least one sample.
int rampSamples (double seconds, double rate)
{
    return std::max (1, static_cast<int> (std::lround (seconds * rate)));
}

// Like std::clamp, but a NaN gives lo instead of passing through.
double clampOrLow (double v, double lo, double hi)
{
    return v > lo ? std::min (v, hi) : lo;
}
} // namespace

void Extras::prepare (double rate)
{
    sampleRate = rate;

    preMax = static_cast<int> (std::ceil (kPreMaxSeconds * rate));
    std::size_t length = 1;
    while (length < static_cast<std::size_t> (preMax + kPreHeadroom))
        length <<= 1;
    preBuffer.assign (length, 0.0f);
    preMask = static_cast<int> (length) - 1;
    fadeLength = rampSamples (kPreFadeSeconds, rate);
    // A target asked for at a higher rate may lie beyond this rate's 2 s.
    preTarget = std::min (preTarget, preMax);
    preWrite = 0;
    preCurrent = preNext = preTarget;
    fadePos = 0;

    envRelease = 1.0 - std::exp (-1.0 / (kEnvReleaseSeconds * rate));
    reductionAttack = 1.0 - std::exp (-1.0 / (kReductionAttackSeconds * rate));
    reductionRelease = kReductionReleaseDbPerSecond / rate;
    envelope = reduction = 0.0;
    releasePowers.assign (static_cast<std::size_t> (kMaxBlock) + 1, 1.0);
    for (std::size_t k = 1; k < releasePowers.size(); ++k)
        releasePowers[k] = releasePowers[k - 1] * (1.0 - envRelease);

    lowCut.prepare (rate);
    highCut.prepare (rate);

    widthLength = rampSamples (kWidthRampSeconds, rate);
    width = widthTarget;
    widthCount = 0;
}

void Extras::set (const Settings& settings)
{
    const double seconds = settings.preSeconds > 0.0 ? settings.preSeconds : 0.0;
    preTarget = static_cast<int> (std::lround (std::min (sampleRate * seconds, static_cast<double> (preMax))));

    duck = static_cast<float> (clampOrLow (settings.duck, 0.0, 1.0));

    lowCut.set (settings.lowCut > kLowCutOffHz, settings.lowCut);
    highCut.set (settings.highCut < kHighCutOffHz, settings.highCut);

    const double w = clampOrLow (settings.width, 0.0, 2.0);
    if (w != widthTarget)
    {
        widthTarget = w;
        widthStep = (w - width) / widthLength;
        widthCount = widthLength;
    }
}

void Extras::reset()
{
    std::fill (preBuffer.begin(), preBuffer.end(), 0.0f);
    preWrite = 0;
    preCurrent = preNext = preTarget;
    fadePos = 0;

    envelope = reduction = 0.0;

    lowCut.reset();
    highCut.reset();

    width = widthTarget;
    widthCount = 0;
}

float Extras::preTap (int delay, float x) const
{
    return delay == 0 ? x : preBuffer[static_cast<std::size_t> ((preWrite - delay) & preMask)];
}

float Extras::preDelay (float x)
{
    preBuffer[static_cast<std::size_t> (preWrite)] = x;

    float out;
    if (fadePos == 0 && preTarget == preCurrent)
    {
        out = preTap (preCurrent, x);
    }
    else
    {
        // Two taps crossfaded, never a moving read: a delay change must not bend the pitch. A new
        // target during the fade waits for it to end.
        int p = fadePos;
        if (p == 0)
        {
            preNext = preTarget;
            p = 1;
        }
        const float a = preTap (preCurrent, x);
        const float b = preTap (preNext, x);
        out = a + (static_cast<float> (p) / static_cast<float> (fadeLength)) * (b - a);
        fadePos = p + 1;
        if (p >= fadeLength)
        {
            preCurrent = preNext;
            fadePos = 0;
        }
    }

    preWrite = (preWrite + 1) & preMask;
    return out;
}

double Extras::duckGain (float level)
{
    const double in = level;
    if (envelope < in)
        envelope = in;
    else
        envelope += envRelease * (in - envelope);

    double target = 0.0;
    if (duck > 0.0f)
    {
        // Well outside the curve's span the logarithm only decides the clamp: skip it there.
        double t;
        if (envelope >= kSurelyFull)
            t = 1.0;
        else if (envelope <= kSurelyNone)
            t = 0.0;
        else
            t = std::clamp ((20.0 * std::log10 (envelope + kDetectorFloor) + kDuckFloorDb) / kDuckSpanDb, 0.0, 1.0);
        target = duck * kDuckDepthDb * t * t * (3.0 - 2.0 * t);
    }

    // Quick to dip, slow and linear in dB to come back, so the tail returns between phrases.
    if (target > reduction)
        reduction += reductionAttack * (target - reduction);
    else
        reduction = std::max (reduction - reductionRelease, target);

    if (reduction == 0.0)
        return 1.0;
    // A settled reduction repeats from sample to sample: its gain is worked out once.
    if (reduction != gainOf)
    {
        gainOf = reduction;
        gain = std::pow (10.0, -reduction / 20.0);
    }
    return gain;
}

void Extras::applyCuts (float& left, float& right)
{
    // An off cut that has faded out costs nothing.
    if (lowCut.engaged || lowCut.amount != 0.0)
        lowCut.tick (left, right);
    if (highCut.engaged || highCut.amount != 0.0)
        highCut.tick (left, right);
}

void Extras::applyWidth (float& left, float& right)
{
    if (widthCount > 0)
    {
        // The last step lands exactly on the target, whatever the rounding of the steps.
        if (--widthCount == 0)
            width = widthTarget;
        else
            width += widthStep;
    }

    if (width != 1.0)
    {
        const double mid = (static_cast<double> (left) + right) * 0.5;
        const double side = width * (static_cast<double> (left) - right) * 0.5;
        left = static_cast<float> (mid + side);
        right = static_cast<float> (mid - side);
    }
}

void Extras::preDelayBlock (const float* in, float* out, int n)
{
    const int size = preMask + 1;
    // Per sample while a crossfade runs, or when a write of the block would land on a place that one
    // of its reads still needs.
    if (fadePos != 0 || preTarget != preCurrent || preCurrent > size - n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = preDelay (in[i]);
        return;
    }
    // A steady delay: the block goes into the line in at most two runs, and comes out of it (or
    // straight through, with no delay) the same way.
    const int firstWrite = std::min (n, size - preWrite);
    std::copy_n (in, firstWrite, preBuffer.data() + preWrite);
    std::copy_n (in + firstWrite, n - firstWrite, preBuffer.data());
    if (preCurrent != 0)
    {
        // Sample i reads place preWrite + i - preCurrent, after the write of sample i.
        const int readAt = (preWrite - preCurrent) & preMask;
        const int firstRead = std::min (n, size - readAt);
        std::copy_n (preBuffer.data() + readAt, firstRead, out);
        std::copy_n (preBuffer.data(), n - firstRead, out + firstRead);
    }
    else if (out != in)
    {
        std::copy_n (in, n, out);
    }
    preWrite = (preWrite + n) & preMask;
}

bool Extras::duckGains (const float* levels, double* gains, int n)
{
    if (duck == 0.0f && reduction == 0.0)
    {
        // Nothing to reduce: the target stays 0, and so the reduction; only the envelope moves on.
        followEnvelope (levels, n);
        return false;
    }
    bool reduced = false;
    for (int i = 0; i < n; ++i)
    {
        gains[i] = duckGain (levels[i]);
        reduced = reduced || gains[i] != 1.0;
    }
    return reduced;
}

// One step is e -> max (x, r x + a e), with a = 1 - r: the attack (e < x gives x) and the release
// (e + r (x - e)) in one, equal but for rounding. A run of steps composes to e -> max (c, d + a^k e),
// so a block splits into eight parts that run side by side (two to a vector register), each from an
// unknown start, composed in order at the end.
void Extras::followEnvelope (const float* levels, int n)
{
    constexpr int kParts = 8;
    const double r = envRelease, a = 1.0 - envRelease;
    for (int from = 0; from < n; from += kMaxBlock)
    {
        const int count = std::min (kMaxBlock, n - from);
        const float* x = levels + from;
        const int part = count / kParts;
        double c[kParts], d[kParts];
#if defined(__SSE2__)
        const __m128d rs = _mm_set1_pd (r), as = _mm_set1_pd (a);
        __m128d cs[kParts / 2], ds[kParts / 2];
        for (int q = 0; q < kParts / 2; ++q)
            cs[q] = ds[q] = _mm_setzero_pd();
        for (int i = 0; i < part; ++i)
        {
            for (int q = 0; q < kParts / 2; ++q)
            {
                const __m128d v = _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (x + 2 * q * part + i),
                                                                 _mm_load_ss (x + (2 * q + 1) * part + i)));
                const __m128d rv = _mm_mul_pd (rs, v);
                cs[q] = _mm_max_pd (v, _mm_add_pd (rv, _mm_mul_pd (as, cs[q])));
                ds[q] = _mm_add_pd (rv, _mm_mul_pd (as, ds[q]));
            }
        }
        for (int q = 0; q < kParts / 2; ++q)
        {
            _mm_storel_pd (c + 2 * q, cs[q]);
            _mm_storeh_pd (c + 2 * q + 1, cs[q]);
            _mm_storel_pd (d + 2 * q, ds[q]);
            _mm_storeh_pd (d + 2 * q + 1, ds[q]);
        }
#else
        for (int q = 0; q < kParts; ++q)
            c[q] = d[q] = 0.0;
        for (int i = 0; i < part; ++i)
        {
            for (int q = 0; q < kParts; ++q)
            {
                const double v = x[q * part + i];
                c[q] = std::max (v, r * v + a * c[q]);
                d[q] = r * v + a * d[q];
            }
        }
#endif
        double e = envelope;
        for (int q = 0; q < kParts; ++q)
            e = std::max (c[q], d[q] + releasePowers[static_cast<std::size_t> (part)] * e);
        for (int i = kParts * part; i < count; ++i)
        {
            const double v = x[i];
            e = std::max (v, r * v + a * e);
        }
        envelope = e;
    }
}

void Extras::applyCutsBlock (float* left, float* right, int n)
{
    // Each cut over the whole block in turn; one that fades out within it stops where applyCuts would.
    for (Cut* cut : { &lowCut, &highCut })
        for (int i = 0; i < n && (cut->engaged || cut->amount != 0.0); ++i)
            cut->tick (left[i], right[i]);
}

void Extras::applyWidthBlock (float* left, float* right, int n)
{
    if (width == 1.0 && widthCount == 0)
        return;
    for (int i = 0; i < n; ++i)
        applyWidth (left[i], right[i]);
}
} // namespace vx
