#include "Resample.h"

#include "machine/Resampler.h"

#include <cmath>

namespace render
{
Audio resample (const Audio& source, double rate)
{
    Audio out;
    out.rate = rate;
    out.floatingPoint = source.floatingPoint;
    const auto length = static_cast<size_t> (std::ceil (source.length() * rate / source.rate));

    for (const auto& in : source.channels)
    {
        vr::Resampler converter;
        converter.init (source.rate, rate);
        std::vector<float> result;
        result.reserve (length);
        auto keep = [&result, length] (float y) {
            if (result.size() < length)
                result.push_back (y);
        };
        for (float x : in)
            converter.push (x, keep);
        // The converter answers half a kernel late: silence after the end flushes the last outputs.
        while (result.size() < length)
            converter.push (0.0f, keep);
        out.channels.push_back (std::move (result));
    }
    return out;
}
} // namespace render
