#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The host's transport as the processor's play head: each format's adapter sets what its host told it
// before a block, and the processor reads it within the block. Nothing told, no position.
class HostPlayHead : public juce::AudioPlayHead
{
public:
    void clear() noexcept { known = false; }

    // Starts a new description of the transport; the setters below fill it in.
    PositionInfo& describe() noexcept
    {
        known = true;
        info = {};
        return info;
    }

    // Keeps what the host said last and changes one thing (hosts that tell only what changed).
    PositionInfo& amend() noexcept
    {
        known = true;
        return info;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! known)
            return {};
        return info;
    }

private:
    PositionInfo info;
    bool known = false;
};
