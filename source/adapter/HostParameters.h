#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The processor's parameters as a plug-in host sees them, for every format's adapter: by index (the
// parameter set's order), with their plain ranges, and the host's values applied on the audio thread as
// the renderer reads them. The editor, the parameter state's tree and the processor's listeners hear of
// those values later, on the main thread. Built once; the audio thread's calls never allocate or lock.
class HostParameters
{
public:
    static constexpr int kMaxParameters = 64;

    HostParameters (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& tree);

    int size() const noexcept { return count; }
    juce::RangedAudioParameter* at (int index) const noexcept;
    // The raw value the renderer reads (the parameter state's copy of the plain value).
    std::atomic<float>* raw (int index) const noexcept { return raws[static_cast<size_t> (index)]; }
    bool isBypass (int index) const noexcept { return at (index) == bypass && bypass != nullptr; }
    // Whole steps: a choice, an int or a switch.
    bool isStepped (int index) const noexcept;

    float plainValue (int index) const noexcept;
    float plainDefault (int index) const noexcept;

    // [audio thread] A host's plain value, clamped to the range, given to the parameter and to the copy
    // the renderer reads, and marked for the main thread's notification.
    void applyFromHost (int index, double plain) noexcept;

    bool anyFromHost() const noexcept { return anyChanged.load (std::memory_order_acquire); }

    // [main thread] The values the host gave since the last call reach the parameter state's tree and
    // the parameter's listeners (the editor, the processor), as the framework's own notification would.
    void notifyFromHost (juce::ValueTree& state);

private:
    juce::AudioProcessorParameter* bypass = nullptr;
    std::array<juce::RangedAudioParameter*, kMaxParameters> parameters {};
    std::array<std::atomic<float>*, kMaxParameters> raws {};
    std::array<std::atomic<bool>, kMaxParameters> changed {};
    std::atomic<bool> anyChanged { false };
    int count = 0;
};
