#pragma once

#include <array>

// Where everything sits on the front panel, in base units: the panel's own coordinates at a width of
// 1000. The editor scales these rectangles with the window; the artwork program draws the panel's
// recesses and frames under the very same numbers, so the two can never drift apart.
namespace kui::layout
{
struct Box
{
    double x, y, w, h;
};

inline constexpr double kBaseWidth = 1000.0;
inline constexpr double kBaseHeight = 650.0;

inline constexpr Box kPresetBox { 326.045, 29.575, 317.685, 33.432 };
inline constexpr Box kSizePill { 648.875, 28.289, 38.585, 34.718 };
inline constexpr Box kSlotAPill { 693.248, 29.575, 41.158, 31.503 };
inline constexpr Box kSlotBPill { 746.624, 29.575, 39.228, 31.503 };
inline constexpr Box kCopyPill { 800.643, 29.575, 39.871, 31.503 };
inline constexpr Box kUndoPill { 854.662, 29.575, 39.871, 31.503 };
inline constexpr Box kRedoPill { 908.039, 29.575, 39.871, 31.503 };

inline constexpr std::array<Box, 6> kProgramPills { {
    { 50.804, 93.225, 134.405, 32.789 },
    { 204.502, 93.225, 133.762, 32.789 },
    { 358.199, 93.225, 132.476, 32.789 },
    { 510.611, 93.225, 133.119, 32.789 },
    { 663.022, 93.225, 132.476, 32.789 },
    { 816.720, 93.225, 131.190, 32.789 },
} };

inline constexpr Box kDualPill { 50.804, 142.730, 103.537, 32.789 };
inline constexpr Box kMachine1Pill { 172.347, 142.730, 117.685, 32.789 };
inline constexpr Box kMachine2Pill { 310.611, 142.730, 111.254, 32.789 };
inline constexpr Box kParallelPill { 442.444, 142.730, 84.244, 32.789 };
inline constexpr Box kSeriesPill { 545.338, 142.730, 82.315, 32.789 };

inline constexpr std::array<Box, 4> kLevers { {
    { 48.469, 241.700, 132, 192 },
    { 194.450, 241.700, 132, 192 },
    { 341.074, 241.700, 132, 192 },
    { 485.768, 241.700, 132, 192 },
} };

inline constexpr Box kDuckKnob { 632.103, 240.176, 112, 127 };
inline constexpr Box kLowCutKnob { 744.643, 240.176, 112, 127 };
inline constexpr Box kHighCutKnob { 853.968, 240.176, 112, 127 };
inline constexpr Box kPreKnob { 630.817, 375.191, 112, 127 };
inline constexpr Box kWidthKnob { 855.897, 375.191, 112, 127 };
inline constexpr Box kSyncPill { 753.698, 416.617, 90.675, 39.862 };
inline constexpr Box kInputMeter { 50.161, 531.058, 302.251, 24.431 };
inline constexpr Box kOutputMeter { 50.161, 574.777, 302.251, 24.431 };
inline constexpr Box kMixKnob { 374.437, 514.991, 100, 115 };
inline constexpr Box kMixLock { 477.032, 521.916, 26, 26 };
inline constexpr Box kWetOnlyPill { 517.685, 534.916, 104.823, 42.433 };
inline constexpr Box kNoisePill { 631.511, 534.916, 105.466, 42.433 };
inline constexpr Box kOutputsPill { 747.267, 534.916, 105.466, 42.433 };
inline constexpr Box kPowerPill { 863.022, 534.916, 95.177, 42.433 };

// The balance fader's track, whatever the size of its thumb.
inline constexpr double kFaderLeft = 742.12213;
inline constexpr double kFaderRight = 935.6913;
inline constexpr double kFaderY = 161.0534;

// Texts the editor paints on the panel itself.
inline constexpr Box kMachineTitle { 55.305466, 198.02176, 108.03858, 25.71711 };
inline constexpr Box kExtrasTitle { 645.6591, 198.02176, 78.45659, 25.71711 };
inline constexpr Box kBalanceText { 645.6591, 147.87338, 69.45338, 27.002966 };
inline constexpr Box kBalanceOneText { 716.399, 147.87338, 18.006, 27.002966 };
inline constexpr Box kBalanceTwoText { 940.193, 147.87338, 19.293, 27.002966 };
inline constexpr double kCaptionRowY = 581.850;
inline constexpr double kCaptionRowH = 22.502;

// Artwork placed on the panel: the product name and the maker's logo, each by its width, its left
// edge and the height its centre sits at.
inline constexpr double kNameWidth = 220.0, kNameLeft = 55.0, kNameCentreY = 47.5;
inline constexpr double kLogoWidth = 115.0, kLogoLeft = 56.5, kLogoCentreY = 467.5;
} // namespace kui::layout
