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
