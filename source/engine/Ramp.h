#pragma once

// A linear ramp: the Dual section's gains and the machines' input fades.
struct Ramp
{
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int remaining = 0;

    void jump (float value)
    {
        current = target = value;
        step = 0.0f;
        remaining = 0;
    }

    void moveTo (float value, int length)
    {
        if (value == target)
            return;
        target = value;
        remaining = length;
        step = (target - current) / static_cast<float> (length);
    }

    float advance()
    {
        if (remaining > 0 && --remaining == 0)
            current = target;
        else if (remaining > 0)
            current += step;
        return current;
    }
};
