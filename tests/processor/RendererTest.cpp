/*
 * Renders test signals through complete processor rigs and compares the output with another
 * render, with the delayed input or with a computed mix. A test usually sets its parameters,
 * prepares the rig, renders and then compares, often to the bit, so both sides must see the same
 * input and settings. A rig keeps its state from one render to the next; the tests of power, Dual,
 * reset and meters rely on this, while the others build new rigs to start from a clean state. Play
 * heads are handed over as pointers and detached before the test ends.
 */
#include "machine/LeverTables.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{
using Signal = std::vector<float>;
using Channels = std::vector<Signal>;

constexpr double kRate = 48000.0;

// Compares with plain equality, without tolerance, and stops at the first difference; a NaN on
// either side fails too, since it equals nothing. A failed ASSERT leaves only this helper, so the
// calling test goes on to its next comparison.
void expectIdentical (const Signal& a, const Signal& b, const char* what)
{
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << what << " differs at sample " << i;
}

// Wet only, noise off: the output is the machines' wet pair alone, deterministic to the bit.
void wetOnly (ProcessorRig& rig)
{
    rig.set ("wetonly", 1.0f);
    rig.set ("noise", 0.0f);
}

// A play head that reports a tempo and nothing else; the playing flag keeps its default of false.
class FixedTempo : public juce::AudioPlayHead
{
public:
    explicit FixedTempo (double bpm) : bpm (bpm) {}
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }

private:
    double bpm;
};

TEST (Renderer, MonoInputFeedsTheMachineUnhalvedAndStereoInputAverages)
{
    const auto x = noise (9000, 0.3f);
    ProcessorRig mono (1, 2), stereo (2, 2);
    for (auto* rig : { &mono, &stereo })
        rig->prepare (kRate);

    // The stereo rig averages to (x + x) / 2 = x, which is exact in floating point, so both
    // machines get the same input. A mono input treated as a pair with a silent side would arrive
    // at half level.
    const auto fromMono = mono.render ({ x }, 256);
    const auto fromStereo = stereo.render ({ x, x }, 256);
    expectIdentical (fromMono[0], fromStereo[0], "left");
    expectIdentical (fromMono[1], fromStereo[1], "right");
}

TEST (Renderer, DryKeepsTheStereoImageAtTheReportedLatency)
{
    // Opposite channels sum to nothing at the machine input: what comes out is the dry signal alone.
    ProcessorRig rig (2, 2);
    // The cancelled input silences the reverb but not the hiss, which would otherwise be added to
    // the dry signal.
    rig.set ("noise", 0.0f);
    rig.prepare (44100.0);
    const int latency = rig->getLatencySamples();
    auto x = noise (6000, 0.5f);
    Signal minusX (x.size());
    std::transform (x.begin(), x.end(), minusX.begin(), [] (float v) { return -v; });

    const auto out = rig.render ({ x, minusX }, 333);
    // The mix parameter is left at its default here, so 0.458832 has to match that default; the
    // dry gain is what the curve leaves over.
    const float dry = 1.0f - vr::mixCurve (0.458832f);
    // Starting at the latency keeps the unsigned index i - latency from wrapping around. Opposite
    // signs in the two outputs show that the sides were not mixed together.
    for (size_t i = static_cast<size_t> (latency); i < x.size(); ++i)
    {
        ASSERT_FLOAT_EQ (out[0][i], dry * x[i - static_cast<size_t> (latency)]) << i;
        ASSERT_FLOAT_EQ (out[1][i], -dry * x[i - static_cast<size_t> (latency)]) << i;
    }
}

