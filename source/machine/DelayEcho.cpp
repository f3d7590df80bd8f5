#include "Machine.h"
#include "Tone.h"

#include <algorithm>

// Programs 1 and 4: one plain tap per side (Delay), and a mono echo with feedback (Echo). Both take
// their input from `ram` behind the predelay; their delays change only through the crossfades that
// the scheduler starts.
namespace vr
{
namespace
{
// The echo path always starts this far behind the predelay (27 ms).
constexpr int32_t kEchoOffset = 653;
} // namespace

void Machine::delayStep (float x, float& left, float& right) noexcept
{
    ram.write (x);
    left = predelayed (ldelayCur);
    right = predelayed (rdelayCur);
    // A side's own crossfade moves its tap with the predelay in use.
    if (ldelayFade != 0)
        left = left + (ram.readAfter (predelayCur + ldelayNext) - left) * fadeFraction (ldelayFade);
    if (rdelayFade != 0)
        right = right + (ram.readAfter (predelayCur + rdelayNext) - right) * fadeFraction (rdelayFade);

    // REAR narrows to the halved mono sum on both sides.
    if (frontAmt < 1.0f)
    {
        const float m = (left + right) * 0.5f;
        left = m + (left - m) * frontAmt;
        right = m + (right - m) * frontAmt;
    }
}

void Machine::echoStep (float x, float& left, float& right) noexcept
{
    ram.write (x);
    const float e = predelayed (kEchoOffset);
    echoLine.write (tone (kSpaceTone, e, echoH1, echoH2, echoH3, echoY1));

    // With an echo time of 0 the loop still needs one sample of delay: it becomes a one-pole recursion.
    const auto echoAt = [this] (int32_t delay) {
        return echoLine.readAfter (delay) + echoFeedback * echoLoop.read (std::max (delay, 1));
    };
    float out = echoAt (echoCur);
    if (echoFade != 0)
        out = out + (echoAt (echoNext) - out) * fadeFraction (echoFade);
    echoLoop.write (out);

    // Mono, and only on the FRONT pair.
    left = right = out * frontAmt;
}
} // namespace vr
