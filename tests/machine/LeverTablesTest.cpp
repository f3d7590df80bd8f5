#include "machine/LeverTables.h"

#include <gtest/gtest.h>

#include <cmath>

// The mix curve is the machine's wet gain: the end points and the knots are exact, between knots it
// interpolates, and out-of-range positions clamp.
TEST (MixCurve, KnotsInterpolationAndClamping)
{
    struct Case { float mix; float wet; };
    const Case cases[] = {
        { 0.0f, 0.0f }, { 0.5f, 0.15f }, { 1.0f, 1.0f }, { 0.9f, 0.614f }, { 0.95f, 0.807f },
        { 0.05f, 0.0095f }, { -1.0f, 0.0f }, { 7.0f, 1.0f }, { 0.458832f, 0.1314744f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (vr::mixCurve (c.mix), c.wet, 1e-6f) << "mix " << c.mix;
}

TEST (MixCurve, RisesMonotonically)
{
    float last = -1.0f;
    for (int i = 0; i <= 1000; ++i)
    {
        const float wet = vr::mixCurve (static_cast<float> (i) / 1000.0f);
        EXPECT_GE (wet, last);
        last = wet;
    }
}
