#include "ParameterText.h"

#include "machine/LeverTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ptext
{
namespace
{
// Whole numbers are rounded to nearest with ties to even (the default floating-point rounding mode).
juce::String roundedInt (double x)
{
    return juce::String (static_cast<long long> (std::nearbyint (x)));
}

juce::String fixed (double x, int places)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", places, x);
    return text;
}
} // namespace

juce::String stepMsText (int v)
{
    return juce::String (5 * v) + " ms";
}

juce::String phaseText (int v)
{
    const int index = std::clamp (v, 0, 15);
    return fixed (vr::kPhaseSteps[static_cast<size_t> (index)] / 24.0, 1) + " ms";
}

juce::String mixText (float x)
{
    return roundedInt (vr::mixCurve (x) * 100.0f) + " %";
}

juce::String percentText (float x)
{
    return roundedInt (x * 100.0f) + " %";
}

juce::String lowCutText (float x)
{
    return x <= 20.002f ? juce::String ("Off") : hzText (x);
}

juce::String highCutText (float x)
{
    return x >= 19998.0f ? juce::String ("Off") : hzText (x);
}

juce::String hzText (float x)
{
    if (x < 1000.0f)
        return roundedInt (x) + " Hz";
    const float k = x / 1000.0f;
    return fixed (k, x < 10000.0f ? 2 : 1) + " kHz";
}

juce::String preTimeText (float x)
{
    if (x < 10.0f)
        return fixed (x, 1) + " ms";
    char text[64];
    std::snprintf (text, sizeof (text), "%g", static_cast<double> (x));
    return juce::String (text) + " ms";
}

juce::String balanceText (float x)
{
    const auto a = static_cast<int> (std::nearbyint (std::clamp (x, 0.0f, 1.0f) * 100.0f));
    return juce::String (100 - a) + " : " + juce::String (a);
}
} // namespace ptext
