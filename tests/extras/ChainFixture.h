#pragma once

#include "extras/Extras.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vxtest
{
// A chain as the processor leaves it after preparing: prepared, given its settings, cleared.
inline vx::Extras preparedChain (double rate, const vx::Settings& settings = {})
{
    vx::Extras chain;
    chain.prepare (rate);
    chain.set (settings);
    chain.reset();
    return chain;
}

inline double toDb (double gain)
{
    return 20.0 * std::log10 (gain);
}

// One sample through every step in the renderer's order, with a wet pair made from the delayed input
// (with a side signal, so that width has something to work on).
struct Frame
{
    float delayed;
    float left;
    float right;
};

inline Frame renderFrame (vx::Extras& chain, float input)
{
    Frame f {};
    f.delayed = chain.preDelay (input);
    f.left = f.delayed;
    f.right = -0.5f * f.delayed;
    const double g = chain.duckGain (std::abs (input));
    if (g != 1.0)
    {
        f.left = static_cast<float> (f.left * g);
        f.right = static_cast<float> (f.right * g);
    }
    chain.applyCuts (f.left, f.right);
    chain.applyWidth (f.left, f.right);
    return f;
}
// Whether a step on the wet pair leaves a run of noise pairs exactly as they came.
template <typename Step>
testing::AssertionResult leavesPairsUntouched (Step step)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int n = 0; n < 1000; ++n)
    {
        const float inL = noise (random), inR = noise (random);
        float left = inL, right = inR;
        step (left, right);
        if (left != inL || right != inR)
            return testing::AssertionFailure() << "sample " << n << ": (" << inL << ", " << inR << ") became ("
                                               << left << ", " << right << ")";
    }
    return testing::AssertionSuccess();
}
} // namespace vxtest