TEST (Renderer, MonoOutputSumsTheWetPairWithTheProgramFactor)
{
    // Programs with a wide image sum at full level, the others at the level of one side.
    struct Case { int program; float factor; };
    // The factor applies to the sum of both sides: with 0.2 left and 0.1 right, program 1 gives
    // 0.15 and program 0 gives 0.3.
    const Case cases[] = { { 0, 1.0f }, { 1, 0.5f }, { 2, 0.5f }, { 3, 0.70711f }, { 4, 0.5f }, { 5, 1.0f } };
    const auto x = noise (12000, 0.3f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        ProcessorRig stereoOut (1, 2), monoOut (1, 1);
        for (auto* rig : { &stereoOut, &monoOut })
        {
            wetOnly (*rig);
            rig->set ("program", static_cast<float> (c.program));
            rig->set ("echo", 10.0f);
            rig->prepare (kRate);
        }
        const auto pair = stereoOut.render ({ x }, 512);
        const auto sum = monoOut.render ({ x }, 512);
        double energy = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            ASSERT_NEAR (sum[0][i], c.factor * (pair[0][i] + pair[1][i]), 1e-6f) << i;
            energy += sum[0][i] * sum[0][i];
        }
        // Two silent renders would also pass the comparison above, so the sum must carry some
        // energy.
        EXPECT_GT (energy, 1e-3);
    }
}

TEST (Renderer, NonFiniteInputActsAsSilenceInWetAndDry)
{
    auto clean = noise (5000, 0.4f);
    // The reference holds zeros exactly where the other input gets its NaN and infinity. If one of
    // those reached a feedback path it would spoil everything after it, so equality to the end
    // shows that it was replaced on the way in.
    clean[1000] = 0.0f;
    clean[2500] = 0.0f;
    auto dirty = clean;
    dirty[1000] = std::numeric_limits<float>::quiet_NaN();
    dirty[2500] = -std::numeric_limits<float>::infinity();

    ProcessorRig a (2, 2), b (2, 2);
    for (auto* rig : { &a, &b })
        rig->prepare (44100.0);
    const auto fromClean = a.render ({ clean, clean }, 128);
    const auto fromDirty = b.render ({ dirty, clean }, 128);
    expectIdentical (fromClean[0], fromDirty[0], "left");
    expectIdentical (fromClean[1], fromDirty[1], "right");
}

TEST (Renderer, OutputDoesNotDependOnTheBlockSize)
{
    const auto x = noise (20000, 0.5f, 7);
    Channels reference;
    // The first size, 4096, supplies the reference for the others. 20000 samples do not divide
    // evenly by 4096, 7, 64 or 512, so those sizes leave a shorter remainder at the end.
    for (int block : { 4096, 1, 7, 64, 512 })
    {
        ProcessorRig rig (2, 2);
        // Hiss, both machines, ducking, filters, width and Pre+ all run at once, so a state that
        // advances per block instead of per sample in one of them would show up as a difference.
        rig.set ("noise", 1.0f);
        rig.set ("dual", 1.0f);
        rig.set ("balance", 0.3f);
        rig.set ("duck", 0.5f);
        rig.set ("lowcut", 150.0f);
        rig.set ("highcut", 6000.0f);
        rig.set ("width", 1.6f);
        rig.set ("preplus", 20.0f);
        rig.prepare (44100.0, block);
        const auto out = rig.render ({ x, noise (20000, 0.5f, 8) }, block);
        if (reference.empty())
        {
            reference = out;
            continue;
        }
        SCOPED_TRACE (block);
        expectIdentical (out[0], reference[0], "left");
        expectIdentical (out[1], reference[1], "right");
    }
}

TEST (Renderer, PowerOffPassesTheInputDelayedByTheReportedLatency)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (bool hostBypass : { false, true })
        {
            SCOPED_TRACE (rate);
            ProcessorRig rig (2, 2);
            // Power can go off in two ways, by the plug-in's own parameter or by the host's bypass
            // call, which the last argument of render selects. Only one is used per pass, and both
            // must give the same result.
            if (! hostBypass)
                rig.set ("bypass", 1.0f);
            rig.prepare (rate);
            const int latency = rig->getLatencySamples();
            const auto x = noise (static_cast<int> (rate * 0.3), 0.5f);
            const auto out = rig.render ({ x, x }, 256, hostBypass);
            // The wet part fades out within 50 ms; after that the output is the delayed input.
            for (size_t i = static_cast<size_t> (rate * 0.1); i < x.size(); ++i)
            {
                // The comparison is exact: no gain or leftover wet signal may touch the delayed
                // input. It begins at 100 ms, twice the fade time.
                ASSERT_EQ (out[0][i], x[i - static_cast<size_t> (latency)]) << i;
                ASSERT_EQ (out[1][i], x[i - static_cast<size_t> (latency)]) << i;
            }
        }
}

