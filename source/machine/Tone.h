#pragma once

#include <array>

namespace vr
{
// The fixed tone filter at the head of the program networks: y = c0 h1 + c1 x + c2 h2 + c3 h3 - c4 y1,
// summed in that order, with h1..h3 the last three inputs and y1 the last output.
using ToneCoefficients = std::array<float, 5>;

// The Reverb's: a mild low-pass, gain 1 at DC and -4.8 dB at Nyquist.
inline constexpr ToneCoefficients kReverbTone { 0.91678f, 0.6364f, 0.16307f, 0.02875f, 0.745f };

// The Space's and the Echo's: nearly the Reverb's shape at about 0.74 of its level (0.7426 at DC).
inline constexpr ToneCoefficients kSpaceTone { 0.6809f, 0.47245f, 0.12107f, 0.02139f, 0.745f };

inline float tone (const ToneCoefficients& c, float x, float& h1, float& h2, float& h3, float& y1) noexcept
{
    const float y = c[0] * h1 + c[1] * x + c[2] * h2 + c[3] * h3 - c[4] * y1;
    h3 = h2;
    h2 = h1;
    h1 = x;
    y1 = y;
    return y;
}
} // namespace vr
