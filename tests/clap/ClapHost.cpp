/*
 * Plays the host to a CLAP plug-in inside the test process and logs what the plug-in asks of it. A
 * Library opens the shared object and yields the factory, a Host supplies the callback table, and
 * an Instance creates the plug-in from both and drives it. Processing calls are handed to the
 * Host's AudioThread while the rest run on the caller's thread, and each hand-over blocks until
 * done, so results can be read as soon as a call returns. The Library and the Host must outlive
 * the Instance, whose destructor still calls into both.
 */
#include "ClapHost.h"

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace claptest
{
std::string clapFile()
{
    const char* given = std::getenv ("TARN_CLAP_FILE");
    // A variable that is set but empty counts as unset, so the compiled-in path is used.
    return given != nullptr && *given != 0 ? std::string (given) : std::string (TARN_CLAP_FILE);
}

Library::Library (const std::string& path)
{
    // RTLD_NOW makes an unresolved symbol fail here instead of at its first use, and RTLD_LOCAL
    // keeps the plug-in's symbols from satisfying those of other libraries.
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return;
    entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
    if (entry == nullptr || ! clap_version_is_compatible (entry->clap_version) || ! entry->init (path.c_str()))
    {
        // The destructor takes a non-null entry as one whose init succeeded, so a refused entry is
        // forgotten here. The handle stays and is still closed.
        entry = nullptr;
        return;
    }
    factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
}

Library::~Library()
{
    // deinit is code inside the library, so it has to run before dlclose unmaps it.
    if (entry != nullptr)
        entry->deinit();
    if (handle != nullptr)
        dlclose (handle);
}

// Returns only once the worker has stored its id, so isThis() can read the id without the lock
// from then on. The lock is taken before the thread starts, and the worker cannot get past its
// first line until the wait below releases it.
AudioThread::AudioThread()
{
    std::mutex started;
    std::unique_lock<std::mutex> hold (lock);
    thread = std::thread ([this] {
        std::unique_lock<std::mutex> l (lock);
        id = std::this_thread::get_id();
        wake.notify_all();
        for (;;)
        {
            // The predicate covers spurious wake-ups and a job posted before the worker got back
            // to waiting.
            wake.wait (l, [this] { return quit || pending != nullptr; });
            if (quit)
                return;
            auto job = std::move (pending);
            // A moved-from std::function is in an unspecified state, so it is emptied explicitly.
            // Otherwise the wait could see the same job again.
            pending = nullptr;
            // The job runs without the lock; busy stays true until it has ended, and that alone
            // holds run() back.
            l.unlock();
            job();
            l.lock();
            busy = false;
            wake.notify_all();
        }
    });
    wake.wait (hold, [this] { return id != std::thread::id(); });
}

AudioThread::~AudioThread()
{
    {
        // Setting quit under the lock means the worker cannot miss it between testing the
        // predicate and going to sleep.
        std::lock_guard<std::mutex> l (lock);
        quit = true;
    }
    wake.notify_all();
    thread.join();
}

// Blocks until the job has finished, so a job may capture the caller's locals by reference. There
// is one pending slot, so callers must take turns, and a job must not call run() itself: the
// worker would wait for a busy flag only it can clear.
void AudioThread::run (const std::function<void()>& job)
{
    std::unique_lock<std::mutex> l (lock);
    pending = job;
    busy = true;
    wake.notify_all();
    wake.wait (l, [this] { return ! busy; });
}

namespace
{
// host_data is set to the Host in its constructor, which lets the constant tables below serve
// every Host.
Host& of (const clap_host_t* h) { return *static_cast<Host*> (h->host_data); }

bool isMain (const clap_host_t* h) { return std::this_thread::get_id() == of (h).mainThread; }
bool isAudio (const clap_host_t* h) { return of (h).audio.isThis(); }
const clap_host_thread_check_t kThreadCheck { isMain, isAudio };

void latencyChanged (const clap_host_t* h)
{
    of (h).onMain ("latency.changed");
    ++of (h).latencyChanged;
}
const clap_host_latency_t kLatency { latencyChanged };

void paramsRescan (const clap_host_t* h, clap_param_rescan_flags)
{
    of (h).onMain ("params.rescan");
    ++of (h).rescans;
}
void paramsClear (const clap_host_t* h, clap_id, clap_param_clear_flags) { of (h).onMain ("params.clear"); }
void paramsRequestFlush (const clap_host_t* h)
{
    of (h).onMainOrAudio ("params.request_flush");
    // Requests are only counted; nothing calls back into the plug-in from here.
    ++of (h).flushRequests;
}
const clap_host_params_t kParams { paramsRescan, paramsClear, paramsRequestFlush };

void markDirty (const clap_host_t* h)
{
    of (h).onMain ("state.mark_dirty");
    ++of (h).dirtyMarks;
}
const clap_host_state_t kState { markDirty };

void resizeHintsChanged (const clap_host_t* h) { of (h).onMainOrAudio ("gui.resize_hints_changed"); }
bool requestResize (const clap_host_t* h, uint32_t w, uint32_t hgt)
{
    of (h).onMain ("gui.request_resize");
    of (h).resizeRequests.emplace_back (w, hgt);
    return true;
}
bool requestShow (const clap_host_t* h) { of (h).onMainOrAudio ("gui.request_show"); return false; }
bool requestHide (const clap_host_t* h) { of (h).onMainOrAudio ("gui.request_hide"); return false; }
void guiClosed (const clap_host_t* h, bool) { of (h).onMain ("gui.closed"); }
const clap_host_gui_t kGui { resizeHintsChanged, requestResize, requestShow, requestHide, guiClosed };

bool registerTimer (const clap_host_t* h, uint32_t period, clap_id* id)
{
    of (h).onMain ("timer.register");
    if (id == nullptr)
        return false;
    // The counter is shared by all Hosts in the process, so no two of them hand out the same id.
    static std::atomic<clap_id> next { 1 };
    *id = next++;
    // The period is kept as a record only: pump() fires every timer each time, whatever its
    // period.
    of (h).timers.push_back ({ *id, period });
    return true;
}
bool unregisterTimer (const clap_host_t* h, clap_id id)
{
    of (h).onMain ("timer.unregister");
    auto& timers = of (h).timers;
    const auto before = timers.size();
    timers.erase (std::remove_if (timers.begin(), timers.end(), [id] (const Host::Timer& t) { return t.id == id; }), timers.end());
    // The size shrinks only if the id was registered, so an unknown id gives false.
    return timers.size() != before;
}
const clap_host_timer_support_t kTimers { registerTimer, unregisterTimer };

bool registerFd (const clap_host_t* h, int fd, clap_posix_fd_flags_t)
{
    of (h).onMain ("posix_fd.register");
    of (h).fds.push_back (fd);
    return true;
}
bool modifyFd (const clap_host_t* h, int, clap_posix_fd_flags_t) { of (h).onMain ("posix_fd.modify"); return true; }
bool unregisterFd (const clap_host_t* h, int fd)
{
    of (h).onMain ("posix_fd.unregister");
    auto& fds = of (h).fds;
    const auto before = fds.size();
    fds.erase (std::remove (fds.begin(), fds.end(), fd), fds.end());
    return fds.size() != before;
}
const clap_host_posix_fd_support_t kFds { registerFd, modifyFd, unregisterFd };

const void* hostExtension (const clap_host_t* h, const char* id)
{
    of (h).onMainOrAudio ("host.get_extension");
    if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0) return &kThreadCheck;
    if (std::strcmp (id, CLAP_EXT_LATENCY) == 0) return &kLatency;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0) return &kParams;
    if (std::strcmp (id, CLAP_EXT_STATE) == 0) return &kState;
    if (std::strcmp (id, CLAP_EXT_GUI) == 0) return &kGui;
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0) return &kTimers;
    // Read at each query, so offerFds must be set before the plug-in asks for the extension.
    if (std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return of (h).offerFds ? &kFds : nullptr;
    return nullptr;
}
void requestRestart (const clap_host_t* h) { of (h).onMainOrAudio ("host.request_restart"); }
void requestProcess (const clap_host_t* h) { of (h).onMainOrAudio ("host.request_process"); }
void requestCallback (const clap_host_t* h)
{
    of (h).onMainOrAudio ("host.request_callback");
    ++of (h).callbacks;
}
} // namespace

