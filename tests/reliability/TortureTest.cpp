// The roughest host there could be, for ten minutes of audio at each rate: every parameter moves at
// random every block (programs, Dual, routing, bypass, Pre+ sync among them), the tempo jumps or
// vanishes, blocks come in any size, the input ranges from silence and denormals through +12 dBFS to
// infinities and NaNs, and now and then the host resets the processor or prepares it again with
// another layout. The output must stay finite and within +24 dBFS throughout, the channels beyond the
// layout must stay silent, and afterwards the processor must settle back to silence.
//
// TARN_TORTURE_SECONDS shortens the run per rate (the instrumented builds use it).
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

namespace
{
constexpr float kCeiling = 16.0f;   // +24 dBFS
constexpr int kMaxBlock = 4096;

double tortureSeconds()
{
    if (const char* text = std::getenv ("TARN_TORTURE_SECONDS"))
        return std::max (1.0, std::atof (text));
    return 600.0;
}

// A play head whose answer changes whenever the test says: no position, a position without a tempo,
// or any tempo at all, sensible or not.
class ErraticHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        if (hasTempo)
            info.setBpm (bpm);
        return info;
    }

    void shuffle (std::mt19937& random)
    {
        std::uniform_real_distribution<double> unit (0.0, 1.0);
        const double r = unit (random);
        hasPosition = r > 0.1;
        hasTempo = r > 0.2;
        static const double odd[] = { 0.0, -120.0, 5.0, 19.999, 999.001, 1.0e6,
                                      std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() };
        bpm = unit (random) < 0.2 ? odd[random() % std::size (odd)] : 20.0 + unit (random) * 979.0;
    }

private:
    bool hasPosition = false, hasTempo = false;
    double bpm = 120.0;
};

struct Layout { int ins, outs; };
constexpr Layout kLayouts[] = { { 2, 2 }, { 1, 2 }, { 1, 1 } };

class Torture
{
public:
    explicit Torture (double rate) : rate (rate), random (static_cast<unsigned> (rate))
    {
        processor.setPlayHead (&head);
        prepare (kLayouts[0], kMaxBlock);
    }

    ~Torture() { processor.setPlayHead (nullptr); }

    // One block of everything moving. Returns false (with a message) at the first bad sample.
    bool block (std::string& failure)
    {
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        const float event = unit (random);
        if (event < 0.002f)
            prepare (kLayouts[random() % std::size (kLayouts)], 64 << (random() % 7));
        else if (event < 0.006f)
            processor.reset();

        // Every parameter moves every block: mostly a little around a setting that holds for a few
        // seconds (so programs, Dual and the rest get time to sound), sometimes anywhere at all.
        auto& parameters = processor.getParameters();
        if (segmentLeft <= 0.0)
        {
            base.resize (static_cast<size_t> (parameters.size()));
            for (auto& b : base)
                b = unit (random);
            segmentLeft = 0.5 + 4.5 * unit (random);
        }
        std::normal_distribution<float> wobble (0.0f, 0.03f);
        for (int k = 0; k < parameters.size(); ++k)
        {
            const float r = unit (random);
            const float v = r < 0.05f ? 0.0f : r < 0.1f ? 1.0f : r < 0.2f ? unit (random) : base[static_cast<size_t> (k)] + wobble (random);
            parameters[k]->setValueNotifyingHost (std::clamp (v, 0.0f, 1.0f));
        }
        head.shuffle (random);

        const int n = blockSize();
        buffer.setSize (std::max (layout.ins, layout.outs), n, false, false, true);
        fillInput (n);
        if (unit (random) < 0.05f)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float s = buffer.getSample (ch, i);
                const bool bad = ch < layout.outs ? ! (std::abs (s) <= kCeiling) : s != 0.0f;
                if (bad)
                {
                    failure = "sample " + std::to_string (s) + " on channel " + std::to_string (ch) + " at "
                              + std::to_string (i) + " of a block of " + std::to_string (n) + " after "
                              + std::to_string (seconds) + " s";
                    return false;
                }
                peak = std::max (peak, std::abs (s));
            }