// Pass-through works on whole blocks: blocks shorter and longer than the dry line (at 48 kHz shorter
// than the samples the guard moves at a time, so that the block overlaps itself), one input feeding
// two outputs in place, a non-finite input, and the line handed back to the mix loop when power returns
// (which must not depend on how the blocks fell).
TEST (Renderer, PassThroughBlocksMatchTheDelayedInputInEveryLayout)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        const int length = 6000;
        auto left = noise (length, 0.5f);
        auto right = noise (length, 0.25f);
        // Reversing the right channel makes it more than a scaled copy of the left, so swapped
        // channels cannot pass unnoticed.
        std::reverse (right.begin(), right.end());
        // The bad samples sit at different places in the two channels; the NaN at 1000 must come
        // out as a zero at 1000 + latency.
        left[1000] = std::numeric_limits<float>::quiet_NaN();
        right[2000] = std::numeric_limits<float>::infinity();
        const std::pair<int, int> layouts[] = { { 2, 2 }, { 1, 2 }, { 1, 1 } };
        for (const auto& [ins, outs] : layouts)
        {
            Channels afterPowerOn;
            for (int block : { 1, 5, 256, 1000 })
            {
                SCOPED_TRACE (testing::Message() << ins << " in, " << outs << " out, block " << block);
                ProcessorRig rig (ins, outs);
                rig.set ("bypass", 1.0f);
                rig.prepare (rate);
                const auto latency = static_cast<size_t> (rig->getLatencySamples());
                // Guarantees that the shortest block, one sample, is shorter than the dry line.
                ASSERT_GT (latency, 3u);
                const auto out = rig.render ({ left, right }, block);
                for (size_t ch = 0; ch < static_cast<size_t> (outs); ++ch)
                {
                    // With one input, both outputs are expected to carry the left signal.
                    const auto& x = ins == 1 || ch == 0 ? left : right;
                    for (size_t i = 0; i < out[ch].size(); ++i)
                    {
                        // The test for i < latency comes first, so x is never read at a wrapped
                        // index. Power was off before prepare, so the check covers the output from
                        // sample 0, including the zeros before the first delayed sample.
                        const float expected = i < latency || ! std::isfinite (x[i - latency]) ? 0.0f : x[i - latency];
                        ASSERT_EQ (out[ch][i], expected) << "channel " << ch << ", sample " << i;
                    }
                }
                // The same rig continues without a new prepare, so the line still holds the end of
                // the first render when the mix loop takes over. The render with block size 1
                // becomes the reference for the other sizes of this layout.
                rig.set ("bypass", 0.0f);
                const auto on = rig.render ({ left, right }, block);
                if (afterPowerOn.empty())
                    afterPowerOn = on;
                else
                    for (size_t ch = 0; ch < on.size(); ++ch)
                        expectIdentical (on[ch], afterPowerOn[ch], "after power on");
            }
        }
    }
}

