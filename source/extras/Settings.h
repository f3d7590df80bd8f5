#pragma once

namespace vx
{
// The per-block configuration of the extras chain, filled by the block renderer.
struct Settings
{
    float duck = 0.0f;          // 0..1
    float lowCut = 20.0f;       // Hz
    float highCut = 20000.0f;   // Hz
    double preSeconds = 0.0;    // Pre+ delay
    float width = 1.0f;         // 0..2
};
} // namespace vx
