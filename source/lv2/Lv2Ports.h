#pragma once

#include "Parameters.h"

#include <lv2/core/lv2.h>

#include <cstdint>
#include <cstring>

// The LV2 plug-in's ports and the words its plug-in, its window and its description share. The
// parameters come first, in the parameter set's order, each a control input named by its ID; the bypass
// is the port that LV2 hosts use as their own bypass ("enabled", 1 when the plug-in runs).
namespace lv2ports
{
inline constexpr uint32_t kParameters = static_cast<uint32_t> (params::kCount);
inline constexpr uint32_t kLatency = kParameters;       // control output, in samples
inline constexpr uint32_t kFreewheel = kLatency + 1;    // control input: the host renders offline
inline constexpr uint32_t kAudioInLeft = kFreewheel + 1;
inline constexpr uint32_t kAudioInRight = kAudioInLeft + 1;
inline constexpr uint32_t kAudioOutLeft = kAudioInRight + 1;
inline constexpr uint32_t kAudioOutRight = kAudioOutLeft + 1;
inline constexpr uint32_t kControl = kAudioOutRight + 1;   // atom input: the host's time, the window's messages
inline constexpr uint32_t kNotify = kControl + 1;          // atom output: messages for the window
// The meters the window shows, as control outputs: the converter's level against its clip point and the
// output's peak (both linear, the largest of the last few blocks) and the number of clipped samples.
inline constexpr uint32_t kMeterInput = kNotify + 1;
inline constexpr uint32_t kMeterOutput = kMeterInput + 1;
inline constexpr uint32_t kClips = kMeterOutput + 1;
inline constexpr uint32_t kPortCount = kClips + 1;

inline constexpr const char* kEnabledSymbol = "enabled";

// The data of the host's feature with this URI, or null when the host does not offer it.
inline const void* feature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

// The symbol of a parameter's port.
inline const char* symbolOf (uint32_t parameter)
{
    return static_cast<int> (parameter) == params::bypass ? kEnabledSymbol : params::kIds[parameter];
}

// The port's value for a plain parameter value, and back: the same but for the bypass, which LV2 turns over.
inline float portValue (uint32_t parameter, float plain)
{
    return static_cast<int> (parameter) == params::bypass ? (plain >= 0.5f ? 0.0f : 1.0f) : plain;
}
inline float plainValue (uint32_t parameter, float port)
{
    return portValue (parameter, port);
}

#define TARN_LV2_URI_OF(suffix) JucePlugin_LV2URI suffix
inline constexpr const char* kUiUri = TARN_LV2_URI_OF ("#ui");
// The state's properties: the state block (the one the other formats keep) as a chunk of bytes, and,
// for the hosts' presets, a preset's name alone.
inline constexpr const char* kStateKey = TARN_LV2_URI_OF ("#state");
inline constexpr const char* kPresetKey = TARN_LV2_URI_OF ("#preset");
// Where the LV2 build before this one kept its state block: the framework's base-64 text in an atom string.
inline constexpr const char* kFrameworkStateKey = TARN_LV2_URI_OF (":StateString");
// Between the plug-in and its window: the window's session (root properties and the parked compare slot)
// as a state block without the live parameters, and the plug-in's parameter values as it plays them.
inline constexpr const char* kSessionKey = TARN_LV2_URI_OF ("#session");
inline constexpr const char* kValuesKey = TARN_LV2_URI_OF ("#values");
#undef TARN_LV2_URI_OF

// The largest session block that travels between the window and the plug-in; the atom ports ask the host
// for buffers that hold it.
inline constexpr uint32_t kMostSessionBytes = 16384;
inline constexpr uint32_t kAtomBufferBytes = 32768;
} // namespace lv2ports