TEST (Renderer, DualBalanceMixesTheTwoMachinesAtEqualPower)
{
    const auto x = noise (10000, 0.3f);
    // Each call builds its own rig, so no tail carries over from one single render to the next.
    auto single = [&] (int program, int decay) {
        ProcessorRig rig (2, 2);
        wetOnly (rig);
        rig.set ("program", static_cast<float> (program));
        rig.set ("time", static_cast<float> (decay));
        rig.prepare (kRate);
        return rig.render ({ x, x }, 256);
    };
    const auto first = single (0, 10);
    const auto second = single (0, 3);

    // The squares of the two gains add up to 1: at balance 0.5 they are 0.7071 each, and 0.5 + 0.5
    // = 1.
    struct Case { float balance; float g1, g2; };
    for (const auto& c : { Case { 0.0f, 1.0f, 0.0f }, Case { 0.5f, 0.70710677f, 0.70710677f }, Case { 1.0f, 0.0f, 1.0f } })
    {
        SCOPED_TRACE (c.balance);
        ProcessorRig rig (2, 2);
        wetOnly (rig);
        rig.set ("dual", 1.0f);
        rig.set ("balance", c.balance);
        // Only the second machine is set here. The first stays at its defaults, which must
        // therefore equal program 0 with time 10, or the comparison with `first` fails.
        rig.set ("program2", 0.0f);
        rig.set ("time2", 3.0f);
        rig.prepare (kRate);
        const auto out = rig.render ({ x, x }, 256);
        for (size_t i = 0; i < x.size(); ++i)
            for (size_t ch = 0; ch < 2; ++ch)
                ASSERT_NEAR (out[ch][i], c.g1 * first[ch][i] + c.g2 * second[ch][i], 1e-6f) << i;
    }
}

TEST (Renderer, SeriesFeedsTheSecondMachineWithTheFirstMachinesMonoSum)
{
    const auto x = noise (10000, 0.3f);
    ProcessorRig first (2, 2);
    wetOnly (first);
    first.prepare (kRate);
    const auto wet1 = first.render ({ x, x }, 256);
    Signal sum (x.size());
    // This is the mean of the two sides. Fed to both inputs of the next rig, it is averaged again
    // to (s + s) / 2 = s, so that machine gets exactly this signal.
    for (size_t i = 0; i < x.size(); ++i)
        sum[i] = (wet1[0][i] + wet1[1][i]) * 0.5f;

    ProcessorRig alone (2, 2);
    wetOnly (alone);
    alone.set ("time", 2.0f);
    alone.prepare (kRate);
    const auto expected = alone.render ({ sum, sum }, 256);

    ProcessorRig series (2, 2);
    wetOnly (series);
    series.set ("dual", 1.0f);
    series.set ("routing", 1.0f);
    // Balance 1 leaves only the second machine audible; the first is heard just through what it
    // feeds to the second.
    series.set ("balance", 1.0f);
    series.set ("program2", 0.0f);
    series.set ("time2", 2.0f);
    series.prepare (kRate);
    const auto out = series.render ({ x, x }, 256);
    expectIdentical (out[0], expected[0], "left");
    expectIdentical (out[1], expected[1], "right");
}

TEST (Renderer, DualOffFadesBackOverThirtyMillisecondsThenStopsTheSecondMachine)
{
    constexpr double rate = 44100.0;
    const auto x = noise (20000, 0.3f);
    ProcessorRig reference (2, 2), dual (2, 2);
    for (auto* rig : { &reference, &dual })
    {
        wetOnly (*rig);
        rig->prepare (rate, 100);
    }
    dual.set ("dual", 1.0f);
    dual.set ("program2", 0.0f);

    // 5000 samples are exactly 50 blocks of 100, so the switch falls on a block boundary and both
    // rigs are cut into the same blocks throughout.
    const int switchAt = 5000;
    const auto before = dual.render ({ Signal (x.begin(), x.begin() + switchAt) }, 100);
    dual.set ("dual", 0.0f);
    const auto after = dual.render ({ Signal (x.begin() + switchAt, x.end()) }, 100);
    const auto alone = reference.render ({ x }, 100);

    // At 44100 Hz this is 1323 samples. Before that, at least one sample must differ, which proves
    // that the second machine was audible; from there on the output must equal the single machine
    // to the bit, so its gain has to reach exactly 1 and the other exactly 0.
    const int ramp = static_cast<int> (std::lround (rate * 0.03));
    bool differsDuringFade = false;
    for (int i = 0; i < ramp - 1; ++i)
        differsDuringFade |= after[0][static_cast<size_t> (i)] != alone[0][static_cast<size_t> (switchAt + i)];
    EXPECT_TRUE (differsDuringFade);
    for (size_t i = static_cast<size_t> (ramp); i < after[0].size(); ++i)
        ASSERT_EQ (after[0][i], alone[0][static_cast<size_t> (switchAt) + i]) << i;
}

