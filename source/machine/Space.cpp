#include "Space.h"

#include "Allpass.h"
#include "Tone.h"

namespace vr
{
namespace
{
constexpr int32_t kShortAllpass = 55, kLongAllpass = 127;
constexpr float kSumGain = 0.1576f;
// The alternating chain is twice as loud and reaches REAR this much later than the sum.
constexpr float kRearGain = 0.3152f;
constexpr int32_t kRearDelay = 303;

constexpr int32_t kSpreadDelay = 128;
constexpr float kSpreadFeedback = 0.70711f;
constexpr float kSpreadOut = 1.41421f;

// FRONT's direct taps of the filtered input: 16 and 27 ms.
constexpr int32_t kDirectLeft = 387, kDirectRight = 649;
} // namespace

void Space::prepare()
{
    input.prepare (1024);
    for (auto& comb : combs)
        comb.prepare (2048);
    sumAp1.prepare (128);
    sumAp2.prepare (256);
    diffAp1.prepare (128);
    diffAp2.prepare (256);
    spreadL.prepare (256);
    spreadR.prepare (256);
    rearLine.prepare (512);
    combLen = kSpaceCombLengths;
    combGain = kSpaceCombGains;
    clear (false);
}

void Space::clear (bool full)
{
    input.clear (full);
    for (auto& comb : combs)
        comb.clear (full);
    for (auto* line : { &sumAp1, &sumAp2, &diffAp1, &diffAp2, &spreadL, &spreadR, &rearLine })
        line->clear (full);
    h1 = h2 = h3 = y1 = 0.0f;
}

void Space::tick (float p, float front, float& left, float& right) noexcept
{
    const float y = tone (kSpaceTone, p, h1, h2, h3, y1);
    // The combs are fed one sample behind the direct taps.
    const float q = input.read (1);
    input.write (y);

    float o[5];
    for (size_t k = 0; k < 5; ++k)
    {
        o[k] = combs[k].read (combLen[k]);
        combs[k].write (q + combGain[k] * o[k]);
    }
    const float sum = o[0] + o[1] + o[2] + o[3] + o[4];
    const float alternating = o[0] - o[1] + o[2] - o[3] + o[4];

    const float a = kSumGain * allpass (sumAp2, kLongAllpass, allpass (sumAp1, kShortAllpass, sum));

    const float r = rearLine.read (kRearDelay);
    rearLine.write (kRearGain * allpass (diffAp2, kLongAllpass, allpass (diffAp1, kShortAllpass, alternating)));

    const float sL = spreadL.read (kSpreadDelay);
    const float sR = spreadR.read (kSpreadDelay);
    spreadL.write (a + kSpreadFeedback * sL);
    spreadR.write (a - kSpreadFeedback * sR);

    // REAR swaps the direct taps for the alternating chain, in opposite polarity on the two sides.
    left = a - kSpreadOut * sL + front * input.readAfter (kDirectLeft) + (1.0f - front) * r;
    right = a + kSpreadOut * sR + front * input.readAfter (kDirectRight) - (1.0f - front) * r;
}
} // namespace vr
