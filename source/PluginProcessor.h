#pragma once

#include "Parameters.h"
#include "engine/BlockRenderer.h"
#include "state/CompareSlots.h"
#include "state/PresetLibrary.h"
#include "state/StateBlock.h"
#include "state/StateTree.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The plug-in as the host sees it: the parameters, the host's calls and the lifecycle, over the parts
// that own the data. The block renderer is the audio thread's; the presets, the compare slots and the
// state tree's root properties are the message thread's; the state block serves the host's save and
// restore on any thread.
class KestrelProcessor : public juce::AudioProcessor,
                         private juce::AudioProcessorListener
{
public:
    KestrelProcessor();
    ~KestrelProcessor() override;

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The processor made last on the calling thread (by the plug-in's factory function, when a format
    // makes an instance), handed out once (null after that): a format's entry point ties the instance
    // it made to its processor.
    static KestrelProcessor* takeLastCreated();

    // The parts the editor and the tools work with.
    PresetLibrary& presets() noexcept { return library; }
    const PresetLibrary& presets() const noexcept { return library; }
    CompareSlots& compare() noexcept { return slots; }
    StateTree& properties() noexcept { return rootProperties; }
    BlockRenderer::Meters& meters() noexcept { return renderer.meters(); }
    StateBlock& state() noexcept { return stateBlock; }

    juce::AudioProcessorValueTreeState tree;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    // The parameters as one block reads them; `on` is the power.
    BlockParams snapshot (bool on) const;
    Transport readTransport() const;
    bool powerOn() const;

    std::array<std::atomic<float>*, params::kCount> rawValues {};
    juce::AudioParameterBool* bypassParam = nullptr;
    // Everything that snapshots and presets cover: the ranged, automatable parameters except the bypass.
    juce::Array<juce::RangedAudioParameter*> soundParams;

    StateTree rootProperties;
    PresetLibrary library;
    CompareSlots slots;
    StateBlock stateBlock;
    BlockRenderer renderer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelProcessor)
};
