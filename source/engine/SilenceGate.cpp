#include "SilenceGate.h"

#include "GuardedMove.h"

#include <algorithm>
#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// The first of n samples that is finite and above the quiet level, or n: four at a time up to the
// four that hold it.
int firstLoud (const float* x, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 level = _mm_set1_ps (SilenceGate::kInputPeak);
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
    for (; i + 4 <= n; i += 4)
    {
        const __m128 v = _mm_and_ps (_mm_loadu_ps (x + i), magnitude);
        // Not a number compares false with both; an infinity is not at most the largest float.
        if (_mm_movemask_ps (_mm_and_ps (_mm_cmpgt_ps (v, level), _mm_cmple_ps (v, largest))) != 0)
            break;
    }
#endif
    for (; i < n; ++i)
        if (std::abs (clearedIfNonFinite (x[i])) > SilenceGate::kInputPeak)
            return i;
    return n;
}
} // namespace

void SilenceGate::prepare (double sampleRate, int outputs)
{
    outs = outputs;
    hold = static_cast<int> (std::lround (sampleRate * kHoldSeconds));
    quietSamples = hold;
    heardQuiet = 0;
    sleeping = armed = false;
}

SilenceGate::Start SilenceGate::beginBlock (const Transport& transport, bool offline, bool on, bool noise) noexcept
{
    bool clear = false;
    const bool starts = (transport.playing && ! wasPlaying) || (offline && ! wasOffline);
    wasPlaying = transport.playing;
    wasOffline = offline;
    // A render that starts from silence starts from a cleared state (what is left of the tails lies
    // below the quiet levels) and is cleared again at its first sound.
    if (starts && quiet())
        clear = armed = true;

    const bool maySleep = heardQuiet >= hold && on && ! noise;
    // Woken by anything but a sound, the machines start from their cleared state all the same.
    if (sleeping && ! maySleep)
        clear = true;
    sleeping = maySleep;
    return clear ? Start::clear : Start::asItWas;
}

int SilenceGate::firstSound (const juce::AudioBuffer<float>& buffer, int inputs) noexcept
{
    int first = buffer.getNumSamples();
    for (int ch = 0; ch < inputs; ++ch)
        first = firstLoud (buffer.getReadPointer (ch), first);
    return first;
}

void SilenceGate::endBlock (float inputPeak, double outputEnergy, int numSamples, bool noise) noexcept
{
    const double floor = noise ? kOutputRmsHiss : kOutputRms;
    const bool quietBlock = inputPeak <= kInputPeak && outputEnergy <= floor * floor * outs * numSamples;
    quietSamples = quietBlock ? std::min (hold, quietSamples + numSamples) : 0;
    heardQuiet = quietBlock ? std::min (hold, heardQuiet + numSamples) : 0;
    if (! quietBlock)
        sleeping = armed = false;
}
