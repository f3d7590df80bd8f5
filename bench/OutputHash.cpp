// Fingerprints of the sound: a 64-bit hash of every output sample's bits for the machine (each program
// at 44.1, 48 and 96 kHz, with lever, output pair, mix and program changes along the way) and for the
// whole plug-in (one machine at its defaults; Dual with every extra, its routing and balance moving;
// power switched off into the pass-through). A speed change must leave every line the same:
//
//   output_hash > before.txt   ...change...   output_hash | diff before.txt -
#include "PluginProcessor.h"
#include "machine/Machine.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{
constexpr double kRates[] { 44100.0, 48000.0, 96000.0 };
constexpr double kSeconds = 1.5;

struct Hash
{
    uint64_t h = 0xcbf29ce484222325ull;

    void add (float v)
    {
        uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i)
        {
            h ^= (bits >> (8 * i)) & 0xffu;
            h *= 0x100000001b3ull;
        }
    }
};

// Noise at about -16 dBFS with a loud burst that clips the converter, a stretch of silence for the
// tails, and one NaN and one infinity for the guards.
std::vector<float> signal (double rate, uint32_t seed)
{
    const auto n = static_cast<size_t> (kSeconds * rate);
    std::vector<float> x (n);
    uint32_t s = seed;
    for (size_t i = 0; i < n; ++i)
    {
        s = s * 1664525u + 1013904223u;
        const float u = static_cast<float> (s >> 8) * (1.0f / 16777216.0f) - 0.5f;
        const double t = static_cast<double> (i) / rate;
        float gain = 0.3f;
        if (t > 0.25 && t < 0.3)
            gain = 2.5f;
        else if (t > 0.9 && t < 1.1)
            gain = 0.0f;
        x[i] = u * gain;
    }
    x[n / 3] = std::numeric_limits<float>::quiet_NaN();
    x[n / 2] = std::numeric_limits<float>::infinity();
    return x;
}

void flushDenormals()
{
#if defined(__SSE__)
    _mm_setcsr (_mm_getcsr() | 0x8040);
#endif
}

uint64_t machineHash (int program, double rate)
{
    vr::Params p;
    p.program = program;
    p.ldelay = 20;
    p.rdelay = 33;
    p.phase = 9;
    p.chorus = 2;
    p.echo = 40;
    vr::Machine m;
    m.setParams (p);
    m.prepare (rate);

    const auto in = signal (rate, 777u + static_cast<uint32_t> (program));
    const auto n = in.size();
    Hash hash;
    for (size_t i = 0; i < n; ++i)
    {
        // Lever changes at fixed points: every lever, then REAR, then the mix, then the program.
        if (i == n * 4 / 15)
        {
            p.time = 3;
            p.lf = 3;
            p.hf = 0;
            p.predelay = 1;
            p.ldelay = 50;
            p.rdelay = 7;
            p.phase = 15;
            p.chorus = 3;
            p.echo = 12;
            m.setParams (p);
        }
        else if (i == n * 7 / 15)
        {
            p.outputs = 0;
            m.setParams (p);
        }
        else if (i == n * 10 / 15)
        {
            p.mix = 0.7f;
            p.wetOnly = false;
            p.outputs = 1;
            m.setParams (p);
        }
        else if (i == n * 12 / 15)
        {
            p.program = (program + 1) % 6;
            m.setParams (p);
        }
        float l, r;
        m.tick (in[i], l, r);
        hash.add (l);
        hash.add (r);
    }
    return hash.h;
}

enum class Plug { defaults, dualExtras, powerOff };

void setPlain (KestrelProcessor& p, const char* id, float value)
{
    auto* param = p.tree.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

uint64_t pluginHash (Plug scenario, double rate, int block)
{
    KestrelProcessor p;
    if (scenario == Plug::dualExtras)
    {
        setPlain (p, "dual", 1.0f);
        setPlain (p, "balance", 0.3f);
        setPlain (p, "program2", 3.0f);
        setPlain (p, "noise", 1.0f);
        setPlain (p, "duck", 0.7f);
        setPlain (p, "lowcut", 150.0f);
        setPlain (p, "highcut", 5000.0f);
        setPlain (p, "width", 1.6f);
        setPlain (p, "preplus", 35.0f);
    }
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);

    const auto left = signal (rate, 4242u);
    const auto right = signal (rate, 999u);
    const auto n = static_cast<int> (left.size());
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    Hash hash;
    for (int start = 0; start < n; start += block)
    {
        const int len = std::min (block, n - start);
        if (start <= n / 3 && n / 3 < start + block)
        {
            if (scenario == Plug::dualExtras)
            {
                setPlain (p, "routing", 1.0f);
                setPlain (p, "balance", 0.6f);
                setPlain (p, "preplus", 120.0f);
                setPlain (p, "lowcut", 20.0f);
                setPlain (p, "width", 0.4f);
            }
            else if (scenario == Plug::powerOff)
            {
                setPlain (p, "bypass", 1.0f);
            }
        }
        if (scenario == Plug::dualExtras && start <= 2 * n / 3 && 2 * n / 3 < start + block)
        {
            setPlain (p, "dual", 0.0f);
            setPlain (p, "highcut", 20000.0f);
        }
        buffer.setSize (2, len, false, false, true);
        std::memcpy (buffer.getWritePointer (0), left.data() + start, sizeof (float) * static_cast<size_t> (len));
        std::memcpy (buffer.getWritePointer (1), right.data() + start, sizeof (float) * static_cast<size_t> (len));
        p.processBlock (buffer, midi);
        for (int i = 0; i < len; ++i)
        {
            hash.add (buffer.getSample (0, i));
            hash.add (buffer.getSample (1, i));
        }
    }
    return hash.h;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    flushDenormals();
    for (double rate : kRates)
        for (int program = 0; program < 6; ++program)
            std::printf ("machine program %d at %.0f Hz: %016llx\n", program, rate,
                         static_cast<unsigned long long> (machineHash (program, rate)));

    const char* names[] { "defaults", "dual with every extra", "power off" };
    for (double rate : kRates)
        for (auto scenario : { Plug::defaults, Plug::dualExtras, Plug::powerOff })
            for (int block : { 256, 100 })
                std::printf ("plug-in %s at %.0f Hz, block %d: %016llx\n", names[static_cast<int> (scenario)], rate,
                             block, static_cast<unsigned long long> (pluginHash (scenario, rate, block)));
    return 0;
}
