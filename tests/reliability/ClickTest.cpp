// A steady low sine through the plug-in while one parameter at a time jumps between far values, as a
// stepped control or an automation lane moves it. Every change that could click is ramped or
// crossfaded, so the output may change from one sample to the next no faster than the sine itself
// plus a ramp of the whole peak over that parameter's ramp time. A cut in the signal steps by about
// the peak at once: a hundred times more than that allowance.
//
// The decay levers (decay, low and high decay, and the Echo's repeats on the high decay lever) are
// not here: like the unit's, they set loop gains and shelves at once, without a ramp.
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

namespace
{
constexpr double kFreq = 100.0;
constexpr int kBlock = 256;
constexpr float kLevel = 0.25f;

using Setting = std::vector<std::pair<const char*, float>>;

struct Move
{
    const char* id;
    Setting setting;            // plain values set before playback
    std::vector<float> values;  // plain values, one every half second after the first second
    double rampSeconds;         // the design's ramp or crossfade time for this change
};

// The sine fades in over 200 ms so that its own start is no step.
float input (int n, double rate)
{
    const double t = n / rate;
    return kLevel * static_cast<float> (std::min (1.0, t / 0.2) * std::sin (2.0 * M_PI * kFreq * t));
}

struct Worst
{
    double ratio = 0.0;
    double step = 0.0;
    int change = -1;
    int offset = 0;   // samples after the change
};

Worst worstStep (const Move& move, double rate)
{
    ProcessorRig rig (2, 2);
    rig.set ("noise", 0.0f);
    for (const auto& [id, value] : move.setting)
        rig.set (id, value);
    rig.prepare (rate, kBlock);

    const int spacing = static_cast<int> (rate * 0.5) / kBlock * kBlock;
    const int start = static_cast<int> (rate) / kBlock * kBlock;
    const int total = start + spacing * static_cast<int> (move.values.size() + 1);
    std::vector<std::vector<float>> out (2);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < total; pos += kBlock)
    {
        if (pos >= start && (pos - start) % spacing == 0 && (pos - start) / spacing < static_cast<int> (move.values.size()))
            rig.set (move.id, move.values[static_cast<size_t> ((pos - start) / spacing)]);
        for (int i = 0; i < kBlock; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, input (pos + i, rate));
        rig->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            out[static_cast<size_t> (ch)].insert (out[static_cast<size_t> (ch)].end(), buffer.getReadPointer (ch),
                                                  buffer.getReadPointer (ch) + kBlock);
    }

    const double omega = 2.0 * M_PI * kFreq / rate;
    const double rampSamples = move.rampSeconds * rate;
    Worst worst;
    for (int c = 0; c < static_cast<int> (move.values.size()); ++c)
    {
        const int changeAt = start + c * spacing;
        for (const auto& side : out)
        {
            double peak = 0.0, step = 0.0;
            int at = 0;
            for (int n = changeAt - kBlock; n < changeAt + spacing; ++n)
            {
                const auto i = static_cast<size_t> (n);
                peak = std::max (peak, std::abs (static_cast<double> (side[i])));
                const double d = std::abs (static_cast<double> (side[i]) - side[i - 1]);
                if (d > step)
                    step = d, at = n;
            }
            const double bound = 1.25 * omega * peak + 2.0 * peak / rampSamples;
            if (step / bound > worst.ratio)
                worst = { step / bound, step, c, at - changeAt };
        }
    }
    return worst;
}

const Setting kWet { { "wetonly", 1.0f } };

Setting with (Setting extra, Setting base = kWet)
{
    base.insert (base.end(), extra.begin(), extra.end());
    return base;
}

// Each machine on its own: the second one alone in Dual at balance 1.
const Setting kSecond = with ({ { "dual", 1.0f }, { "balance", 1.0f } });

const std::vector<Move> kMoves {
    { "program", kWet, { 1, 2, 3, 4, 5, 0 }, 0.05 },
    { "predelay", kWet, { 0, 3, 1 }, 0.05 },
    { "ldelay", with ({ { "program", 1 } }), { 63, 0, 30 }, 0.05 },
    { "rdelay", with ({ { "program", 1 } }), { 63, 0, 30 }, 0.05 },
    { "phase", with ({ { "program", 2 } }), { 15, 0, 8 }, 0.05 },
    { "chorus", with ({ { "program", 3 } }), { 3, 0, 2 }, 0.05 },
    { "echo", with ({ { "program", 4 } }), { 63, 0, 30 }, 0.05 },
    { "outputs", kWet, { 0, 1, 0 }, 0.05 },
    { "mix", {}, { 1, 0, 0.5 }, 0.05 },
    { "wetonly", {}, { 1, 0, 1 }, 0.05 },
    { "noise", kWet, { 1, 0, 1 }, 0.05 },
    { "bypass", {}, { 1, 0, 1, 0 }, 0.05 },
    { "bypass", kWet, { 1, 0, 1, 0 }, 0.05 },
    { "duck", kWet, { 1, 0, 0.5 }, 0.015 },
    { "lowcut", kWet, { 2000, 20, 300, 150 }, 0.02 },
    { "highcut", kWet, { 1000, 20000, 3000, 8000 }, 0.02 },
    { "preplus", kWet, { 250, 0, 100 }, 0.03 },
    { "presync", kWet, { 1, 0, 1 }, 0.03 },
    { "prenote", with ({ { "presync", 1 } }), { 9, 0, 5 }, 0.03 },
    { "width", kWet, { 0, 2, 1 }, 0.02 },
    { "dual", kWet, { 1, 0, 1, 0 }, 0.03 },
    { "dual", with ({ { "program2", 1 }, { "ldelay2", 40 } }), { 1, 0, 1, 0 }, 0.03 },
    { "routing", with ({ { "dual", 1 } }), { 1, 0, 1 }, 0.03 },
    { "balance", with ({ { "dual", 1 } }), { 1, 0, 0.5 }, 0.03 },
    { "program2", kSecond, { 0, 1, 2, 4, 5, 3 }, 0.05 },
    { "predelay2", kSecond, { 0, 3, 1 }, 0.05 },
    { "ldelay2", with ({ { "program2", 1 } }, kSecond), { 63, 0, 30 }, 0.05 },
    { "rdelay2", with ({ { "program2", 1 } }, kSecond), { 63, 0, 30 }, 0.05 },
    { "phase2", with ({ { "program2", 2 } }, kSecond), { 15, 0, 8 }, 0.05 },
    { "chorus2", kSecond, { 3, 0, 2 }, 0.05 },
    { "echo2", with ({ { "program2", 4 } }, kSecond), { 63, 0, 30 }, 0.05 },
};

class Clicks : public ::testing::TestWithParam<double>
{
};

TEST_P (Clicks, NoParameterMoveStepsTheOutputFasterThanItsRamp)
{
    for (const auto& move : kMoves)
    {
        const auto worst = worstStep (move, GetParam());
        EXPECT_LE (worst.ratio, 1.0) << move.id << " (set " << move.setting.size() << ") change " << worst.change
                                     << ": step " << worst.step << " at +" << worst.offset << " samples";
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, Clicks, ::testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& info) { return std::to_string (static_cast<int> (info.param)); });
} // namespace
