#pragma once

// A small CLAP host of our own: loads the built library, creates instances, drives them from a main
// thread (the test's) and an audio thread of its own, and checks the thread of every call the plug-in
// makes back into the host.
#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>
#include <clap/process.h>

#include "clap/MissingExtensions.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace claptest
{
// The built library, or the one the environment names (TARN_CLAP_FILE).
std::string clapFile();

// The library, opened and its entry initialised; deinitialised and closed at the end.
class Library
{
public:
    explicit Library (const std::string& path);
    ~Library();
    bool ok() const { return factory != nullptr; }
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;

private:
    void* handle = nullptr;
};

// A thread that runs what it is given, one job at a time, and waits for it: the host's audio thread.
class AudioThread
{
public:
    AudioThread();
    ~AudioThread();
    void run (const std::function<void()>& job);
    bool isThis() const { return std::this_thread::get_id() == id; }

private:
    std::mutex lock;
    std::condition_variable wake;
    std::function<void()> pending;
    bool busy = false, quit = false;
    std::thread::id id;
    std::thread thread;
};

// The host side of one instance: the host's interface with the extensions the plug-in may ask for,
// and what the plug-in asked of it.
class Host
{
public:
    Host();
    clap_host_t host {};
    std::thread::id mainThread;
    AudioThread audio;

    // What the plug-in did: counts, and every call made on a thread where it is not allowed.
    std::atomic<int> latencyChanged { 0 }, rescans { 0 }, flushRequests { 0 }, callbacks { 0 }, dirtyMarks { 0 };
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    std::vector<std::string> threadFaults;
    std::mutex faultLock;
    struct Timer { clap_id id; uint32_t period; };
    std::vector<Timer> timers;
    std::vector<int> fds;
    bool offerFds = true;
    // The parameter values the plug-in sent the host in its output events (changes made in its window).
    std::vector<clap_event_param_value_t> received;
    // Called with true before and false after each call the host makes on its audio thread.
    std::function<void (bool)> aroundAudioCall;

    void onMain (const char* call);   // records a fault unless on the main thread
    void onMainOrAudio (const char* call);
};

// A parameter change at a sample offset, as the host sends it.
clap_event_param_value_t paramEvent (clap_id id, double value, uint32_t time);

// The host's event list over a vector of events.
struct EventList
{
    std::vector<clap_event_param_value_t> events;
    clap_input_events_t in {};
    EventList();
};

struct Collected
{
    std::vector<clap_event_param_value_t> values;
    clap_output_events_t out {};
    Collected();
};

// One plug-in instance made through the factory, with its extensions.
class Instance
{
public:
    Instance (Library& library, Host& host);
    ~Instance();
    bool ok() const { return plugin != nullptr; }

    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_audio_ports_t* ports = nullptr;
    const clap_plugin_audio_ports_config_t* portConfigs = nullptr;
    // How many input and output channels process() hands the plug-in (the left ones alone when 1).
    uint32_t inputChannels = 2, outputChannels = 2;
    const clap_plugin_latency_t* latency = nullptr;
    const clap_plugin_tail_t* tail = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timer = nullptr;
    const clap_plugin_posix_fd_support_t* fd = nullptr;

    bool activate (double rate, uint32_t block);
    void deactivate();
    // Renders a stereo block on the host's audio thread; the events are the block's.
    clap_process_status process (const float* inL, const float* inR, float* outL, float* outR, uint32_t frames,
                                 const std::vector<clap_event_param_value_t>& events = {});
    // Parameter values set outside processing, through the parameters' flush.
    void flush (const std::vector<clap_event_param_value_t>& events);
    std::vector<uint8_t> save();
    bool load (const std::vector<uint8_t>& block);
    double value (clap_id id);
    clap_id idOf (const std::string& name);
    // The host's timers and watched descriptors, run once: the plug-in's message loop.
    void pump();

    Host& host;
    bool active = false, processing = false;
};
} // namespace claptest
