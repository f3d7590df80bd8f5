#pragma once

#include "Cut.h"
#include "Settings.h"

#include <vector>

namespace vx
{
// The processing around the machines: Pre+ delay on the mono machine input, then on the wet pair the
// ducker, the low and high cut and the stereo width. The dry signal never passes through here.
// Per sample the renderer calls preDelay, then duckGain, applyCuts and (stereo output) applyWidth; or
// each step's block form over a chunk, which gives the same, an extra that is off costing next to
// nothing.
struct Extras
{
    double sampleRate = 48000.0;
    std::vector<float> preBuffer;   // power-of-two length, indexed with preMask
    int preMask = 0;
    int preWrite = 0;
    int preMax = 0;                 // 2 s in samples
    int preCurrent = 0;             // delay in use, samples
    int preNext = 0;                // delay being faded to
    int preTarget = 0;              // delay asked for
    int fadePos = 0;                // 0 when no crossfade runs
    int fadeLength = 1;
    double envelope = 0.0;          // duck detector, linear
    double reduction = 0.0;         // duck gain reduction, dB, at least 0
    double envRelease = 0.0;
    double reductionAttack = 0.0;
    double reductionRelease = 0.0;  // dB per sample
    float duck = 0.0f;
    double gainOf = 0.0;            // the reduction whose gain `gain` holds
    double gain = 1.0;
    Cut lowCut { true };
    Cut highCut { false };
    double width = 1.0;
    double widthTarget = 1.0;
    double widthStep = 0.0;
    int widthLength = 1;
    int widthCount = 0;
    std::vector<double> releasePowers;   // (1 - envRelease)^k for k = 0 .. kMaxBlock

    // Sizes every buffer; nothing allocates after this.
    void prepare (double rate);
    void set (const Settings& settings);
    void reset();

    float preDelay (float x);
    // level: max(|dry left|, |dry right|) of the plug-in's input. Exactly 1 when nothing is reduced.
    double duckGain (float level);
    void applyCuts (float& left, float& right);
    void applyWidth (float& left, float& right);

    // The longest run the block forms take.
    static constexpr int kMaxBlock = 256;

    // n calls of preDelay: out[i] = preDelay (in[i]). out may be in.
    void preDelayBlock (const float* in, float* out, int n);
    // n calls of duckGain: gains[i] = duckGain (levels[i]). Returns false when every gain is exactly 1,
    // and then leaves gains as they were.
    bool duckGains (const float* levels, double* gains, int n);
    // n calls of applyCuts and of applyWidth on the pairs left[i], right[i].
    void applyCutsBlock (float* left, float* right, int n);
    void applyWidthBlock (float* left, float* right, int n);

private:
    float preTap (int delay, float x) const;
    // The duck detector's envelope after n more levels, with nothing reduced and nothing to reduce.
    void followEnvelope (const float* levels, int n);
};
} // namespace vx