// The constructing thread becomes the main thread, so a Host must be made on the thread that will
// drive its instances.
Host::Host() : mainThread (std::this_thread::get_id())
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Tarn test host";
    host.vendor = "ORBIS AUDIO";
    host.url = "";
    host.version = "1";
    host.get_extension = hostExtension;
    host.request_restart = requestRestart;
    host.request_process = requestProcess;
    host.request_callback = requestCallback;
}

// Any thread but the main and the audio thread is a thread of the plug-in's own calling the host.
void Host::onMain (const char* call)
{
    if (std::this_thread::get_id() != mainThread)
    {
        // Faults can arrive from several threads at once, hence the lock around the list.
        std::lock_guard<std::mutex> l (faultLock);
        threadFaults.push_back (std::string (call) + (audio.isThis() ? " on the audio thread" : " on a thread of the plug-in's"));
    }
}

void Host::onMainOrAudio (const char* call)
{
    if (std::this_thread::get_id() != mainThread && ! audio.isThis())
    {
        std::lock_guard<std::mutex> l (faultLock);
        threadFaults.push_back (std::string (call) + " on a thread of the plug-in's");
    }
}

clap_event_param_value_t paramEvent (clap_id id, double value, uint32_t time)
{
    clap_event_param_value_t e {};
    e.header.size = sizeof (e);
    e.header.time = time;
    e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    e.header.type = CLAP_EVENT_PARAM_VALUE;
    e.param_id = id;
    // In CLAP, -1 in these four fields is a wildcard: the change applies to the parameter as a
    // whole, not to one note, port, channel or key.
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    return e;
}

