#pragma once

#include <clap/ext/params.h>

#include "adapter/HostParameters.h"

#include <array>
#include <atomic>
#include <cstdint>

// The processor's parameters with CLAP's ids (the numbers the VST3 build gives hosts, so that automation
// keeps its meaning across formats) and flags, and a lookup by id that the audio thread can use: built
// once, read without allocating or locking.
class ParameterMap
{
public:
    // The id the framework's VST3 wrapper gives a parameter: the hash of its string id with the top
    // bit cleared.
    static clap_id vst3Id (const juce::String& parameterId) noexcept;

    explicit ParameterMap (const HostParameters& hostParameters);

    int size() const noexcept { return parameters.size(); }
    juce::RangedAudioParameter* at (int index) const noexcept { return parameters.at (index); }
    // The index of the parameter with this id, or -1.
    int indexOf (clap_id id) const noexcept;
    clap_id idAt (int index) const noexcept { return ids[static_cast<size_t> (index)]; }

    bool info (int index, clap_param_info_t& out) const;
private:
    static constexpr auto kMost = static_cast<size_t> (HostParameters::kMaxParameters);
    const HostParameters& parameters;
    std::array<clap_id, kMost> ids {};
    // Indices sorted by id, for the audio thread's binary search.
    std::array<int, kMost> byId {};
    int count = 0;
};
