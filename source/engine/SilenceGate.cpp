#include "SilenceGate.h"

#include "GuardedMove.h"

#include <algorithm>
#include <cmath>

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
    {
        const float* in = buffer.getReadPointer (ch);
        for (int i = 0; i < first; ++i)
        {
            if (std::abs (clearedIfNonFinite (in[i])) > kInputPeak)
            {
                first = i;
                break;
            }
        }
    }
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
