#pragma once

#include "Delay.h"

#include <cstdint>

namespace vr
{
// The machine's Schroeder allpass on a delay line: the line holds w = x + g v, the output is v - g w,
// with v the line's sample `delay` steps back.
inline float allpass (Delay& line, int32_t delay, float x) noexcept
{
    constexpr float g = 0.70711f;
    const float v = line.read (delay);
    const float w = x + g * v;
    line.write (w);
    return v - g * w;
}
} // namespace vr
