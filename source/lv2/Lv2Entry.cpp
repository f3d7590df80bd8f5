// The LV2 entry point. The framework's LV2 wrapper ignores the host's activate(), but LV2 requires
// that an instance starts afresh there: a host that deactivates and activates a plug-in (between
// exports, after a reconfiguration) must not hear what was ringing before. This entry point hands out
// the framework's descriptor with instantiate, activate and cleanup wrapped: each instance is tied to
// the processor made inside it, and activate asks that processor for a reset before its next block.
//
// The framework's own entry point is compiled under another name (see CMakeLists.txt).
#include "PluginProcessor.h"

#include <lv2/core/lv2.h>

#include <map>
#include <mutex>

#undef lv2_descriptor

extern "C" const LV2_Descriptor* TARN_FRAMEWORK_LV2_DESCRIPTOR (uint32_t index);

namespace
{
const LV2_Descriptor& framework()
{
    return *TARN_FRAMEWORK_LV2_DESCRIPTOR (0);
}

// Instantiation, activation and cleanup run on the host's non-real-time threads, possibly for several
// instances at once.
std::mutex instancesLock;
std::map<LV2_Handle, KestrelProcessor*> instances;

LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features)
{
    static_cast<void> (KestrelProcessor::takeLastCreated());
    const auto handle = framework().instantiate (&framework(), rate, bundle, features);
    auto* processor = KestrelProcessor::takeLastCreated();
    if (handle != nullptr && processor != nullptr)
    {
        const std::scoped_lock lock (instancesLock);
        instances[handle] = processor;
    }
    return handle;
}

void activate (LV2_Handle handle)
{
    framework().activate (handle);
    const std::scoped_lock lock (instancesLock);
    if (const auto found = instances.find (handle); found != instances.end())
        found->second->reset();
}

void cleanup (LV2_Handle handle)
{
    {
        const std::scoped_lock lock (instancesLock);
        instances.erase (handle);
    }
    framework().cleanup (handle);
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0 || TARN_FRAMEWORK_LV2_DESCRIPTOR (0) == nullptr)
        return nullptr;

    static const LV2_Descriptor wrapped = [] {
        auto d = framework();
        d.instantiate = instantiate;
        d.activate = activate;
        d.cleanup = cleanup;
        return d;
    }();
    return &wrapped;
}
