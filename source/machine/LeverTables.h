#pragma once

#include <array>
#include <cstdint>

// Lever position tables of the machine. The values are the unit's own and exact.
namespace vr
{
// Predelay lever step, core samples at 24 kHz (21.5 ms).
inline constexpr int32_t kPredelayStep = 516;

// DELAY LEFT and DELAY RIGHT: 64 steps spread over 0 to 7683 core samples (0 to 320 ms).
constexpr int32_t delaySamples (int32_t step) noexcept
{
    if (step < 0)
        return 0;
    if (step >= 64)
        return 7683;
    return step * 3781 / 31;
}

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

// Reverb decay tables, indexed by DECAY position (rows) and by LOW or HIGH DECAY position (columns).
namespace tab
{
// Decay time (s) at mid frequencies: the loop gain.
inline constexpr std::array<double, 16> RTM {
    0.4795, 0.6357, 0.8726, 1.0957, 1.3337, 1.5847, 1.8509, 2.067,
    2.3282, 2.5798, 2.8864, 3.1282, 3.3809, 3.7157, 4.1317, 4.6213
};

// Energy of the network's response, for the level normalisation.
inline constexpr std::array<double, 16> EN {
    0.2093, 0.2199, 0.2389, 0.2605, 0.2866, 0.3156, 0.3499, 0.3779,
    0.4131, 0.4439, 0.4839, 0.5173, 0.5525, 0.5956, 0.6483, 0.7113
};

// Decay time (s) at low frequencies, by LOW DECAY.
inline constexpr std::array<std::array<double, 4>, 16> RTL { {
    { 2.0528, 0.4213, 0.9044, 1.3688 }, { 0.8311, 0.6163, 1.1327, 1.6589 }, { 0.5318, 0.8408, 1.4577, 2.1166 },
    { 0.4311, 1.0579, 1.7645, 2.5925 }, { 0.461, 1.2732, 2.1204, 2.9965 },  { 0.5599, 1.5279, 2.5485, 3.5324 },
    { 0.6844, 1.8327, 2.8851, 4.0912 }, { 0.7869, 2.0403, 3.264, 4.6157 },  { 0.9138, 2.4157, 3.5804, 4.9949 },
    { 1.0976, 2.5825, 4.1385, 5.4627 }, { 1.2437, 2.8443, 4.4818, 6.0811 }, { 1.3605, 3.1174, 4.79, 6.574 },
    { 1.5, 3.4356, 5.1523, 7.1344 },    { 1.6839, 3.7599, 5.8186, 7.7451 }, { 1.8661, 4.0832, 6.3559, 8.5592 },
    { 2.1001, 4.5258, 6.9677, 9.3587 },
} };

// Decay time (s) at high frequencies, by HIGH DECAY.
inline constexpr std::array<std::array<double, 4>, 16> RTH { {
    { 0.2609, 0.2609, 0.2773, 0.3664 }, { 0.2654, 0.2654, 0.3338, 0.4968 }, { 0.2746, 0.2803, 0.4267, 0.6478 },
    { 0.281, 0.3279, 0.5234, 0.7846 },  { 0.2877, 0.3968, 0.6157, 0.9395 }, { 0.3146, 0.4648, 0.714, 1.1132 },
    { 0.3676, 0.5407, 0.8309, 1.2802 }, { 0.4192, 0.5975, 0.9158, 1.4383 }, { 0.4765, 0.6716, 1.0327, 1.6027 },
    { 0.5296, 0.7458, 1.1307, 1.8048 }, { 0.5848, 0.8348, 1.2661, 1.9621 }, { 0.6364, 0.893, 1.3894, 2.1492 },
    { 0.6891, 0.9617, 1.4841, 2.2906 }, { 0.7526, 1.0569, 1.617, 2.4846 },  { 0.842, 1.1552, 1.7678, 2.805 },
    { 0.9329, 1.308, 1.9605, 3.0808 },
} };

// Corner (Hz) of the loop's low shelf, by LOW DECAY.
inline constexpr std::array<std::array<double, 4>, 16> FL { {
    { 527.5, 248, 442.6, 509 },     { 277.5, 225.2, 466.7, 506.1 }, { 438.5, 523.1, 418.6, 433 },
    { 269, 850.9, 387.3, 414 },     { 235.6, 400.5, 409.3, 411.8 }, { 249.5, 355.4, 370.4, 379.7 },
    { 258.2, 1200, 358.1, 374.6 },  { 263.5, 315.4, 352.2, 355.9 }, { 266, 120, 374.7, 378.4 },
    { 290, 643.3, 324.2, 376.6 },   { 289.8, 170.4, 355.3, 379.8 }, { 292.5, 439, 367.6, 381.2 },
    { 290.5, 527.4, 387.9, 385.9 }, { 300, 120, 369.2, 379.8 },     { 313.1, 120, 355.2, 366.5 },
    { 318.8, 120, 349.4, 363.4 },
} };

// Corner (Hz) of the loop's high shelf, by HIGH DECAY.
inline constexpr std::array<std::array<double, 4>, 16> FH { {
    { 2156.7, 2156.7, 3201.1, 4441.9 }, { 2369.9, 2369.9, 4171.5, 5684.1 }, { 2396.5, 2632.4, 4366.7, 4922.8 },
    { 2491.1, 3248.1, 4451.5, 5130.3 }, { 2562.5, 3754.3, 4683.9, 5246.2 }, { 2876.4, 3990.1, 4849.7, 5166.9 },
    { 3350.5, 4258.1, 5062.1, 5258.4 }, { 3629.6, 4467.8, 5222.4, 5299.3 }, { 3904, 4684, 5317.1, 5627.3 },
    { 4093.8, 4808.9, 5336.3, 5604 },   { 4284.1, 4920.3, 5369.6, 5644.2 }, { 4429.2, 5010.3, 5363.4, 5655.6 },
    { 4577.5, 5087.9, 5482.4, 5940.8 }, { 4714.4, 5144.6, 5529.2, 5878.4 }, { 4816, 5190.9, 5574.1, 5713.6 },
    { 4902.8, 5234.3, 5581.1, 5657.7 },
} };
} // namespace tab

// The wet gain for a mix position, interpolated linearly along kMixCurve (single precision, as the
// machine computes it). Positions below 0 give 0 and above 1 give 1.
float mixCurve (float mix);
} // namespace vr
