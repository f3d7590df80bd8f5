#pragma once

#include "machine/Machine.h"

#include <cmath>
#include <vector>

namespace vrtest
{
constexpr double kPi = 3.14159265358979323846;

// The record the tests start from: the defaults without hiss, so that silence stays exactly silent.
inline vr::Params quiet()
{
    vr::Params p;
    p.noise = false;
    return p;
}

struct Stereo
{
    std::vector<float> left, right;
};

// A machine set up the way the processor does it: record first, then prepare.
struct MachineFixture
{
    vr::Machine m;

    explicit MachineFixture (double rate, const vr::Params& p = quiet())
    {
        m.setParams (p);
        m.prepare (rate);
    }

    Stereo run (const std::vector<float>& in)
    {
        Stereo out { std::vector<float> (in.size()), std::vector<float> (in.size()) };
        for (size_t n = 0; n < in.size(); ++n)
            m.tick (in[n], out.left[n], out.right[n]);
        return out;
    }

    // Ticks until the core has run `coreSamples` more times (48 kHz host only).
    void runCore (int64_t coreSamples)
    {
        const int64_t until = m.sampleCount + coreSamples;
        float l, r;
        while (m.sampleCount < until)
            m.tick (0.0f, l, r);
    }
};

inline std::vector<float> sine (double freq, double rate, double amplitude, int n)
{
    std::vector<float> s (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        s[static_cast<size_t> (i)] = static_cast<float> (amplitude * std::sin (2.0 * kPi * freq * i / rate));
    return s;
}
} // namespace vrtest
