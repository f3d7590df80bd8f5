#include "Resampler.h"

#include "Cpu.h"
#include "PowerOfTwo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The wide sums are compiled for AVX2 and FMA function by function and run only where the processor
// has them: the rest of the program stays plain x86-64.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VR_WIDE_SUMS 1
#define VR_WIDE __attribute__ ((target ("avx2,fma")))
// Everything a wide block loop calls is inlined into it, so that the sums run in its registers.
#define VR_WIDE_LOOP __attribute__ ((target ("avx2,fma"), flatten))
#include <immintrin.h>
#else
#define VR_WIDE_SUMS 0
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

Resampler::Strided Resampler::strided (double scale)
{
    // One regrouped table per stride, built on first use; the machine meets 256 (scale 1), 128 (from
    // 96 kHz) and 64 (from 192 kHz).
    struct Table
    {
        int stride;
        std::vector<double> base, slope;
    };
    auto build = [] (int stride) {
        Table t { stride, std::vector<double> (kLastTap + 1), std::vector<double> (kLastTap + 1) };
        const Segment* seg = segments();
        const int perResidue = (kLastTap + 1) / stride;
        for (int k = 0; k <= kLastTap; ++k)
        {
            const auto at = static_cast<size_t> ((k % stride) * perResidue + k / stride);
            t.base[at] = seg[k].base;
            t.slope[at] = seg[k].slope;
        }
        return t;
    };
    static const Table tables[] { build (256), build (128), build (64) };

    for (const auto& t : tables)
        if (kTableResolution * scale == static_cast<double> (t.stride))
            return { t.stride, t.base.data(), t.slope.data() };
    return {};
}

void Resampler::init (double sourceRate, double destinationRate, bool phaseTable)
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
    byStride = strided (scale);
    weights.assign (static_cast<size_t> (2 * half + 2), 0.0);
    wide = wideSumsSupported();
    whole = 1;
    phase = 0;
    if (! (phaseTable && buildPhaseTable (sourceRate, destinationRate)))
    {
        phaseCount = 0;
        phaseWeights = {};
        history = {};
    }
    pos = lineStart();
}

void Resampler::reset()
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    std::fill (history.begin(), history.end(), 0.0);
    pos = lineStart();
    outPos = 1.0;
    whole = 1;
    phase = 0;
}

bool Resampler::sameStateAs (const Resampler& other) const noexcept
{
    if (! (pos == other.pos && whole == other.whole && phase == other.phase
           && std::memcmp (&outPos, &other.outPos, sizeof outPos) == 0 && ring.size() == other.ring.size()
           && history.size() == other.history.size()))
        return false;
    if (phaseCount == 0)
        return std::memcmp (ring.data(), other.ring.data(), ring.size() * sizeof (float)) == 0;
    // With a phase table the samples are in the line. A window reaches at most phaseLast + half + 2
    // samples behind pos (its oldest tap, read once a push has left the position at most half + 1
    // behind the newest sample); the line further back is never read again.
    const int32_t reach = std::min (pos, phaseLast + half + 2);
    return std::memcmp (history.data() + pos - reach, other.history.data() + pos - reach,
                        static_cast<size_t> (reach) * sizeof (double))
        == 0;
}

void Resampler::takeStateOf (const Resampler& other) noexcept
{
    if (phaseCount == 0)
    {
        std::copy (other.ring.begin(), other.ring.end(), ring.begin());
    }
    else
    {
        // Only what a window can still read (as sameStateAs compares it): the rest is never read again.
        const int32_t reach = std::min (other.pos, phaseLast + half + 2);
        std::copy_n (other.history.begin() + (other.pos - reach), reach, history.begin() + (other.pos - reach));
    }
    pos = other.pos;
    whole = other.whole;
    phase = other.phase;
    outPos = other.outPos;
}

namespace
{
// Past these the weights are worked out per output: 256 kB of weights at most per converter. The
// machine's common rates need far less, 22050 Hz the most (320 positions from it, 147 to it).
constexpr int64_t kMaxPhases = 1024;
constexpr int64_t kMaxPhaseWeights = 32768;

bool isWholeRate (double rate) noexcept
{
    return rate >= 1.0 && rate <= 16777216.0 && rate == std::floor (rate);
}
} // namespace