TEST (Renderer, PrePlusSyncFollowsTheHostTempo)
{
    // `seconds` is the expected delay. Note 9 lasts one beat (1 s at 60 bpm), note 0 a sixteenth
    // of a beat (0.5 s / 16 = 0.03125 s at 120 bpm), and note 4 a third of a beat (2/9 s at 90
    // bpm).
    struct Case { double bpm; int note; double seconds; };
    const Case cases[] = {
        { 0.0, 9, 0.5 },     // no play head: 120 bpm
        { 60.0, 9, 1.0 },
        { 1000.0, 9, 0.5 },  // out of range: 120 bpm
        { 20.0, 9, 2.0 },    // 3 s asked, 2 s is the longest Pre+
        { 120.0, 0, 0.03125 },
        { 90.0, 4, 2.0 / 9.0 },
    };
    constexpr double rate = 48000.0;
    // 2.6 s leaves room for the longest Pre+ of 2 s plus an undelayed onset, which is checked
    // below to come within 0.5 s.
    const auto x = impulse (static_cast<int> (rate * 2.6), 10);
    // The reverb's modulation runs from the reset on, so a delayed input gives a different tail: the
    // onset is what moves by exactly the Pre+ time.
    auto onset = [] (const Signal& s) {
        // Returns the signal's length when all samples are zero, so a silent plain render fails
        // the limit on `undelayed` below.
        return std::find_if (s.begin(), s.end(), [] (float v) { return v != 0.0f; }) - s.begin();
    };

    ProcessorRig plain (1, 2);
    wetOnly (plain);
    plain.prepare (rate);
    const auto undelayed = onset (plain.render ({ x }, 512)[0]);
    ASSERT_LT (undelayed, static_cast<long> (rate * 0.5));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        // Declared before the rig, so it outlives the processor that holds a pointer to it.
        FixedTempo head (c.bpm);
        ProcessorRig rig (1, 2);
        wetOnly (rig);
        rig.set ("presync", 1.0f);
        rig.set ("prenote", static_cast<float> (c.note));
        // A tempo of 0 stands for having no play head, so none is attached.
        if (c.bpm > 0.0)
            rig->setPlayHead (&head);
        rig.prepare (rate);
        const auto delayed = onset (rig.render ({ x }, 512)[0]);
        // An odd shift also moves the input against the core's half-rate phase: one sample either way.
        EXPECT_NEAR (delayed - undelayed, std::lround (c.seconds * rate), 1);
        rig->setPlayHead (nullptr);
    }
}

TEST (Renderer, SyncedPrePlusEqualsTheSameTimeInMilliseconds)
{
    const auto x = noise (30000, 0.3f);
    FixedTempo head (90.0);
    ProcessorRig synced (1, 2), timed (1, 2);
    synced.set ("presync", 1.0f);
    synced.set ("prenote", 4.0f);   // 1/8T: a third of a beat
    synced->setPlayHead (&head);
    // One beat at 90 bpm lasts 666.67 ms and a third of it 222.22 ms, or 10666.67 samples at 48
    // kHz. That is not a whole number, so both routes must resolve it alike for the outputs to
    // match to the bit.
    timed.set ("preplus", 1000.0f * 60.0f / 90.0f / 3.0f);
    for (auto* rig : { &synced, &timed })
        rig->prepare (48000.0);
    const auto a = synced.render ({ x }, 300);
    const auto b = timed.render ({ x }, 300);
    expectIdentical (a[0], b[0], "left");
    expectIdentical (a[1], b[1], "right");
    synced->setPlayHead (nullptr);
}

