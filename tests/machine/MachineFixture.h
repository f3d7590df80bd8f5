#pragma once

#include "machine/Machine.h"

#include <cmath>
#include <cstdint>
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

    // Feeds the 24 kHz core directly, one program input per core sample, without the converters, the
    // 48 kHz filters or resampling: what comes out is the selected program's pair exactly as the core
    // hands it to the output converter.
    Stereo core (const std::vector<float>& d)
    {
        m.started = true;  // as tick does: from now on settings go through the scheduler and fades
        Stereo out { std::vector<float> (d.size()), std::vector<float> (d.size()) };
        for (size_t n = 0; n < d.size(); ++n)
            m.coreStep (d[n], out.left[n], out.right[n]);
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

inline int firstNonZero (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return static_cast<int> (i);
    return -1;
}

// The first core sample at which a REAR machine's pair is not the FRONT pair's sum times `scale` on
// both sides, or -1 when there is none: REAR folds the Delay and the Chorus to mono. A FRONT pair
// that is silent throughout proves nothing and counts as unfolded at 0.
inline int firstUnfolded (vr::Params p, float scale, const std::vector<float>& in)
{
    p.outputs = 1;
    MachineFixture front (48000, p);
    p.outputs = 0;
    MachineFixture rear (48000, p);
    const auto a = front.core (in), b = rear.core (in);
    if (firstNonZero (a.left) < 0 || firstNonZero (a.right) < 0)
        return 0;
    for (size_t n = 0; n < in.size(); ++n)
    {
        const float m = (a.left[n] + a.right[n]) * scale;
        if (b.left[n] != m || b.right[n] != m)
            return static_cast<int> (n);
    }
    return -1;
}

inline std::vector<float> impulse (int n, int at = 0, float height = 1.0f)
{
    std::vector<float> x (static_cast<size_t> (n), 0.0f);
    x[static_cast<size_t> (at)] = height;
    return x;
}

// Uniform noise in [-amplitude, amplitude), the same for the same seed.
inline std::vector<float> noise (int n, float amplitude = 0.5f, uint32_t seed = 1)
{
    std::vector<float> x (static_cast<size_t> (n));
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = (static_cast<float> (seed >> 8) * (2.0f / 16777216.0f) - 1.0f) * amplitude;
    }
    return x;
}

inline std::vector<float> sine (double freq, double rate, double amplitude, int n)
{
    std::vector<float> s (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        s[static_cast<size_t> (i)] = static_cast<float> (amplitude * std::sin (2.0 * kPi * freq * i / rate));
    return s;
}
} // namespace vrtest
