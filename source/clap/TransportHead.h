#pragma once

#include <clap/events.h>
#include <clap/fixedpoint.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

// The host's transport of the current block as the processor's play head: set by the audio thread
// before each block and read by the processor within it. No transport, no position.
class TransportHead : public juce::AudioPlayHead
{
public:
    void set (const clap_event_transport_t* transport) noexcept
    {
        known = transport != nullptr;
        if (! known)
            return;
        info = {};
        info.setIsPlaying ((transport->flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
        info.setIsRecording ((transport->flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
        if ((transport->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 && std::isfinite (transport->tempo) && transport->tempo > 0)
            info.setBpm (transport->tempo);
        if ((transport->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
            info.setPpqPosition (static_cast<double> (transport->song_pos_beats) / static_cast<double> (CLAP_BEATTIME_FACTOR));
        if ((transport->flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0)
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { transport->tsig_num, transport->tsig_denom });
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
