// Cost of the plug-in's audio callback: ns per host sample (stereo in and out, block 256) for one
// machine, Dual, and one machine with every extra engaged, at 44.1, 48 and 96 kHz.
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace
{
enum Scenario { kOneMachine, kDual, kAllExtras, kPowerOff };

void setPlain (KestrelProcessor& p, const char* id, float value)
{
    auto* param = p.tree.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void processBlock (benchmark::State& state)
{
    const auto scenario = static_cast<Scenario> (state.range (0));
    const double rate = static_cast<double> (state.range (1));
    constexpr int block = 256;

    auto processor = std::make_unique<KestrelProcessor>();
    auto& p = *processor;
    switch (scenario)
    {
        case kDual:
            setPlain (p, "dual", 1.0f);
            break;
        case kAllExtras:
            setPlain (p, "duck", 0.5f);
            setPlain (p, "lowcut", 200.0f);
            setPlain (p, "highcut", 6000.0f);
            setPlain (p, "width", 1.5f);
            setPlain (p, "preplus", 40.0f);
            break;
        case kPowerOff:
            setPlain (p, "bypass", 1.0f);
            break;
        case kOneMachine:
            break;
    }
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);

    juce::AudioBuffer<float> input (2, block), buffer (2, block);
    std::mt19937 random (1);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block; ++i)
            input.setSample (ch, i, noise (random));
    juce::MidiBuffer midi;

    // A second of warm-up, so that fades have settled and the reverb is full.
    for (int i = 0; i < static_cast<int> (rate) / block; ++i)
    {
        buffer.makeCopyOf (input, true);
        p.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * block);
    // Inverted rate of samples per nanosecond: nanoseconds per sample.
    state.counters["ns_per_sample"] = benchmark::Counter (static_cast<double> (state.iterations() * block) * 1e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void scenarios (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "scenario", "rate" });
    for (int s : { kOneMachine, kDual, kAllExtras, kPowerOff })
        for (int rate : { 44100, 48000, 96000 })
            b->Args ({ s, rate });
}
} // namespace

BENCHMARK (processBlock)->Apply (scenarios);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
