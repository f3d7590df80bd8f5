/*
 * Turns one block's flat array of parameter values into the records the renderer hands to the two
 * machines, the extras and the Dual ramps. The first machine's record is built first, since the
 * second's starts as a copy of it. No state is kept here, so equal values and transport give equal
 * records.
 */
#include "BlockParams.h"

#include <algorithm>
#include <cmath>

namespace
{
// Note lengths in beats of the Pre+ note list.
constexpr double kNoteBeats[] = { 0.0625, 0.125, 1.0 / 6.0, 0.25, 1.0 / 3.0, 0.375, 0.5, 2.0 / 3.0, 0.75, 1.0 };
constexpr double kDefaultTempo = 120.0;
} // namespace

int BlockParams::choice (params::Index index) const
{
    // Rounded, not truncated: a stored 2.9999 must select 3.
    return static_cast<int> (std::lround (plain (index)));
}

vr::Params BlockParams::firstMachine() const
{
    vr::Params p;
    p.program = choice (params::program);
    p.time = choice (params::time);
    p.lf = choice (params::lf);
    p.hf = choice (params::hf);
    p.predelay = choice (params::predelay);
    p.ldelay = choice (params::ldelay);
    p.rdelay = choice (params::rdelay);
    p.phase = choice (params::phase);
    p.chorus = choice (params::chorus);
    p.echo = choice (params::echo);
    p.outputs = choice (params::outputs);
    p.noise = flag (params::noise);
    p.mix = plain (params::mix);
    p.wetOnly = flag (params::wetonly);
    p.power = on;
    return p;
}

vr::Params BlockParams::secondMachine (const vr::Params& first) const
{
    // Fields not overwritten below, such as outputs, noise and mix, stay the first machine's.
    vr::Params p = first;
    p.program = choice (params::program2);
    p.time = choice (params::time2);
    p.lf = choice (params::lf2);
    p.hf = choice (params::hf2);
    p.predelay = choice (params::predelay2);
    p.ldelay = choice (params::ldelay2);
    p.rdelay = choice (params::rdelay2);
    p.phase = choice (params::phase2);
    p.chorus = choice (params::chorus2);
    p.echo = choice (params::echo2);
    return p;
}

vx::Settings BlockParams::extras (const Transport& transport) const
{
    vx::Settings s;
    s.duck = plain (params::duck);
    s.lowCut = plain (params::lowcut);
    s.highCut = plain (params::highcut);
    s.width = plain (params::width);

    if (flag (params::presync))
    {
        double tempo = kDefaultTempo;
        // A missing tempo, or one outside 20 to 999, leaves the default, so the division below
        // never meets zero.
        if (transport.bpm && *transport.bpm >= 20.0 && *transport.bpm <= 999.0)
            tempo = *transport.bpm;
        const int note = std::clamp (choice (params::prenote), 0, 9);
        // A beat lasts 60 / tempo seconds: note 3 at 120 bpm gives 0.25 * 0.5 = 0.125 s.
        s.preSeconds = kNoteBeats[note] * 60.0 / tempo;
    }
    else
    {
        s.preSeconds = plain (params::preplus) / 1000.0;
    }
    return s;
}

DualTargets BlockParams::dual() const
{
    DualTargets t;
    const float b = std::clamp (plain (params::balance), 0.0f, 1.0f);
    // Otherwise the gains stay exactly 1 and 0, which the renderer tests for before it stops the
    // second machine.
    if (flag (params::dual) && b > 0.0f)
    {
        constexpr float halfPi = 1.5707964f;
        // Equal-power law: balance 0.5 gives both about 0.707. Full balance is set outright, as
        // the cosine of a rounded half pi is not exactly 0.
        t.first = b >= 1.0f ? 0.0f : std::cos (b * halfPi);
        t.second = b >= 1.0f ? 1.0f : std::sin (b * halfPi);
    }
    t.series = plain (params::routing) >= 0.5f ? 1.0f : 0.0f;
    return t;
}
