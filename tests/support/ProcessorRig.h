/*
 * Lets a test set parameters and push whole signals through a processor, and makes the signals to
 * push. The constructor fixes the bus layout, prepare() passes on the rate and block size, and
 * render() then cuts the input into blocks and joins the results, so prepare() comes before
 * render(). The processor lives as long as the rig and keeps its state from one render() to the
 * next.
 */
#pragma once

#include "PluginProcessor.h"

#include <cmath>
#include <memory>
#include <vector>

// A processor driven as a host drives it: a bus layout, a rate, parameter changes by plain value, and
// blocks of audio.
struct ProcessorRig
{
    std::unique_ptr<KestrelProcessor> processor = std::make_unique<KestrelProcessor>();
    juce::MidiBuffer midi;
    int ins = 2, outs = 2;

    ProcessorRig (int inputs = 2, int outputs = 2) : ins (inputs), outs (outputs)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
        processor->setBusesLayout (layout);
    }

    KestrelProcessor& operator*() { return *processor; }
    KestrelProcessor* operator->() { return processor.get(); }

    void set (const char* id, float plainValue)
    {
        // The id must be one the processor has, as the result is used unchecked. The host-facing
        // setter takes 0 to 1, hence the conversion from the plain value.
        auto* p = processor->tree.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    float get (const char* id) const
    {
        return processor->tree.getRawParameterValue (id)->load();
    }

    void prepare (double rate, int block = 512)
    {
        // Sets what the processor itself reports as its rate and block size, which prepareToPlay()
        // alone does not do.
        processor->setRateAndBufferSizeDetails (rate, block);
        processor->prepareToPlay (rate, block);
    }

    // Renders a whole signal (channels of equal length) in blocks of the given size; returns the
    // output channels (as many as the output layout has).
    std::vector<std::vector<float>> render (const std::vector<std::vector<float>>& input, int block, bool bypassed = false)
    {
        // The first channel sets the length for all, so the input needs at least one channel, and
        // the block size must be above zero for the loop to advance.
        const int total = static_cast<int> (input[0].size());
        // Processing is in place, so the buffer needs room for the larger side: one input and two
        // outputs take two channels.
        const int channels = std::max (ins, outs);
        std::vector<std::vector<float>> out (static_cast<size_t> (outs), std::vector<float> (static_cast<size_t> (total)));
        juce::AudioBuffer<float> buffer (channels, block);
        for (int start = 0; start < total; start += block)
        {
            // The last block may be short: 1000 samples in blocks of 512 give 512 and then 488.
            // The buffer shrinks to fit without a new allocation.
            const int n = std::min (block, total - start);
            buffer.setSize (channels, n, false, false, true);
            buffer.clear();
            // Inputs beyond the channels given repeat the last one, so a mono signal feeds both
            // sides of a stereo input.
            for (int ch = 0; ch < ins; ++ch)
                buffer.copyFrom (ch, 0, input[static_cast<size_t> (std::min (ch, static_cast<int> (input.size()) - 1))].data() + start, n);
            if (bypassed)
                processor->processBlockBypassed (buffer, midi);
            else
                processor->processBlock (buffer, midi);
            for (int ch = 0; ch < outs; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, out[static_cast<size_t> (ch)].begin() + start);
        }
        return out;
    }
};

// Test signals.
inline std::vector<float> impulse (int length, int at = 0, float height = 1.0f)
{
    // The position must lie below the length.
    std::vector<float> x (static_cast<size_t> (length), 0.0f);
    x[static_cast<size_t> (at)] = height;
    return x;
}

inline std::vector<float> sine (int length, double rate, double hz, float amplitude)
{
    std::vector<float> x (static_cast<size_t> (length));
    // The phase comes from the index, not a running sum, so no error builds up: 12000 Hz at 48000
    // gives about 0, 1, 0, -1 times the amplitude.
    for (int i = 0; i < length; ++i)
        x[static_cast<size_t> (i)] = amplitude * static_cast<float> (std::sin (2.0 * M_PI * hz * i / rate));
    return x;
}

inline std::vector<float> noise (int length, float amplitude, juce::uint32 seed = 1)
{
    // The same seed gives the same signal on each run. nextFloat() lies in 0 to 1, which is
    // stretched to -1 to 1 before scaling.
    juce::Random random (static_cast<juce::int64> (seed));
    std::vector<float> x (static_cast<size_t> (length));
    for (auto& v : x)
        v = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return x;
}
