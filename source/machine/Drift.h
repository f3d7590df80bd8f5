#pragma once

#include <array>
#include <cstdint>

namespace vr
{
// A slow random drift: linear glides to random targets (0 to 260 core samples, at most 700 samples per
// second, each lasting 0.2 to 0.8 s), smoothed by a one-pole low-pass. Four of them move the Chorus
// taps; the core advances them in every program so that they are never in step with a program change.
struct Drift
{
    uint64_t rng = 1;
    double value = 0.0;
    double slope = 0.0;
    double smooth = 0.0;
    double coef = 0.0;
    int32_t count = 0;

    // Restarts from position 0 with the given seed and first glide length.
    void reset (uint64_t seed, int32_t firstGlide) noexcept;

    // One core sample; returns the smoothed position.
    double tick() noexcept
    {
        if (count-- < 2)
            startGlide();
        value = value + slope;
        smooth = smooth + (value - smooth) * coef;
        return smooth;
    }

private:
    void startGlide() noexcept;
};

// n ticks of four generators, as n rounds of tick on each would give; smooth, if not null (16-byte
// aligned), takes each round's four smoothed positions.
void tickFour (std::array<Drift, 4>& generators, int n, double (*smooth)[4]) noexcept;
} // namespace vr
