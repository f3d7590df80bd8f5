#pragma once

#include "AudioStream.h"

#include "machine/Resampler.h"

#include <deque>
#include <vector>

namespace render
{
// A source at another rate, through the machine's own windowed-sinc converter (band-limited to the
// lower of the two Nyquist frequencies), converted as it is read. Sample n of the result lies at time
// n / rate of the source, so the two start together; the length is the source's duration at the new
// rate, rounded up.
class Resampled final : public AudioSource
{
public:
    Resampled (AudioSource& source, double rate);

    int numChannels() const override { return source.numChannels(); }
    double rate() const override { return targetRate; }
    bool floatingPoint() const override { return source.floatingPoint(); }
    long long length() const override { return targetLength; }
    void read (float* const* channels, int count) override;

private:
    static constexpr int kSourceBlock = 4096;

    AudioSource& source;
    double targetRate;
    long long targetLength;
    long long sourceLeft;
    std::vector<vr::Resampler> converters;
    std::vector<std::deque<float>> ready;   // converted, not yet read
    std::vector<std::vector<float>> input;
};
} // namespace render
