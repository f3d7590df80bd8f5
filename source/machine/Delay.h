#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vr
{
// A delay line of floats with a power-of-two length, indexed with a mask.
//
// Delays count samples back from the sample written in the current step: a delay of d is the sample
// written d steps before this one, whether it is read before this step's write (read) or after it
// (readAfter). The fractional read interpolates linearly and is meant to be used before the write.
struct Delay
{
    std::vector<float> buf;
    int32_t pos = 0;
    int32_t mask = 0;

    // Allocates `length` zeros (a power of two) and starts writing at index 0.
    void prepare (int32_t length);

    // Zeroes the contents; `full` also moves the write position back to 0.
    void clear (bool full);

    void write (float x) noexcept
    {
        buf[static_cast<size_t> (pos)] = x;
        pos = (pos + 1) & mask;
    }

    float read (int32_t d) const noexcept { return buf[static_cast<size_t> ((pos - d) & mask)]; }

    float readAfter (int32_t d) const noexcept { return buf[static_cast<size_t> ((pos - 1 - d) & mask)]; }

    // The fractional read after this step's write: delay 0 is the sample just written.
    float linAfter (double d) const noexcept { return lin (d + 1.0); }

    float lin (double d) const noexcept { return linAt (pos, d); }

    // For a run of steps whose writes come before its reads: read (d) and lin (d) as they stood at the
    // step that writes place `at` (counted on from pos, not wrapped), before its write. readAt (at, d) is
    // also readAfter (d) after that write, and readAt (at + 1, d) read (d) after it. Each gives what the
    // step itself would have read as long as no later write of the run has reached the place read yet:
    // from 1 (lin: more than 1) to the line's length less the run's steps back.
    float readAt (int32_t at, int32_t d) const noexcept { return buf[static_cast<size_t> ((at - d) & mask)]; }
    // linAt (at, d[j]) for j = 0 .. 3 into out[j], the four side by side where the processor can: each
    // lane does what linAt does, so the values are the same to the bit.
    void linAt4 (int32_t at, const double* d, float* out) const noexcept
    {
#if defined(__SSE2__)
        const __m128d place = _mm_set1_pd (static_cast<double> (at & mask));
        const __m128d length = _mm_set1_pd (static_cast<double> (mask + 1));
        const __m128d u01 = _mm_add_pd (_mm_sub_pd (place, _mm_loadu_pd (d)), length);
        const __m128d u23 = _mm_add_pd (_mm_sub_pd (place, _mm_loadu_pd (d + 2)), length);
        const __m128i i01 = _mm_cvttpd_epi32 (u01), i23 = _mm_cvttpd_epi32 (u23);
        const __m128 f = _mm_movelh_ps (_mm_cvtpd_ps (_mm_sub_pd (u01, _mm_cvtepi32_pd (i01))),
                                        _mm_cvtpd_ps (_mm_sub_pd (u23, _mm_cvtepi32_pd (i23))));
        const __m128i wrap = _mm_set1_epi32 (mask);
        const __m128i i = _mm_unpacklo_epi64 (i01, i23);
        alignas (16) int32_t lo[4], hi[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (lo), _mm_and_si128 (i, wrap));
        _mm_store_si128 (reinterpret_cast<__m128i*> (hi), _mm_and_si128 (_mm_add_epi32 (i, _mm_set1_epi32 (1)), wrap));
        const float* const b = buf.data();
        const __m128 a = _mm_setr_ps (b[lo[0]], b[lo[1]], b[lo[2]], b[lo[3]]);
        const __m128 c = _mm_setr_ps (b[hi[0]], b[hi[1]], b[hi[2]], b[hi[3]]);
        _mm_storeu_ps (out, _mm_add_ps (_mm_mul_ps (a, _mm_sub_ps (_mm_set1_ps (1.0f), f)), _mm_mul_ps (c, f)));
#else
        for (int j = 0; j < 4; ++j)
            out[j] = linAt (at, d[j]);
#endif
    }

    // write for such a run: the step that writes place `at`, without moving pos; skip moves it on past
    // the run's n steps afterwards.
    void writeAt (int32_t at, float x) noexcept { buf[static_cast<size_t> (at & mask)] = x; }
    void skip (int32_t n) noexcept { pos = (pos + n) & mask; }
    float linAt (int32_t at, double d) const noexcept
    {
        const double u = static_cast<double> (at & mask) - d + static_cast<double> (mask + 1);
        const auto i = static_cast<int32_t> (u);
        const auto f = static_cast<float> (u - static_cast<double> (i));
        return buf[static_cast<size_t> (i & mask)] * (1.0f - f) + buf[static_cast<size_t> ((i + 1) & mask)] * f;
    }
};
} // namespace vr
