#pragma once

#include "Xorshift.h"

#include <cstdint>
#include <type_traits>

// The machine's converters: pre-emphasis before the converter, de-emphasis after it (its exact
// inverse), the gain-ranging decision and the converter's hiss.
namespace vr::converter
{
// The two filters work on a double or on a stereo Pair, whose type the states set.
template <typename T>
using Operand = std::common_type_t<T>;

// e = gain (x - zero x[n-1]) + pole e[n-1]: gain 1 at DC, rising towards Nyquist.
template <typename T>
T preEmphasis (Operand<T> x, T& prevX, T& prevY, Operand<T> gain, Operand<T> zero, Operand<T> pole) noexcept
{
    const T e = gain * (x - zero * prevX) + pole * prevY;
    prevX = x;
    prevY = e;
    return e;
}

template <typename T>
T deEmphasis (Operand<T> e, T& prevX, T& prevY, Operand<T> gain, Operand<T> zero, Operand<T> pole) noexcept
{
    const T d = (e - pole * prevX) / gain + zero * prevY;
    prevX = e;
    prevY = d;
    return d;
}

// The gain range a sample of magnitude a calls for: each halving of the level below full scale
// doubles the converter's gain (and its hiss relative to full scale) up to 8.
// The thresholds nest, so the sum of the passed ones' weights is 1, 2, 4 or 8; the level of a
// signal crosses them at random, and comparisons without branches cost nothing to mispredict.
inline int32_t rangeFor (double a, double clipLevel) noexcept
{
    return 1 + static_cast<int32_t> (a >= clipLevel * 0.125) + 2 * static_cast<int32_t> (a >= clipLevel * 0.25)
         + 4 * static_cast<int32_t> (a >= clipLevel * 0.5);
}

// A near-Gaussian value of unit variance: twelve 16-bit uniforms from three xorshift steps, less 6.
inline double hiss (uint64_t& rng) noexcept
{
    uint64_t u = 0;
    for (int i = 0; i < 3; ++i)
    {
        const uint64_t s = rng = xorshift64 (rng);
        u += (s & 0xffff) + ((s >> 16) & 0xffff) + ((s >> 32) & 0xffff) + (s >> 48);
    }
    return static_cast<double> (u) * 0x1p-16 - 6.0;
}
} // namespace vr::converter
