// The library's entry point: the plug-in factory with its one descriptor, and the C tables through which
// the host calls an instance.
#include "ClapGui.h"
#include "ClapInstance.h"

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/plugin-factory.h>
#include <clap/plugin-features.h>

#include <cstring>

namespace
{
// The closing null marks the end, since the host gets no count.
const char* const kFeatures[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_REVERB,
                                  CLAP_PLUGIN_FEATURE_DELAY, CLAP_PLUGIN_FEATURE_STEREO, nullptr };

// Static, because the host reads it through the pointer that factoryDescriptor returns. The fields
// go by position, in the order of the CLAP struct.
const clap_plugin_descriptor_t kDescriptor {
    CLAP_VERSION_INIT,
    TARN_CLAP_ID,
    "Tarn 480",
    "ORBIS AUDIO",
    "https://orbis-audio.example/plugins/tarn480",
    "",
    "",
    TARN_CLAP_VERSION,
    "Vintage digital reverb and effects",
    const_cast<const char**> (kFeatures),
};

// The host passes back only the C struct; the functions below that need the instance get it here.
ClapInstance* self (const clap_plugin_t* plugin) { return ClapInstance::from (plugin); }

// The audio ports.
uint32_t portsCount (const clap_plugin_t* p, bool isInput) { return self (p)->portCount (isInput); }
bool portsGet (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
{
    // The null test runs first, so the instance can take a reference. A null pointer answers
    // false, as in the other queries that fill in a struct or a value.
    return info != nullptr && self (p)->portInfo (index, isInput, *info);
}
// Filled by position, like the tables below, so the order must be that of the CLAP struct's
// members.
const clap_plugin_audio_ports_t kAudioPorts { portsCount, portsGet };
uint32_t configsCount (const clap_plugin_t* p) { return self (p)->portConfigCount(); }
bool configsGet (const clap_plugin_t* p, uint32_t index, clap_audio_ports_config_t* config)
{
    return config != nullptr && self (p)->portConfig (index, *config);
}
// Takes a configuration's id, where configsGet takes its index in the list.
bool configsSelect (const clap_plugin_t* p, clap_id id) { return self (p)->selectPortConfig (id); }
const clap_plugin_audio_ports_config_t kPortsConfig { configsCount, configsGet, configsSelect };

// The parameters.
uint32_t paramsCount (const clap_plugin_t* p) { return self (p)->parameterCount(); }
bool paramsInfo (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
{
    return info != nullptr && self (p)->parameterInfo (index, *info);
}
// Goes by the parameter's id, as the two text functions do; paramsInfo goes by index.
bool paramsValue (const clap_plugin_t* p, clap_id id, double* value)
{
    return value != nullptr && self (p)->parameterValue (id, *value);
}
bool paramsToText (const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size)
{
    return self (p)->valueToText (id, value, display, size);
}
bool paramsFromText (const clap_plugin_t* p, clap_id id, const char* display, double* value)
{
    return value != nullptr && self (p)->textToValue (id, display, *value);
}
// Carries parameter events while no process call is running. CLAP has the host call it on the
// audio thread when the plug-in is active and on the main thread otherwise, never alongside
// process.
void paramsFlush (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
{
    self (p)->flush (in, out);
}
const clap_plugin_params_t kParams { paramsCount, paramsInfo, paramsValue, paramsToText, paramsFromText, paramsFlush };

// The state.
bool stateSave (const clap_plugin_t* p, const clap_ostream_t* stream) { return stream != nullptr && self (p)->save (*stream); }
bool stateLoad (const clap_plugin_t* p, const clap_istream_t* stream) { return stream != nullptr && self (p)->load (*stream); }
const clap_plugin_state_t kState { stateSave, stateLoad };

uint32_t latencyGet (const clap_plugin_t* p) { return self (p)->latency(); }
const clap_plugin_latency_t kLatency { latencyGet };

uint32_t tailGet (const clap_plugin_t* p) { return self (p)->tail(); }
const clap_plugin_tail_t kTail { tailGet };

// The window.
bool guiApiSupported (const clap_plugin_t*, const char* api, bool isFloating) { return ClapGui::isApiSupported (api, isFloating); }
bool guiPreferredApi (const clap_plugin_t*, const char** api, bool* isFloating)
{
    // Neither output is written unless both can be.
    if (api == nullptr || isFloating == nullptr)
        return false;
    *api = CLAP_WINDOW_API_X11;
    *isFloating = false;
    return true;
}
// CLAP's order for an embedded window is create, then scale and size, then setParent, then show.
// These functions pass the calls on without checking that order.
bool guiCreate (const clap_plugin_t* p, const char* api, bool isFloating) { return self (p)->gui().create (api, isFloating); }
void guiDestroy (const clap_plugin_t* p) { self (p)->gui().destroy(); }
bool guiSetScale (const clap_plugin_t* p, double scale) { return self (p)->gui().setScale (scale); }
bool guiGetSize (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
{
    return width != nullptr && height != nullptr && self (p)->gui().getSize (*width, *height);
}
bool guiCanResize (const clap_plugin_t*) { return true; }
bool guiResizeHints (const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
{
    return hints != nullptr && self (p)->gui().resizeHints (*hints);
}
// Width and height go both ways: the host puts in the size it proposes and reads back the one to
// give to guiSetSize.
bool guiAdjustSize (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
{
    return width != nullptr && height != nullptr && self (p)->gui().adjustSize (*width, *height);
}
bool guiSetSize (const clap_plugin_t* p, uint32_t width, uint32_t height) { return self (p)->gui().setSize (width, height); }
bool guiSetParent (const clap_plugin_t* p, const clap_window_t* window) { return self (p)->gui().setParent (window); }
// The window is embedded only: it has no floating form to make transient.
bool guiSetTransient (const clap_plugin_t*, const clap_window_t*) { return false; }
void guiSuggestTitle (const clap_plugin_t*, const char*) {}
bool guiShow (const clap_plugin_t* p) { return self (p)->gui().show(); }
bool guiHide (const clap_plugin_t* p) { return self (p)->gui().hide(); }
// guiShow and guiHide have the same signature, as have guiGetSize and guiAdjustSize, so a swap
// here would still compile.
const clap_plugin_gui_t kGui { guiApiSupported, guiPreferredApi, guiCreate,     guiDestroy,     guiSetScale,
                               guiGetSize,      guiCanResize,    guiResizeHints, guiAdjustSize,  guiSetSize,
                               guiSetParent,    guiSetTransient, guiSuggestTitle, guiShow,       guiHide };

void timerTick (const clap_plugin_t* p, clap_id id) { self (p)->gui().onTimer (id); }
const clap_plugin_timer_support_t kTimer { timerTick };

// The flags tell whether the descriptor is ready to read, ready to write or in error.
void fdReady (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t flags) { self (p)->gui().onFd (fd, flags); }
const clap_plugin_posix_fd_support_t kFd { fdReady };

// The instance's lifecycle.
bool pluginInit (const clap_plugin_t* p) { return self (p)->init(); }
// Matches the new in factoryCreate: the host holds the instance until this call and must not use
// the pointer afterwards.
void pluginDestroy (const clap_plugin_t* p) { delete self (p); }
// CLAP has the host keep every block between minFrames and maxFrames until pluginDeactivate.
bool pluginActivate (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames)
{
    return self (p)->activate (rate, minFrames, maxFrames);
}
void pluginDeactivate (const clap_plugin_t* p) { self (p)->deactivate(); }
bool pluginStart (const clap_plugin_t* p) { return self (p)->startProcessing(); }
void pluginStop (const clap_plugin_t* p) { self (p)->stopProcessing(); }
void pluginReset (const clap_plugin_t* p) { self (p)->reset(); }
clap_process_status pluginProcess (const clap_plugin_t* p, const clap_process_t* process)
{
    return process != nullptr ? self (p)->process (*process) : CLAP_PROCESS_ERROR;
}
const void* pluginExtension (const clap_plugin_t*, const char* id)
{
    if (id == nullptr)
        return nullptr;
    // Each name must stand beside its own table, since the host casts the untyped pointer by the
    // name alone. The array lasts for one call, but its pointers are to constants that outlive it.
    const std::pair<const char*, const void*> table[] = {
        { CLAP_EXT_AUDIO_PORTS, &kAudioPorts }, { CLAP_EXT_PARAMS, &kParams },   { CLAP_EXT_STATE, &kState },
        { CLAP_EXT_LATENCY, &kLatency },        { CLAP_EXT_TAIL, &kTail },       { CLAP_EXT_GUI, &kGui },
        { CLAP_EXT_TIMER_SUPPORT, &kTimer },    { CLAP_EXT_POSIX_FD_SUPPORT, &kFd },
        { CLAP_EXT_AUDIO_PORTS_CONFIG, &kPortsConfig },
    };
    // Ids are compared as text, since the host's string may sit at another address. Null tells the
    // host that the extension is not offered.
    for (const auto& [name, extension] : table)
        if (std::strcmp (id, name) == 0)
            return extension;
    return nullptr;
}
void pluginOnMainThread (const clap_plugin_t* p) { self (p)->onMainThread(); }

// The factory.
uint32_t factoryCount (const clap_plugin_factory_t*) { return 1; }
const clap_plugin_descriptor_t* factoryDescriptor (const clap_plugin_factory_t*, uint32_t index)
{
    return index == 0 ? &kDescriptor : nullptr;
}
const clap_plugin_t* factoryCreate (const clap_plugin_factory_t*, const clap_host_t* host, const char* id)
{
    // The host is tested for null before its version is read, and a refusal comes before anything
    // is allocated.
    if (host == nullptr || id == nullptr || std::strcmp (id, kDescriptor.id) != 0 || ! clap_version_is_compatible (host->clap_version))
        return nullptr;
    auto* instance = new ClapInstance (host, &kDescriptor);
    // The instance gives its struct out as const; it is made writable here to fill in the
    // functions. The descriptor went in through the constructor.
    auto* plugin = const_cast<clap_plugin_t*> (instance->plugin());
    // All the functions are set before the host sees the struct, and init is the first that CLAP
    // has it call.
    plugin->init = pluginInit;
    plugin->destroy = pluginDestroy;
    plugin->activate = pluginActivate;
    plugin->deactivate = pluginDeactivate;
    plugin->start_processing = pluginStart;
    plugin->stop_processing = pluginStop;
    plugin->reset = pluginReset;
    plugin->process = pluginProcess;
    plugin->get_extension = pluginExtension;
    plugin->on_main_thread = pluginOnMainThread;
    return plugin;
}
const clap_plugin_factory_t kFactory { factoryCount, factoryDescriptor, factoryCreate };

// The framework lives as long as an instance does (each holds it), so the library has nothing to set
// up or tear down of its own.
bool entryInit (const char*) { return true; }
void entryDeinit() {}
const void* entryFactory (const char* id)
{
    return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
}
} // namespace

// The host looks the library up by this symbol, so its name must stay. The extern "C" also gives
// the constant external linkage, which a const at this scope would otherwise lack.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry { CLAP_VERSION_INIT, entryInit, entryDeinit, entryFactory };
