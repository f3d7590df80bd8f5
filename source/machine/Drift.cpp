/*
 * Moves each generator in straight glides between random targets, with a one-pole filter rounding
 * the corners. startGlide draws a target and a length when a glide's count runs out. tickFour
 * splits its n ticks into stretches in which no generator starts a glide, which glideFour runs in
 * pairs of lanes, and single rounds of tick where one does. Both paths update value before smooth,
 * so the split doesn't show in the results.
 */
#include "Drift.h"

#include "Cpu.h"
#include "Pair.h"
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

// The top 53 bits, as many as a double holds exactly, scaled to [0, 1).
double unit (uint64_t s) noexcept { return static_cast<double> (s >> 11) * 0x1p-53; }
} // namespace

// With slope 0 the position rests at 0 for firstGlide - 1 ticks, then the first glide starts.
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
    // The longer time wins, to hold the speed limit: 210 samples take 7200 ticks even when 4800
    // were drawn. The drawn minimum also keeps the divisor below from being 0.
    count = std::max (duration, travel);
    slope = (target - value) / count;
}

namespace
{
// Ticks that start no glide, two generators side by side in each pair of lanes; inlined into each copy
// of tickFour.
template <bool keep>
[[gnu::always_inline]] inline void glideFour (std::array<Drift, 4>& g, int n, double (*smooth)[4]) noexcept
{
    Pair value[2] { Pair::of (g[0].value, g[1].value), Pair::of (g[2].value, g[3].value) };
    Pair mean[2] { Pair::of (g[0].smooth, g[1].smooth), Pair::of (g[2].smooth, g[3].smooth) };
    const Pair slope[2] { Pair::of (g[0].slope, g[1].slope), Pair::of (g[2].slope, g[3].slope) };
    const Pair coef[2] { Pair::of (g[0].coef, g[1].coef), Pair::of (g[2].coef, g[3].coef) };
    for (int k = 0; k < n; ++k)
        for (size_t h = 0; h < 2; ++h)
        {
            value[h] = value[h] + slope[h];
            mean[h] = mean[h] + (value[h] - mean[h]) * coef[h];
            if constexpr (keep)
                mean[h].store (smooth[k] + 2 * h);
        }
    alignas (16) double lanes[2][2][2];
    for (size_t h = 0; h < 2; ++h)
    {
        value[h].store (lanes[0][h]);
        mean[h].store (lanes[1][h]);
    }
    // Generator j sits in lane j % 2 of pair j / 2; its rng and slope are unchanged without a new
    // glide.
    for (size_t j = 0; j < 4; ++j)
    {
        g[j].value = lanes[0][j / 2][j % 2];
        g[j].smooth = lanes[1][j / 2][j % 2];
        g[j].count -= n;
    }
}
} // namespace

VR_CLONED void tickFour (std::array<Drift, 4>& generators, int n, double (*smooth)[4]) noexcept
{
    for (int done = 0; done < n;)
    {
        // A generator ticks on without a new glide while its count is 2 or more.
        int plain = n - done;
        // The generator nearest its next glide sets the stretch: counts 5, 9, 3 and 7 allow 2
        // ticks.
        for (const auto& g : generators)
            plain = std::min (plain, std::max (g.count - 1, 0));
        if (plain == 0)
        {
            for (size_t j = 0; j < 4; ++j)
            {
                const double s = generators[j].tick();
                if (smooth != nullptr)
                    smooth[done][j] = s;
            }
            ++done;
            continue;
        }
        if (smooth != nullptr)
            glideFour<true> (generators, plain, smooth + done);
        else
            glideFour<false> (generators, plain, nullptr);
        done += plain;
    }
}
} // namespace vr
