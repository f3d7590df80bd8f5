#pragma once

#include "MissingExtensions.h"
#include "ParameterMap.h"
#include "adapter/HostParameters.h"
#include "adapter/HostPlayHead.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/host.h>
#include <clap/plugin.h>
#include <clap/process.h>

#include "PluginProcessor.h"

#include <array>
#include <atomic>
#include <memory>

class ClapGui;

// One plug-in instance as the host sees it through CLAP: the processor behind the host's calls for the
// lifecycle, the audio ports, the parameters and their events, the state, the latency and the tail.
// Main-thread calls may allocate; the audio thread's (process, reset, flush while active, tail) never
// allocate and never lock.
class ClapInstance : private juce::AudioProcessorListener,
                     private juce::ValueTree::Listener
{
public:
    ClapInstance (const clap_host_t* host, const clap_plugin_descriptor_t* descriptor);
    ~ClapInstance() override;

    const clap_plugin_t* plugin() const noexcept { return &clapPlugin; }
    static ClapInstance* from (const clap_plugin_t* p) noexcept;

    // Lifecycle [main-thread] unless marked.
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();                              // [audio-thread]
    void stopProcessing();                               // [audio-thread]
    void reset();                                        // [audio-thread]
    clap_process_status process (const clap_process_t& p);   // [audio-thread]
    void onMainThread();

    // Audio ports: stereo in and out, or, as a host on a mono track chooses from the configurations, mono in
    // and stereo out, or mono in and out.
    uint32_t portCount (bool isInput) const;
    bool portInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const;
    uint32_t portConfigCount() const;
    bool portConfig (uint32_t index, clap_audio_ports_config_t& config) const;
    bool selectPortConfig (clap_id id);   // [main-thread, deactivated]

    // Parameters.
    uint32_t parameterCount() const;
    bool parameterInfo (uint32_t index, clap_param_info_t& info) const;
    bool parameterValue (clap_id id, double& value) const;
    bool valueToText (clap_id id, double value, char* display, uint32_t size) const;
    bool textToValue (clap_id id, const char* display, double& value) const;
    void flush (const clap_input_events_t* in, const clap_output_events_t* out);   // [active ? audio : main]

    // State.
    bool save (const clap_ostream_t& stream);
    bool load (const clap_istream_t& stream);

    uint32_t latency() const;
    uint32_t tail() const;   // [main-thread, audio-thread]

    ClapGui& gui() noexcept { return *window; }
    KestrelProcessor& processor() noexcept { return *kestrel; }
    const clap_host_t* host() const noexcept { return clapHost; }
    bool onHostMainThread() const;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    // A root property of the state (the preset's name, the mix lock, the window's width) changed: the
    // host is told that the project has changed, as no parameter event tells it.
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&) override;

    void applyHostValue (const clap_event_param_value_t& event) noexcept;
    void setTransport (const clap_event_transport_t* transport) noexcept;
    void applyEvent (const clap_event_header_t* header) noexcept;
    void renderRange (uint32_t start, uint32_t end) noexcept;
    void sendEditorChanges (const clap_output_events_t* out) noexcept;
    void notifyPendingChanges();

    // The framework, started on the host's main thread (its message thread from then on) while any
    // instance lives: first made, last gone.
    juce::ScopedJuceInitialiser_GUI framework;
    clap_plugin_t clapPlugin {};
    const clap_host_t* clapHost;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const clap_host_thread_check_t* hostThreads = nullptr;
    const clap_host_state_t* hostState = nullptr;

    std::unique_ptr<KestrelProcessor> kestrel;
    std::unique_ptr<HostParameters> parameters;
    std::unique_ptr<ParameterMap> map;
    std::unique_ptr<ClapGui> window;

    // The audio thread's block: the host's input copied in, rendered in place, copied out.
    juce::AudioBuffer<float> work;
    juce::MidiBuffer noMidi;
    HostPlayHead transportHead;
    const clap_process_t* current = nullptr;   // the block being rendered
    uint32_t maxFrames = 0;
    bool monoInput = false, monoOutput = false;   // the port configuration chosen
    std::atomic<bool> active { false };
    std::atomic<bool> processing { false };
    std::atomic<uint32_t> tailSamples { 0 };
    int reportedLatency = 0;

    bool notifying = false;   // main thread: the changes heard now are the host's own
    bool loading = false;     // main thread: a state restore, which the host rescans

    // Changes made in the editor, for the host: a lock-free queue from the main thread to the thread
    // that next hands the host its output events.
    struct EditorChange
    {
        enum Kind : uint16_t { value, begin, end } kind;
        int index;
        double plain;
    };
    static constexpr int kEditorQueue = 512;
    juce::AbstractFifo editorFifo { kEditorQueue };
    std::array<EditorChange, kEditorQueue> editorChanges {};
    void pushEditorChange (EditorChange change) noexcept;

    friend class ClapGui;
};
