#pragma once

namespace vx
{
// The cut settings' "off" ends. A low cut at or below 20.002 Hz and a high cut at or above 19998 Hz are
// off; the margins keep a knob parked at its end off despite the float rounding of its range.
inline constexpr float kLowCutOffHz = 20.002f;
inline constexpr float kHighCutOffHz = 19998.0f;

// The per-block configuration of the extras chain, filled by the block renderer.
struct Settings
{
    float duck = 0.0f;          // 0..1
    float lowCut = 20.0f;       // Hz
    float highCut = 20000.0f;   // Hz
    double preSeconds = 0.0;    // Pre+ delay, held at 2 s at the most
    float width = 1.0f;         // 0..2
};
} // namespace vx
