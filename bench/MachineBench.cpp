// Speed of one machine: running the Reverb program, ns per host sample at the common host rates,
// sample by sample (tick) and in blocks of 256 as the renderer runs it (process); of two machines in
// Dual in parallel, on their own and as twins; of its resampling
// alone and of the 48 kHz step alone; and each of the six programs at 44.1 kHz, the
// costliest of which sets the plug-in's worst case. Denormals are flushed as the block renderer does.
#include "machine/Machine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{
constexpr int kBlock = 4096;

void flushDenormals()
{
#if defined(__SSE__)
    _mm_setcsr (_mm_getcsr() | 0x8040); // flush-to-zero and denormals-are-zero
#endif
}

std::vector<float> noise (int n)
{
    std::vector<float> x (static_cast<size_t> (n));
    uint32_t s = 22222;
    for (auto& v : x)
    {
        s = s * 1664525u + 1013904223u;
        v = (static_cast<float> (s >> 8) * (1.0f / 16777216.0f) - 0.5f) * 0.5f;
    }
    return x;
}

// Reports the items (host samples) of the run and the time per sample.
void reportPerSample (benchmark::State& state)
{
    const auto samples = state.iterations() * kBlock;
    state.SetItemsProcessed (samples);
    state.counters["per_sample"] = benchmark::Counter (static_cast<double> (samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Runs `step` (one machine sample in, a stereo pair out) over a block of noise per iteration and
// reports the time per sample.
template <typename Step>
void runBlocks (benchmark::State& state, vr::Machine& m, Step step)
{
    flushDenormals();
    const auto in = noise (kBlock);
    float l = 0, r = 0;
    for (auto _ : state)
    {
        for (float x : in)
            step (m, x, l, r);
        benchmark::DoNotOptimize (l);
        benchmark::DoNotOptimize (r);
    }
    reportPerSample (state);
}

void machineAtHostRate (benchmark::State& state)
{
    vr::Machine m;
    m.setParams (vr::Params {});
    m.prepare (static_cast<double> (state.range (0)));
    runBlocks (state, m, [] (vr::Machine& mm, float x, float& l, float& r) { mm.tick (x, l, r); });
}

void machineProcessAtHostRate (benchmark::State& state)
{
    flushDenormals();
    vr::Machine m;
    m.setParams (vr::Params {});
    m.prepare (static_cast<double> (state.range (0)));
    constexpr int kChunk = 256;
    const auto in = noise (kBlock);
    std::vector<float> l (kChunk), r (kChunk), wet (kChunk), dry (kChunk);
    for (auto _ : state)
    {
        for (int at = 0; at < kBlock; at += kChunk)
            m.process (in.data() + at, l.data(), r.data(), wet.data(), dry.data(), kChunk);
        benchmark::DoNotOptimize (l.data());
        benchmark::ClobberMemory();
    }
    reportPerSample (state);
}

// Dual in parallel at its defaults (the Reverb and the Chorus on the same input), in blocks of 256:
// the two machines each on their own (second arg 0) or as twins (1), where the second takes the first
// one's input stage and their output filters run side by side. Args: host rate, twins.
void dualAtHostRate (benchmark::State& state)
{
    flushDenormals();
    const auto rate = static_cast<double> (state.range (0));
    const bool twins = state.range (1) != 0;
    vr::Params second;
    second.program = vr::kChorus;
    vr::Machine one, two;
    one.setParams (vr::Params {});
    two.setParams (second);
    one.prepare (rate);
    two.prepare (rate);
    constexpr int kChunk = 256;
    const auto in = noise (kBlock);
    std::vector<float> out[8];
    for (auto& o : out)
        o.assign (kChunk, 0.0f);
    const vr::Machine::Outputs a { out[0].data(), out[1].data(), out[2].data(), out[3].data() };
    const vr::Machine::Outputs b { out[4].data(), out[5].data(), out[6].data(), out[7].data() };
    for (auto _ : state)
    {
        for (int at = 0; at < kBlock; at += kChunk)
        {
            if (twins)
            {
                vr::Machine::processTwins (one, two, in.data() + at, a, b, kChunk);
            }
            else
            {
                one.process (in.data() + at, a.left, a.right, a.wetGains, a.dryGains, kChunk);
                two.process (in.data() + at, b.left, b.right, b.wetGains, b.dryGains, kChunk);
            }
        }
        benchmark::DoNotOptimize (out[0].data());
        benchmark::DoNotOptimize (out[4].data());
        benchmark::ClobberMemory();
    }
    reportPerSample (state);
}

// Arg: the program, 0 Reverb, 1 Delay, 2 Phase, 3 Chorus, 4 Echo, 5 Space. The levers put every
// program's taps off zero.
void programAt44k (benchmark::State& state)
{
    vr::Params p;
    p.program = static_cast<int32_t> (state.range (0));
    p.ldelay = 20;
    p.rdelay = 33;
    p.phase = 9;
    p.chorus = 3;
    p.echo = 40;
    vr::Machine m;
    m.setParams (p);
    m.prepare (44100.0);
    runBlocks (state, m, [] (vr::Machine& mm, float x, float& l, float& r) { mm.tick (x, l, r); });
}

// The machine's three converters alone, as it drives them: host rate to 48 kHz, and each 48 kHz sample
// back through the output pair. Arg: the host rate.
void resamplingAtHostRate (benchmark::State& state)
{
    const auto rate = static_cast<double> (state.range (0));
    vr::Resampler up, downL, downR;
    up.init (rate, 48000.0);
    downL.init (48000.0, rate);
    downR.init (48000.0, rate);
    const auto in = noise (kBlock);
    float l = 0;
    for (auto _ : state)
    {
        for (float x : in)
            up.push (x, [&] (float y) {
                vr::Resampler::pushPair (downL, downR, y, -y, [&] (float a, float b) { l = a + b; });
            });
        benchmark::DoNotOptimize (l);
    }
    reportPerSample (state);
}

// The three converters as process runs them: host rate to 48 kHz over a block of 256, then the
// block's 48 kHz samples back through the output pair.
void resamplingBlocksAtHostRate (benchmark::State& state)
{
    const auto rate = static_cast<double> (state.range (0));
    constexpr int block = 256;
    vr::Resampler up, downL, downR;
    up.init (rate, 48000.0);
    downL.init (48000.0, rate);
    downR.init (48000.0, rate);
    const auto in = noise (kBlock);
    const auto most48 = static_cast<size_t> (std::ceil (block * 48000.0 / rate)) + 2;
    std::vector<float> at48 (most48), minus48 (most48), backL (2 * block + 8), backR (2 * block + 8);
    std::vector<int32_t> made (block), queued (most48);
    for (auto _ : state)
    {
        for (int at = 0; at + block <= kBlock; at += block)
        {
            const int32_t n48 = up.pushBlock (in.data() + at, block, at48.data(), made.data());
            for (int32_t j = 0; j < n48; ++j)
                minus48[static_cast<size_t> (j)] = -at48[static_cast<size_t> (j)];
            vr::Resampler::pushPairBlock (downL, downR, at48.data(), minus48.data(), n48, backL.data(), backR.data(),
                                          queued.data());
        }
        benchmark::DoNotOptimize (backL[0] + backR[0]);
    }
    reportPerSample (state);
}

void tick48Alone (benchmark::State& state)
{
    vr::Machine m;
    m.setParams (vr::Params {});
    m.prepare (48000.0);
    runBlocks (state, m, [] (vr::Machine& mm, float x, float& l, float& r) { mm.tick48 (x, l, r); });
}
} // namespace

BENCHMARK (machineAtHostRate)->Arg (44100)->Arg (48000)->Arg (96000);
BENCHMARK (machineProcessAtHostRate)->Arg (44100)->Arg (48000)->Arg (96000);
BENCHMARK (dualAtHostRate)->ArgsProduct ({ { 44100, 48000, 96000 }, { 0, 1 } });
BENCHMARK (resamplingAtHostRate)->Arg (22050)->Arg (44100)->Arg (96000);
BENCHMARK (resamplingBlocksAtHostRate)->Arg (22050)->Arg (44100)->Arg (96000);
BENCHMARK (tick48Alone);
BENCHMARK (programAt44k)->DenseRange (0, 5);

BENCHMARK_MAIN();
