#include "Resampler.h"

#include "PowerOfTwo.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vr
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kWindowBeta = 9.0;

// Modified Bessel function of order zero, from the first forty terms of its power series.
double besselI0 (double z)
{
    double sum = 1.0;
    double term = 1.0;
    for (int j = 2; j <= 78; j += 2)
    {
        const double q = z / j;
        term *= q * q;
        sum += term;
    }
    return sum;
}

std::vector<float> buildKernel()
{
    std::vector<float> k (static_cast<size_t> (Resampler::kTableSize), 0.0f);
    const double norm = besselI0 (kWindowBeta);
    const double n = Resampler::kZeroCrossings;
    for (int i = 0; i < Resampler::kTableSize; ++i)
    {
        const double x = static_cast<double> (i) / Resampler::kTableResolution;
        if (x >= n)
            break;
        const double sinc = i == 0 ? 1.0 : std::sin (kPi * x) / (kPi * x);
        const double r = x / n;
        k[static_cast<size_t> (i)] = static_cast<float> (sinc * besselI0 (kWindowBeta * std::sqrt (1.0 - r * r)) / norm);
    }
    return k;
}
} // namespace

const float* Resampler::kernel()
{
    // A function-local static is initialised exactly once, even if two threads arrive together.
    static const std::vector<float> table = buildKernel();
    return table.data();
}

const Resampler::Segment* Resampler::segments()
{
    static const std::vector<Segment> table = [] {
        const float* k = kernel();
        std::vector<Segment> s (static_cast<size_t> (kLastTap) + 1);
        for (size_t i = 0; i < s.size(); ++i)
        {
            const float slope = k[i + 1] - k[i];
            s[i] = { k[i], slope };
        }
        return s;
    }();
    return table.data();
}

void Resampler::init (double sourceRate, double destinationRate)
{
    step = sourceRate / destinationRate;
    scale = std::min (destinationRate / sourceRate, 1.0);
    half = static_cast<int32_t> (std::ceil (kZeroCrossings / scale));
    ring.assign (static_cast<size_t> (nextPowerOfTwo (2 * half + 4)), 0.0f);
    mask = static_cast<int32_t> (ring.size()) - 1;
    pos = 0;
    outPos = 1.0;
    table = kernel();
    segment = segments();
    weights.assign (static_cast<size_t> (2 * half + 2), 0.0);
}

void Resampler::reset()
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    pos = 0;
    outPos = 1.0;
}

// The weights and products run in two lanes that are summed apart and added at the end: one lane takes
// the taps at even places of the window, the other those at odd places. The additions of one lane do
// not wait for the other's, which halves the chain of dependent additions per output. The order differs
// from one running sum over the taps only by double rounding, which the float output does not show.
namespace
{
#if defined(__SSE2__)
using Lanes = __m128d;

Lanes noLanes() noexcept { return _mm_setzero_pd(); }

// Adds v to lane `lane` alone.
Lanes addTo (Lanes l, int lane, double v) noexcept
{
    return _mm_add_pd (l, lane == 0 ? _mm_set_pd (0.0, v) : _mm_set_pd (v, 0.0));
}

double total (Lanes l) noexcept
{
    return _mm_cvtsd_f64 (l) + _mm_cvtsd_f64 (_mm_unpackhi_pd (l, l));
}
#else
struct Lanes
{
    double v[2];
};

Lanes noLanes() noexcept { return { { 0.0, 0.0 } }; }

Lanes addTo (Lanes l, int lane, double v) noexcept
{
    l.v[lane] += v;
    return l;
}

double total (Lanes l) noexcept { return l.v[0] + l.v[1]; }
#endif

// Adds w[j] × x[j] for j < n into lane (j + parity) & 1.
Lanes dot (Lanes lanes, const double* w, const float* x, int n, int parity) noexcept
{
    int j = 0;
    if (parity != 0 && n > 0)
    {
        lanes = addTo (lanes, 1, w[0] * static_cast<double> (x[0]));
        j = 1;
    }
    for (; j + 1 < n; j += 2)
    {
#if defined(__SSE2__)
        const __m128d xs = _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (x + j))));
        lanes = _mm_add_pd (lanes, _mm_mul_pd (_mm_loadu_pd (w + j), xs));
