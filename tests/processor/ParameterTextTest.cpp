/*
 * Checks the texts that the ptext functions produce for lever and parameter values, each against a
 * literal string. The cases sit in tables that pair a function with an input and the expected
 * text, and a loop calls each function and compares. They cover values inside the range, the edges
 * where wording or precision changes, and values outside the range.
 */
#include "ParameterText.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The function is stored in the case, so one loop can run different formatters; `what` only names
// the failing group in the message.
struct FloatCase { const char* what; std::function<juce::String (float)> text; float value; const char* expected; };
struct IntCase { const char* what; std::function<juce::String (int)> text; int value; const char* expected; };

TEST (ParameterText, IntegerLevers)
{
    // Steps are 5 ms each, so 47 gives 235 ms. Phase is looked up and clamped to 0..15: 40 reads
    // like 15, and -2 like 0.
    const IntCase cases[] = {
        { "step", ptext::stepMsText, 0, "0 ms" },       { "step", ptext::stepMsText, 47, "235 ms" },
        { "step", ptext::stepMsText, 63, "315 ms" },    { "phase", ptext::phaseText, 0, "0.0 ms" },
        { "phase", ptext::phaseText, 1, "0.0 ms" },     { "phase", ptext::phaseText, 2, "0.2 ms" },
        { "phase", ptext::phaseText, 5, "1.5 ms" },     { "phase", ptext::phaseText, 7, "5.9 ms" },
        { "phase", ptext::phaseText, 14, "14.8 ms" },   { "phase", ptext::phaseText, 15, "14.9 ms" },
        { "phase", ptext::phaseText, 40, "14.9 ms" },   { "phase", ptext::phaseText, -2, "0.0 ms" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.value), c.expected) << c.what << " " << c.value;
}

TEST (ParameterText, PhaseTableShowsEveryStep)
{
    // The index is the lever value. Values 0 and 1 share a text, so the first entry has to stay
    // doubled or the later ones shift.
    const char* expected[] = { "0.0 ms", "0.0 ms", "0.2 ms", "0.4 ms", "0.8 ms", "1.5 ms", "3.2 ms", "5.9 ms",
                               "8.9 ms", "11.7 ms", "13.3 ms", "14.1 ms", "14.5 ms", "14.7 ms", "14.8 ms", "14.9 ms" };
    for (int v = 0; v < 16; ++v)
        EXPECT_EQ (ptext::phaseText (v), expected[v]) << v;
}

TEST (ParameterText, ContinuousValues)
{
    // Neighbouring cases mark where the format switches. 9999 Hz still has two decimals ("10.00
    // kHz") while 10000 Hz has one, because the unrounded value picks the format; likewise 9.96 ms
    // gives "10.0 ms" but 10.0 ms gives "10 ms". Mix and balance clamp, percent does not (2.0 is
    // "200 %"). The balance pair adds up to 100 even on a tie: 0.125 gives 88 and 12.
    const FloatCase cases[] = {
        { "mix", ptext::mixText, 0.458832f, "13 %" },  { "mix", ptext::mixText, 0.5f, "15 %" },
        { "mix", ptext::mixText, 1.0f, "100 %" },      { "mix", ptext::mixText, 0.0f, "0 %" },
        { "mix", ptext::mixText, -0.5f, "0 %" },       { "mix", ptext::mixText, 3.0f, "100 %" },
        { "mix", ptext::mixText, 0.95f, "81 %" },
        { "percent", ptext::percentText, 0.0f, "0 %" }, { "percent", ptext::percentText, 1.0f, "100 %" },
        { "percent", ptext::percentText, 2.0f, "200 %" }, { "percent", ptext::percentText, 0.125f, "12 %" },
        { "lowcut", ptext::lowCutText, 20.0f, "Off" },   { "lowcut", ptext::lowCutText, 20.002f, "Off" },
        { "lowcut", ptext::lowCutText, 20.01f, "20 Hz" }, { "lowcut", ptext::lowCutText, 150.0f, "150 Hz" },
        { "lowcut", ptext::lowCutText, 1500.0f, "1.50 kHz" }, { "lowcut", ptext::lowCutText, 2000.0f, "2.00 kHz" },
        { "highcut", ptext::highCutText, 20000.0f, "Off" }, { "highcut", ptext::highCutText, 19998.0f, "Off" },
        { "highcut", ptext::highCutText, 19990.0f, "20.0 kHz" }, { "highcut", ptext::highCutText, 8000.0f, "8.00 kHz" },
        { "highcut", ptext::highCutText, 12000.0f, "12.0 kHz" }, { "highcut", ptext::highCutText, 1000.0f, "1.00 kHz" },
        { "hz", ptext::hzText, 999.4f, "999 Hz" },    { "hz", ptext::hzText, 9999.0f, "10.00 kHz" },
        { "hz", ptext::hzText, 10000.0f, "10.0 kHz" }, { "hz", ptext::hzText, 62.5f, "62 Hz" },
        { "pre", ptext::preTimeText, 0.0f, "0.0 ms" },  { "pre", ptext::preTimeText, 9.5f, "9.5 ms" },
        { "pre", ptext::preTimeText, 9.96f, "10.0 ms" }, { "pre", ptext::preTimeText, 10.0f, "10 ms" },
        { "pre", ptext::preTimeText, 62.5f, "62.5 ms" }, { "pre", ptext::preTimeText, 250.0f, "250 ms" },
        { "pre", ptext::preTimeText, 123.456789f, "123.457 ms" },
        { "balance", ptext::balanceText, 0.5f, "50 : 50" }, { "balance", ptext::balanceText, 0.0f, "100 : 0" },
        { "balance", ptext::balanceText, 1.0f, "0 : 100" },  { "balance", ptext::balanceText, 0.254f, "75 : 25" },
        { "balance", ptext::balanceText, 0.125f, "88 : 12" },
        { "balance", ptext::balanceText, -1.0f, "100 : 0" }, { "balance", ptext::balanceText, 1.5f, "0 : 100" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.value), c.expected) << c.what << " " << c.value;
}
} // namespace
