/*
 * Checks what a host relies on around playback rather than during it: the processor's identity and
 * buses, its one fixed program, the channel layouts it takes, when it announces latency, and what
 * becomes of a block that arrives before any prepare. Each test builds its own KestrelProcessor,
 * so nothing carries over between them.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// Puts exactly one bus on each side. Set::disabled() still adds a bus, one without channels, which
// is a different case from having no bus at all.
juce::AudioProcessor::BusesLayout makeLayout (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

TEST (Lifecycle, IdentityAndHostQueries)
{
    KestrelProcessor p;
    EXPECT_EQ (p.getName(), "Tarn 480");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 40.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    ASSERT_NE (p.getBypassParameter(), nullptr);
    // Must be the very same object, so that the host's bypass control and the tree's parameter
    // cannot hold different values.
    EXPECT_EQ (p.getBypassParameter(), p.tree.getParameter ("bypass"));

    EXPECT_EQ (p.getBusCount (true), 1);
    EXPECT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
}

TEST (Lifecycle, OneNamedProgramThatCannotChange)
{
    KestrelProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // With one program only index 0 exists; 3 must be ignored, not stored.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "renamed");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    p.changeProgramName (0, "renamed");
    EXPECT_EQ (p.getProgramName (0), "Default");
}

TEST (Lifecycle, SupportedLayouts)
{
    struct Case { Set in, out; bool supported; };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::stereo(), Set::quadraphonic(), false },
    };
    KestrelProcessor p;
    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (makeLayout (c.in, c.out)), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();

    // A layout without an input bus is refused too.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (Set::stereo());
    EXPECT_FALSE (p.checkBusesLayoutSupported (noInput));
}

// Counts the latency notifications a host would receive.
struct LatencyWatcher : juce::AudioProcessorListener
{
    int changes = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // The same callback also reports other changes, such as parameter info, so only the
        // latency flag counts.
        if (details.latencyChanged)
            ++changes;
    }
};

TEST (Lifecycle, LatencyReportedOnlyWhenItChanges)
{
    KestrelProcessor p;
    LatencyWatcher watcher;
    p.addListener (&watcher);

    p.prepareToPlay (48000.0, 512);
    const int at48 = p.getLatencySamples();
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (p.getLatencySamples(), at48);
    // The first prepare may or may not move the latency from its initial value, so the count here
    // may be 0 or 1, and the 96 kHz step is judged relative to it.
    const int changesAfterSameRate = watcher.changes;

    p.prepareToPlay (96000.0, 512);
    // The renderer's own 4 internal samples scale with the rate (4 at 48 kHz, 8 at 96 kHz).
    EXPECT_GE (p.getLatencySamples() - at48, 4);
    EXPECT_EQ (watcher.changes, changesAfterSameRate + 1);
    EXPECT_LE (changesAfterSameRate, 1);

    // The watcher is declared after the processor and so destroyed first; it has to be off the
    // listener list by then.
    p.removeListener (&watcher);
}

TEST (Lifecycle, BlockBeforePrepareIsLeftUntouched)
{
    KestrelProcessor p;
    juce::AudioBuffer<float> buffer (2, 64);
    // Sample 10 is 0.10 on the left and 0.11 on the right, so clearing, swapping or shifting the
    // channels would show.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, 0.01f * static_cast<float> (i + ch));
    juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;

    p.processBlock (buffer, midi);
    p.processBlockBypassed (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
}
} // namespace
