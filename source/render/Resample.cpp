/*
 * Converts an audio source to another sample rate as it is read, with one converter a channel.
 * Each read pulls source blocks until enough converted samples are queued, hands out the count
 * asked for and keeps the surplus for the next call.
 */
#include "Resample.h"

#include <algorithm>
#include <cmath>

namespace render
{
// The length is rounded up, so a fraction of a sample still counts: 48001 samples at 48 kHz become
// 44101 at 44.1 kHz.
Resampled::Resampled (AudioSource& s, double rate)
    : source (s),
      targetRate (rate),
      targetLength (static_cast<long long> (std::ceil (static_cast<double> (s.length()) * rate / s.rate()))),
      sourceLeft (s.length()),
      converters (static_cast<size_t> (s.numChannels())),
      ready (static_cast<size_t> (s.numChannels())),
      input (static_cast<size_t> (s.numChannels()), std::vector<float> (kSourceBlock))
{
    for (auto& c : converters)
        c.init (s.rate(), rate);
}

void Resampled::read (float* const* channels, int count)
{
    const auto wanted = static_cast<size_t> (count);
    // Every channel is fed the same number of inputs, so the first queue's length stands for all.
    while (ready[0].size() < wanted)
    {
        // The converter answers half a kernel late: silence after the end flushes the last outputs.
        const auto n = static_cast<int> (sourceLeft > 0 ? std::min<long long> (kSourceBlock, sourceLeft) : kSourceBlock);
        if (sourceLeft > 0)
        {
            std::vector<float*> into;
            for (auto& block : input)
                into.push_back (block.data());
            source.read (into.data(), n);
            sourceLeft -= n;
        }
        else
            for (auto& block : input)
                std::fill (block.begin(), block.end(), 0.0f);
        for (size_t ch = 0; ch < converters.size(); ++ch)
            for (int i = 0; i < n; ++i)
                converters[ch].push (input[ch][static_cast<size_t> (i)], [this, ch] (float y) { ready[ch].push_back (y); });
    }
    for (size_t ch = 0; ch < ready.size(); ++ch)
    {
        std::copy_n (ready[ch].begin(), wanted, channels[ch]);
        ready[ch].erase (ready[ch].begin(), ready[ch].begin() + static_cast<std::ptrdiff_t> (wanted));
    }
}
} // namespace render