EventList::EventList()
{
    // The callbacks find the events through this pointer, so the list must stay where it was
    // built; a copy would still read the original's events.
    in.ctx = this;
    in.size = [] (const clap_input_events_t* l) { return static_cast<uint32_t> (static_cast<EventList*> (l->ctx)->events.size()); };
    in.get = [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
        auto& events = static_cast<EventList*> (l->ctx)->events;
        // The header is the event's first member, so the plug-in can cast this pointer back to the
        // full event after checking its type.
        return i < events.size() ? &events[i].header : nullptr;
    };
}

Collected::Collected()
{
    // Room enough that the plug-in's pushes on the audio thread never make the host allocate.
    values.reserve (1024);
    out.ctx = this;
    out.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* e) {
        // Other kinds of event are dropped but still reported as taken, so the plug-in has no
        // cause to retry.
        if (e->space_id == CLAP_CORE_EVENT_SPACE_ID && e->type == CLAP_EVENT_PARAM_VALUE)
            static_cast<Collected*> (l->ctx)->values.push_back (*reinterpret_cast<const clap_event_param_value_t*> (e));
        return true;
    };
}

Instance::Instance (Library& library, Host& h) : host (h)
{
    if (! library.ok())
        return;
    plugin = library.factory->create_plugin (library.factory, &host.host, "com.orbisaudio.tarn480");
    if (plugin == nullptr)
        return;
    if (! plugin->init (plugin))
    {
        // A plug-in that was created must be destroyed even when its init fails; the null pointer
        // then makes ok() false.
        plugin->destroy (plugin);
        plugin = nullptr;
        return;
    }
    // Extensions may be asked for only after init. One the plug-in lacks leaves its pointer null.
    auto ext = [this] (const char* id) { return plugin->get_extension (plugin, id); };
    params = static_cast<const clap_plugin_params_t*> (ext (CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state_t*> (ext (CLAP_EXT_STATE));
    ports = static_cast<const clap_plugin_audio_ports_t*> (ext (CLAP_EXT_AUDIO_PORTS));
    portConfigs = static_cast<const clap_plugin_audio_ports_config_t*> (ext (CLAP_EXT_AUDIO_PORTS_CONFIG));
    latency = static_cast<const clap_plugin_latency_t*> (ext (CLAP_EXT_LATENCY));
    tail = static_cast<const clap_plugin_tail_t*> (ext (CLAP_EXT_TAIL));
    gui = static_cast<const clap_plugin_gui_t*> (ext (CLAP_EXT_GUI));
    timer = static_cast<const clap_plugin_timer_support_t*> (ext (CLAP_EXT_TIMER_SUPPORT));
    fd = static_cast<const clap_plugin_posix_fd_support_t*> (ext (CLAP_EXT_POSIX_FD_SUPPORT));
}

Instance::~Instance()
{
    if (plugin == nullptr)
        return;
    deactivate();
    plugin->destroy (plugin);
}

bool Instance::activate (double rate, uint32_t block)
{
    active = plugin->activate (plugin, rate, 1, block);
    // CLAP allows start_processing on the audio thread only, whereas activate belongs to the main
    // thread.
    if (active)
        host.audio.run ([this] { processing = plugin->start_processing (plugin); });
    return active;
}

void Instance::deactivate()
{
    // With nothing active this does nothing, so the destructor can follow an explicit call.
    if (! active)
        return;
    // Mirrors activate in reverse: processing stops on the audio thread before the main thread
    // deactivates.
    host.audio.run ([this] { plugin->stop_processing (plugin); });
    processing = false;
    plugin->deactivate (plugin);
    active = false;
}

// Does not look at active, so a call before activate reaches the plug-in and its own answer comes
// back.
clap_process_status Instance::process (const float* inL, const float* inR, float* outL, float* outR, uint32_t frames,
                                       const std::vector<clap_event_param_value_t>& events)
{
    EventList list;
    list.events = events;
    Collected out;
    // CLAP's buffer type has no const form, so the cast is only to fit the struct.
    float* ins[2] = { const_cast<float*> (inL), const_cast<float*> (inR) };
    float* outs[2] = { outL, outR };
    clap_audio_buffer_t input { ins, nullptr, inputChannels, 0, 0 };
    clap_audio_buffer_t output { outs, nullptr, outputChannels, 0, 0 };
    clap_process_t p {};
    // -1 tells the plug-in that no steady sample clock is available.
    p.steady_time = -1;
    p.frames_count = frames;
    p.audio_inputs = &input;
    p.audio_inputs_count = 1;
    p.audio_outputs = &output;
    p.audio_outputs_count = 1;
    p.in_events = &list.in;
    p.out_events = &out.out;
    clap_process_status status = CLAP_PROCESS_ERROR;
    host.audio.run ([&] {
        // The hook runs inside the job, close around the plug-in's call, so what it observes
        // leaves out the thread hand-over.
        if (host.aroundAudioCall)
            host.aroundAudioCall (true);
        status = plugin->process (plugin, &p);
        if (host.aroundAudioCall)
            host.aroundAudioCall (false);
    });
    // Appended after the job has ended, so the growth of received happens off the audio thread.
    host.received.insert (host.received.end(), out.values.begin(), out.values.end());
    return status;
}

void Instance::flush (const std::vector<clap_event_param_value_t>& events)
{
    EventList list;
    list.events = events;
    Collected out;
    // CLAP wants flush on the audio thread while the plug-in is active and on the main thread
    // otherwise.
    if (active)
        host.audio.run ([&] { params->flush (plugin, &list.in, &out.out); });
    else
        params->flush (plugin, &list.in, &out.out);
    host.received.insert (host.received.end(), out.values.begin(), out.values.end());
    // exchange reads and clears in one step: three requests lead to one on_main_thread call, and a
    // request made during that call is kept for the next round.
    if (host.callbacks.exchange (0) > 0)
        plugin->on_main_thread (plugin);
}

std::vector<uint8_t> Instance::save()
{
    std::vector<uint8_t> bytes;
    clap_ostream_t stream { &bytes, [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t {
        auto* out = static_cast<std::vector<uint8_t>*> (s->ctx);
        // A host that takes a little at a time: the plug-in must write on.
        const auto n = std::min<uint64_t> (size, 1000);
        // A single write of 2500 bytes is taken as 1000, and the plug-in has to offer the
        // remaining 1500 again.
        out->insert (out->end(), static_cast<const uint8_t*> (data), static_cast<const uint8_t*> (data) + n);
        return static_cast<int64_t> (n);
    } };
    // A failed save returns an empty block, even if some bytes had already been written.
    if (! state->save (plugin, &stream))
        bytes.clear();
    return bytes;
}

bool Instance::load (const std::vector<uint8_t>& block)
{
    struct Reader { const std::vector<uint8_t>* bytes; size_t at; } reader { &block, 0 };
    clap_istream_t stream { &reader, [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
        auto* r = static_cast<Reader*> (s->ctx);
        // Short reads on purpose: a 2000-byte block arrives as at most 777, 777 and 446 bytes,
        // then 0, which marks the end of the stream.
        const auto n = std::min<uint64_t> ({ size, r->bytes->size() - r->at, 777 });
        // An empty block may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (n > 0)
            std::memcpy (buffer, r->bytes->data() + r->at, n);
        r->at += n;
        return static_cast<int64_t> (n);
    } };
    return state->load (plugin, &stream);
}

double Instance::value (clap_id id)
{
    // -1 is what the caller sees if the plug-in writes no value.
    double v = -1;
    params->get_value (plugin, id, &v);
    return v;
}

// Takes the first parameter whose name matches exactly, case included; CLAP_INVALID_ID means none
// did.
clap_id Instance::idOf (const std::string& name)
{
    for (uint32_t i = 0; i < params->count (plugin); ++i)
    {
        clap_param_info_t info {};
        if (params->get_info (plugin, i, &info) && name == info.name)
            return info.id;
    }
    return CLAP_INVALID_ID;
}

void Instance::pump()
{
    // Loops over a copy, since on_timer may register or unregister timers and so invalidate
    // iterators into the live list. The descriptors below are copied for the same reason.
    for (const auto& t : std::vector<Host::Timer> (host.timers))
        timer->on_timer (plugin, t.id);
    for (int watched : std::vector<int> (host.fds))
    {
        pollfd p { watched, POLLIN, 0 };
        // A timeout of 0 makes poll return at once, so a quiet descriptor never holds up the test.
        if (poll (&p, 1, 0) > 0 && fd != nullptr)
            fd->on_fd (plugin, watched, CLAP_POSIX_FD_READ);
    }
    if (host.callbacks.exchange (0) > 0)
        plugin->on_main_thread (plugin);
}
} // namespace claptest
