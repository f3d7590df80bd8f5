#pragma once

#include <cstdint>

namespace vr
{
// The smallest power of two not below n (1 for n <= 1).
inline int32_t nextPowerOfTwo (int32_t n) noexcept
{
    int32_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}
} // namespace vr
