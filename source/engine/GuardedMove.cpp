/*
 * Moves a run of floats from its last sample to its first, zeroing infinities and NaNs on the way
 * and gathering the peak of what is kept. Two vector forms and a portable one do the same work:
 * each first handles the odd samples at the top, so that the rest divides into whole vectors, then
 * folds its running peaks into one number. The forms keep no state of their own; the entry point
 * at the end picks one by what the processor can run and calls it through a stored pointer.
 * DryLine leans on the back-to-front order when it shifts a block along within its own buffer.
 */
#include "GuardedMove.h"

#include "machine/Cpu.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if VR_CPU_DISPATCH
#include <immintrin.h>
#endif

namespace
{
#if VR_CPU_DISPATCH
// The top count % 8 samples through a mask, then eight or sixteen at a time.
[[gnu::target ("avx")]] float moveAvx (const float* from, float* to, int count) noexcept
{
    // Every bit but the sign, so the AND gives the absolute value.
    const __m256 magnitude = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    const __m256 largest = _mm256_set1_ps (std::numeric_limits<float>::max());
    __m256 peaksLow = _mm256_setzero_ps(), peaksHigh = _mm256_setzero_ps();
    int i = count;
    // The uneven part has to be the top one, since the move runs downwards. With count 29, samples
    // 24 to 28 go here, 16 to 23 in the single step of eight, and 0 to 15 in the loop.
    if (const int rest = i % 8; rest != 0)
    {
        static constexpr int32_t kLanes[16] { -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0 };
        // Sliding the window over the table turns on the first `rest` lanes: for rest 3 it starts
        // at entry 5 and takes three -1 entries, then five zeros.
        const __m256i mask = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (kLanes + 8 - rest));
        // Lanes that are off are not read from memory and come back as 0, so nothing past the end
        // is touched and the peak is unaffected.
        const __m256 v = _mm256_maskload_ps (from + i - rest, mask);
        // The ordered compare is false for a NaN as well as for an infinity, and its all-zero
        // result then wipes the lane.
        const __m256 kept = _mm256_and_ps (v, _mm256_cmp_ps (_mm256_and_ps (v, magnitude), largest, _CMP_LE_OQ));
        _mm256_maskstore_ps (to + i - rest, mask, kept);
        peaksLow = _mm256_and_ps (kept, magnitude);
        i -= rest;
    }
    // Here i is a multiple of 8, so exactly one group of eight is left over. Its peak can be
    // assigned because peaksHigh is still zero.
    if (i % 16 != 0)
    {
        const __m256 v = _mm256_loadu_ps (from + i - 8);
        const __m256 kept = _mm256_and_ps (v, _mm256_cmp_ps (_mm256_and_ps (v, magnitude), largest, _CMP_LE_OQ));
        _mm256_storeu_ps (to + i - 8, kept);
        peaksHigh = _mm256_and_ps (kept, magnitude);
        i -= 8;
    }
    for (; i >= 16; i -= 16)
    {
        // Both halves are loaded before either is stored: with `to` four samples after `from`, the
        // low store lands on part of the high half's source.
        const __m256 low = _mm256_loadu_ps (from + i - 16), high = _mm256_loadu_ps (from + i - 8);
        const __m256 keptLow = _mm256_and_ps (low, _mm256_cmp_ps (_mm256_and_ps (low, magnitude), largest, _CMP_LE_OQ));
        const __m256 keptHigh = _mm256_and_ps (high, _mm256_cmp_ps (_mm256_and_ps (high, magnitude), largest, _CMP_LE_OQ));
        _mm256_storeu_ps (to + i - 8, keptHigh);
        _mm256_storeu_ps (to + i - 16, keptLow);
        peaksLow = _mm256_max_ps (peaksLow, _mm256_and_ps (keptLow, magnitude));
        peaksHigh = _mm256_max_ps (peaksHigh, _mm256_and_ps (keptHigh, magnitude));
    }
    const __m256 peaks = _mm256_max_ps (peaksLow, peaksHigh);
    // Folds eight lanes to four, then two, then one.
    __m128 m = _mm_max_ps (_mm256_castps256_ps128 (peaks), _mm256_extractf128_ps (peaks, 1));
    m = _mm_max_ps (m, _mm_movehl_ps (m, m));
    return _mm_cvtss_f32 (_mm_max_ss (m, _mm_shuffle_ps (m, m, 1)));
}