        // The editor's reading of the meters.
        const float level = processor.meters().inputLevel.exchange (0.0f);
        const float outputPeak = processor.meters().outputPeak.exchange (0.0f);
        if (! std::isfinite (level) || ! std::isfinite (outputPeak))
        {
            failure = "meter not finite after " + std::to_string (seconds) + " s";
            return false;
        }
        seconds += n / rate;
        segmentLeft -= n / rate;
        ++blocks;
        return true;
    }

    // Defaults, noise off, silence in: whatever the run left behind must die away.
    float settledPeak()
    {
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());
        buffer.setSize (std::max (layout.ins, layout.outs), 1024, false, false, true);
        float last = 0.0f;
        for (double t = 0.0; t < 30.0; t += 1024 / rate)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            if (t >= 29.0)
                for (int ch = 0; ch < layout.outs; ++ch)
                    last = std::max (last, buffer.getMagnitude (ch, 0, 1024));
        }
        return last;
    }

    double seconds = 0.0;
    long blocks = 0;
    float peak = 0.0f;

private:
    void prepare (Layout l, int maxBlock)
    {
        processor.releaseResources();
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (l.ins));
        buses.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (l.outs));
        processor.setBusesLayout (buses);
        processor.setRateAndBufferSizeDetails (rate, maxBlock);
        processor.prepareToPlay (rate, maxBlock);
        layout = l;
        blockLimit = maxBlock;
    }

    int blockSize()
    {
        const unsigned r = random() % 100;
        if (r == 0)
            return 0;
        const int size = r < 40 ? 1 + static_cast<int> (random() % 64)
                         : r < 80 ? 65 + static_cast<int> (random() % 960)
                                  : 1025 + static_cast<int> (random() % 3072);
        return std::min (size, blockLimit);
    }

    void fillInput (int n)
    {
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        const float level = std::pow (10.0f, (unit (random) * 102.0f - 90.0f) / 20.0f);   // -90 to +12 dBFS
        const unsigned kind = random() % 6;
        for (int ch = 0; ch < layout.ins; ++ch)
        {
            float* x = buffer.getWritePointer (ch);
            for (int i = 0; i < n; ++i)
            {
                switch (kind)
                {
                    case 0: x[i] = 0.0f; break;
                    case 1: x[i] = level * (2.0f * unit (random) - 1.0f); break;
                    case 2: x[i] = level * std::sin (phase += 0.05 + 0.01 * ch); break;
                    case 3: x[i] = ch == 0 ? level : -level; break;
                    case 4: x[i] = (i % 97 == 0) ? level : 0.0f; break;
                    default: x[i] = 1.0e-39f * (2.0f * unit (random) - 1.0f); break;
                }
            }
            if (n > 0 && unit (random) < 0.01f)
            {
                static const float broken[] = { std::numeric_limits<float>::quiet_NaN(),
                                                std::numeric_limits<float>::infinity(),
                                                -std::numeric_limits<float>::infinity() };
                x[random() % static_cast<unsigned> (n)] = broken[random() % 3];
            }
        }
    }

    double rate;
    std::mt19937 random;
    ErraticHead head;
    KestrelProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    Layout layout {};
    int blockLimit = kMaxBlock;
    double phase = 0.0;
    std::vector<float> base;   // normalised settings the parameters move around
    double segmentLeft = 0.0;
};

class AutomationTorture : public ::testing::TestWithParam<double>
{
};

TEST_P (AutomationTorture, OutputStaysFiniteAndBoundedAndSettles)
{
    const double rate = GetParam();
    const double target = tortureSeconds();
    Torture run (rate);
    const auto started = std::chrono::steady_clock::now();
    std::string failure;
    while (run.seconds < target)
        ASSERT_TRUE (run.block (failure)) << failure;
    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::printf ("%.0f Hz: %.1f s of audio in %ld blocks, peak %.2f dBFS, %.1f s to run\n", rate, run.seconds,
                 run.blocks, 20.0 * std::log10 (std::max (run.peak, 1.0e-9f)), elapsed);

    // Thirty seconds of silence at the defaults leave nothing above -120 dBFS.
    EXPECT_LT (run.settledPeak(), 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (Rates, AutomationTorture, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& info) { return std::to_string (static_cast<int> (info.param)); });
} // namespace
