#pragma once

#include <cstdint>

namespace vr
{
// The machine's noise sources: xorshift generators, advanced one step per call.
inline uint64_t xorshift64 (uint64_t s) noexcept
{
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

inline uint32_t xorshift32 (uint32_t x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}
} // namespace vr
