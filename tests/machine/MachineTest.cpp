#include "MachineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace vrtest;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

size_t peakIndex (const std::vector<float>& x, size_t count)
{
    size_t best = 0;
    for (size_t i = 0; i < count; ++i)
        if (std::fabs (x[i]) > std::fabs (x[best]))
            best = i;
    return best;
}
} // namespace

// Lever positions become delays, gains and the program as the unit maps them, clamped at both ends.
TEST (MachineFrontEnd, LeversMapToTargets)
{
    struct Case
    {
        const char* name;
        std::function<void (vr::Params&)> set;
        std::function<double (const vr::Machine&)> get;
        double expected;
    };
    const Case cases[] = {
        { "ldelay 62", [] (auto& p) { p.ldelay = 62; }, [] (auto& m) { return m.ldelayTarget; }, 7562 },
        { "ldelay 63", [] (auto& p) { p.ldelay = 63; }, [] (auto& m) { return m.ldelayTarget; }, 7683 },
        { "ldelay 200", [] (auto& p) { p.ldelay = 200; }, [] (auto& m) { return m.ldelayTarget; }, 7683 },
        { "ldelay -3", [] (auto& p) { p.ldelay = -3; }, [] (auto& m) { return m.ldelayTarget; }, 0 },
        { "rdelay 31", [] (auto& p) { p.rdelay = 31; }, [] (auto& m) { return m.rdelayTarget; }, 3781 },
        { "predelay 1", [] (auto& p) { p.predelay = 1; }, [] (auto& m) { return m.predelayTarget; }, 516 },
        { "predelay 3", [] (auto& p) { p.predelay = 3; }, [] (auto& m) { return m.predelayTarget; }, 1548 },
        { "predelay 7", [] (auto& p) { p.predelay = 7; }, [] (auto& m) { return m.predelayTarget; }, 1548 },
        { "predelay -1", [] (auto& p) { p.predelay = -1; }, [] (auto& m) { return m.predelayTarget; }, 0 },
        { "phase 15", [] (auto& p) { p.phase = 15; }, [] (auto& m) { return m.phaseTarget; }, 357 },
        { "phase 40", [] (auto& p) { p.phase = 40; }, [] (auto& m) { return m.phaseTarget; }, 357 },
        { "echo 63", [] (auto& p) { p.echo = 63; }, [] (auto& m) { return m.echoTarget; }, 7533 },
        { "echo -5", [] (auto& p) { p.echo = -5; }, [] (auto& m) { return m.echoTarget; }, 0 },
        { "hf 3", [] (auto& p) { p.hf = 3; }, [] (auto& m) { return m.echoFeedback; }, -0.9064f },
        { "hf 0", [] (auto& p) { p.hf = 0; }, [] (auto& m) { return m.echoFeedback; }, -0.4076f },
        { "program 9", [] (auto& p) { p.program = 9; }, [] (auto& m) { return m.params.program; }, 5 },
        { "program -2", [] (auto& p) { p.program = -2; }, [] (auto& m) { return m.params.program; }, 0 },
    };
    for (const auto& c : cases)
    {
        auto p = quiet();
        c.set (p);
        MachineFixture f (48000, p);
        EXPECT_EQ (c.get (f.m), c.expected) << c.name;
    }
}

