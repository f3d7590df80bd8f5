#pragma once

#include <algorithm>

namespace kui
{
// The stack of a knob: caption band, dial square and readout band, centred vertically in the knob's
// bounds. Kept apart from the knob so that the panel artwork can put its dial wells under the dials.
struct KnobGeometry
{
    float captionY, labelH;  // caption band (0, captionY, W, labelH)
    float readoutY, valueH;  // readout band (0, readoutY, W, valueH)
    float cx, cy;            // dial centre
    float f;                 // outer radius of the tick ring
    float arcRadius, arcThickness, capRadius;
};

inline KnobGeometry knobGeometry (float w, float h, float a, float gapAbove, float gapBelow)
{
    KnobGeometry k {};
    k.labelH = 18.0f * a;
    k.valueH = 22.0f * a;
    const float gA = a * gapAbove;
    const float gB = a * gapBelow;
    const float d = std::min (h - k.labelH - k.valueH - gA - gB, w);
    k.captionY = (h - (k.valueH + gB + k.labelH + gA + d)) / 2.0f;
    const float y0 = k.captionY + k.labelH + gA;
    k.readoutY = y0 + d + gB;
    k.cx = w / 2.0f;
    k.cy = y0 + d / 2.0f;
    k.f = d / 2.0f - a / 2.0f;
    k.arcRadius = 0.855f * k.f;
    k.arcThickness = std::max (2.0f * a, 0.062f * k.f);
    k.capRadius = 0.79f * k.f;
    return k;
}
} // namespace kui
