#pragma once

#include <algorithm>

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

    // n advances: values[i] is what advance i returns.
    void advance (float* values, int n)
    {
        const int moving = std::clamp (remaining, 0, n);
        for (int i = 0; i < moving; ++i)
            values[i] = advance();
        std::fill (values + moving, values + n, current);
    }
};
