#include "MachineFixture.h"
#include "machine/Converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>

using namespace vrtest;

namespace
{
// Re-applies the converter's pre-emphasis to its output: what remains is what the converter added.
struct Reemphasis
{
    double prevX = 0.0, prevY = 0.0;
    double operator() (const vr::Machine& m, double d)
    {
        const double e = m.emphGain * (d - m.emphA * prevX) + m.emphB * prevY;
        prevX = d;
        prevY = e;
        return e;
    }
};

double stddev (const std::vector<double>& x)
{
    double mean = 0.0, sq = 0.0;
    for (double v : x)
        mean += v;
    mean /= static_cast<double> (x.size());
    for (double v : x)
        sq += (v - mean) * (v - mean);
    return std::sqrt (sq / static_cast<double> (x.size()));
}
} // namespace

// Without hiss, silence in is exact silence out, whatever the rate, the output pair or a program
// change on the way.
TEST (MachineCore, SilenceInGivesExactSilenceOutWithoutHiss)
{
    for (double rate : { 48000.0, 44100.0 })
        for (int outputs : { 0, 1 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, outputs " << outputs);
            auto p = quiet();
            p.outputs = outputs;
            MachineFixture f (rate, p);
            float l, r;
            for (int n = 0; n < 60000; ++n)
            {
                if (n == 20000 || n == 30000)
                {
                    p.program = n == 20000 ? vr::kChorus : vr::kReverb;
                    f.m.setParams (p);
                }
                f.m.tick (0.0f, l, r);
                ASSERT_TRUE (l == 0.0f && r == 0.0f) << "sample " << n;
            }
        }
}

// The converter's hiss has a standard deviation of 2.94e-5 (-90.63 dBFS) at gain range 1, eight
// times that while the range is 8, and nothing with the hiss off.
TEST (MachineCore, ConverterHissLevelFollowsTheGainRange)
{
    struct Case { bool hissOn; float kick; double expected; };
    for (const Case c : { Case { true, 0.0f, 2.94e-5 }, Case { true, 0.3f, 8 * 2.94e-5 }, Case { false, 0.0f, 0.0 } })
    {
        SCOPED_TRACE (testing::Message() << "hiss " << c.hissOn << ", kick " << c.kick);
        vr::Params p;
        p.noise = c.hissOn;
        MachineFixture f (48000, p);
        Reemphasis emphasis;
        emphasis (f.m, f.m.inputConverter (c.kick));
        std::vector<double> added;
        for (int n = 1; n < 7000; ++n)
        {
            const double e = emphasis (f.m, f.m.inputConverter (0.0f));
            if (n > 3)  // the kick's own emphasis has died away
                added.push_back (e);
        }
        EXPECT_NEAR (stddev (added), c.expected, c.expected * 0.03);
    }
}

// Each halving of the level below full scale doubles the gain, up to 8; exactly on a threshold is the
// higher range, and a NaN level asks for none.
TEST (MachineCore, GainRangeForEachLevel)
{
    const double c = 1.04607;
    const double below = 1.0 - 1e-12;
    const std::pair<double, int32_t> cases[] = {
        { 0.0, 1 }, { c / 8 * below, 1 }, { c / 8, 2 }, { c / 4 * below, 2 }, { c / 4, 4 },
        { c / 2 * below, 4 }, { c / 2, 8 }, { 3.0 * c, 8 }, { std::numeric_limits<double>::infinity(), 8 },
        { std::numeric_limits<double>::quiet_NaN(), 1 },
    };
    for (const auto& [level, range] : cases)
        EXPECT_EQ (vr::converter::rangeFor (level, c), range) << "level " << level;
}

// The gain range rises at once and falls 7680 core samples after the last rise to the level the
// signal then calls for; a further peak of the same range does not extend the hold, a higher one does.
TEST (MachineCore, GainRangeHoldsFor7680CoreSamples)
{
    struct Case { const char* name; std::map<int, float> kicks; int top; int lastAtTop; int after; };
    const Case cases[] = {
        { "one peak", { { 0, 0.3f } }, 8, 7679, 1 },
        { "a second peak of the same range", { { 0, 0.3f }, { 3000, 0.3f } }, 8, 7679, 1 },
        { "a rise during the hold", { { 0, 0.1f }, { 3000, 0.3f } }, 8, 3000 + 7679, 1 },
        { "a steady level", { { 0, 0.1f } }, 2, 7679, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MachineFixture f (48000);
        int lastAtTop = -1, after = -1;
        for (int n = 0; n < 12000; ++n)
        {
            const auto kick = c.kicks.find (n);
            f.m.inputConverter (kick == c.kicks.end() ? 0.0f : kick->second);
            if (f.m.range == c.top)
                lastAtTop = n;
            else if (after < 0 && lastAtTop >= 0 && n == lastAtTop + 1)
                after = f.m.range;
        }
        EXPECT_EQ (lastAtTop, c.lastAtTop);
        EXPECT_EQ (after, c.after);
    }
}

// The pre-emphasis barely touches 500 Hz but lifts 10 kHz by about 10 dB: at 0 dBFS the first never
// clips and the second clips on every peak. The meter reads the emphasised level against full scale.
TEST (MachineCore, ClippingDependsOnFrequencyThroughTheEmphasis)
{
    struct Case { double freq; bool clipped; };
    for (const Case c : { Case { 500, false }, Case { 10000, true } })
    {
        SCOPED_TRACE (testing::Message() << c.freq << " Hz");
        MachineFixture f (48000);
        f.run (sine (c.freq, 48000, 1.0, 48000));
        const double level = f.m.peak / f.m.clipLevel;
        if (c.clipped)
        {
            EXPECT_GE (f.m.clips, static_cast<int> (0.99 * 2 * c.freq)); // one per half cycle, or more
            EXPECT_GE (level, 2.5);
        }
        else
        {
            EXPECT_EQ (f.m.clips, 0);
            EXPECT_GT (level, 0.9);
            EXPECT_LT (level, 1.0);
        }
    }
}

// Lever changes start at fixed points of the 2400-sample cycle, one at a time: the left delay at
// t = 1560; the predelay becomes pending at the next free t = 1560 and starts at the t = 360 after
// it, or two cycles later if a right delay crossfade began less than a cycle before. The echo time
// yields to the left delay.
TEST (MachineCore, SchedulerAppliesLeverChangesAtTheirPoints)
{
    struct Change { int64_t at; int ldelay, rdelay, predelay, echo = 0; };
    struct Case
    {
        const char* name;
        std::vector<Change> changes;
        std::map<std::string, int64_t> starts;
    };
    const Case cases[] = {
        { "left delay and predelay",
          { { 100, 10, 0, 3 } },
          { { "left", 1560 }, { "pending", 3960 }, { "predelay", 5160 } } },
        { "right delay in between",
          { { 100, 10, 0, 3 }, { 2000, 10, 5, 3 } },
          { { "left", 1560 }, { "right", 2760 }, { "pending", 3960 }, { "predelay", 9960 } } },
        { "right delay first",
          { { 100, 0, 5, 0 } },
          { { "right", 360 } } },
        { "left delay before echo time",
          { { 100, 10, 0, 0, 20 } },
          { { "left", 1560 }, { "echo", 3960 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = quiet();
        p.predelay = 0;
        MachineFixture f (48000, p);
        std::map<std::string, int64_t> starts;
        float l, r;
        size_t next = 0;
        while (f.m.sampleCount < 12000)
        {
            if (next < c.changes.size() && f.m.sampleCount == c.changes[next].at)
            {
                p.ldelay = c.changes[next].ldelay;
                p.rdelay = c.changes[next].rdelay;
                p.predelay = c.changes[next].predelay;
                p.echo = c.changes[next].echo;
                f.m.setParams (p);
                ++next;
            }
            const bool wasPending = f.m.prePending;
            const auto before = f.m.sampleCount;
            f.m.tick (0.0f, l, r);
            if (f.m.sampleCount == before)
                continue;
            const int64_t t = before;  // the core sample just run
            if (f.m.ldelayFade == 1)
                starts.emplace ("left", t);
            if (f.m.rdelayFade == 1)
                starts.emplace ("right", t);
            if (f.m.predelayFade == 1)
                starts.emplace ("predelay", t);
            if (f.m.echoFade == 1)
                starts.emplace ("echo", t);
            if (f.m.prePending && ! wasPending)
                starts.emplace ("pending", t);
        }
        EXPECT_EQ (starts, c.starts);
        // Every crossfade has finished on its target after 1200 core samples.
        EXPECT_EQ (f.m.ldelayCur, f.m.ldelayTarget);
        EXPECT_EQ (f.m.rdelayCur, f.m.rdelayTarget);
        EXPECT_EQ (f.m.predelayCur, f.m.predelayTarget);
        EXPECT_EQ (f.m.echoCur, f.m.echoTarget);
    }
}

// A program change fades the old program out over 1200 core samples, switches with emptied memories
// and fades the new one in over 1200 more; a change during the fade-in waits for it to finish.
TEST (MachineCore, ProgramChangesFadeOutAndIn)
{
    auto p = quiet();
    MachineFixture f (48000, p);
    f.run (sine (200, 48000, 0.5, 4800));

    auto stepUntil = [&] (auto done) {
        int64_t n = 0;
        while (! done())
        {
            f.runCore (1);
            ++n;
        }
        return n;
    };

    p.program = vr::kDelay;
    f.m.setParams (p);
    float lastOut = 2.0f;
    bool falling = true;
    const auto out = stepUntil ([&] {
        if (f.m.programNow == vr::kDelay)
            return true;
        falling = falling && f.m.outFade < lastOut;
        lastOut = f.m.outFade;
        return false;
    });
    EXPECT_TRUE (falling);
    EXPECT_NEAR (static_cast<double> (out), 1200.0, 1.0);
    EXPECT_EQ (f.m.outFade, 1.0f);
    EXPECT_EQ (f.m.inFade, 0.0f);
    EXPECT_EQ (f.m.reverb.comb1.read (100), 0.0f);

    f.runCore (600);
    p.program = vr::kEcho;
    f.m.setParams (p);
    const auto fadeIn = stepUntil ([&] { return f.m.programState == 0; });
    EXPECT_NEAR (static_cast<double> (600 + fadeIn), 1200.0, 1.0);
    EXPECT_EQ (f.m.programNow, vr::kDelay);

    const auto second = stepUntil ([&] { return f.m.programNow == vr::kEcho; });
    EXPECT_NEAR (static_cast<double> (second), 1200.0, 1.0);
}

// Switching between the FRONT and REAR pairs slews over about 1200 core samples.
TEST (MachineCore, OutputPairSlews)
{
    auto p = quiet();
    p.outputs = 0;
    MachineFixture f (48000, p);
    f.runCore (10);
    p.outputs = 1;
    f.m.setParams (p);
    int n = 0;
    while (f.m.frontAmt < 1.0f && n < 5000)
    {
        f.runCore (1);
        ++n;
        if (n == 600)
            EXPECT_NEAR (f.m.frontAmt, 0.5f, 1e-3f);
    }
    EXPECT_NEAR (n, 1200, 1);
}

namespace
{
// Levers at which every program makes itself heard.
vr::Params audible (int program)
{
    auto p = quiet();
    p.program = program;
    p.predelay = 1;
    p.ldelay = 20;
    p.rdelay = 33;
    p.phase = 9;
    p.chorus = 2;
    p.echo = 12;
    return p;
}

// Every ordered pair of two different programs.
std::vector<std::pair<int, int>> programPairs()
{
    std::vector<std::pair<int, int>> pairs;
    for (int from = 0; from < 6; ++from)
        for (int to = 0; to < 6; ++to)
            if (from != to)
                pairs.emplace_back (from, to);
    return pairs;
}
} // namespace

// Between any two programs the switch is click-free: on a steady low sine the output never steps by
// more than a sine of its peak could (a cut would step by about the peak itself).
TEST (MachineCore, ProgramSwitchesDoNotClick)
{
    const double freq = 100.0;
    const auto in = sine (freq, 48000, 0.25, 36000);
    for (const auto& [from, to] : programPairs())
    {
        SCOPED_TRACE (testing::Message() << "program " << from << " to " << to);
        MachineFixture f (48000, audible (from));
        Stereo out { {}, {} };
        float l, r;
        for (size_t n = 0; n < in.size(); ++n)
        {
            if (n == 24000)
                f.m.setParams (audible (to));
            f.m.tick (in[n], l, r);
            out.left.push_back (l);
            out.right.push_back (r);
        }
        for (const auto* side : { &out.left, &out.right })
        {
            float peak = 0.0f, step = 0.0f;
            for (size_t n = 24000; n < side->size(); ++n)
            {
                peak = std::max (peak, std::fabs ((*side)[n]));
                step = std::max (step, std::fabs ((*side)[n] - (*side)[n - 1]));
            }
            EXPECT_LE (step, 1.25 * 2.0 * kPi * freq / 48000.0 * peak);
        }
    }
}

// The new program starts from emptied memories: if the input stops at the moment of the switch,
// nothing comes out, neither of the program just left nor of what the new one held when it was last
// left.
TEST (MachineCore, ProgramSwitchesLeaveNothingOfTheOldProgram)
{
    for (const auto& [from, to] : programPairs())
    {
        SCOPED_TRACE (testing::Message() << "program " << from << " to " << to);
        MachineFixture f (48000, audible (to));
        const auto in = noise (30000);
        auto switchTo = [&] (int program) {
            f.m.setParams (audible (program));
            size_t n = 0;
            while (f.m.programNow != program && n < in.size())
                f.core ({ in[n++] });
            ASSERT_EQ (f.m.programNow, program);
        };
        ASSERT_NE (firstNonZero (f.core (in).left), -1);
        switchTo (from);
        ASSERT_NE (firstNonZero (f.core (in).left), -1);
        switchTo (to);
        const auto after = f.core (std::vector<float> (48000, 0.0f));
        EXPECT_EQ (firstNonZero (after.left), -1);
        EXPECT_EQ (firstNonZero (after.right), -1);
    }
}
