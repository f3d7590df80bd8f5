#pragma once

#include "Lv2Ports.h"
#include "SessionMailbox.h"
#include "adapter/HostParameters.h"
#include "adapter/HostPlayHead.h"

#include "PluginProcessor.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

// One plug-in instance as an LV2 host sees it: the processor behind control ports for every parameter,
// stereo audio ports, the latency and the meters as control outputs, an atom input for the host's time
// and the window's messages, an atom output for the window, and the state. run() never allocates, locks
// or calls the system; the host's instantiation, activation and state calls may.
class Lv2Plugin
{
public:
    // Null when the rate is no rate.
    static Lv2Plugin* create (double sampleRate, const LV2_Feature* const* features);
    ~Lv2Plugin();

    void connect (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t frames) noexcept;

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    KestrelProcessor& processor() noexcept { return *kestrel; }

private:
    Lv2Plugin (double sampleRate, const LV2_URID_Map* hostMap, int blockLength);

    void readControl() noexcept;
    void readPosition (const LV2_Atom_Object& position) noexcept;
    void readWindowMessage (const LV2_Atom_Object& message) noexcept;
    void applyPorts() noexcept;
    void render (uint32_t frames) noexcept;
    void writeOutputs (uint32_t frames) noexcept;
    void writeNotify() noexcept;
    // The session that the window handed over last, given to the processor before a save.
    void takeWindowSession();
    // The processor's session, for the window's next opening.
    void keepSession();

    struct Uris
    {
        LV2_URID atomChunk, atomString, atomFloat, atomDouble, atomInt, atomLong, atomVector, atomBlank, atomObject,
            atomSequence, atomEventTransfer, patchGet, timePosition, timeBpm, timeSpeed, timeBar, timeBarBeat,
            timeBeatsPerBar, timeBeatUnit, stateKey, presetKey, frameworkStateKey, sessionKey, valuesKey;
    };

    // The framework, started on the thread that makes the instance, while any instance lives.
    juce::ScopedJuceInitialiser_GUI framework;
    // The host's map of URIs to numbers, or, from a host that gives none (and so can send no messages
    // and keep no state), one of our own.
    std::vector<std::string> ownUris;
    LV2_URID_Map map;
    Uris uris {};
    LV2_Atom_Forge forge {};
    double rate;
    int blockLength;

    std::unique_ptr<KestrelProcessor> kestrel;
    std::unique_ptr<HostParameters> parameters;
    HostPlayHead playHead;
    juce::AudioBuffer<float> work;
    juce::MidiBuffer noMidi;

    // The host's buffers.
    std::array<const float*, lv2ports::kParameters> parameterPorts {};
    float* latencyPort = nullptr;
    const float* freewheelPort = nullptr;
    const float* audioIn[2] {};
    float* audioOut[2] {};
    const LV2_Atom_Sequence* controlPort = nullptr;
    LV2_Atom_Sequence* notifyPort = nullptr;
    float* meterInputPort = nullptr;
    float* meterOutputPort = nullptr;
    float* clipsPort = nullptr;

    // The port values applied last (NaN: none yet). After a restore of a block that the ports do not
    // carry (one saved by the earlier build), the ports' values at the next block are taken as they are
    // without applying them: the block's sound stands until a port moves.
    std::array<float, lv2ports::kParameters> lastPortValues {};
    std::atomic<bool> adoptPorts { false };

    // The meters: the largest levels of the current and the last stretch of about 50 ms.
    float heldInput = 0.0f, heldOutput = 0.0f, lastInput = 0.0f, lastOutput = 0.0f;
    uint32_t heldFrames = 0;

    // The session, between the window, the audio thread and the host's save.
    SessionMailbox<lv2ports::kMostSessionBytes> session;
    std::array<char, lv2ports::kMostSessionBytes> arrived {};   // audio thread: from the window, not yet put
    uint32_t arrivedSize = 0;
    bool arrivedWaiting = false;
    uint64_t sessionTaken = 0;                 // the mailbox's version the processor has
    std::atomic<bool> tellWindow { false };    // send the session and the values at the next block
};
