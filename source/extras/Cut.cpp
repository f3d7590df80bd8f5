#include "Cut.h"

#include <algorithm>
#include <cmath>

namespace vx
{
namespace
{
constexpr double kPi = 3.141592653589793;
// Butterworth damping, the root of two kept at exactly this decimal: its last digits reach the output.
constexpr double kDamping = 1.41421356237;
constexpr double kFadeSeconds = 0.02;
constexpr double kGlideSeconds = 0.02;
constexpr double kLowestCutoff = 10.0;
// Keeps the tangent of the prewarp well away from its pole at the Nyquist frequency.
constexpr double kHighestCutoffRatio = 0.45;
// Log-domain distance at which a glide counts as arrived and snaps to the exact target.
constexpr double kGlideSettled = 1e-6;
} // namespace

void Cut::prepare (double rate)
{
    sampleRate = rate;
    glide = 1.0 - std::exp (-1.0 / (kGlideSeconds * rate));
    amountStep = 1.0 / (kFadeSeconds * rate);
    // A cutoff set for a higher rate must not reach past the new limit before the next set.
    targetFreq = limitCutoff (targetFreq);
    freq = limitCutoff (freq);
    reset();
}

double Cut::limitCutoff (double cutoff) const
{
    if (! (cutoff >= kLowestCutoff))
        return kLowestCutoff;
    return std::min (cutoff, kHighestCutoffRatio * sampleRate);
}

void Cut::set (bool on, float cutoff)
{
    engaged = on;
    if (! on)
        return;

    const double f = limitCutoff (cutoff);
    // A silent filter has nothing to glide from: it starts fading in at the new cutoff.
    if (amount == 0.0)
    {
        freq = f;
        logFreq = std::log (f);
        computeCoefficients();
    }
    targetFreq = f;
}

void Cut::reset()
{
    states.fill (0.0);
    amount = engaged ? 1.0 : 0.0;
    if (engaged)
        freq = targetFreq;
    logFreq = std::log (freq);
    computeCoefficients();
}

void Cut::computeCoefficients()
{
    const double g = std::tan (kPi * freq / sampleRate);
    a1 = 1.0 / (g * (g + kDamping) + 1.0);
    a2 = g * a1;
    a3 = g * a2;
}

float Cut::filter (float input, double& s1, double& s2) const
{
    const double x = input;
    const double d = x - s2;
    const double band = a1 * s1 + a2 * d;
    const double low = s2 + a2 * s1 + a3 * d;
    s1 = 2.0 * band - s1;
    s2 = 2.0 * low - s2;
    const double y = highPass ? x - kDamping * band - low : low;
    return static_cast<float> (x + amount * (y - x));
}

void Cut::tick (float& left, float& right)
{
    if (engaged)
    {
        if (amount < 1.0)
            amount = std::min (amount + amountStep, 1.0);
    }
    else if (amount > 0.0)
    {
        amount = std::max (amount - amountStep, 0.0);
        if (amount == 0.0)
        {
            // Faded out: start clean whenever it comes back.
            states.fill (0.0);
            return;
        }
    }

    // The target changes at most once per block: its logarithm is taken once per change.
    if (targetFreq != logTargetOf)
    {
        logTargetOf = targetFreq;
        logTarget = std::log (targetFreq);
    }
    const double lt = logTarget;
    if (std::abs (lt - logFreq) <= kGlideSettled)
    {
        if (freq != targetFreq)
        {
            freq = targetFreq;
            logFreq = lt;
            computeCoefficients();
        }
    }
    else
    {
        logFreq += (lt - logFreq) * glide;
        freq = std::exp (logFreq);
        computeCoefficients();
    }

    left = filter (left, states[0], states[1]);
    right = filter (right, states[2], states[3]);
}
} // namespace vx