TEST (Renderer, HostResetClearsEverythingAtTheNextBlock)
{
    ProcessorRig used (2, 2), fresh (2, 2);
    for (auto* rig : { &used, &fresh })
    {
        // 30 ms are 1323 samples at 44.1 kHz, so the Pre+ line is full of noise when the reset
        // comes and has to be cleared along with the reverb.
        rig->set ("preplus", 30.0f);
        rig->set ("noise", 0.0f);
        rig->prepare (44100.0);
    }
    used.render ({ noise (30000, 0.8f) }, 512);
    // No prepare follows, so the reset alone must bring the used rig to the state of the fresh
    // one.
    used->reset();
    const auto probe = impulse (20000, 3);
    const auto a = used.render ({ probe }, 512);
    const auto b = fresh.render ({ probe }, 512);
    expectIdentical (a[0], b[0], "left");
    expectIdentical (a[1], b[1], "right");
}

TEST (Renderer, UntouchedBlocksAndClearedExtraChannels)
{
    ProcessorRig rig (1, 1);
    rig.prepare (kRate);
    juce::MidiBuffer midi;

    // Empty block and a buffer with fewer channels than the layout needs: left alone.
    juce::AudioBuffer<float> empty (2, 0);
    rig->processBlock (empty, midi);
    ProcessorRig stereo (2, 2);
    stereo.prepare (kRate);
    juce::AudioBuffer<float> narrow (1, 64);
    narrow.clear();
    narrow.setSample (0, 5, 0.7f);
    stereo->processBlock (narrow, midi);
    // A processed block would have delayed and mixed this sample; finding it unchanged in its
    // place shows that the buffer was skipped.
    EXPECT_EQ (narrow.getSample (0, 5), 0.7f);

    // Channels past the output layout are cleared.
    juce::AudioBuffer<float> wide (3, 64);
    // The fill makes an untouched channel visible: this rig has one output, so channels 1 and 2
    // must go from 0.5 to 0.
    for (int ch = 0; ch < 3; ++ch)
        juce::FloatVectorOperations::fill (wide.getWritePointer (ch), 0.5f, 64);
    rig->processBlock (wide, midi);
    for (int ch = 1; ch < 3; ++ch)
        EXPECT_EQ (wide.getMagnitude (ch, 0, 64), 0.0f) << ch;
}

TEST (Renderer, MetersPublishPeaksAndCountClips)
{
    ProcessorRig rig (2, 2);
    rig.prepare (kRate);
    auto& p = (*rig).meters();
    const auto quiet = sine (4800, kRate, 500.0, 0.1f);
    rig.render ({ quiet, quiet }, 480);
    // Reading by exchange takes the peak and sets it back to zero, so the next reading covers only
    // what is rendered after this one.
    const float quietLevel = p.inputLevel.exchange (0.0f);
    EXPECT_GT (quietLevel, 0.0f);
    EXPECT_LT (quietLevel, 0.5f);
    EXPECT_GT (p.outputPeak.exchange (0.0f), 0.0f);
    EXPECT_EQ (p.clipCount.load(), 0);

    const auto loud = sine (4800, kRate, 10000.0, 1.0f);
    rig.render ({ loud, loud }, 480);
    EXPECT_GE (p.inputLevel.exchange (0.0f), 1.0f);
    const int clips = p.clipCount.load();
    EXPECT_GT (clips, 0);

    // Once the converter has let the loud signal through, the reader's exchange leaves zero behind and
    // the clip count keeps its total.
    rig.render ({ Signal (4800, 0.0f) }, 480);
    // The peak of the first silent render may still contain the end of the loud signal, so it is
    // dropped. For the same reason the clip total is taken only now and may exceed `clips`.
    p.inputLevel.exchange (0.0f);
    const int total = p.clipCount.load();
    EXPECT_GE (total, clips);
    rig.render ({ Signal (4800, 0.0f) }, 480);
    // The second silent render gives a peak of its own, which must lie below that of the quiet
    // sine, and it must add no clips.
    EXPECT_LT (p.inputLevel.load(), quietLevel);
    EXPECT_EQ (p.clipCount.load(), total);
}
} // namespace
