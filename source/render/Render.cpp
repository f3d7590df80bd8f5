#include "Render.h"

#include "Failure.h"
#include "PluginProcessor.h"
#include "Progress.h"

#include <algorithm>
#include <cmath>

namespace render
{
namespace
{
Audio mixedToMono (const Audio& in)
{
    Audio mono;
    mono.rate = in.rate;
    mono.floatingPoint = in.floatingPoint;
    std::vector<float> sum (static_cast<size_t> (in.length()));
    for (size_t i = 0; i < sum.size(); ++i)
        sum[i] = (in.channels[0][i] + in.channels[1][i]) * 0.5f;
    mono.channels.push_back (std::move (sum));
    return mono;
}

juce::String seconds (long long samples, double rate)
{
    return juce::String (static_cast<double> (samples) / rate, 1) + " s";
}
} // namespace

Rendered renderThrough (KestrelProcessor& processor, const Audio& input, const RenderSettings& settings,
                        Progress& progress)
{
    const Audio in = settings.monoOut && input.numChannels() == 2 ? mixedToMono (input) : input;
    const int ins = in.numChannels();
    const int outs = settings.monoOut ? 1 : 2;
    const double rate = in.rate;
    const int block = settings.block;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (ins));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outs));
    if (! processor.setBusesLayout (layout))
        throw Failure ("the plug-in does not take " + std::to_string (ins) + " in and " + std::to_string (outs) + " out");
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    Rendered result;
    result.latency = processor.getLatencySamples();
    const long long inputLength = in.length();
    const long long hold = std::llround (kTailHold * rate);
    const long long cap = inputLength + std::llround (kMaxTail * rate);
    const bool autoTail = settings.tailSeconds < 0.0;
    const long long wanted = autoTail ? cap : inputLength + std::llround (settings.tailSeconds * rate);

    result.audio.rate = rate;
    result.audio.floatingPoint = in.floatingPoint;
    result.audio.channels.assign (static_cast<size_t> (outs), {});
    for (auto& ch : result.audio.channels)
        ch.reserve (static_cast<size_t> (autoTail ? inputLength + hold : wanted));

    juce::AudioBuffer<float> buffer (std::max (ins, outs), block);
    juce::MidiBuffer midi;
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
        for (int ch = 0; ch < ins; ++ch)
        {
            const auto& source = in.channels[static_cast<size_t> (ch)];
            const auto count = std::clamp<long long> (inputLength - produced, 0, n);
            buffer.copyFrom (ch, 0, source.data() + std::min (produced, inputLength), static_cast<int> (count));
        }
        processor.processBlock (buffer, midi);

        for (int i = 0; i < n; ++i)
        {
            if (produced + i < result.latency)
                continue;
            float peak = 0.0f;
            for (int ch = 0; ch < outs; ++ch)
            {
                const float v = buffer.getSample (ch, i);
                result.audio.channels[static_cast<size_t> (ch)].push_back (v);
                peak = std::max (peak, std::abs (v));
            }
            if (peak >= settings.tailFloor)
                lastLoud = length;
            ++length;
        }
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

    // The automatic tail ends where the sound last reached the floor (the input's own length at least).
    if (autoTail)
        length = std::clamp (lastLoud + 1, inputLength, cap);
    for (auto& ch : result.audio.channels)
        ch.resize (static_cast<size_t> (length));
    result.tailLength = static_cast<int> (length - inputLength);
    return result;
}
} // namespace render
