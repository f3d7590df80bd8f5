#pragma once

#include <array>

namespace vx
{
// One cut filter on the wet pair: a second-order state-variable filter in trapezoidal form with
// Butterworth damping (12 dB per octave). Switching it on or off fades over 20 ms, and a new cutoff
// glides there over 20 ms in the logarithmic domain, so neither clicks.
struct Cut
{
    bool highPass = true;           // true: high-pass output (low cut); false: low-pass output (high cut)
    bool engaged = false;
    std::array<double, 4> states {}; // left s1, left s2, right s1, right s2
    double sampleRate = 48000.0;
    double freq = 1000.0;           // cutoff in use, Hz
    double targetFreq = 1000.0;     // cutoff asked for, Hz
    double logFreq = 0.0;           // ln(freq): the glide runs here
    double glide = 0.0;
    double amount = 0.0;            // share of the filtered signal in the output
    double amountStep = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double a3 = 0.0;
    double logTargetOf = 0.0;       // the target whose logarithm logTarget holds
    double logTarget = 0.0;

    void prepare (double rate);
    // on: the cut is wanted; cutoff in Hz, limited to 10 Hz .. 0.45 x the sample rate.
    void set (bool on, float cutoff);
    void reset();
    void tick (float& left, float& right);

private:
    double limitCutoff (double cutoff) const;
    void computeCoefficients();
    float filter (float input, double& s1, double& s2) const;
};
} // namespace vx