// The mix curve gives the wet gain and its complement the dry gain; wet only and power override it,
// power last. Before the first tick the pair sits on its targets.
TEST (MachineFrontEnd, WetAndDryFromMixWetOnlyAndPower)
{
    struct Case { float mix; bool wetOnly, power; float wet, dry; };
    const Case cases[] = {
        { 0.5f, false, true, 0.15f, 0.85f },  { 1.0f, false, true, 1.0f, 0.0f },
        { 0.0f, false, true, 0.0f, 1.0f },    { kNaN, false, true, 0.0f, 1.0f },
        { kInf, false, true, 1.0f, 0.0f },    { -kInf, false, true, 0.0f, 1.0f },
        { 0.5f, true, true, 1.0f, 0.0f },     { 0.5f, true, false, 0.0f, 1.0f },
        { 0.5f, false, false, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        auto p = quiet();
        p.mix = c.mix;
        p.wetOnly = c.wetOnly;
        p.power = c.power;
        MachineFixture f (48000, p);
        SCOPED_TRACE (testing::Message() << "mix " << c.mix << " wetOnly " << c.wetOnly << " power " << c.power);
        EXPECT_NEAR (f.m.wet, c.wet, 1e-7f);
        EXPECT_NEAR (f.m.dry, c.dry, 1e-7f);
        EXPECT_EQ (f.m.wetTarget, f.m.wet);
    }
}

// Once running, a mix change ramps linearly over 50 ms of host samples and lands exactly on target.
TEST (MachineFrontEnd, WetDryRampTakesFiftyMilliseconds)
{
    for (double rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        auto p = quiet();
        p.wetOnly = false;
        p.mix = 0.0f;
        MachineFixture f (rate, p);
        f.run (std::vector<float> (10, 0.0f));
        p.mix = 1.0f;
        f.m.setParams (p);
        const auto length = static_cast<int> (0.05 * rate);
        float l, r;
        for (int n = 1; n <= length; ++n)
        {
            f.m.tick (0.0f, l, r);
            if (n == length / 2)
            {
                EXPECT_NEAR (f.m.wet, 0.5f, 1e-3f);
                EXPECT_NEAR (f.m.wet + f.m.dry, 1.0f, 1e-4f); // float steps drift a little
            }
            if (n == length - 1)
                EXPECT_LT (f.m.wet, 1.0f);
        }
        EXPECT_EQ (f.m.wet, 1.0f);
        EXPECT_EQ (f.m.dry, 0.0f);
    }
}

// Between a reset and the first tick every setting takes effect at once; after that the delays wait
// for the scheduler, the program fades and FRONT/REAR slews.
TEST (MachineFrontEnd, SettingsSnapOnlyBeforeTheFirstTick)
{
    MachineFixture f (48000);
    auto p = quiet();
    p.ldelay = 20;
    p.predelay = 3;
    p.program = vr::kDelay;
    p.outputs = 0;
    f.m.setParams (p);
    EXPECT_EQ (f.m.ldelayCur, f.m.ldelayTarget);
    EXPECT_EQ (f.m.predelayCur, 1548);
    EXPECT_EQ (f.m.programNow, vr::kDelay);
    EXPECT_EQ (f.m.frontAmt, 0.0f);

    f.run ({ 0.0f });
    p.ldelay = 40;
    p.predelay = 1;
    p.program = vr::kReverb;
    p.outputs = 1;
    f.m.setParams (p);
    EXPECT_EQ (f.m.ldelayCur, 20 * 3781 / 31);
    EXPECT_EQ (f.m.predelayCur, 1548);
    EXPECT_EQ (f.m.programNow, vr::kDelay);
    EXPECT_EQ (f.m.frontAmt, 0.0f);

    f.m.reset();
    EXPECT_EQ (f.m.ldelayCur, 40 * 3781 / 31);
    EXPECT_EQ (f.m.programNow, vr::kReverb);
    EXPECT_EQ (f.m.frontAmt, 1.0f);
}

// A non-finite input sample is treated as silence, at the internal rate and through the resamplers.
TEST (MachineFrontEnd, NonFiniteInputEqualsZeroInput)
{
    for (double rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        vr::Params p;  // with hiss: both machines must still agree bit for bit
        MachineFixture a (rate, p), b (rate, p);
        auto clean = sine (440, rate, 0.5, 6000);
        auto dirty = clean;
        for (size_t i : { 100u, 101u, 2000u, 4444u })
        {
            clean[i] = 0.0f;
            dirty[i] = i % 2 ? kNaN : -kInf;
        }
        const auto x = a.run (clean), y = b.run (dirty);
        EXPECT_TRUE (bitIdentical (x.left, y.left));
        EXPECT_TRUE (bitIdentical (x.right, y.right));
    }
}

// A state that has gone non-finite never reaches the output, and the watchdog resets the machine
// within 512 host samples; after that silence in gives exact silence out again.
TEST (MachineFrontEnd, WatchdogResetsANonFiniteState)
{
    struct Case { const char* name; std::function<void (vr::Machine&)> poke; };
    const Case cases[] = {
        { "input filter", [] (auto& m) { m.inFilter[1].z2 = kNaN; } },
        { "DC blocker", [] (auto& m) { m.dc[3][1] = kInf; } },
        { "converter", [] (auto& m) { m.inDeY = kNaN; } },
        { "wet gain", [] (auto& m) { m.wet = kNaN; } },
        { "reverb memory", [] (auto& m) { std::fill (m.reverb.comb2.buf.begin(), m.reverb.comb2.buf.end(), kNaN); } },
    };
    for (const auto& c : cases)
    {
        for (double rate : { 48000.0, 96000.0 })
        {
            SCOPED_TRACE (testing::Message() << c.name << " at " << rate << " Hz");
            MachineFixture f (rate);
            f.run (sine (300, rate, 0.5, 777));
            c.poke (f.m);
            int resetAt = -1;
            float l, r;
            for (int n = 0; n < 600; ++n)
            {
                const bool wasStarted = f.m.started;
                f.m.tick (0.0f, l, r);
                ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << "sample " << n;
                if (wasStarted && ! f.m.started && resetAt < 0)
                    resetAt = n;
            }
            ASSERT_GE (resetAt, 0);
            EXPECT_LT (resetAt, 512);
            EXPECT_FALSE (f.m.nonFinite);
            const auto out = f.run (std::vector<float> (3000, 0.0f));
            for (size_t n = 0; n < out.left.size(); ++n)
                ASSERT_TRUE (out.left[n] == 0.0f && out.right[n] == 0.0f) << "sample " << n;
        }
    }
}

// The resampling latency: 0 at 48 kHz, half widths of both converters plus 4 elsewhere. The first
// `latency` samples are silent, and the machine's response is that of 48 kHz, shifted by exactly
// the latency (the FRONT right side starts with a single early tap one core sample late).
TEST (MachineFrontEnd, LatencyAtHostRates)
{
    auto p = quiet();
    p.predelay = 0;
    MachineFixture reference (48000, p);
    std::vector<float> impulse (400, 0.0f);
    impulse[0] = 0.1f;
    const auto ref = reference.run (impulse);
    const double referenceSeconds = static_cast<double> (peakIndex (ref.right, 300)) / 48000.0;

    struct Case { double rate; int latency; };
    for (const Case c : { Case { 48000, 0 }, { 44100, 29 }, { 96000, 52 }, { 88200, 50 }, { 192000, 100 } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz");
        MachineFixture f (c.rate, p);
        EXPECT_EQ (f.m.latency, c.latency);

        std::vector<float> in (static_cast<size_t> (c.rate / 48000 * 400), 0.0f);
        in[0] = 0.1f;
        const auto out = f.run (in);
        for (int n = 0; n < c.latency; ++n)
            ASSERT_TRUE (out.left[static_cast<size_t> (n)] == 0.0f && out.right[static_cast<size_t> (n)] == 0.0f);
        const double expected = referenceSeconds * c.rate + c.latency;
        EXPECT_NEAR (static_cast<double> (peakIndex (out.right, in.size() * 3 / 4)), expected, 1.5);
    }
}

// Same input, same output, to the bit: between two machines, and for one machine after a reset.
TEST (MachineFrontEnd, RunsAreDeterministic)
{
    for (double rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        vr::Params p;
        p.outputs = 0;
        MachineFixture a (rate, p), b (rate, p);
        const auto in = sine (220, rate, 0.7, 20000);
        const auto x = a.run (in), y = b.run (in);
        EXPECT_TRUE (bitIdentical (x.left, y.left));
        EXPECT_TRUE (bitIdentical (x.right, y.right));

        a.m.reset();
        const auto z = a.run (in);
        EXPECT_TRUE (bitIdentical (x.left, z.left));
        EXPECT_TRUE (bitIdentical (x.right, z.right));
    }
}

// The converters keep the weights of each output position at whole-number host rates. A machine whose
// converters work out their weights per output instead, given the same input, may differ from it only
// by rounding: below -120 dBFS throughout, with the same latency.
TEST (MachineFrontEnd, PhaseTableChangesTheOutputOnlyByRounding)
{
    for (double rate : { 44100.0, 88200.0, 96000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        vr::Params p;
        p.time = 14;
        MachineFixture table (rate, p), perOutput (rate, p);
        perOutput.m.inRs.init (rate, 48000, false);
        perOutput.m.outRsL.init (48000, rate, false);
        perOutput.m.outRsR.init (48000, rate, false);
        perOutput.m.reset();
        ASSERT_TRUE (table.m.inRs.hasPhaseTable() && table.m.outRsL.hasPhaseTable());
        EXPECT_EQ (table.m.latency, perOutput.m.latency);

        auto in = noise (static_cast<int> (rate / 2), 1.0f);
        const auto tone = sine (0.45 * rate, rate, 1.0, static_cast<int> (rate / 2));
        in.insert (in.end(), tone.begin(), tone.end());
        in.resize (in.size() + static_cast<size_t> (rate / 2), 0.0f);   // and the tail
        const auto x = table.run (in), y = perOutput.run (in);
        double worst = 0.0;
        for (size_t n = 0; n < in.size(); ++n)
            worst = std::max ({ worst, std::fabs (static_cast<double> (x.left[n]) - y.left[n]),
                                std::fabs (static_cast<double> (x.right[n]) - y.right[n]) });
        EXPECT_LT (worst, 1e-6) << "largest difference " << 20.0 * std::log10 (worst + 1e-30) << " dBFS";
        EXPECT_GT (firstNonZero (x.left), 0);
    }
}

// process runs its stages over chunks instead of sample by sample; it must give what tick gives, bit
// for bit, however the blocks fall: across chunks, watchdog checks, a watchdog reset (a state poked
// non-finite part way), a predelay crossfade and an output pair slew in the Reverb and in the Chorus
// (which run their steps as blocks) and a program change, at 48 kHz, at rates with a phase table and
// at one without.
TEST (MachineFrontEnd, ProcessEqualsTickInAnyBlocks)
{
    for (int program : { vr::kReverb, vr::kChorus })
    for (double rate : { 48000.0, 44100.0, 96000.0, 22050.0, 44100.5, 8000.0, 192000.0 })
    {
        SCOPED_TRACE (testing::Message() << "program " << program << ", " << rate << " Hz");
        vr::Params p;   // hiss on
        p.program = program;
        p.mix = 0.6f;
        p.wetOnly = false;
        p.predelay = 0;
        MachineFixture byTick (rate, p), byBlock (rate, p);
        // Long enough for the predelay's crossfade, which the scheduler starts 115 ms after the
        // watchdog's reset at the latest.
        auto in = sine (300, rate, 0.4, std::max (6000, static_cast<int> (0.4 * rate)));
        in[777] = kNaN;

        std::vector<float> tickL, tickR, tickWet, tickDry;
        bool resetByWatchdog = false, moved = false, changed = false, sawCrossfade = false;
        std::vector<float> blockL (in.size()), blockR (in.size()), blockWet (in.size()), blockDry (in.size());
        const int sizes[] { 1, 7, 256, 300, 513, 2, 1000, 64 };
        size_t at = 0;
        for (size_t b = 0; at < in.size(); ++b)
        {
            const auto n = std::min (static_cast<size_t> (sizes[b % std::size (sizes)]), in.size() - at);
            if (b == 9)
            {
                byTick.m.inFilter[0].z1 = kNaN;
                byBlock.m.inFilter[0].z1 = kNaN;
            }
            if (resetByWatchdog && ! moved)
            {
                moved = true;
                // After the watchdog's reset, which snaps every setting, the levers move: a predelay
                // crossfade and a slew to the other output pair.
                p.predelay = 3;
                p.outputs = p.outputs != 0 ? 0 : 1;
                byTick.m.setParams (p);
                byBlock.m.setParams (p);
            }
            if (! changed && at >= in.size() * 3 / 4)
            {
                changed = true;
                p.program = vr::kSpace;
                byTick.m.setParams (p);
                byBlock.m.setParams (p);
            }
            for (size_t i = at; i < at + n; ++i)
            {
                float l, r;
                const bool wasStarted = byTick.m.started;
                byTick.m.tick (in[i], l, r);
                resetByWatchdog = resetByWatchdog || (wasStarted && ! byTick.m.started);
                tickL.push_back (l);
                tickR.push_back (r);
                tickWet.push_back (byTick.m.wet);
                tickDry.push_back (byTick.m.dry);
                sawCrossfade = sawCrossfade || byTick.m.predelayFade != 0;
            }
            byBlock.m.process (in.data() + at, blockL.data() + at, blockR.data() + at, blockWet.data() + at,
                               blockDry.data() + at, static_cast<int> (n));
            at += n;
        }
        EXPECT_TRUE (sawCrossfade);
        EXPECT_TRUE (bitIdentical (tickL, blockL));
        EXPECT_TRUE (bitIdentical (tickR, blockR));
        EXPECT_TRUE (bitIdentical (tickWet, blockWet));
        EXPECT_TRUE (bitIdentical (tickDry, blockDry));
        EXPECT_TRUE (resetByWatchdog);
        double energy = 0.0;
        for (size_t i = 0; i < tickL.size(); ++i)
            energy += static_cast<double> (tickL[i]) * tickL[i] + static_cast<double> (tickR[i]) * tickR[i];
        EXPECT_GT (energy, 1.0);
    }
}

// Two machines on the same input (Dual in parallel) give through processTwins exactly what each gives
// through its own process: outputs, gains and input meter, bit for bit, with hiss, clipping, a non-finite
// input, a reset of the second machine part way (after which their input stages differ) and a watchdog
// reset of the first.
TEST (MachineFrontEnd, TwinsGiveWhatEachGivesAlone)
{
    for (double rate : { 48000.0, 44100.0, 96000.0, 22050.0, 44100.5 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        vr::Params p1;   // hiss on
        p1.mix = 0.6f;
        p1.wetOnly = false;
        p1.predelay = 0;
        vr::Params p2 = p1;
        p2.program = vr::kChorus;
        MachineFixture alone1 (rate, p1), alone2 (rate, p2), twin1 (rate, p1), twin2 (rate, p2);
        EXPECT_TRUE (twin2.m.inputStageMatches (twin1.m));

        auto in = sine (300, rate, 0.4, 12000);
        // A loud stretch that clips the input converter.
        for (size_t i = 8000; i < 8600; ++i)
            in[i] *= 3.0f;
        in[777] = kNaN;

        const auto frames = in.size();
        std::vector<float> aloneOut[8], twinOut[8];
        for (auto* set : { aloneOut, twinOut })
            for (size_t k = 0; k < 8; ++k)
                set[k].assign (frames, 0.0f);
        auto outputsOf = [] (std::vector<float>* set, size_t machine, size_t at) {
            return vr::Machine::Outputs { set[4 * machine].data() + at, set[4 * machine + 1].data() + at,
                                          set[4 * machine + 2].data() + at, set[4 * machine + 3].data() + at };
        };
        const int sizes[] { 1, 7, 256, 300, 513, 2, 1000, 64 };
        bool matchedBeforeReset = false;
        size_t at = 0;
        for (size_t b = 0; at < frames; ++b)
        {
            const auto n = static_cast<int> (std::min (static_cast<size_t> (sizes[b % std::size (sizes)]), frames - at));
            if (b == 12)
            {
                matchedBeforeReset = twin2.m.inputStageMatches (twin1.m);
                alone2.m.reset();
                twin2.m.reset();
                EXPECT_FALSE (twin2.m.inputStageMatches (twin1.m));
            }
            if (b == 17)
            {
                alone1.m.inFilter[1].z2 = kInf;
                twin1.m.inFilter[1].z2 = kInf;
            }
            for (size_t machine = 0; machine < 2; ++machine)
            {
                const auto o = outputsOf (aloneOut, machine, at);
                (machine == 0 ? alone1 : alone2).m.process (in.data() + at, o.left, o.right, o.wetGains, o.dryGains, n);
            }
            vr::Machine::processTwins (twin1.m, twin2.m, in.data() + at, outputsOf (twinOut, 0, at), outputsOf (twinOut, 1, at), n);
            at += static_cast<size_t> (n);
        }
        EXPECT_TRUE (matchedBeforeReset);
        for (size_t k = 0; k < 8; ++k)
            EXPECT_TRUE (bitIdentical (aloneOut[k], twinOut[k])) << "output " << k;
        EXPECT_EQ (alone1.m.peak, twin1.m.peak);
        EXPECT_EQ (alone2.m.peak, twin2.m.peak);
        EXPECT_EQ (alone1.m.clips, twin1.m.clips);
        EXPECT_EQ (alone2.m.clips, twin2.m.clips);
        EXPECT_GT (alone1.m.clips, 0);
        for (size_t machine = 0; machine < 2; ++machine)
        {
            double energy = 0.0;
            for (float v : aloneOut[4 * machine])
                energy += static_cast<double> (v) * v;
            EXPECT_GT (energy, 1.0) << "machine " << machine + 1;
        }
    }
}
