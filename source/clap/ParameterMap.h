#pragma once

#include <clap/ext/params.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

// The processor's parameters as CLAP sees them: the ids (the numbers the VST3 build gives hosts, so that
// automation keeps its meaning across formats), the flags, and a lookup by id that the audio thread can
// use: built once, read without allocating or locking.
class ParameterMap
{
public:
    static constexpr int kMaxParameters = 64;

    // The id the framework's VST3 wrapper gives a parameter: the hash of its string id with the top
    // bit cleared.
    static clap_id vst3Id (const juce::String& parameterId) noexcept;

    ParameterMap (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& tree);

    int size() const noexcept { return count; }
    juce::RangedAudioParameter* at (int index) const noexcept;
    // The index of the parameter with this id, or -1.
    int indexOf (clap_id id) const noexcept;
    clap_id idAt (int index) const noexcept { return ids[static_cast<size_t> (index)]; }

    bool info (int index, clap_param_info_t& out) const;
    // The raw value the renderer reads (the parameter state's copy of the plain value).
    std::atomic<float>* raw (int index) const noexcept { return raws[static_cast<size_t> (index)]; }

private:
    juce::AudioProcessorParameter* bypass = nullptr;
    std::array<juce::RangedAudioParameter*, kMaxParameters> parameters {};
    std::array<std::atomic<float>*, kMaxParameters> raws {};
    std::array<clap_id, kMaxParameters> ids {};
    // Indices sorted by id, for the audio thread's binary search.
    std::array<int, kMaxParameters> byId {};
    int count = 0;
};
