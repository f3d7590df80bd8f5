#pragma once

#include "Pair.h"

namespace vr
{
// The coefficients of a second-order section. New ones pass the input through unchanged.
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    // b1 - a1 b0 and b2 - a2 b0: the input's weights in the next states once the output is written
    // out in terms of the states, which takes the output's own step out of the states' feedback.
    double c1 = 0.0, c2 = 0.0;

    // Coefficients in the order b0, b1, b2, a1, a2 (a0 is 1).
    void setParams (const double (&c)[5]) noexcept
    {
        b0 = c[0];
        b1 = c[1];
        b2 = c[2];
        a1 = c[3];
        a2 = c[4];
        c1 = b1 - a1 * b0;
        c2 = b2 - a2 * b0;
    }
};

// One second-order section in transposed direct form II, in double precision, with the output
// substituted into the state updates:
//   y = b0 x + z1,  z1' = z2 + (b1 - a1 b0) x - a1 z1,  z2' = (b2 - a2 b0) x - a2 z1.
// The same filter as z1' = z2 - a1 y + b1 x, z2' = b2 x - a2 y but for rounding; each state now waits
// for one product and one sum of the last states instead of for the output as well.
struct Biquad : BiquadCoefficients
{
    double z1 = 0.0, z2 = 0.0;

    void reset() noexcept { z1 = z2 = 0.0; }

    double tick (double x) noexcept
    {
        const double y = b0 * x + z1;
        const double next1 = (z2 + c1 * x) - a1 * z1;
        z2 = c2 * x - a2 * z1;
        z1 = next1;
        return y;
    }
};

// The same section on a stereo pair: shared coefficients, a {left, right} state per delay.
struct StereoBiquad : BiquadCoefficients
{
    alignas (16) double z1[2] {};
    alignas (16) double z2[2] {};

    // The section with its coefficients and states in registers, while a block runs through it.
    struct Running
    {
        Pair b0, c1, c2, a1, a2, z1, z2;

        Pair tick (Pair x) noexcept
        {
            const Pair y = b0 * x + z1;
            const Pair next1 = (z2 + c1 * x) - a1 * z1;
            z2 = c2 * x - a2 * z1;
            z1 = next1;
            return y;
        }

        // tick (+0.0): the products with the input are zeros of their coefficients' signs, and they
        // stay in the sums, as each turns a -0.0 into +0.0.
        Pair tickZero() noexcept { return tick (Pair::both (0.0)); }
    };

    void reset() noexcept { z1[0] = z1[1] = z2[0] = z2[1] = 0.0; }

    Running start() const noexcept
    {
        return { Pair::both (b0), Pair::both (c1), Pair::both (c2), Pair::both (a1), Pair::both (a2),
                 Pair::load (z1), Pair::load (z2) };
    }

    void keep (const Running& r) noexcept
    {
        r.z1.store (z1);
        r.z2.store (z2);
    }

    Pair tick (Pair x) noexcept
    {
        Running r = start();
        const Pair y = r.tick (x);
        keep (r);
        return y;
    }

    Pair tickZero() noexcept
    {
        Running r = start();
        const Pair y = r.tickZero();
        keep (r);
        return y;
    }
};
} // namespace vr
