#include "Resampler.h"

#include "PowerOfTwo.h"

#include <algorithm>

namespace vr
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kWindowBeta = 9.0;

// Modified Bessel function of order zero, from the first forty terms of its power series.
double besselI0 (double z)
{
    double sum = 1.0;
    double term = 1.0;
    for (int j = 2; j <= 78; j += 2)
    {
        const double q = z / j;
        term *= q * q;
        sum += term;
    }
    return sum;
}

std::vector<float> buildKernel()
{
    std::vector<float> k (static_cast<size_t> (Resampler::kTableSize), 0.0f);
    const double norm = besselI0 (kWindowBeta);
    const double n = Resampler::kZeroCrossings;
    for (int i = 0; i < Resampler::kTableSize; ++i)
    {
        const double x = static_cast<double> (i) / Resampler::kTableResolution;
        if (x >= n)
            break;
        const double sinc = i == 0 ? 1.0 : std::sin (kPi * x) / (kPi * x);
        const double r = x / n;
        k[static_cast<size_t> (i)] = static_cast<float> (sinc * besselI0 (kWindowBeta * std::sqrt (1.0 - r * r)) / norm);
    }
    return k;
}
} // namespace

const float* Resampler::kernel()
{
    // A function-local static is initialised exactly once, even if two threads arrive together.
    static const std::vector<float> table = buildKernel();
    return table.data();
}

void Resampler::init (double sourceRate, double destinationRate)
{
    step = sourceRate / destinationRate;
    scale = std::min (destinationRate / sourceRate, 1.0);
    half = static_cast<int32_t> (std::ceil (kZeroCrossings / scale));
    ring.assign (static_cast<size_t> (nextPowerOfTwo (2 * half + 4)), 0.0f);
    mask = static_cast<int32_t> (ring.size()) - 1;
    pos = 0;
    outPos = 1.0;
    table = kernel();
}

void Resampler::reset()
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    pos = 0;
    outPos = 1.0;
}
} // namespace vr
