#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vr
{
// Push-driven sample-rate converter with a Kaiser-windowed sinc of twelve zero crossings each side.
// Every pushed source sample may complete zero, one or more output samples, handed straight to the
// caller. Output n sits exactly at source time n × step: the conversion is late but not shifted.
struct Resampler
{
    static constexpr int kZeroCrossings = 12;
    static constexpr int kTableResolution = 256;                                    // entries per crossing
    static constexpr int kTableSize = kZeroCrossings * kTableResolution + 2;        // 3074
    static constexpr int kLastTap = kZeroCrossings * kTableResolution - 1;          // 3071

    int32_t half = 0;
    std::vector<float> ring;
    int32_t mask = 0;
    int32_t pos = 0;
    double step = 1.0;
    double scale = 1.0;
    double outPos = 1.0;
    const float* table = nullptr;

    // The kernel K(k / 256) for k = 0 .. 3073, built once per process, shared by every instance.
    static const float* kernel();

    void init (double sourceRate, double destinationRate);
    void reset();

    // Writes one source sample and calls emit(float) for each output sample it completes.
    template <typename Emit>
    void push (float x, Emit&& emit)
    {
        ring[static_cast<size_t> (pos)] = x;
        pos = (pos + 1) & mask;
        outPos = outPos - 1.0;
        while (outPos <= -static_cast<double> (half))
        {
            emit (interpolate());
            outPos = outPos + step;
        }
    }

private:
    float interpolate() const noexcept
    {
        const auto i0 = static_cast<int32_t> (std::ceil (-outPos - half));
        const auto i1 = static_cast<int32_t> (std::floor (half - outPos));
        double acc = 0.0;
        double sum = 0.0;
        for (int32_t i = i0; i <= i1; ++i)
        {
            const double t = std::fabs (outPos + i) * scale;
            const double pt = kTableResolution * t;
            const auto k = static_cast<int32_t> (pt);
            if (k > kLastTap)
                continue;
            // The table difference is a single-precision subtraction; the interpolation is double.
            const float diff = table[k + 1] - table[k];
            const double w = table[k] + diff * (pt - k);
            acc += w * ring[static_cast<size_t> ((pos - 1 - i) & mask)];
            sum += w;
        }
        // Normalising by the weights actually used gives exact unity gain at every fractional position.
        return static_cast<float> (acc / sum);
    }
};
} // namespace vr
