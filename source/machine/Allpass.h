#pragma once

#include "Delay.h"

#include <cstdint>

namespace vr
{
// The machine's Schroeder allpass on a delay line, at the step that writes place `at` of a run
// (Delay::writeAt): the line holds w = x + g v, the output is v - g w, with v the line's sample `delay`
// steps back.
inline float allpassAt (Delay& line, int32_t at, int32_t delay, float x) noexcept
{
    constexpr float g = 0.70711f;
    const float v = line.readAt (at, delay);
    const float w = x + g * v;
    line.writeAt (at, w);
    return v - g * w;
}

// The allpass as one step of its own.
inline float allpass (Delay& line, int32_t delay, float x) noexcept
{
    const float y = allpassAt (line, line.pos, delay, x);
    line.skip (1);
    return y;
}
} // namespace vr
