#pragma once

// What the processor that runs the program offers beyond plain x86-64, asked once. The few functions
// compiled for more (each on its own, with a target attribute) run only where it is there.
namespace vr::cpu
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VR_CPU_DISPATCH 1

inline bool hasAvx() noexcept
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx") != 0;
    }();
    return has;
}

inline bool hasAvx2AndFma() noexcept
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0 && __builtin_cpu_supports ("fma") != 0;
    }();
    return has;
}

inline bool hasAvx512() noexcept
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx512f") != 0;
    }();
    return has;
}
#else
#define VR_CPU_DISPATCH 0

inline bool hasAvx() noexcept { return false; }
inline bool hasAvx2AndFma() noexcept { return false; }
inline bool hasAvx512() noexcept { return false; }
#endif
} // namespace vr::cpu

// A function compiled twice, for plain x86-64 and for processors with AVX2 (x86-64-v3), the copy to
// run chosen once when the program loads (where the system's loader can choose: ELF). The library is
// compiled without fused multiply-adds, so both copies do the same operations in the same order and
// give the same samples; the second has the three-operand instructions and more registers.
#if VR_CPU_DISPATCH && defined(__ELF__) && ! defined(__clang__)
#define VR_CLONED __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
#define VR_CLONED
#endif
