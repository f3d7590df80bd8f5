/*
 * Carries the host's calls to the parts that do the work. Both process calls copy the parameter
 * values, the power and the transport into plain structs and hand them to the renderer with the
 * buffer, while saving and restoring go to the state block and gestures to the compare slots. The
 * constructor looks up the raw parameter pointers once, so a block needs no search by id. It also
 * leaves the new instance in a per-thread pointer for takeLastCreated.
 */
#include "PluginProcessor.h"

#include <cmath>
#include <utility>

namespace
{
// Null when the id is missing or names a parameter of another type; powerOn then counts the power
// as on.
juce::AudioParameterBool* bypassOf (juce::AudioProcessorValueTreeState& parameters)
{
    return dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter ("bypass"));
}

// Keeps the processor's parameter order. The bypass is told apart by pointer, so a null bypass
// leaves nothing out.
juce::Array<juce::RangedAudioParameter*> coveredParameters (juce::AudioProcessorValueTreeState& parameters)
{
    juce::Array<juce::RangedAudioParameter*> covered;
    const auto* bypass = bypassOf (parameters);
    for (auto* p : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->isAutomatable() && ranged != bypass)
                covered.add (ranged);
    return covered;
}
thread_local KestrelProcessor* lastCreated = nullptr;
} // namespace

// Members are initialised in the header's order, not this list's: the tree must come first, since
// bypassOf and coveredParameters search it, and library must precede slots, which takes it.
KestrelProcessor::KestrelProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      tree (*this, nullptr, "Kestrel", params::layout()),
      bypassParam (bypassOf (tree)),
      soundParams (coveredParameters (tree)),
      rootProperties (tree),
      library (rootProperties, soundParams),
      slots (library, soundParams),
      stateBlock (tree, rootProperties, library, slots, soundParams)
{
    // Index i ties kIds, rawValues and BlockParams::values together. Each id must exist in the
    // layout: getRawParameterValue gives null for an unknown one, and snapshot dereferences every
    // entry.
    for (size_t i = 0; i < params::kIds.size(); ++i)
        rawValues[i] = tree.getRawParameterValue (params::kIds[i]);
    addListener (this);
    lastCreated = this;
}

KestrelProcessor::~KestrelProcessor()
{
    removeListener (this);
}

const juce::String KestrelProcessor::getName() const { return "Tarn 480"; }

void KestrelProcessor::prepareToPlay (double sampleRate, int)
{
    const int inputs = getTotalNumInputChannels() < 2 ? 1 : 2;
    const int outputs = getTotalNumOutputChannels() < 2 ? 1 : 2;
    const int latency = renderer.prepare (sampleRate, inputs, outputs, snapshot (powerOn()), readTransport());
    if (getLatencySamples() != latency)
        setLatencySamples (latency);
}

void KestrelProcessor::releaseResources() {}

void KestrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    renderer.process (buffer, snapshot (powerOn()), readTransport(), isNonRealtime());
}

void KestrelProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Power is off whatever the bypass parameter says, but the renderer still runs and gets the
    // transport.
    renderer.process (buffer, snapshot (false), readTransport(), isNonRealtime());
}

bool KestrelProcessor::powerOn() const
{
    // AudioParameterBool makes getValue private, so the call goes through the base class. A
    // normalised 0.0 means not bypassed, so the power is on; 1.0 turns it off.
    const auto* bypass = static_cast<const juce::AudioProcessorParameter*> (bypassParam);
    return bypass == nullptr || bypass->getValue() < 0.5f;
}

BlockParams KestrelProcessor::snapshot (bool on) const
{
    BlockParams block;
    // Each value is loaded on its own: of two parameters changed during the loop, one may show in
    // this block and the other in the next. Acquire pairs with the release store in
    // HostParameters::applyFromHost.
    for (size_t i = 0; i < rawValues.size(); ++i)
        block.values[i] = rawValues[i]->load (std::memory_order_acquire);
    block.on = on;
    return block;
}

Transport KestrelProcessor::readTransport() const
{
    Transport transport;
    // Without a play head or a position, Transport keeps its defaults; a position without a tempo
    // sets playing alone.
    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            transport.playing = position->getIsPlaying();
            if (const auto bpm = position->getBpm())
                transport.bpm = *bpm;
        }
    }
    return transport;
}

double KestrelProcessor::getTailLengthSeconds() const { return 40.0; }
bool KestrelProcessor::acceptsMidi() const { return false; }
bool KestrelProcessor::producesMidi() const { return false; }

void KestrelProcessor::reset()
{
    renderer.requestReset();
}

juce::AudioProcessorParameter* KestrelProcessor::getBypassParameter() const { return bypassParam; }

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
    // Stereo into mono is refused, and so is a disabled main bus, whose empty set equals neither
    // mono nor stereo.
    return (in == mono && out == mono) || (in == mono && out == stereo) || (in == stereo && out == stereo);
}

void KestrelProcessor::audioProcessorParameterChanged (juce::AudioProcessor*, int, float) {}
void KestrelProcessor::audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) {}

void KestrelProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    slots.gestureBegan (getParameters()[parameterIndex]);
}

void KestrelProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    slots.gestureEnded (getParameters()[parameterIndex]);
}

void KestrelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    stateBlock.write (destData);
}

void KestrelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    stateBlock.read (data, sizeInBytes);
}

KestrelProcessor* KestrelProcessor::takeLastCreated()
{
    // After two instances made in a row on one thread, the first call gives the second instance
    // and the next call gives null.
    return std::exchange (lastCreated, nullptr);
}
