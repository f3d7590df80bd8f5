#pragma once

#include <cstdint>

namespace vr
{
// Program numbers, in the order of the machine's program selector.
enum Program : int32_t
{
    kReverb = 0,
    kDelay = 1,
    kPhase = 2,
    kChorus = 3,
    kEcho = 4,
    kSpace = 5,
};

// The settings of one machine: its lever positions and the controls both machines share.
struct Params
{
    int32_t program = kReverb;
    int32_t time = 10;      // DECAY, 0..15
    int32_t lf = 1;         // LOW DECAY, 0..3
    int32_t hf = 2;         // HIGH DECAY, 0..3; also the Echo program's REPEATS
    int32_t predelay = 2;   // PREDELAY, 0..3
    int32_t ldelay = 0;     // DELAY LEFT step
    int32_t rdelay = 0;     // DELAY RIGHT step
    int32_t phase = 0;      // PHASE, 0..15
    int32_t chorus = 0;     // MODE I..IV as 0..3
    int32_t echo = 0;       // ECHO TIME, 0..63
    int32_t outputs = 1;    // 0 REAR, anything else FRONT
    bool noise = true;      // converter hiss
    float mix = 0.458832f;  // dry/wet position, 0..1
    bool wetOnly = true;    // wet signal alone, for send use
    bool power = true;      // off passes the dry signal only

    // Field by field; the mix compares as a float, so a NaN mix never equals itself.
    bool operator== (const Params& o) const noexcept
    {
        return program == o.program && time == o.time && lf == o.lf && hf == o.hf && predelay == o.predelay
               && ldelay == o.ldelay && rdelay == o.rdelay && phase == o.phase && chorus == o.chorus
               && echo == o.echo && outputs == o.outputs && noise == o.noise && mix == o.mix
               && wetOnly == o.wetOnly && power == o.power;
    }

    bool operator!= (const Params& o) const noexcept { return ! (*this == o); }
};
} // namespace vr
