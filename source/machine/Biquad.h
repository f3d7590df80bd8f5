#pragma once

namespace vr
{
// One second-order section in transposed direct form II, in double precision. A new section passes
// its input through unchanged.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    // Coefficients in the order b0, b1, b2, a1, a2 (a0 is 1).
    void setParams (const double (&c)[5]) noexcept
    {
        b0 = c[0];
        b1 = c[1];
        b2 = c[2];
        a1 = c[3];
        a2 = c[4];
    }

    void reset() noexcept { z1 = z2 = 0.0; }

    double tick (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = z2 - a1 * y + b1 * x;
        z2 = b2 * x - a2 * y;
        return y;
    }
};
} // namespace vr
