#pragma once

#include "Pair.h"

namespace vr
{
// The coefficients of a second-order section. New ones pass the input through unchanged.
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    // Coefficients in the order b0, b1, b2, a1, a2 (a0 is 1).
    void setParams (const double (&c)[5]) noexcept
    {
        b0 = c[0];
        b1 = c[1];
        b2 = c[2];
        a1 = c[3];
        a2 = c[4];
    }
};

// One second-order section in transposed direct form II, in double precision.
struct Biquad : BiquadCoefficients
{
    double z1 = 0.0, z2 = 0.0;

    void reset() noexcept { z1 = z2 = 0.0; }

    double tick (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = z2 - a1 * y + b1 * x;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The same section on a stereo pair: shared coefficients, a {left, right} state per delay.
struct StereoBiquad : BiquadCoefficients
{
    alignas (16) double z1[2] {};
    alignas (16) double z2[2] {};

    void reset() noexcept { z1[0] = z1[1] = z2[0] = z2[1] = 0.0; }

    Pair tick (Pair x) noexcept
    {
        const Pair s1 = Pair::load (z1), s2 = Pair::load (z2);
        const Pair y = Pair::both (b0) * x + s1;
        (s2 - Pair::both (a1) * y + Pair::both (b1) * x).store (z1);
        (Pair::both (b2) * x - Pair::both (a2) * y).store (z2);
        return y;
    }

    // tick (+0.0) for finite, non-negative b0, b1, b2: each product with the input is +0.0, and the
    // additions of it stay, as they turn a -0.0 into +0.0.
    Pair tickZero() noexcept
    {
        const Pair zero = Pair::both (0.0);
        const Pair y = zero + Pair::load (z1);
        (Pair::load (z2) - Pair::both (a1) * y + zero).store (z1);
        (zero - Pair::both (a2) * y).store (z2);
        return y;
    }
};
} // namespace vr
