#include "PluginProcessor.h"
#include "PluginEditor.h"

#include <cmath>
#include <utility>

KestrelProcessor::KestrelProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      tree (*this, nullptr, "Kestrel", layout())
{
    for (size_t i = 0; i < params::kIds.size(); ++i)
        rawValues[i] = tree.getRawParameterValue (params::kIds[i]);
    bypassParam = dynamic_cast<juce::AudioParameterBool*> (tree.getParameter ("bypass"));

    // Everything that snapshots cover: the ranged, automatable parameters except the bypass.
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->isAutomatable() && ranged != bypassParam)
                soundParams.add (ranged);

    // Both compare slots start equal, with A live.
    park (sound(), 0);

    // The mark that closes a gesture: posted at its end, so one load of many parameters makes one step.
    later.callback = [this] {
        inGesture = false;
        abMark();
    };

    addListener (this);
}

KestrelProcessor::~KestrelProcessor()
{
    removeListener (this);
    later.cancelPendingUpdate();
}

const juce::String KestrelProcessor::getName() const { return "Tarn 480"; }

void KestrelProcessor::prepareToPlay (double sampleRate, int)
{
    numIns = getTotalNumInputChannels() < 2 ? 1 : 2;
    numOuts = getTotalNumOutputChannels() < 2 ? 1 : 2;

    const auto* bypass = static_cast<const juce::AudioProcessorParameter*> (bypassParam);
    const bool on = bypass == nullptr || bypass->getValue() < 0.5f;
    sentParams1 = firstMachineParams (on);
    machine1.setParams (sentParams1);
    machine1.prepare (sampleRate);

    extras.prepare (sampleRate);
    extras.set (extrasSettings (readTransport()));
    extras.reset();

    hostRate = sampleRate;

    sentParams2 = secondMachineParams (sentParams1);
    machine2.setParams (sentParams2);
    machine2.prepare (sampleRate);

    secondRunning = false;
    float g1, g2, series;
    dualTargets (g1, g2, series);
    gain1.jump (g1);
    gain2.jump (g2);
    seriesAmount.jump (series);
    feed1.jump (1.0f);
    feed2.jump (1.0f);
    if (flag (params::dual))
        secondRunning = true;

    // The dry path waits for the machine's resampling and its own 4 internal samples.
    dryLength = machine1.latency + static_cast<int> (std::round (sampleRate * 4.0 / 48000.0));
    dryL.assign (static_cast<size_t> (dryLength) + 1, 0.0f);
    dryR.assign (static_cast<size_t> (dryLength) + 1, 0.0f);
    dryScratch.assign (static_cast<size_t> (dryLength) + 1, 0.0f);
    dryPos = 0;

    // Everything has just been cleared: the first transport start finds every tail gone.
    quietHold = static_cast<int> (std::lround (sampleRate * kQuietHoldSeconds));
    quietSamples = quietHold;

    if (getLatencySamples() != dryLength)
        setLatencySamples (dryLength);
}

void KestrelProcessor::releaseResources() {}

void KestrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto* bypass = static_cast<const juce::AudioProcessorParameter*> (bypassParam);
    run (buffer, bypass == nullptr || bypass->getValue() < 0.5f);
}

void KestrelProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    run (buffer, false);
}

double KestrelProcessor::getTailLengthSeconds() const { return 40.0; }
bool KestrelProcessor::acceptsMidi() const { return false; }
bool KestrelProcessor::producesMidi() const { return false; }

void KestrelProcessor::reset()
{
    resetPending.store (true, std::memory_order_release);
}

juce::AudioProcessorParameter* KestrelProcessor::getBypassParameter() const { return bypassParam; }

juce::AudioProcessorEditor* KestrelProcessor::createEditor()
{
    return new KestrelEditor (*this);
}

bool KestrelProcessor::hasEditor() const { return true; }
int KestrelProcessor::getNumPrograms() { return 1; }
int KestrelProcessor::getCurrentProgram() { return 0; }
void KestrelProcessor::setCurrentProgram (int) {}
// The one host program carries the settings a fresh instance starts with; hosts list it by this name
// (an empty one shows as an unnamed entry, and VST3 validators reject it).
const juce::String KestrelProcessor::getProgramName (int) { return "Default"; }
void KestrelProcessor::changeProgramName (int, const juce::String&) {}

bool KestrelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    return (in == mono && out == mono) || (in == mono && out == stereo) || (in == stereo && out == stereo);
}

void KestrelProcessor::audioProcessorParameterChanged (juce::AudioProcessor*, int, float) {}
void KestrelProcessor::audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) {}

namespace
{
thread_local KestrelProcessor* lastCreated = nullptr;
}

KestrelProcessor* KestrelProcessor::takeLastCreated()
{
    return std::exchange (lastCreated, nullptr);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    lastCreated = new KestrelProcessor();
    return lastCreated;
}
