#pragma once

#include <cmath>

// One sample as the guard leaves it: itself if finite, else 0.
inline float clearedIfNonFinite (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// Moves count samples from `from` to `to`, which may overlap it but lies at or after it, setting every
// sample that is not finite to 0; returns the largest magnitude moved. It runs from the last sample
// back, reading each stretch before writing it, so that nothing is overwritten before it is read.
float moveClearingNonFinite (const float* from, float* to, int count) noexcept;

// The forms the processor may run, each with the contract above; moveClearingNonFinite picks the
// widest this processor has. A form is null where this build or this processor cannot run it.
namespace guarded_move
{
using Form = float (*) (const float* from, float* to, int count) noexcept;

float portable (const float* from, float* to, int count) noexcept;
Form avx() noexcept;
Form avx512() noexcept;
} // namespace guarded_move
