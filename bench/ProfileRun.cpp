// A fixed amount of work for a profiler: the plug-in rendering noise for a given time, so that
// instruction counts (valgrind --tool=callgrind) compare between builds. Usage:
//
//   profile_run SCENARIO RATE SECONDS [BLOCK]
//
// scenario: one, dual, extras, off, silent (one machine fed silence), or a program number 0..5; blocks
// of 256 frames unless BLOCK is given (the difference between two block sizes is the fixed cost of a
// block).
#include "PluginProcessor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace
{
void setPlain (KestrelProcessor& p, const char* id, float value)
{
    auto* param = p.tree.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4 && argc != 5)
    {
        std::fprintf (stderr, "usage: %s one|dual|extras|off|silent|0..5 RATE SECONDS [BLOCK]\n", argv[0]);
        return 2;
    }
    const std::string scenario = argv[1];
    const double rate = std::atof (argv[2]);
    const double seconds = std::atof (argv[3]);
    const int block = argc == 5 ? std::max (1, std::atoi (argv[4])) : 256;
    const float level = scenario == "silent" ? 0.0f : 1.0f;

    juce::ScopedJuceInitialiser_GUI juce;
    KestrelProcessor p;
    if (scenario == "dual")
        setPlain (p, "dual", 1.0f);
    else if (scenario == "extras")
    {
        setPlain (p, "duck", 0.5f);
        setPlain (p, "lowcut", 200.0f);
        setPlain (p, "highcut", 6000.0f);
        setPlain (p, "width", 1.5f);
        setPlain (p, "preplus", 40.0f);
    }
    else if (scenario == "off")
        setPlain (p, "bypass", 1.0f);
    else if (scenario.size() == 1 && scenario[0] >= '0' && scenario[0] <= '5')
        setPlain (p, "program", static_cast<float> (scenario[0] - '0'));
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    std::mt19937 random (1);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    const auto blocks = static_cast<long> (seconds * rate / block);
    float sink = 0.0f;
    for (long b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, level * noise (random));
        p.processBlock (buffer, midi);
        sink += buffer.getSample (0, 0);
    }
    std::printf ("%ld blocks of %d, %g\n", blocks, block, static_cast<double> (sink));
    return 0;
}
