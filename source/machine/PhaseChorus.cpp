#include "Machine.h"

#include "Cpu.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// Programs 2 and 3: a comb whose delay glides to the PHASE lever (Phase), and four randomly drifting
// taps mixed by one of four modes (Chorus). Both take their input from `ram` behind the predelay.
namespace vr
{
namespace
{
// The Phase program's fixed tap on the right, the longest PHASE delay (15 ms).
constexpr int32_t kPhaseFixedTap = 357;

// The Phase delay glides at |D| / 7920 core samples per core sample, but at least 14 per second, so
// that it slows down as it nears the lever's position and still gets there: 0 to 357 in 42349.
constexpr double kPhaseGlide = 0.00012626262626262626;
constexpr double kPhaseGlideMin = 0.0005833333333333334;

// Base delays of the four Chorus taps; the drift generators move each by 0 to 260 more.
constexpr double kChorusTaps[4] { 936, 1133, 707, 1559 };

// Chorus output weights by mode (I to IV) and tap. Mode II is the double-tracked voice.
constexpr float kChorusLeft[4][4] {
    { 1.0f, 0.0f, 0.0f, 0.0f },
    { 0.0f, 0.0f, 1.0f, 0.0f },
    { 0.70711f, 0.0f, 0.70711f, 0.0f },
    { 0.57735f, 0.0f, 0.57735f, 0.57735f },
};
constexpr float kChorusRight[4][4] {
    { 0.0f, 1.0f, 0.0f, 0.0f },
    { 0.0f, 0.0f, 0.0f, 1.0f },
    { 0.0f, 0.70711f, 0.0f, 0.70711f },
    { 0.0f, 0.57735f, 0.57735f, -0.57735f },
};

// The same weights by mode and tap as {left, right, 0, 0}, for the sums side by side.
struct ChorusPairs
{
    alignas (16) float pairs[4][4][4];
    constexpr ChorusPairs() : pairs {}
    {
        for (int m = 0; m < 4; ++m)
            for (int j = 0; j < 4; ++j)
            {
                pairs[m][j][0] = kChorusLeft[m][j];
                pairs[m][j][1] = kChorusRight[m][j];
            }
    }
};
constexpr ChorusPairs kChorusPairTable;
constexpr auto& kChorusPairs = kChorusPairTable.pairs;

// A mode change crossfades over about 50 ms.
constexpr float kModeStep = 0.00083333335f;
} // namespace

void Machine::phaseStep (float x, float& left, float& right) noexcept
{
    ram.write (x);

    if (phaseNow != phaseTarget)
    {
        const double d = phaseTarget - phaseNow;
        const double s = std::max (std::fabs (d) * kPhaseGlide, kPhaseGlideMin);
        if (std::fabs (d) <= s)
            phaseNow = phaseTarget;
        else
            phaseNow += d > 0.0 ? s : -s;
    }

    const float swept = predelayedLin (phaseNow);
    const float d0 = predelayed (0);
    const float d357 = predelayed (kPhaseFixedTap);

    // FRONT adds the taps, REAR subtracts them, which turns the notches into peaks.
    const float k = 2.0f * frontAmt - 1.0f;
    left = (swept + k * d0) * 0.5f;
    right = (swept + k * d357) * 0.5f;
}

void Machine::chorusStep (float x, float& left, float& right) noexcept
{
    const int32_t at = ram.pos;
    ram.writeAt (at, x);
    ram.skip (1);
    const double smooth[4] { drift[0].smooth, drift[1].smooth, drift[2].smooth, drift[3].smooth };
    chorusMix (at + 1, smooth, left, right);
}

VR_CLONED void Machine::chorusSteps (const float* d, double* out, int n) noexcept
{
    const int32_t ramAt = ram.pos;
    constexpr int most = 64;
    alignas (16) double smooth[most][4];
    for (int k = 0; k < n;)
    {
        // Steady steps take their drift positions from one run of the generators.
        const int steady = steadySteps (std::min (n - k, most));
        const int end = k + std::max (steady, 1);
        if (steady == 0)
        {
            scheduleStep();
            for (size_t j = 0; j < 4; ++j)
                smooth[0][j] = drift[j].smooth;
        }
        else
        {
            skipSteady (steady, smooth);
        }
        for (int i = 0; k < end; ++k, ++i)
        {
            ram.writeAt (ramAt + k, inFade * d[k]);
            float left, right;
            chorusMix (ramAt + k + 1, smooth[i], left, right);
            Pair::fromFloats (outFade * left, outFade * right).store (out + 2 * k);
        }
    }
    ram.skip (n);
}

void Machine::chorusMix (int32_t after, const double* smooth, float& left, float& right) noexcept
{
    // The four taps behind the predelay (predelayedLin), side by side; `after` is the place after
    // this step's write.
    float t[4];
    followPredelay (
        [this, after, smooth] (int32_t pre, float (&read)[4]) {
            double d[4];
            for (size_t j = 0; j < 4; ++j)
                d[j] = (pre + (kChorusTaps[j] + smooth[j])) + 1.0;
            ram.linAt4 (after, d, read);
        },
        t);

    // If the lever returns to the mode being faded from, both rows are that mode and it sounds at
    // once; the fraction stays where it was and a later change carries on from there.
    const int32_t q = std::clamp (params.chorus, 0, 3);
    if (modeNow != static_cast<float> (q))
    {
        if (modeFrom < 0)
        {
            modeFrom = static_cast<int32_t> (modeNow);
            modeFrac = kModeStep;
        }
        else
        {
            modeFrac = modeFrac + kModeStep;
            if (modeFrac >= 1.0f)
            {
                modeNow = static_cast<float> (q);
                modeFrom = -1;
            }
        }
    }
    const bool fading = modeFrom >= 0;
    float l = 0.0f, r = 0.0f;
#if defined(__SSE__)
    if (! fading)
    {
        // No mode change running: the weights are the mode's row itself (the fade's terms are zeros),
        // left and right summed side by side in the order of the taps.
        const auto& row = kChorusPairs[q];
        __m128 sums = _mm_setzero_ps();
        for (size_t j = 0; j < 4; ++j)
            sums = _mm_add_ps (sums, _mm_mul_ps (_mm_load_ps (row[j]), _mm_set1_ps (t[j])));
        alignas (16) float both[4];
        _mm_store_ps (both, sums);
        l = both[0];
        r = both[1];
    }
    else
#endif
    {
        const auto a = static_cast<size_t> (fading ? modeFrom : static_cast<int32_t> (modeNow));
        const auto b = static_cast<size_t> (q);
        const float f = fading ? modeFrac : 0.0f;
        for (size_t j = 0; j < 4; ++j)
        {
            const float wl = kChorusLeft[a][j] + (kChorusLeft[b][j] - kChorusLeft[a][j]) * f;
            const float wr = kChorusRight[a][j] + (kChorusRight[b][j] - kChorusRight[a][j]) * f;
            l = l + wl * t[j];
            r = r + wr * t[j];
        }
    }

    if (frontAmt < 1.0f)
    {
        const float m = (l + r) * 0.70711f;
        l = m + (l - m) * frontAmt;
        r = m + (r - m) * frontAmt;
    }
    left = l;
    right = r;
}
} // namespace vr
