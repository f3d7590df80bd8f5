#include "RenderFixture.h"

#include "ImpulseResponse.h"
#include "Options.h"
#include "Progress.h"
#include "Settings.h"
#include "machine/LeverTables.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rendertest;

namespace
{
constexpr double kPi = 3.14159265358979323846;

render::ImpulseResponse measure (const render::Options& options, double rate = 48000.0)
{
    KestrelProcessor processor;
    const auto title = render::applySettings (processor, options);
    render::Progress silent (false);
    return render::measureImpulseResponse (processor, rate, {}, title, silent);
}

const render::BandDecay& band (const render::ImpulseResponse& ir, double centre)
{
    for (const auto& b : ir.bands)
        if (b.centre == centre)
            return b;
    throw std::runtime_error ("no band at " + std::to_string (centre));
}
} // namespace

// A tone at each band centre, each decaying at its own rate, reads back as that RT60 in its band:
// the bands are told apart, and slope, time and level scales are right. Each band's curve starts at
// 0 dB and never rises.
TEST (ImpulseResponse, AnalysisReadsTheDecayOfEachBand)
{
    const double rate = 48000.0;
    const double centres[] { 125, 250, 500, 1000, 2000, 4000, 8000 };
    const double rt60s[] { 2.4, 2.2, 2.0, 1.7, 1.4, 1.1, 0.8 };   // a hall: darker as it decays
    std::vector<float> mono (static_cast<size_t> (2.5 * rate));
    for (size_t k = 0; k < std::size (centres); ++k)
        for (size_t n = 0; n < mono.size(); ++n)
        {
            const double t = static_cast<double> (n) / rate;
            mono[n] += static_cast<float> (0.1 * std::sin (2.0 * kPi * centres[k] * t + static_cast<double> (k))
                                           * std::pow (10.0, -3.0 * t / rt60s[k]));
        }

    const auto ir = render::analyseResponse (audioOf ({ mono, mono }, rate), "tones");
    ASSERT_EQ (ir.bands.size(), std::size (centres));
    for (size_t k = 0; k < ir.bands.size(); ++k)
    {
        const auto& b = ir.bands[k];
        SCOPED_TRACE (testing::Message() << b.centre << " Hz");
        EXPECT_EQ (b.centre, centres[k]);
        EXPECT_NEAR (b.rt60 / rt60s[k], 1.0, 0.02);
        ASSERT_FALSE (b.edcDb.empty());
        EXPECT_EQ (b.edcDb.front(), 0.0f);
        for (size_t i = 1; i < b.edcDb.size(); ++i)
            ASSERT_LE (b.edcDb[i], b.edcDb[i - 1]) << "point " << i;
    }
    EXPECT_EQ (ir.start[0].size(), static_cast<size_t> (0.2 * rate));
}

// The waveform that the plot shows starts at the first sound: a sample within 60 dB of the peak, on
// either channel; quieter samples before it do not count. An echo's waveform therefore shows its
// repeats, not the silence before the first one.
TEST (ImpulseResponse, WaveformStartsAtTheFirstSound)
{
    const double rate = 48000.0;
    std::vector<float> left (static_cast<size_t> (rate)), right (left.size());
    left[10] = 2.0e-4f;      // 68 dB below the peak
    right[5760] = 0.5f;      // the peak, 120 ms after the impulse
    left[7200] = 0.25f;
    const auto ir = render::analyseResponse (audioOf ({ left, right }, rate), "late");
    EXPECT_DOUBLE_EQ (ir.firstSound, 0.12);
    ASSERT_EQ (ir.start[0].size(), static_cast<size_t> (0.2 * rate));
    EXPECT_EQ (ir.start[1][0], 0.5f);
    EXPECT_EQ (ir.start[0][1440], 0.25f);

    render::Options echo;
    echo.preset = "Echo Repeats";
    const auto measured = measure (echo);
    EXPECT_GT (measured.firstSound, 0.02);
    float peak = 0.0f;
    for (const auto& ch : measured.start)
        for (float v : ch)
            peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 0.01f);
}

// The plot's RT60 of the Reverb at mid frequencies is the decay that the lever selects. (At some
// positions the low decay's shelf has its corner close to 500 Hz and bends the mid band by up to a
// tenth, as the unit's tables have it; these positions leave the mid band alone.)
TEST (ImpulseResponse, MeasuredRt60FollowsTheReverbsDecayLever)
{
    for (int time : { 0, 6, 10, 15 })
    {
        SCOPED_TRACE (testing::Message() << "time=" << time);
        render::Options o;
        o.sets.add ("time=" + juce::String (time));
        const auto ir = measure (o);
        const double lever = vr::tab::RTM[static_cast<size_t> (time)];
        EXPECT_NEAR (band (ir, 500.0).rt60 / lever, 1.0, 0.03);
    }
}

// The response is the wet signal of the sound with the power on: the dry mix, the hiss and the power
// switch of the settings do not reach it.
TEST (ImpulseResponse, MeasuresTheWetSoundWhateverTheMixHissAndPower)
{
    render::Options plain;
    plain.preset = "Snare Bright";
    render::Options decorated = plain;
    decorated.sets.addArray ({ "noise=1", "wetonly=0", "mix=0.2" });
    decorated.bypass = true;

    const auto a = measure (plain);
    const auto b = measure (decorated);
    ASSERT_EQ (a.start.size(), b.start.size());
    for (size_t ch = 0; ch < a.start.size(); ++ch)
        expectSameSamples (a.start[ch], b.start[ch], a.start[ch].size(), "channel " + std::to_string (ch));
    EXPECT_TRUE (std::isfinite (band (b, 1000.0).rt60));
}