bool Resampler::buildPhaseTable (double sourceRate, double destinationRate)
{
    if (! isWholeRate (sourceRate) || ! isWholeRate (destinationRate))
        return false;
    const auto source = static_cast<int64_t> (sourceRate), destination = static_cast<int64_t> (destinationRate);
    const int64_t divisor = std::gcd (source, destination);
    const int64_t p = source / divisor, q = destination / divisor;
    const int64_t longest = 2 * half + 4;   // a window's taps, made whole fours
    if (q > kMaxPhases || q * longest > kMaxPhaseWeights)
        return false;

    phaseCount = static_cast<int32_t> (q);
    stepWhole = static_cast<int32_t> (p / q);
    stepPhase = static_cast<int32_t> (p % q);
    phaseUnit = 1.0 / static_cast<double> (q);
    history.assign (ring.size() + kLine, 0.0);

    // Tap j of phase b lies |j q + b| / q source samples from the output, which scale = min(q / p, 1)
    // makes 256 |j q + b| / max(p, q) table entries: its entry and fraction come out exact. The taps
    // within the kernel are next to each other, from j = half down to -half at most.
    const int64_t entryDivisor = std::max (p, q);
    auto entry = [&] (int64_t b, int64_t j) { return 256 * std::llabs (j * q + b); };
    int64_t newest = half, oldest = -half;
    for (int64_t b = 0; b < q; ++b)
        for (int64_t j = half; j >= -half; --j)
            if (entry (b, j) / entryDivisor <= kLastTap)
            {
                newest = std::min (newest, j);
                oldest = std::max (oldest, j);
            }
    // The window is made whole fours of taps long, for the wide sums, by older taps of weight zero:
    // with the oldest at most half + 3 the window still lies within the ring's length of samples
    // that the line keeps.
    oldest = newest + (oldest - newest + 4) / 4 * 4 - 1;
    phaseLast = static_cast<int32_t> (oldest);
    phaseLength = static_cast<int32_t> (oldest - newest + 1);
    phaseWeights.assign (static_cast<size_t> (q * phaseLength), 0.0);

    const Segment* const seg = segments();
    for (int64_t b = 0; b < q; ++b)
    {
        double* const w = phaseWeights.data() + b * phaseLength;
        double sum = 0.0;
        for (int64_t j = oldest; j >= newest; --j)
        {
            const int64_t at = entry (b, j);
            const int64_t k = at / entryDivisor;
            if (k > kLastTap)
                continue;
            const double frac = static_cast<double> (at % entryDivisor) / static_cast<double> (entryDivisor);
            const double weight = seg[k].base + seg[k].slope * frac;
            w[oldest - j] = weight;
            sum += weight;
        }
        // Dividing by the weights actually used gives exact unity gain at every position.
        for (int m = 0; m < phaseLength; ++m)
            w[m] /= sum;
    }
    return true;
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
#if defined(__SSE2__)
    // Four at a time, each pair added in turn.
    for (; j + 3 < n; j += 4)
    {
        const __m128 xs = _mm_loadu_ps (x + j);
        lanes = _mm_add_pd (lanes, _mm_mul_pd (_mm_loadu_pd (w + j), _mm_cvtps_pd (xs)));
        lanes = _mm_add_pd (lanes, _mm_mul_pd (_mm_loadu_pd (w + j + 2), _mm_cvtps_pd (_mm_movehl_ps (xs, xs))));
    }
#endif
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

// The phase table's sums: per channel four lanes, taps 4n and 4n + 1 in the first pair, 4n + 2 and
// 4n + 3 in the second, so that four chains of additions run side by side; their order differs from
// one running sum only by double rounding.
namespace
{
#if defined(__SSE2__)
template <int Channels>
void weighHistory (const double* w, const double* const* x, int n, double* acc) noexcept
{
    __m128d low[Channels], high[Channels];
    for (int c = 0; c < Channels; ++c)
        low[c] = high[c] = _mm_setzero_pd();
    int j = 0;
    for (; j + 3 < n; j += 4)
    {
        const __m128d wLow = _mm_loadu_pd (w + j), wHigh = _mm_loadu_pd (w + j + 2);
        for (int c = 0; c < Channels; ++c)
        {
            low[c] = _mm_add_pd (low[c], _mm_mul_pd (wLow, _mm_loadu_pd (x[c] + j)));
            high[c] = _mm_add_pd (high[c], _mm_mul_pd (wHigh, _mm_loadu_pd (x[c] + j + 2)));
        }
    }
    if (j + 1 < n)
    {
        const __m128d wLow = _mm_loadu_pd (w + j);
        for (int c = 0; c < Channels; ++c)
            low[c] = _mm_add_pd (low[c], _mm_mul_pd (wLow, _mm_loadu_pd (x[c] + j)));
        j += 2;
    }
    if (j < n)
        for (int c = 0; c < Channels; ++c)
            high[c] = _mm_add_sd (high[c], _mm_mul_sd (_mm_load_sd (w + j), _mm_load_sd (x[c] + j)));
    for (int c = 0; c < Channels; ++c)
    {
        const __m128d both = _mm_add_pd (low[c], high[c]);
        acc[c] = _mm_cvtsd_f64 (both) + _mm_cvtsd_f64 (_mm_unpackhi_pd (both, both));
    }
}
#else
template <int Channels>
void weighHistory (const double* w, const double* const* x, int n, double* acc) noexcept
{
    for (int c = 0; c < Channels; ++c)
    {
        double lanes[4] {};
        for (int j = 0; j < n; ++j)
            lanes[j & 3] += w[j] * x[c][j];
        acc[c] = (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
    }
}
#endif

struct PlainSums
{
    template <int Channels>
    static void run (const double* w, const double* const* x, int n, double* acc) noexcept
    {
        weighHistory<Channels> (w, x, n, acc);
    }
};

#if VR_WIDE_SUMS
// Per channel two chains of fused multiply-adds four taps wide, taps 8n .. 8n + 3 in the first and
// 8n + 4 .. 8n + 7 in the second. The phase table's windows are whole fours of taps. Each channel's
// operations are the same however many channels run, so a pair gives what two converters would.
struct WideSums
{
    VR_WIDE static double total (__m256d first, __m256d second) noexcept
    {
        const __m256d both = _mm256_add_pd (first, second);
        const __m128d half = _mm_add_pd (_mm256_castpd256_pd128 (both), _mm256_extractf128_pd (both, 1));
        return _mm_cvtsd_f64 (_mm_add_sd (half, _mm_unpackhi_pd (half, half)));
    }

    template <int Channels>
    VR_WIDE static void run (const double* w, const double* const* x, int n, double* acc) noexcept
    {
        __m256d first[Channels], second[Channels];
        for (int c = 0; c < Channels; ++c)
            first[c] = second[c] = _mm256_setzero_pd();
        int j = 0;
        for (; j + 7 < n; j += 8)
        {
            const __m256d w0 = _mm256_loadu_pd (w + j), w1 = _mm256_loadu_pd (w + j + 4);
            for (int c = 0; c < Channels; ++c)
            {
                first[c] = _mm256_fmadd_pd (w0, _mm256_loadu_pd (x[c] + j), first[c]);
                second[c] = _mm256_fmadd_pd (w1, _mm256_loadu_pd (x[c] + j + 4), second[c]);
            }
        }
        if (j < n)
        {
            const __m256d w0 = _mm256_loadu_pd (w + j);
            for (int c = 0; c < Channels; ++c)
                first[c] = _mm256_fmadd_pd (w0, _mm256_loadu_pd (x[c] + j), first[c]);
        }
        for (int c = 0; c < Channels; ++c)
            acc[c] = total (first[c], second[c]);
    }
};
#endif
} // namespace

bool Resampler::wideSumsSupported() noexcept
{
#if VR_WIDE_SUMS
    return cpu::hasAvx2AndFma();
#else
    return false;
#endif
}

// The loops of a block through the phase table, written once for both forms of the sums. Each form
// gets its own copy of the loop, compiled for its instruction set, so that the sums are inlined in it.
struct Resampler::PhaseBlocks
{
    template <class Sums>
    [[gnu::always_inline]] static inline void weigh (const Resampler& rs, const Position& at, const double* const* src,
                                                     int channels, double* acc) noexcept
    {
        const double* const w = rs.phaseWeights.data() + static_cast<ptrdiff_t> (at.phase) * rs.phaseLength;
        // Tap i = phaseLast - whole is the oldest.
        const int32_t start = at.pos - 1 - rs.phaseLast + at.whole;
        const double* const x[2] { src[0] + start, src[channels - 1] + start };
        if (channels == 1)
            Sums::template run<1> (w, x, rs.phaseLength, acc);
        else
            Sums::template run<2> (w, x, rs.phaseLength, acc);
    }

    // n pushes into `Channels` converters that move alike, `rs[0]`'s position leading: the whole
    // block is written into the lines piece by piece, and each piece's outputs are then found from
    // the position alone. Output k of a piece is complete after push r = whole + (phase > 0) + half
    // of it, with whole as it stood at the piece's start; its window then starts at
    // (pos + r) - 1 - phaseLast + (whole - r), so r drops out. made[i] counts the outputs up to push i:
    // each output marks the push that completes it, and the counts run on from mark to mark.
    template <class Sums, int Channels>
    [[gnu::always_inline]] static inline int32_t block (Resampler* const* rs, const float* const* x, int n,
                                                        float* const* out, int32_t* made) noexcept
    {
        Resampler& lead = *rs[0];
        Position at = lead.position();
        const double* line[Channels];
        for (int c = 0; c < Channels; ++c)
            line[c] = rs[c]->history.data();
        const double* const weights = lead.phaseWeights.data();
        const int32_t length = lead.phaseLength;
        int32_t count = 0;
        for (int i = 0; i < n;)
        {
            // The other line moves with the lead's.
            for (int c = 1; c < Channels; ++c)
            {
                int32_t place = at.pos;
                rs[c]->makeRoom (place);
            }
            lead.makeRoom (at.pos);
            const int piece = std::min (n - i, static_cast<int> (lead.history.size()) - at.pos);
            for (int c = 0; c < Channels; ++c)
                std::copy_n (x[c] + i, piece, rs[c]->history.data() + at.pos);

            std::fill_n (made + i, piece, count);
            for (;;)
            {
                const int32_t r = at.whole + (at.phase > 0 ? 1 : 0) + lead.half;
                if (r > piece)
                    break;
                const int32_t start = at.pos - 1 - lead.phaseLast + at.whole;
                const double* window[Channels];
                for (int c = 0; c < Channels; ++c)
                    window[c] = line[c] + start;
                double acc[Channels];
                Sums::template run<Channels> (weights + static_cast<ptrdiff_t> (at.phase) * length, window, length, acc);
                for (int c = 0; c < Channels; ++c)
                    out[c][count] = static_cast<float> (acc[c]);
                made[i + r - 1] = ++count;
                lead.advanceAt (at);
            }
            for (int k = i + 1; k < i + piece; ++k)
                made[k] = std::max (made[k], made[k - 1]);
            at.whole -= piece;
            at.pos += piece;
            i += piece;
        }
        for (int c = 0; c < Channels; ++c)
            rs[c]->keep (at);
        return count;
    }

    template <class Sums>
    [[gnu::always_inline]] static inline int32_t mono (Resampler& rs, const float* x, int n, float* out,
                                                       int32_t* made) noexcept
    {
        Resampler* const both[1] { &rs };
        const float* const in[1] { x };
        float* const outs[1] { out };
        return block<Sums, 1> (both, in, n, outs, made);
    }

    template <class Sums>
    [[gnu::always_inline]] static inline int32_t pair (Resampler& a, Resampler& b, const float* xa, const float* xb, int n,
                                                       float* outA, float* outB, int32_t* queued) noexcept
    {
        Resampler* const both[2] { &a, &b };
        const float* const in[2] { xa, xb };
        float* const outs[2] { outA, outB };
        return block<Sums, 2> (both, in, n, outs, queued);
    }

    static int32_t twoPairsPlain (Resampler* const* rs, const float* const* x, int n, float* const* out,
                                  int32_t* queued) noexcept
    {
        return block<PlainSums, 4> (rs, x, n, out, queued);
    }

    static int32_t monoPlain (Resampler& rs, const float* x, int n, float* out, int32_t* made) noexcept
    {
        return mono<PlainSums> (rs, x, n, out, made);
    }

    static int32_t pairPlain (Resampler& a, Resampler& b, const float* xa, const float* xb, int n, float* outA,
                              float* outB, int32_t* queued) noexcept
    {
        return pair<PlainSums> (a, b, xa, xb, n, outA, outB, queued);
    }

#if VR_WIDE_SUMS
    VR_WIDE_LOOP static void weighWide (const Resampler& rs, const double* const* src, int channels, double* acc) noexcept
    {
        weigh<WideSums> (rs, rs.position(), src, channels, acc);
    }

    VR_WIDE_LOOP static int32_t monoWide (Resampler& rs, const float* x, int n, float* out, int32_t* made) noexcept
    {
        return mono<WideSums> (rs, x, n, out, made);
    }

    VR_WIDE_LOOP static int32_t twoPairsWide (Resampler* const* rs, const float* const* x, int n, float* const* out,
                                              int32_t* queued) noexcept
    {
        return block<WideSums, 4> (rs, x, n, out, queued);
    }

    VR_WIDE_LOOP static int32_t pairWide (Resampler& a, Resampler& b, const float* xa, const float* xb, int n, float* outA,
                                          float* outB, int32_t* queued) noexcept
    {
        return pair<WideSums> (a, b, xa, xb, n, outA, outB, queued);
    }
#endif
};

void Resampler::convolvePhase (const double* const* src, int channels, double* acc) const noexcept
{
#if VR_WIDE_SUMS
    if (wide)
    {
        PhaseBlocks::weighWide (*this, src, channels, acc);
        return;
    }
#endif
    PhaseBlocks::weigh<PlainSums> (*this, position(), src, channels, acc);
}

void Resampler::convolve (const float* const* src, int channels, double* acc, double& sum) noexcept
{
    // 256 × (|d| × scale) equals |d| × (256 × scale) to the bit: scaling by a power of two is exact.
    const double tableScale = kTableResolution * scale;
    const double at = outPos;
    auto position = [at, tableScale] (int32_t i) { return std::fabs (at + static_cast<double> (i)) * tableScale; };

    // outPos is negative here and exact sums of it with whole numbers are exact, so the range
    // ceil(-outPos - half) .. floor(half - outPos) is ceil(-outPos) - half .. floor(-outPos) + half.
    const auto below = static_cast<int32_t> (-at);   // floor(-outPos)
    const int32_t centre = static_cast<double> (below) == -at ? below : below + 1;   // ceil(-outPos)
    auto i0 = centre - half;
    auto i1 = below + half;
    // The kernel ends at entry 3072. The taps beyond it carry no weight and are left out; they can only
    // lie at the two ends of the range, as the distance from outPos grows towards both.
    while (i0 <= i1 && static_cast<int32_t> (position (i0)) > kLastTap)
        ++i0;
    while (i1 >= i0 && static_cast<int32_t> (position (i1)) > kLastTap)
        --i1;
    const int count = i1 - i0 + 1;

    // Weights in the ring's order, oldest tap (i1) first: place j holds tap i1 - j.
    if (byStride.stride != 0)
        weighByStride (i1, count, centre);
    else
        weighOneByOne (i1, count);
    const double* const w = weights.data();
    Lanes weightSum = noLanes();
    int j = 0;
    for (; j + 1 < count; j += 2)
    {
#if defined(__SSE2__)
        weightSum = _mm_add_pd (weightSum, _mm_loadu_pd (w + j));
#else
        weightSum.v[0] += w[j];
        weightSum.v[1] += w[j + 1];
#endif
    }
    if (j < count)
        weightSum = addTo (weightSum, 0, w[j]);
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

void Resampler::weighOneByOne (int32_t i1, int count) noexcept
{
    const double tableScale = kTableResolution * scale;
    const double at = outPos;
    const Segment* const seg = segment;
    double* const w = weights.data();
    int j = 0;
#if defined(__SSE2__)
    // Two taps at a time, each worked out exactly as one alone.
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
        _mm_storeu_pd (w + j, _mm_add_pd (_mm_unpacklo_pd (s0, s1), _mm_mul_pd (_mm_unpackhi_pd (s0, s1), frac)));
    }
#endif
    for (; j < count; ++j)
    {
        const double pt = std::fabs (at + static_cast<double> (i1 - j)) * tableScale;
        const auto k = static_cast<int32_t> (pt);
        w[j] = seg[k].base + seg[k].slope * (pt - static_cast<double> (k));
    }
}

// The taps at and after the output's position (outPos + i >= 0) lie at table positions p + m × stride
// for m = 0, 1, ..., the ones before it at q + m × stride, with p and q those of the two taps next to
// the position. Position times stride is exact for these strides, so the fractional part of every
// position on one side is that of its first tap, and the weights come out the same to the bit as
// one by one.
void Resampler::weighByStride (int32_t i1, int count, int32_t centre) noexcept
{
    const int32_t i0 = i1 - count + 1;
    const double at = outPos;
    const double s = byStride.stride;
    const int perResidue = (kLastTap + 1) / byStride.stride;
    double* const w = weights.data();
    // Where in the regrouped table the side whose tap nearest to the output's position is `nearest`
    // starts, and the fractional position all its taps share.
    auto side = [&] (int32_t nearest, double& frac) {
        const double pt = std::fabs (at + static_cast<double> (nearest)) * s;
        const auto k = static_cast<int32_t> (pt);
        frac = pt - static_cast<double> (k);
        return static_cast<size_t> ((k % byStride.stride) * perResidue + k / byStride.stride);
    };

    // Taps from the first at or after the output's position.
    centre = std::clamp (centre, i0, i1 + 1);
    const int after = i1 - centre + 1;   // taps i1 down to centre: places 0 .. after - 1
    const int before = count - after;    // taps centre - 1 down to i0: places after .. count - 1
    if (after > 0)
    {
        double frac;
        const auto place = side (centre, frac);
        const double* base = byStride.base + place;
        const double* slope = byStride.slope + place;
        // Place j holds tap i1 - j, which is after - 1 - j steps from the centre.
        int j = 0;
#if defined(__SSE2__)
        const __m128d f = _mm_set1_pd (frac);
        for (; j + 1 < after; j += 2)
        {
            const __m128d b = _mm_loadu_pd (base + after - 2 - j), sl = _mm_loadu_pd (slope + after - 2 - j);
            const __m128d v = _mm_add_pd (b, _mm_mul_pd (sl, f));
            _mm_storeu_pd (w + j, _mm_shuffle_pd (v, v, 1));
        }
#endif
        for (; j < after; ++j)
            w[j] = base[after - 1 - j] + slope[after - 1 - j] * frac;
    }
    if (before > 0)
    {
        double frac;
        const auto place = side (centre - 1, frac);
        const double* base = byStride.base + place;
        const double* slope = byStride.slope + place;
        int m = 0;
#if defined(__SSE2__)
        const __m128d f = _mm_set1_pd (frac);
        for (; m + 1 < before; m += 2)
            _mm_storeu_pd (w + after + m, _mm_add_pd (_mm_loadu_pd (base + m), _mm_mul_pd (_mm_loadu_pd (slope + m), f)));
#endif
        for (; m < before; ++m)
            w[after + m] = base[m] + slope[m] * frac;
    }
}

int32_t Resampler::pushBlock (const float* x, int n, float* out, int32_t* made) noexcept
{
    int32_t count = 0;
    if (phaseCount == 0)
    {
        for (int i = 0; i < n; ++i)
        {
            push (x[i], [out, &count] (float y) { out[count++] = y; });
            made[i] = count;
        }
        return count;
    }
#if VR_WIDE_SUMS
    if (wide)
        return PhaseBlocks::monoWide (*this, x, n, out, made);
#endif
    return PhaseBlocks::monoPlain (*this, x, n, out, made);
}

int32_t Resampler::pushPairBlock (Resampler& a, Resampler& b, const float* xa, const float* xb, int n, float* outA,
                                  float* outB, int32_t* queued) noexcept
{
    int32_t count = 0;
    if (a.phaseCount == 0)
    {
        for (int i = 0; i < n; ++i)
        {
            pushPair (a, b, xa[i], xb[i], [outA, outB, &count] (float ya, float yb) {
                outA[count] = ya;
                outB[count++] = yb;
            });
            queued[i] = count;
        }
        return count;
    }
#if VR_WIDE_SUMS
    if (a.wide)
        return PhaseBlocks::pairWide (a, b, xa, xb, n, outA, outB, queued);
#endif
    return PhaseBlocks::pairPlain (a, b, xa, xb, n, outA, outB, queued);
}

int32_t Resampler::pushTwoPairsBlock (Resampler* const* rs, const float* const* x, int n, float* const* out,
                                      int32_t* queued) noexcept
{
#if VR_WIDE_SUMS
    if (rs[0]->wide)
        return PhaseBlocks::twoPairsWide (rs, x, n, out, queued);
#endif
    return PhaseBlocks::twoPairsPlain (rs, x, n, out, queued);
}

bool Resampler::movesWith (const Resampler& other) const noexcept
{
    return phaseCount != 0 && phaseCount == other.phaseCount && wide == other.wide && pos == other.pos
        && whole == other.whole && phase == other.phase && history.size() == other.history.size();
}
} // namespace vr
