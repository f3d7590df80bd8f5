#include "Render.h"

#include "Failure.h"
#include "PluginProcessor.h"
#include "Progress.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace render
{
namespace
{
juce::String seconds (long long samples, double rate)
{
    return juce::String (static_cast<double> (samples) / rate, 1) + " s";
}

// The output on its way to the sink. Everything before `keep` is certain to stay and goes out at once;
// the samples after it wait, since the automatic tail may yet end before them.
class HeldBack
{
public:
    HeldBack (AudioSink& s, int channels) : sink (s), held (static_cast<size_t> (channels)) {}

    void add (const juce::AudioBuffer<float>& buffer, int from, int count)
    {
        for (size_t ch = 0; ch < held.size(); ++ch)
        {
            const float* data = buffer.getReadPointer (static_cast<int> (ch), from);
            held[ch].insert (held[ch].end(), data, data + count);
        }
        added += count;
    }

    // Sends everything before `keep` (a position in the whole output) on to the sink.
    void release (long long keep)
    {
        const auto count = static_cast<int> (std::min (keep, added) - sent);
        if (count <= 0)
            return;
        std::vector<const float*> data;
        for (const auto& ch : held)
            data.push_back (ch.data());
        sink.write (data.data(), static_cast<int> (data.size()), count);
        for (auto& ch : held)
            ch.erase (ch.begin(), ch.begin() + count);
        sent += count;
    }

    long long written() const { return sent; }

private:
    AudioSink& sink;
    std::vector<std::vector<float>> held;
    long long added = 0;   // samples given to add, from the start of the output
    long long sent = 0;    // of which written
};
} // namespace

RenderResult renderThrough (KestrelProcessor& processor, AudioSource& input, const RenderSettings& settings,
                            AudioSink& output, Progress& progress)
{
    std::unique_ptr<MonoMix> mixed;
    if (settings.monoOut && input.numChannels() == 2)
        mixed = std::make_unique<MonoMix> (input);
    AudioSource& in = mixed != nullptr ? *mixed : input;
    const int ins = in.numChannels();
    const int outs = settings.monoOut ? 1 : 2;
    const double rate = in.rate();
    const int block = settings.block;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (ins));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outs));
    if (! processor.setBusesLayout (layout))
        throw Failure ("the plug-in does not take " + std::to_string (ins) + " in and " + std::to_string (outs) + " out");
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    RenderResult result;
    result.latency = processor.getLatencySamples();
    const long long inputLength = in.length();
    const long long hold = std::llround (kTailHold * rate);
    const long long cap = inputLength + std::llround (kMaxTail * rate);
    const bool autoTail = settings.tailSeconds < 0.0;
    const long long wanted = autoTail ? cap : inputLength + std::llround (settings.tailSeconds * rate);

    juce::AudioBuffer<float> buffer (std::max (ins, outs), block);
    juce::MidiBuffer midi;
    HeldBack out (output, outs);
    long long produced = 0;      // samples out of the processor, latency included
    long long length = 0;        // samples kept
    long long lastLoud = -1;     // index of the last kept sample at or above the tail floor

    auto finished = [&] {
        if (length >= wanted)
            return true;
        // The automatic tail: past the input, and quiet for long enough that nothing more will come.
        return autoTail && length >= inputLength && length - (lastLoud + 1) >= hold;
    };

    while (! finished())
    {
        const auto n = static_cast<int> (std::min<long long> (block, wanted + result.latency - produced));
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        buffer.clear();
        const auto count = static_cast<int> (std::clamp<long long> (inputLength - produced, 0, n));
        if (count > 0)
            in.read (buffer.getArrayOfWritePointers(), count);
        processor.processBlock (buffer, midi);

        const int skip = static_cast<int> (std::clamp<long long> (result.latency - produced, 0, n));
        for (int i = skip; i < n; ++i)
        {
            float peak = 0.0f;
            for (int ch = 0; ch < outs; ++ch)
                peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
            if (peak >= settings.tailFloor)
                lastLoud = length;
            ++length;
        }
        out.add (buffer, skip, n - skip);
        out.release (autoTail ? std::max (inputLength, lastLoud + 1) : length);
        produced += n;

        // The automatic tail's end is not known ahead: the bar measures against where it would stop if
        // nothing more reached the floor.
        const double expected = ! autoTail            ? static_cast<double> (wanted)
                                : length < inputLength ? static_cast<double> (inputLength)
                                                       : static_cast<double> (std::max (inputLength, lastLoud + 1) + hold);
        progress.update (static_cast<double> (length) / expected,
                         length <= inputLength ? "" : ("tail " + seconds (length - inputLength, rate)).toStdString());
    }
    processor.releaseResources();

    // The automatic tail ends where the sound last reached the floor (the input's own length at least);
    // what was held back after that is dropped.
    result.length = out.written();
    result.tailLength = result.length - inputLength;
    return result;
}

Rendered renderThrough (KestrelProcessor& processor, const Audio& input, const RenderSettings& settings,
                        Progress& progress)
{
    MemorySource source (input);
    Rendered rendered;
    rendered.audio.rate = input.rate;
    rendered.audio.floatingPoint = input.floatingPoint;
    rendered.audio.channels.assign (settings.monoOut ? 1u : 2u, {});
    MemorySink sink (rendered.audio);
    const auto result = renderThrough (processor, source, settings, sink, progress);
    rendered.latency = result.latency;
    rendered.tailLength = static_cast<int> (result.tailLength);
    return rendered;
}
} // namespace render