#else
        lanes.v[0] += w[j] * static_cast<double> (x[j]);
        lanes.v[1] += w[j + 1] * static_cast<double> (x[j + 1]);
#endif
    }
    if (j < n)
        lanes = addTo (lanes, 0, w[j] * static_cast<double> (x[j]));
    return lanes;
}
} // namespace

void Resampler::convolve (const float* const* src, int channels, double* acc, double& sum) noexcept
{
    // 256 × (|d| × scale) equals |d| × (256 × scale) to the bit: scaling by a power of two is exact.
    const double tableScale = kTableResolution * scale;
    const double at = outPos;
    const Segment* const seg = segment;
    auto position = [at, tableScale] (int32_t i) { return std::fabs (at + static_cast<double> (i)) * tableScale; };
    auto weight = [seg] (double pt) {
        const auto k = static_cast<int32_t> (pt);
        return seg[k].base + seg[k].slope * (pt - static_cast<double> (k));
    };

    auto i0 = static_cast<int32_t> (std::ceil (-at - half));
    auto i1 = static_cast<int32_t> (std::floor (half - at));
    // The kernel ends at entry 3072. The taps beyond it carry no weight and are left out; they can only
    // lie at the two ends of the range, as the distance from outPos grows towards both.
    while (i0 <= i1 && static_cast<int32_t> (position (i0)) > kLastTap)
        ++i0;
    while (i1 >= i0 && static_cast<int32_t> (position (i1)) > kLastTap)
        --i1;
    const int count = i1 - i0 + 1;

    // Weights in the ring's order, oldest tap (i1) first: place j holds tap i1 - j.
    double* const w = weights.data();
    Lanes weightSum = noLanes();
    int j = 0;
#if defined(__SSE2__)
    const __m128d magnitude = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffll));
    const __m128d scaleV = _mm_set1_pd (tableScale);
    const __m128d origin = _mm_set1_pd (at);
    const __m128d two = _mm_set1_pd (2.0);
    __m128d distance = _mm_set_pd (static_cast<double> (i1 - 1), static_cast<double> (i1));
    for (; j + 1 < count; j += 2, distance = _mm_sub_pd (distance, two))
    {
        const __m128d pt = _mm_mul_pd (_mm_and_pd (_mm_add_pd (origin, distance), magnitude), scaleV);
        const __m128i k = _mm_cvttpd_epi32 (pt);
        const __m128d frac = _mm_sub_pd (pt, _mm_cvtepi32_pd (k));
        const __m128d s0 = _mm_loadu_pd (&seg[_mm_cvtsi128_si32 (k)].base);
        const __m128d s1 = _mm_loadu_pd (&seg[_mm_cvtsi128_si32 (_mm_shuffle_epi32 (k, 1))].base);
        const __m128d wv = _mm_add_pd (_mm_unpacklo_pd (s0, s1), _mm_mul_pd (_mm_unpackhi_pd (s0, s1), frac));
        _mm_storeu_pd (w + j, wv);
        weightSum = _mm_add_pd (weightSum, wv);
    }
#else
    for (; j + 1 < count; j += 2)
    {
        w[j] = weight (position (i1 - j));
        w[j + 1] = weight (position (i1 - j - 1));
        weightSum.v[0] += w[j];
        weightSum.v[1] += w[j + 1];
    }
#endif
    if (j < count)
    {
        w[j] = weight (position (i1 - j));
        weightSum = addTo (weightSum, 0, w[j]);
    }
    sum = total (weightSum);

    // The window of taps runs from `start` upwards in the ring, wrapping at most once.
    const int32_t start = (pos - 1 - i1) & mask;
    const int first = std::min (count, mask + 1 - start);
    for (int c = 0; c < channels; ++c)
    {
        const Lanes lanes = dot (noLanes(), w, src[c] + start, first, 0);
        acc[c] = total (dot (lanes, w + first, src[c], count - first, first & 1));
    }
}
} // namespace vr
