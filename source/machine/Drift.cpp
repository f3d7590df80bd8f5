#include "Drift.h"

#include "Xorshift.h"

#include <algorithm>
#include <cmath>

namespace vr
{
namespace
{
constexpr double kCoreRate = 24000.0;
constexpr double kRange = 260.0;            // largest position, core samples
constexpr double kMaxSpeed = 700.0;         // core samples per second
constexpr double kShortest = 0.2;           // glide duration: 0.2 s ...
constexpr double kSpread = 0.6000000000000001; // ... plus up to 0.6 s
constexpr double kSmoothing = 0.0002603827611897813;

double unit (uint64_t s) noexcept { return static_cast<double> (s >> 11) * 0x1p-53; }
} // namespace

void Drift::reset (uint64_t seed, int32_t firstGlide) noexcept
{
    rng = seed;
    value = slope = smooth = 0.0;
    coef = kSmoothing;
    count = firstGlide;
}

void Drift::startGlide() noexcept
{
    rng = xorshift64 (rng);
    const double target = unit (rng) * kRange;
    rng = xorshift64 (rng);
    const auto duration = static_cast<int32_t> ((unit (rng) * kSpread + kShortest) * kCoreRate);
    const auto travel = static_cast<int32_t> (std::fabs (target - value) / kMaxSpeed * kCoreRate);
    count = std::max (duration, travel);
    slope = (target - value) / count;
}
} // namespace vr