// The top count % 16 samples through a lane mask, then sixteen or thirty-two at a time; a lane whose
// magnitude is not at most the largest float (infinite or not a number) is written as 0 and left out
// of the peak.
[[gnu::target ("avx512f")]] float moveAvx512 (const float* from, float* to, int count) noexcept
{
    const __m512 largest = _mm512_set1_ps (std::numeric_limits<float>::max());
    __m512 peaksLow = _mm512_setzero_ps(), peaksHigh = _mm512_setzero_ps();
    int i = count;
    if (const int rest = i % 16; rest != 0)
    {
        // One bit for each leftover sample: rest 5 gives binary 11111. As rest is at most 15, the
        // value fits the 16-bit mask.
        const auto lanes = static_cast<__mmask16> ((1u << rest) - 1u);
        const __m512 v = _mm512_maskz_loadu_ps (lanes, from + i - rest);
        const __m512 magnitude = _mm512_abs_ps (v);
        const __mmask16 finite = _mm512_cmp_ps_mask (magnitude, largest, _CMP_LE_OQ);
        // Two masks with different jobs: `lanes` limits which places are written at all, while
        // `finite` decides whether a written place gets its sample or 0.
        _mm512_mask_storeu_ps (to + i - rest, lanes, _mm512_maskz_mov_ps (finite, v));
        peaksLow = _mm512_maskz_mov_ps (finite, magnitude);
        i -= rest;
    }
    if (i % 32 != 0)
    {
        const __m512 v = _mm512_loadu_ps (from + i - 16);
        const __m512 magnitude = _mm512_abs_ps (v);
        const __mmask16 finite = _mm512_cmp_ps_mask (magnitude, largest, _CMP_LE_OQ);
        _mm512_storeu_ps (to + i - 16, _mm512_maskz_mov_ps (finite, v));
        peaksHigh = _mm512_maskz_mov_ps (finite, magnitude);
        i -= 16;
    }
    for (; i >= 32; i -= 32)
    {
        const __m512 low = _mm512_loadu_ps (from + i - 32), high = _mm512_loadu_ps (from + i - 16);
        const __m512 lowMagnitude = _mm512_abs_ps (low), highMagnitude = _mm512_abs_ps (high);
        const __mmask16 lowFinite = _mm512_cmp_ps_mask (lowMagnitude, largest, _CMP_LE_OQ);
        const __mmask16 highFinite = _mm512_cmp_ps_mask (highMagnitude, largest, _CMP_LE_OQ);
        _mm512_storeu_ps (to + i - 16, _mm512_maskz_mov_ps (highFinite, high));
        _mm512_storeu_ps (to + i - 32, _mm512_maskz_mov_ps (lowFinite, low));
        // The magnitudes still hold any infinity or NaN here, so a lane that fails the test keeps
        // its earlier peak.
        peaksLow = _mm512_mask_max_ps (peaksLow, lowFinite, peaksLow, lowMagnitude);
        peaksHigh = _mm512_mask_max_ps (peaksHigh, highFinite, peaksHigh, highMagnitude);
    }
    // The 512-bit maximum and reduction of GCC 12's headers trip its uninitialised-value warning: the
    // peaks are reduced through memory, in 256-bit parts.
    alignas (64) float lanes[32];
    _mm512_store_ps (lanes, peaksLow);
    _mm512_store_ps (lanes + 16, peaksHigh);
    __m256 m = _mm256_max_ps (_mm256_max_ps (_mm256_load_ps (lanes), _mm256_load_ps (lanes + 8)),
                              _mm256_max_ps (_mm256_load_ps (lanes + 16), _mm256_load_ps (lanes + 24)));
    __m128 q = _mm_max_ps (_mm256_castps256_ps128 (m), _mm256_extractf128_ps (m, 1));
    q = _mm_max_ps (q, _mm_movehl_ps (q, q));
    return _mm_cvtss_f32 (_mm_max_ss (q, _mm_shuffle_ps (q, q, 1)));
}
#endif
} // namespace

namespace guarded_move
{
float portable (const float* from, float* to, int count) noexcept
{
    // With SSE2, single samples go first until i is a multiple of 8: for count 21, samples 20 down
    // to 16, then 8 to 15, then 0 to 7.
    int i = count;
    float peak = 0.0f;
#if defined(__SSE2__)
    for (; i % 8 != 0; --i)
    {
        to[i - 1] = clearedIfNonFinite (from[i - 1]);
        peak = std::max (peak, std::abs (to[i - 1]));
    }
    // Eight at a time, with two running peaks so that each maximum need not wait for the one before:
    // a magnitude that is not at most the largest float is infinite or not a number.
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
    auto keep = [magnitude, largest] (__m128 v) { return _mm_and_ps (v, _mm_cmple_ps (_mm_and_ps (v, magnitude), largest)); };
    // Both running peaks start from the single samples' peak, so overwriting `peak` after the loop
    // loses nothing.
    __m128 peaksLow = _mm_set1_ps (peak), peaksHigh = peaksLow;
    for (; i >= 8; i -= 8)
    {
        const __m128 low = keep (_mm_loadu_ps (from + i - 8));
        const __m128 high = keep (_mm_loadu_ps (from + i - 4));
        _mm_storeu_ps (to + i - 4, high);
        _mm_storeu_ps (to + i - 8, low);
        peaksLow = _mm_max_ps (peaksLow, _mm_and_ps (low, magnitude));
        peaksHigh = _mm_max_ps (peaksHigh, _mm_and_ps (high, magnitude));
    }
    const __m128 peaks = _mm_max_ps (peaksLow, peaksHigh);
    float lanes[4];
    _mm_storeu_ps (lanes, peaks);
    peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
#endif
    // Does the whole move where SSE2 is not defined; otherwise i is already 0.
    for (; i > 0; --i)
    {
        to[i - 1] = clearedIfNonFinite (from[i - 1]);
        peak = std::max (peak, std::abs (to[i - 1]));
    }
    return peak;
}

Form avx() noexcept
{
#if VR_CPU_DISPATCH
    // The function is built with AVX instructions whatever the rest of the build targets, so its
    // address is given out only after this check.
    if (vr::cpu::hasAvx())
        return moveAvx;
#endif
    return nullptr;
}

Form avx512() noexcept
{
#if VR_CPU_DISPATCH
    if (vr::cpu::hasAvx512())
        return moveAvx512;
#endif
    return nullptr;
}
} // namespace guarded_move

float moveClearingNonFinite (const float* from, float* to, int count) noexcept
{
    // The widest form, chosen at the first call.
    static const guarded_move::Form widest = [] {
        if (auto form = guarded_move::avx512())
            return form;
        if (auto form = guarded_move::avx())
            return form;
        // Needs no processor check, so the stored pointer is never null.
        return static_cast<guarded_move::Form> (guarded_move::portable);
    }();
    return widest (from, to, count);
}
