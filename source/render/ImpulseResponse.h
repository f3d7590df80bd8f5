#pragma once

#include "Audio.h"
#include "Render.h"

#include <juce_core/juce_core.h>

#include <vector>

class KestrelProcessor;

namespace render
{
// The energy decay of the response in one octave band.
struct BandDecay
{
    double centre = 0.0;          // Hz
    std::vector<float> edcDb;     // Schroeder backward integral, dB re its start, one point per kEdcStep
    double rt60 = 0.0;            // seconds, from the fit between -5 and -25 dB; NaN when it never gets there
};

struct ImpulseResponse
{
    static constexpr double kEdcStep = 0.001;    // seconds between the points of a band's curve
    static constexpr double kStartSeconds = 0.2; // the waveform that is kept, from the first sound

    juce::String title;
    double rate = 48000.0;
    double length = 0.0;                         // seconds of response measured
    double firstSound = 0.0;                     // seconds from the impulse to the first sound
    std::vector<std::vector<float>> start;       // kStartSeconds of each output channel from firstSound
    std::vector<BandDecay> bands;                // octave bands from 125 Hz up, those below 0.4 x rate
};

// Octave-band energy decay curves, RT60 per band and the waveform from the first sound of a response
// to an impulse at sample 0. The first sound is the first sample within 60 dB of the response's peak, so
// that a delay's or an echo's waveform does not show the silence before its first repeat.
ImpulseResponse analyseResponse (const Audio& response, const juce::String& title);

// The response of the processor's current sound to an impulse: the wet signal alone, without the
// converter hiss and with the power on, whatever the settings say about those three. The processor is
// prepared here, as renderThrough does.
ImpulseResponse measureImpulseResponse (KestrelProcessor& processor, double rate, const RenderSettings& settings,
                                        const juce::String& title, Progress& progress);
} // namespace render
