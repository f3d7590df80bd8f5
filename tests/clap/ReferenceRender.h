#pragma once

// The processor rendered in this process the way the framework's VST3 wrapper drives it: the rate and
// block size given, prepared, each host block processed whole with the parameter changes that arrive in
// it applied before it. A change inside a block is the start of a block of its own here.
#include "Scenario.h"

#include "PluginProcessor.h"

namespace claptest
{
inline juce::RangedAudioParameter* parameterById (KestrelProcessor& p, const std::string& id)
{
    return p.tree.getParameter (juce::String (id));
}

inline void setPlain (KestrelProcessor& p, const std::string& id, double plain)
{
    if (auto* parameter = parameterById (p, id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (plain)));
}

inline Rendered renderReference (const Scenario& s, const std::vector<uint8_t>& loadFirst = {}, int inputs = 2,
                                 int outputs = 2)
{
    Rendered out;
    KestrelProcessor p;
    if (inputs != 2 || outputs != 2)
    {
        // As the VST3 wrapper sets the processor up on a mono track.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
        if (! p.setBusesLayout (layout))
            return out;
    }
    if (! loadFirst.empty())
        p.setStateInformation (loadFirst.data(), static_cast<int> (loadFirst.size()));
    for (const auto& [id, plain] : s.settings)
        setPlain (p, id, plain);
    p.setRateAndBufferSizeDetails (s.rate, static_cast<int> (s.block));
    p.prepareToPlay (s.rate, static_cast<int> (s.block));

    const auto inL = scenarioInput (s, 0), inR = scenarioInput (s, 1);
    out.left.assign (inL.size(), 0.0f);
    out.right.assign (inR.size(), 0.0f);
    juce::AudioBuffer<float> buffer (2, static_cast<int> (s.block));
    juce::MidiBuffer midi;
    auto render = [&] (size_t from, size_t to) {
        if (to <= from)
            return;
        const int n = static_cast<int> (to - from);
        buffer.setSize (2, n, false, false, true);
        buffer.copyFrom (0, 0, inL.data() + from, n);
        buffer.copyFrom (1, 0, inR.data() + from, n);
        p.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), n, out.left.data() + from);
        std::copy_n (buffer.getReadPointer (1), n, out.right.data() + from);
    };
    for (int b = 0; b < s.blocks; ++b)
    {
        const size_t start = static_cast<size_t> (b) * s.block, end = start + s.block;
        size_t position = start;
        for (const auto& c : s.changes)
        {
            if (c.block != b)
                continue;
            const size_t at = std::clamp (start + c.offset, position, end);
            render (position, at);
            position = at;
            setPlain (p, c.id, c.plain);
        }
        render (position, end);
    }
    out.latency = p.getLatencySamples();
    out.tail = juce::roundToIntAccurate (p.getTailLengthSeconds() * s.rate);
    p.releaseResources();
    juce::MemoryBlock block;
    p.getStateInformation (block);
    out.state.assign (static_cast<const uint8_t*> (block.getData()), static_cast<const uint8_t*> (block.getData()) + block.getSize());
    return out;
}
} // namespace claptest
