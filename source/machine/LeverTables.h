#pragma once

#include <array>
#include <cstdint>

// Lever position tables of the machine. The values are the unit's own and exact.
namespace vr
{
// Phase comb delay in core samples (1/24 ms) by PHASE position.
inline constexpr std::array<int32_t, 16> kPhaseSteps { 0, 1, 5, 9, 18, 37, 76, 142, 214, 281, 320, 339, 348, 352, 355, 357 };

// Wet gain at mix = 0, 0.1, ..., 1.0.
inline constexpr std::array<float, 11> kMixCurve { 0.0f, 0.019f, 0.042f, 0.070f, 0.105f, 0.150f, 0.209f, 0.292f, 0.414f, 0.614f, 1.0f };

// Echo delay in core samples (24 kHz) by ECHO TIME position.
inline constexpr std::array<int32_t, 64> kEchoSteps {
    0,    121,  240,  360,  479,  599,  718,  838,  957,  1077, 1196, 1316, 1435, 1555, 1674, 1794,
    1913, 2033, 2152, 2272, 2391, 2511, 2631, 2751, 2871, 2990, 3110, 3229, 3349, 3468, 3588, 3707,
    3827, 3946, 4066, 4185, 4305, 4424, 4544, 4663, 4783, 4902, 5022, 5141, 5262, 5381, 5501, 5621,
    5740, 5860, 5979, 6099, 6218, 6338, 6457, 6577, 6696, 6816, 6935, 7055, 7174, 7294, 7413, 7533
};

// Echo loop gain by REPEATS position.
inline constexpr std::array<float, 4> kEchoGains { -0.4076f, -0.5933f, -0.75f, -0.9064f };

// The wet gain for a mix position, interpolated linearly along kMixCurve (single precision, as the
// machine computes it). Positions below 0 give 0 and above 1 give 1.
float mixCurve (float mix);
} // namespace vr
