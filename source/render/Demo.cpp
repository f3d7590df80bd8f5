#include "Demo.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace render
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kTempo = 100.0;
constexpr double kEighth = 30.0 / kTempo;         // seconds
constexpr int kBars = 2;
constexpr int kEighthsPerBar = 8;
constexpr double kRingOut = 1.6;                   // seconds after the last hit, for the tail
constexpr float kPeak = 0.5f;                      // -6 dBFS: room for the wet signal on top

// One bar of drums per row, one character per eighth: k kick, s snare, g ghost snare, . nothing.
// Every eighth also has a hat, accented on the beat.
constexpr std::array<const char*, kBars> kDrums { "k.sk.ksg", "k.s.kks." };

// The melody, one entry per eighth: semitones above A3 (220 Hz), or -1 for a rest.
constexpr std::array<int, kBars * kEighthsPerBar> kMelody { 12, -1, 15, -1, 19, 17, -1, 15,
                                                            12, -1, 10, -1, 7, -1, 5, 7 };

struct Stereo
{
    std::vector<float>& left;
    std::vector<float>& right;
    double rate;

    // Adds a mono voice from startSeconds on, placed by pan (-1 left .. 1 right) with equal power.
    template <typename Voice>
    void add (double startSeconds, double seconds, float pan, Voice&& voice)
    {
        const auto start = static_cast<size_t> (std::lround (startSeconds * rate));
        const auto count = static_cast<size_t> (std::lround (seconds * rate));
        const double angle = (pan + 1.0) * kPi / 4.0;
        const auto gl = static_cast<float> (std::cos (angle)), gr = static_cast<float> (std::sin (angle));
        for (size_t i = 0; i < count && start + i < left.size(); ++i)
        {
            const float v = voice (static_cast<double> (i) / rate);
            left[start + i] += gl * v;
            right[start + i] += gr * v;
        }
    }
};

void kick (Stereo& out, double at, float level)
{
    double phase = 0.0;
    out.add (at, 0.5, 0.0f, [&, dt = 1.0 / out.rate] (double t) {
        // A pitch drop from about 150 Hz to 48 Hz gives the thump; the first millisecond the click.
        phase += 2.0 * kPi * (48.0 + 100.0 * std::exp (-t / 0.035)) * dt;
        const double click = t < 0.001 ? 0.4 : 0.0;
        return level * static_cast<float> ((std::sin (phase) + click) * std::exp (-t / 0.22));
    });
}

void snare (Stereo& out, double at, float level, juce::Random& random)
{
    float previous = 0.0f;
    out.add (at, 0.35, 0.1f, [&] (double t) {
        const float white = 2.0f * random.nextFloat() - 1.0f;
        const float bright = white - 0.7f * previous;   // tilt the noise up: the wires
        previous = white;
        const double body = std::sin (2.0 * kPi * 190.0 * t) * std::exp (-t / 0.06);
        return level * static_cast<float> (0.6 * bright * std::exp (-t / 0.09) + 0.7 * body);
    });
}

void hat (Stereo& out, double at, float level, juce::Random& random)
{
    float x1 = 0.0f, x2 = 0.0f;
    out.add (at, 0.09, 0.35f, [&] (double t) {
        const float x = 2.0f * random.nextFloat() - 1.0f;
        const float high = x - 2.0f * x1 + x2;   // second difference: only the top of the spectrum
        x2 = x1;
        x1 = x;
        return level * 0.25f * high * static_cast<float> (std::exp (-t / 0.025));
    });
}

// A plucked string: a burst of noise circulating in a delay line of one period, averaged on each pass.
void pluck (Stereo& out, double at, double hz, double seconds, float level, juce::Random& random)
{
    const double period = out.rate / hz;
    const auto size = static_cast<int> (period) + 4;
    std::vector<float> line (static_cast<size_t> (size));
    float previous = 0.0f;
    for (auto& v : line)
    {
        // A softened burst: a pick, not a scrape.
        const float white = 2.0f * random.nextFloat() - 1.0f;
        v = 0.5f * (white + previous);
        previous = white;
    }

    // The two-point average delays by half a sample: the line makes up the rest of the period, read
    // between samples so that the pitch is exact.
    const double delay = period - 0.5;
    int pos = 0;
    auto ago = [&] (double back) {
        const double at = pos - back + size;
        const auto i = static_cast<int> (at);
        const auto frac = static_cast<float> (at - i);
        const float a = line[static_cast<size_t> (i % size)];
        const float b = line[static_cast<size_t> ((i + 1) % size)];
        return a + frac * (b - a);
    };
    out.add (at, seconds, -0.3f, [&] (double t) {
        const float y = 0.498f * (ago (delay) + ago (delay + 1.0));
        line[static_cast<size_t> (pos)] = y;
        pos = (pos + 1) % size;
        const double release = std::min (1.0, (seconds - t) / 0.02);   // no click at the note's end
        return level * y * static_cast<float> (release);
    });
}
} // namespace

Audio demoPhrase (double rate)
{
    const double barSeconds = kEighth * kEighthsPerBar;
    const double lastHit = kBars * barSeconds;
    const auto length = static_cast<size_t> (std::lround ((lastHit + kRingOut) * rate));

    Audio audio;
    audio.rate = rate;
    audio.channels.assign (2, std::vector<float> (length, 0.0f));
    Stereo out { audio.channels[0], audio.channels[1], rate };
    juce::Random random (480);

    for (int bar = 0; bar < kBars; ++bar)
        for (int e = 0; e < kEighthsPerBar; ++e)
        {
            const double at = bar * barSeconds + e * kEighth;
            switch (kDrums[static_cast<size_t> (bar)][e])
            {
                case 'k': kick (out, at, 0.9f); break;
                case 's': snare (out, at, 0.7f, random); break;
                case 'g': snare (out, at, 0.25f, random); break;
                default: break;
            }
            hat (out, at, e % 2 == 0 ? 0.5f : 0.3f, random);

            const int note = kMelody[static_cast<size_t> (bar * kEighthsPerBar + e)];
            if (note >= 0)
                pluck (out, at, 220.0 * std::pow (2.0, note / 12.0), 2.0 * kEighth, 0.6f, random);
        }

    // The last hit: kick and a low root under it, left to ring into the silence.
    kick (out, lastHit, 1.0f);
    pluck (out, lastHit, 110.0, kRingOut, 0.8f, random);

    float peak = 0.0f;
    for (const auto& ch : audio.channels)
        for (float v : ch)
            peak = std::max (peak, std::abs (v));
    if (peak > 0.0f)
        for (auto& ch : audio.channels)
            for (auto& v : ch)
                v *= kPeak / peak;
    return audio;
}
} // namespace render
