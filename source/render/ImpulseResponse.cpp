#include "ImpulseResponse.h"

#include "PluginProcessor.h"
#include "Progress.h"

#include <array>
#include <cmath>
#include <limits>

namespace render
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
// The waveform starts at the first sample within 60 dB of the response's peak.
constexpr float kFirstSoundRatio = 1.0e-3f;
constexpr std::array<double, 7> kOctaveCentres { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };
constexpr double kHighestCentre = 0.4;          // share of the rate: a band must fit below Nyquist
constexpr float kImpulseHeight = 0.25f;         // well below the converter's clip point, emphasis included
// The response is followed far below the level at which a render stops, so that the decay curves have
// a wide range to show.
constexpr float kResponseFloor = 3.1622777e-8f; // -150 dBFS
constexpr double kFitStartDb = -5.0;
constexpr double kFitEndDb = -25.0;
constexpr float kFloorDb = -120.0f;

// A band-pass section of one octave bandwidth with unity gain at the centre (direct form I, double).
struct BandPass
{
    double b0 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    BandPass (double centre, double rate)
    {
        const double w0 = 2.0 * kPi * centre / rate;
        const double alpha = std::sin (w0) * std::sinh (std::log (2.0) / 2.0 * w0 / std::sin (w0));
        const double a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos (w0) / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double operator() (double x)
    {
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Least-squares slope (dB per second) of the curve between its first crossings of the two levels, as
// the time to fall by 60 dB; NaN when the curve never falls that far.
double fitRt60 (const std::vector<double>& edcDb, double rate)
{
    size_t first = edcDb.size(), last = edcDb.size();
    for (size_t n = 0; n < edcDb.size(); ++n)
    {
        if (first == edcDb.size() && edcDb[n] <= kFitStartDb)
            first = n;
        if (edcDb[n] <= kFitEndDb)
        {
            last = n;
            break;
        }
    }
    if (last == edcDb.size() || last <= first + 1)
        return std::numeric_limits<double>::quiet_NaN();

    double st = 0, sy = 0, stt = 0, sty = 0;
    const auto count = static_cast<double> (last - first + 1);
    for (size_t n = first; n <= last; ++n)
    {
        const double t = static_cast<double> (n) / rate;
        st += t;
        sy += edcDb[n];
        stt += t * t;
        sty += t * edcDb[n];
    }
    const double slope = (count * sty - st * sy) / (count * stt - st * st);
    return slope < 0.0 ? -60.0 / slope : std::numeric_limits<double>::quiet_NaN();
}

BandDecay bandDecay (const Audio& response, double centre)
{
    const auto length = static_cast<size_t> (response.length());
    std::vector<double> energy (length, 0.0);
    for (const auto& ch : response.channels)
    {
        // Three sections in a row: a neighbouring band's centre comes through 22 dB down, so a band whose
        // neighbour rings longer still shows its own decay over the fitted range.
        BandPass a (centre, response.rate), b (centre, response.rate), c (centre, response.rate);
        for (size_t n = 0; n < length; ++n)
        {
            const double y = c (b (a (ch[n])));
            energy[n] += y * y;
        }
    }

    std::vector<double> edc (length + 1, 0.0);
    for (size_t n = length; n-- > 0;)
        edc[n] = edc[n + 1] + energy[n];
    std::vector<double> edcDb (length, static_cast<double> (kFloorDb));
    if (length > 0 && edc[0] > 0.0)
        for (size_t n = 0; n < length; ++n)
            edcDb[n] = edc[n] > 0.0 ? std::max (10.0 * std::log10 (edc[n] / edc[0]), static_cast<double> (kFloorDb))
                                    : static_cast<double> (kFloorDb);

    BandDecay band;
    band.centre = centre;
    band.rt60 = fitRt60 (edcDb, response.rate);
    const double step = ImpulseResponse::kEdcStep * response.rate;
    for (double at = 0.0; at < static_cast<double> (length); at += step)
        band.edcDb.push_back (static_cast<float> (edcDb[static_cast<size_t> (at)]));
    return band;
}
} // namespace

ImpulseResponse analyseResponse (const Audio& response, const juce::String& title)
{
    ImpulseResponse ir;
    ir.title = title;
    ir.rate = response.rate;
    ir.length = response.length() / response.rate;

    const auto length = static_cast<size_t> (response.length());
    float peak = 0.0f;
    for (const auto& ch : response.channels)
        for (float v : ch)
            peak = std::max (peak, std::abs (v));
    size_t first = peak > 0.0f ? length : 0;
    for (const auto& ch : response.channels)
        for (size_t n = 0; n < first; ++n)
            if (std::abs (ch[n]) >= peak * kFirstSoundRatio)
            {
                first = n;
                break;
            }
    ir.firstSound = static_cast<double> (first) / response.rate;
    const auto keep = std::min (length - first,
                                static_cast<size_t> (std::lround (ImpulseResponse::kStartSeconds * response.rate)));
    for (const auto& ch : response.channels)
        ir.start.emplace_back (ch.begin() + static_cast<std::ptrdiff_t> (first),
                               ch.begin() + static_cast<std::ptrdiff_t> (first + keep));

    for (double centre : kOctaveCentres)
        if (centre <= kHighestCentre * response.rate)
            ir.bands.push_back (bandDecay (response, centre));
    return ir;
}

ImpulseResponse measureImpulseResponse (KestrelProcessor& processor, double rate, const RenderSettings& settings,
                                        const juce::String& title, Progress& progress)
{
    // The response of the sound itself: no dry signal, no hiss, and not the silence of a switched-off unit.
    const std::pair<const char*, float> forced[] { { "wetonly", 1.0f }, { "noise", 0.0f }, { "bypass", 0.0f } };
    for (const auto& [id, value] : forced)
        processor.tree.getParameter (id)->setValueNotifyingHost (value);

    Audio impulse;
    impulse.rate = rate;
    impulse.channels.push_back ({ kImpulseHeight });

    RenderSettings automatic = settings;
    automatic.tailSeconds = -1.0;
    automatic.tailFloor = kResponseFloor;
    const auto rendered = renderThrough (processor, impulse, automatic, progress);
    return analyseResponse (rendered.audio, title);
}
} // namespace render
