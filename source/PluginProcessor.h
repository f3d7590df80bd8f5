#pragma once

#include "FactoryPresets.h"
#include "Parameters.h"
#include "extras/Extras.h"
#include "machine/Machine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// The plug-in: parameters, host calls, and everything that renders sound.
class KestrelProcessor : public juce::AudioProcessor,
                         private juce::AudioProcessorListener
{
public:
    // Runs a callback on the message thread after the current event (an undo mark after a gesture).
    struct Later : juce::AsyncUpdater
    {
        std::function<void()> callback;
        void handleAsyncUpdate() override
        {
            if (callback)
                callback();
        }
    };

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

    static juce::AudioProcessorValueTreeState::ParameterLayout layout();

    // The processor that the plug-in's factory function made last on the calling thread, handed out
    // once (null after that): a format's entry point ties the instance it made to its processor.
    static KestrelProcessor* takeLastCreated();

    // How long input and output must stay silent before a transport start may clear the machines:
    // longer than any sound can wait inside without reaching the output (Pre+ holds it at most 2 s,
    // the programs' delays about a third of a second).
    static constexpr double kQuietHoldSeconds = 3.0;

    juce::AudioProcessorValueTreeState tree;

    // Meter values: written by the audio thread, read (and cleared) by the editor.
    std::atomic<float> inputLevel { 0.0f };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<int> clipCount { 0 };

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    // A linear ramp of the Dual section.
    struct Ramp
    {
        float current = 0.0f;
        float target = 0.0f;
        float step = 0.0f;
        int remaining = 0;

        void jump (float value);
        void moveTo (float value, int length);
        float advance();
    };

    // What a rendered block leaves behind: the peaks of its input and output, and its output energy.
    struct BlockLevels
    {
        float inputPeak = 0.0f;
        float outputPeak = 0.0f;
        double outputEnergy = 0.0;   // sum of the squares of every output sample
    };

    // The host's transport as one block sees it.
    struct Transport
    {
        bool playing = false;
        std::optional<double> bpm;
    };

    // Renders one host block; the only audio-thread entry.
    void run (juce::AudioBuffer<float>& buffer, bool on);
    // Renders samples [start, end) of the block and adds them to levels.
    void renderMain (juce::AudioBuffer<float>& buffer, int start, int end, BlockLevels& levels);
    void renderPassThrough (juce::AudioBuffer<float>& buffer, BlockLevels& levels);
    float delayBlock (const float* in, float* out, int n, std::vector<float>& line, float& inputPeak) noexcept;
    void publishMeters (float blockPeak);
    Transport readTransport() const;
    // Whether the host starts a render in this block (its transport starts, or an offline render
    // begins) after nothing has sounded in or out for long enough that every tail is gone.
    bool startsFromSilence (const Transport& transport);
    void trackQuiet (const BlockLevels& levels, int numSamples);
    // The first sample of the block with sound at the input, or the block's length.
    int firstSound (const juce::AudioBuffer<float>& buffer) const noexcept;
    // Clears the machines (their random generators and sweeps with them) and the dry lines; with
    // clearSound the extras chain too, as a fresh instance starts.
    void clearMachinesAndDryLines() noexcept;
    void clearSound() noexcept;

    // Per-block parameter reads.
    float plain (params::Index index) const;
    int choice (params::Index index) const;
    bool flag (params::Index index) const;
    vr::Params firstMachineParams (bool on) const;
    vr::Params secondMachineParams (const vr::Params& first) const;
    vx::Settings extrasSettings (const Transport& transport) const;
    void dualTargets (float& g1, float& g2, float& series) const;

    std::array<std::atomic<float>*, params::kCount> rawValues {};
    juce::AudioParameterBool* bypassParam = nullptr;

    vr::Machine machine1, machine2;
    vx::Extras extras;
    vr::Params sentParams1, sentParams2;
    Ramp gain1, gain2, seriesAmount;
    // The machines' inputs, faded in when a machine starts from a reset while the input plays (Dual
    // turned on, power back from pass-through): its memories are empty, and a signal that is already
    // playing would reach its outputs as a step.
    Ramp feed1, feed2;
    bool secondRunning = false;
    bool passThrough = false;

    double hostRate = 48000.0;
    int numIns = 0;
    int numOuts = 0;

    std::vector<float> dryL, dryR;
    std::vector<float> dryScratch;   // a block's first outputs in pass-through, read from a dry line
    int dryPos = 0;
    int dryLength = 0;

    std::atomic<bool> resetPending { false };

    // Renders from silence repeat: when the host starts a render (its transport starts, or an offline
    // render begins) after a long enough silence in and out, the machines are cleared at the render's
    // first sound, so from there on their random generators, sweeps and hiss run exactly as a fresh
    // instance's do, however the host cut its blocks or pre-rolled before. quietSamples counts host
    // samples of that silence, up to quietHold; a clear sets it full. freshStartArmed waits for the
    // first sound; any sound out before it (which a silence that long rules out) disarms it.
    bool wasPlaying = false;
    bool wasOffline = false;
    bool freshStartArmed = false;
    int quietSamples = 0;
    int quietHold = 0;

    juce::Array<juce::RangedAudioParameter*> soundParams;
    Later later;

    // Project state, presets and compare
public:
    // The live compare slot: normalised values indexed like soundParams, preset name and preset file.
    struct Sound
    {
        std::vector<float> values;
        juce::String preset;
        juce::String presetFile;
    };

    Sound sound() const;
    // The compare slot that is not live, and which slot is live (0 = A, 1 = B).
    Sound parked() const;
    int liveSlot() const;

    // Root properties of the state tree ("preset", "presetFile", "mixlock", "uiw"). Writes are serialised
    // with the host's copy of the state, which may be taken on any thread.
    void setRootProperty (const juce::Identifier& name, const juce::var& value);

    void applyValues (const k_presets::ValueMap& values, const juce::String& name, const juce::String& file);
    void applyFactory (int index);
    int factoryIndex() const;
    juce::String presetName() const;
    juce::File presetFile() const;
    bool mixLock() const;
    void stepPreset (int delta);
    // The entry of the list of factory rows followed by the user files (file j at k_presets::kCount + j)
    // that a step of delta reaches from the current preset.
    int stepTarget (int delta, const juce::Array<juce::File>& files) const;
    bool presetModified() const;

    // Reference values of the current user preset file; empty while a factory preset is current.
    k_presets::ValueMap fileValues;

    // Set by a successful restore: the undo history must not reach back across it.
    std::atomic<bool> historyReset { false };

    // User preset files: "*.oapreset" in the user's preset folder, listed afresh each time.
    static juce::File userDir();
    static juce::Array<juce::File> userFiles();
    // Loads a preset file into the live slot; a file that cannot be used changes nothing.
    void applyUserFile (const juce::File& file);
    // Where the save dialog starts: the current preset's name ("My Preset" for Default) in the user folder.
    juce::File proposedUserFile() const;
    // Writes the current settings to the chosen file, its extension made ".oapreset", and makes that
    // file the current preset. False, with nothing changed, when the file could not be written.
    bool saveUserFile (const juce::File& chosen);

    // An undo and compare snapshot: the live slot, the parked slot and which one is live.
    struct Step
    {
        std::vector<float> values;
        juce::String preset;
        juce::String presetFile;
        std::vector<float> otherValues;
        juce::String otherPreset;
        juce::String otherPresetFile;
        int slot = 0;
    };

    Step step() const;
    static bool sameStep (const Step& a, const Step& b);
    void abMark();
    void abApply (const Step& target);
    void abSelect (int target);
    void copyToOther();
    void undo();
    void redo();
    bool canUndo();
    bool canRedo();
    void settlePendingMark();
    bool consumeHistoryReset();

    static constexpr int kHistoryLimit = 64;

private:
    juce::var rootProperty (const juce::Identifier& name) const;
    void park (const Sound& other, int live);
    // The modified mark's reference after a slot or undo step names a file: whatever the file holds now.
    void refreshFileValues (const juce::String& path);
    // The live slot's preset: "preset" and "presetFile".
    void setPresetIdentity (const juce::String& name, const juce::String& file);
    // Whether the parameter at this index of the host's list is one that snapshots cover.
    bool coversParameter (int parameterIndex) const;

    std::vector<Step> history;   // oldest first
    int historyIndex = -1;       // the entry that matches the current settings
    bool inGesture = false;
    bool applying = false;

    std::vector<float> otherValues;
    juce::String otherPreset;
    juce::String otherPresetFile;
    std::atomic<int> slot { 0 };
    juce::CriticalSection abLock;   // recursive; guards the four members above
    // Serialises writes of the state tree (root properties, a restore's swap) with the host's copy.
    juce::CriticalSection propertyLock;
    // Held through a whole save or restore, so that one host thread's save never catches another's
    // restore half done. Taken before any other lock.
    juce::CriticalSection stateLock;
    // The root properties as last written, for readers. The gesture callbacks read them while holding a
    // parameter's listener lock, and a restore notifies parameters (taking those locks) while it holds
    // propertyLock: readers therefore never wait on propertyLock. cacheLock is taken last and nothing is
    // called while it is held.
    juce::NamedValueSet rootCache;
    juce::CriticalSection cacheLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelProcessor)
};
