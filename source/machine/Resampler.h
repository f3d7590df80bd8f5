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
        write (x);
        while (ready())
        {
            double acc = 0.0, sum = 0.0;
            const float* const src = ring.data();
            forEachTap ([&acc, &sum, src] (size_t index, double w) {
                acc += w * src[index];
                sum += w;
            });
            // Normalising by the weights actually used gives exact unity gain at every fractional position.
            emit (static_cast<float> (acc / sum));
            outPos = outPos + step;
        }
    }

    // Pushes one sample into each of two converters that were set up alike and have always been
    // pushed together, and calls emit(float, float) for each pair of outputs. Their kernel weights are
    // the same, so they are computed once; each output is the same as a push of its own would give.
    template <typename Emit>
    static void pushPair (Resampler& a, Resampler& b, float xa, float xb, Emit&& emit)
    {
        a.write (xa);
        b.write (xb);
        while (a.ready())
        {
            double accA = 0.0, accB = 0.0, sum = 0.0;
            const float* const srcA = a.ring.data();
            const float* const srcB = b.ring.data();
            a.forEachTap ([&accA, &accB, &sum, srcA, srcB] (size_t index, double w) {
                accA += w * srcA[index];
                accB += w * srcB[index];
                sum += w;
            });
            emit (static_cast<float> (accA / sum), static_cast<float> (accB / sum));
            a.outPos = a.outPos + a.step;
            b.outPos = a.outPos;
        }
    }

private:
    void write (float x) noexcept
    {
        ring[static_cast<size_t> (pos)] = x;
        pos = (pos + 1) & mask;
        outPos = outPos - 1.0;
    }

    bool ready() const noexcept { return outPos <= -static_cast<double> (half); }

    // Calls tap(ring index, weight) for every source sample within the kernel around outPos, oldest
    // last, skipping those at the kernel's end.
    template <typename Tap>
    void forEachTap (Tap&& tap) const
    {
        const double at = outPos;
        const auto i0 = static_cast<int32_t> (std::ceil (-at - half));
        const auto i1 = static_cast<int32_t> (std::floor (half - at));
        // 256 × (|d| × scale) equals |d| × (256 × scale) to the bit: scaling by a power of two is exact.
        const double tableScale = kTableResolution * scale;
        const float* const kernel = table;
        const int32_t newest = pos - 1;
        const int32_t wrap = mask;
        double distance = i0;  // the tap index as a double, counted exactly
        for (int32_t i = i0; i <= i1; ++i, distance += 1.0)
        {
            const double pt = std::fabs (at + distance) * tableScale;
            const auto k = static_cast<int32_t> (pt);
            if (k > kLastTap)
                continue;
            // The table difference is a single-precision subtraction; the interpolation is double.
            const float diff = kernel[k + 1] - kernel[k];
            tap (static_cast<size_t> ((newest - i) & wrap), kernel[k] + diff * (pt - k));
        }
    }
};
} // namespace vr
