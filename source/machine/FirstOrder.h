#pragma once

namespace vr
{
// A first-order section in single precision: y = b0 x + b1 x[n-1] - a1 y[n-1]. A new section passes
// its input through unchanged.
struct FirstOrder
{
    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    float x1 = 0.0f, y1 = 0.0f;

    void reset() noexcept { x1 = y1 = 0.0f; }

    float tick (float x) noexcept
    {
        const float y = b0 * x + b1 * x1 - a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }
};
} // namespace vr
