#pragma once

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VR_PAIR_SSE2 1
#endif

namespace vr
{
// The left and right channel of one stereo step as one value, so that both run side by side in the
// two lanes of a vector register. Every operation is the IEEE one of each lane in the order written,
// so a lane gives bit for bit what the same expression on one double gives. States live in memory as
// 16-byte aligned {left, right} arrays.
struct Pair
{
#if VR_PAIR_SSE2
    __m128d v;

    static Pair load (const double* p) noexcept { return { _mm_load_pd (p) }; }
    void store (double* p) const noexcept { _mm_store_pd (p, v); }
    static Pair both (double x) noexcept { return { _mm_set1_pd (x) }; }
    static Pair of (double l, double r) noexcept { return { _mm_setr_pd (l, r) }; }
    static Pair fromFloats (float l, float r) noexcept { return { _mm_cvtps_pd (_mm_setr_ps (l, r, 0.0f, 0.0f)) }; }

    void toFloats (float& l, float& r) const noexcept
    {
        const __m128 f = _mm_cvtpd_ps (v);
        l = _mm_cvtss_f32 (f);
        r = _mm_cvtss_f32 (_mm_shuffle_ps (f, f, 1));
    }

    // Each lane rounded to float and back, as a pass through a float variable.
    Pair toFloatPrecision() const noexcept { return { _mm_cvtps_pd (_mm_cvtpd_ps (v)) }; }

    // Each lane rounded to float and multiplied by g in float.
    Pair toFloatTimes (float g) const noexcept { return { _mm_cvtps_pd (_mm_mul_ps (_mm_cvtpd_ps (v), _mm_set1_ps (g))) }; }

    // std::clamp (lane, lo, hi), a NaN lane included: maxpd gives its second operand and minpd its
    // second when either is NaN, which is the lane itself.
    Pair clamp (Pair lo, Pair hi) const noexcept { return { _mm_min_pd (hi.v, _mm_max_pd (lo.v, v)) }; }

    friend Pair operator+ (Pair a, Pair b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend Pair operator- (Pair a, Pair b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend Pair operator* (Pair a, Pair b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
    friend Pair operator/ (Pair a, Pair b) noexcept { return { _mm_div_pd (a.v, b.v) }; }
#else
    double l, r;

    static Pair load (const double* p) noexcept { return { p[0], p[1] }; }
    void store (double* p) const noexcept
    {
        p[0] = l;
        p[1] = r;
    }
    static Pair both (double x) noexcept { return { x, x }; }
    static Pair of (double a, double b) noexcept { return { a, b }; }
    static Pair fromFloats (float a, float b) noexcept { return { a, b }; }

    void toFloats (float& a, float& b) const noexcept
    {
        a = static_cast<float> (l);
        b = static_cast<float> (r);
    }

    Pair toFloatPrecision() const noexcept { return { static_cast<float> (l), static_cast<float> (r) }; }
    Pair toFloatTimes (float g) const noexcept { return { static_cast<float> (l) * g, static_cast<float> (r) * g }; }
    Pair clamp (Pair lo, Pair hi) const noexcept { return { std::clamp (l, lo.l, hi.l), std::clamp (r, lo.r, hi.r) }; }

    friend Pair operator+ (Pair a, Pair b) noexcept { return { a.l + b.l, a.r + b.r }; }
    friend Pair operator- (Pair a, Pair b) noexcept { return { a.l - b.l, a.r - b.r }; }
    friend Pair operator* (Pair a, Pair b) noexcept { return { a.l * b.l, a.r * b.r }; }
    friend Pair operator/ (Pair a, Pair b) noexcept { return { a.l / b.l, a.r / b.r }; }
#endif
};
} // namespace vr
