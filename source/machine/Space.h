#pragma once

#include "Delay.h"

#include <array>
#include <cstdint>

namespace vr
{
// Comb delays of the Space program, core samples.
inline constexpr std::array<int32_t, 5> kSpaceCombLengths { 1143, 1275, 1429, 1647, 1957 };

// Their feedback gains, 10^(-3 L / 240000): every comb decays by 60 dB in 10 s at 24 kHz.
inline constexpr std::array<float, 5> kSpaceCombGains { 0.96763706f, 0.96396774f, 0.95970446f, 0.95370156f, 0.94523f };

// Program 5, a fixed 10 s wash at the core rate: five parallel combs on the filtered input, an
// allpass chain on their sum (both outputs) and one on their alternating sum (REAR), and two short
// feedback combs that spread the sum into a stereo pair. FRONT adds two direct taps of the filtered
// input as early sound. No lever but PREDELAY, which acts before this network, changes it.
struct Space
{
    Delay input;
    std::array<Delay, 5> combs;
    Delay sumAp1, sumAp2;
    Delay diffAp1, diffAp2;
    Delay spreadL, spreadR;
    Delay rearLine;
    std::array<float, 5> combGain = kSpaceCombGains;
    float h1 = 0.0f, h2 = 0.0f, h3 = 0.0f, y1 = 0.0f;
    std::array<int32_t, 5> combLen = kSpaceCombLengths;

    // Allocates the lines, sets the comb lengths and gains, and clears.
    void prepare();

    // Zeroes every line and the tone filter; `full` also rewinds the lines.
    void clear (bool full);

    // One core sample of the predelayed input p. `front` is the FRONT amount: 1 FRONT, 0 REAR.
    void tick (float p, float front, float& left, float& right) noexcept;
};
} // namespace vr
