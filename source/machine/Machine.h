#pragma once

#include "Biquad.h"
#include "Delay.h"
#include "Drift.h"
#include "Params.h"
#include "Resampler.h"
#include "Reverb.h"
#include "Space.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vr
{
// One emulated machine: a mono host-rate sample in, a stereo host-rate pair out. Inside it runs at
// 48 kHz (resampled unless the host runs there too), band-limits and decimates to its 24 kHz core,
// models the converters, schedules lever changes, fades between programs and runs the selected
// program network.
//
// Calling order: setParams, prepare, then per block any setParams or reset, and tick per sample or
// process per block. Everything after prepare is real-time safe.
struct Machine
{
    static constexpr double kInternalRate = 48000.0;
    static constexpr int32_t kRangeHold = 7680;        // core samples before the gain range may fall
    static constexpr uint64_t kHissSeed = 0x9e3779b97f4a7c15ull;
    static constexpr int32_t kSinceRFadeMax = 100000;
    // Host samples that process runs through each stage at a time: the size of its scratch buffers.
    static constexpr int kChunk = 256;
    // Host samples between two checks of the state for numbers that are not finite.
    static constexpr int32_t kWatchdogPeriod = 512;

    void prepare (double sampleRate);
    void setParams (const Params& p);
    void reset();
    void tick (float in, float& outL, float& outR);
    // n host samples, the same as n ticks: outL[i] and outR[i] are tick's outputs for in[i], and
    // wetGains[i], dryGains[i] the wet and dry gains as they stand after it. The stages that no
    // feedback crosses (the resamplers, the output queue, the guards) run over up to kChunk samples at
    // a time instead of sample by sample.
    void process (const float* in, float* outL, float* outR, float* wetGains, float* dryGains, int n) noexcept;
    // Where process writes one machine's block.
    struct Outputs
    {
        float* left;
        float* right;
        float* wetGains;
        float* dryGains;
    };
    // process on two machines fed the same input, as Dual in parallel feeds them. Whenever the second
    // one's input stage (the input guard, the converter into 48 kHz, the band-limiting filter and the
    // input converter with its meter) stands exactly where the first one's does, it takes the first
    // one's results and states instead of working them out again: the same input from the same state
    // gives the same samples. Each machine's outputs, gains, meter and states are those its own
    // process gives.
    static void processTwins (Machine& first, Machine& second, const float* in, const Outputs& a, const Outputs& b,
                              int n) noexcept;
    // Whether `other`, prepared alike, has its input stage in exactly the state of this one's.
    bool inputStageMatches (const Machine& other) const noexcept;
    void tick48 (float in, float& outL, float& outR);
    // n steps of tick48, each stage over all n in turn: the input band-limiting filter, the core on
    // every other sample, the output filter.
    void run48 (const float* in, float* outL, float* outR, int n) noexcept;

    // The 24 kHz core between the converters, on the input converter's output d: lever scheduling,
    // output pair slew, program fade, drift and the program step. Gives the program's pair with the
    // fade-out applied, ready for the output converter.
    void coreStep (float d, float& left, float& right) noexcept;
    // What coreStep does before the program: crossfades, scheduler, output pair slew, program fade
    // and drift.
    void scheduleStep() noexcept;
    // How many of the next steps, up to n, scheduleStep would only count and drift through: no
    // crossfade, output pair slew or program change running, and no lever point of the cycle among them.
    int steadySteps (int n) const noexcept;
    // Those n steps at once; smooth, if not null, takes each step's four drift positions.
    void skipSteady (int n, double (*smooth)[4]) noexcept;
    // n core steps of the Reverb on the converter's outputs d, as n coreSteps would run them while no
    // program change is pending; out takes their {left, right} pairs.
    void reverbSteps (const float* d, double* out, int n) noexcept;

    // The input converter on one core sample: emphasis, gain ranging with hiss, clipping, de-emphasis.
    double inputConverter (float x) noexcept;

    Reverb reverb;
    double hissDb = -90.63;
    float wet = 1.0f;      // current wet gain, ramped
    float dry = 0.0f;      // current dry gain, ramped
    Params params;
    double sampleRate = 48000.0;
    bool at48k = true;
    bool oddSample = false;

    std::array<Biquad, 3> inFilter;
    std::array<StereoBiquad, 3> outFilter;

    // Converter. peak and clips are the input meter: the renderer reads and clears them per block.
    double emphA = 0.4;
    double emphB = -0.21;
    double emphGain = (1.0 - emphB) / (1.0 - emphA);
    double inEmphX = 0.0, inEmphY = 0.0;
    double inDeX = 0.0, inDeY = 0.0;
    double hissLevel = std::pow (10.0, hissDb / 20.0);
    double clipLevel = 1.04607;  // converter full scale, +0.39 dB
    int32_t range = 1;
    int32_t rangeHold = kRangeHold;
    uint64_t hissRng = kHissSeed;
    bool hissOn = true;
    double peak = 0.0;
    int32_t clips = 0;

    Delay ram;   // main delay memory, the input line of every program but the Reverb

    bool started = false;
    bool prePending = false;
    bool nonFinite = false;
    int64_t sampleCount = 0;
    int32_t watchdog = 0;

    // Lever scheduler: crossfade counters (0 = none running), the predelay's wait, program fade.
    int32_t ldelayFade = 0, rdelayFade = 0, predelayFade = 0;
    int32_t predelayWait = 0;
    int32_t sinceRFade = kSinceRFadeMax;
    int32_t programState = 0;  // 0 idle, 1 fading out, 2 fading in
    int32_t programNow = 0;
    int32_t predelayTarget = 0, ldelayTarget = 0, rdelayTarget = 0, phaseTarget = 0;
    int32_t predelayCur = 0, ldelayCur = 0, rdelayCur = 0;
    int32_t predelayNext = 0, ldelayNext = 0, rdelayNext = 0;

    // Echo network.
    Delay echoLoop, echoLine;
    float echoH1 = 0.0f, echoH2 = 0.0f, echoH3 = 0.0f, echoY1 = 0.0f;
    float echoFeedback = -0.75f;
    int32_t echoTarget = 0, echoCur = 0, echoNext = 0, echoFade = 0;

    // Output converter, each state a {left, right} pair.
    alignas (16) std::array<double, 2> outEmphX {}, outEmphY {}, outDeX {}, outDeY {};

    Space space;

    // Low-pass states of the four output DC blockers, [blocker][channel] with 0 left and 1 right.
    alignas (16) std::array<std::array<double, 2>, 4> dc {};
    std::array<Drift, 4> drift;

    // Phase and Chorus state.
    float modeNow = 0.0f, modeFrac = 0.0f;
    int32_t modeFrom = -1;
    double phaseNow = 0.0;

    float frontAmt = 1.0f, outFade = 1.0f, inFade = 1.0f;

    float wetTarget = 1.0f, dryTarget = 0.0f, wetStep = 0.0f, dryStep = 0.0f;
    int32_t rampCount = 0;

    Resampler inRs, outRsL, outRsR;
    std::vector<float> fifoL, fifoR;
    int32_t fifoMask = 0;
    int32_t latency = 0;   // host samples of resampling delay
    int64_t writtenR = 0, writtenL = 0;
    int64_t readIndex = 0;
    // process's scratch: a chunk at 48 kHz, the same back at the host rate, and for each host sample
    // how many 48 kHz samples the input converter had made after it, and for each of those how many
    // host-rate samples the output converter had made (at place k + 1 after 48 kHz sample k, so that
    // place 0 holds the 0 before the first).
    std::vector<float> chunk48, left48, right48, backL, backR;
    std::vector<int32_t> made48, queuedAfter;
    // run48's scratch: the band-limited input of each core step, and the pair it gives the output
    // filter (left and right of step k at 2k and 2k + 1).
    std::vector<float> coreIn;
    std::vector<double> coreOut;

private:
    // The wet and dry ramp of one host sample.
    void advanceMix() noexcept;
    // The finiteness guard on one output pair, and the watchdog's count of one host sample.
    void guardOutput (float& outL, float& outR) noexcept;
    void countWatchdog() noexcept;
    // process on at most kChunk samples that end no later than the watchdog's next check, in three
    // parts: beginChunk runs everything up to the output filter and returns the number of 48 kHz
    // samples for it (n at 48 kHz), the output filter writes them where filterTarget says (the outputs
    // at 48 kHz, else the 48 kHz scratch), and endChunk converts back to the host rate and guards.
    // With `lead`, whose input stage has just run on the same input from the state this one's is in,
    // beginChunk takes the input stage's results and states from it; without `chain` it leaves the
    // output converter (chainOutput) to the caller.
    void processChunk (const float* in, float* outL, float* outR, float* wetGains, float* dryGains, int n) noexcept;
    int32_t beginChunk (const float* in, const Outputs& out, int n, const Machine* lead, bool chain = true) noexcept;
    Outputs filterTarget (const Outputs& out) noexcept;
    void endChunk (const Outputs& out, int n, int32_t count48) noexcept;
    // endChunk's parts: the host-rate pairs that the output converters made (count of them, in backL
    // and backR) through the queue to the outputs; the guards and the watchdog.
    void readBack (const Outputs& out, int n, int32_t count) noexcept;
    void finishChunk (const Outputs& out, int n) noexcept;
    // run48's parts: the input filter and the input converter on n 48 kHz samples, leaving the core's
    // inputs in coreIn (or those results and states taken from `lead`); the core and the output
    // converter, leaving the pairs in coreOut; the output filter.
    void filterAndConvert (const float* in, int n) noexcept;
    void takeFilterAndConvert (const Machine& lead, int n) noexcept;
    void convertOutput (int n) noexcept;
    // convertOutput's parts: the core's steps, leaving the program's pairs in coreOut; the output
    // converter and DC blockers on those pairs, in place.
    void runCore (int n) noexcept;
    void chainOutput (int n) noexcept;
    // chainOutput of two machines at once, side by side where the processor can and their core steps
    // fall alike; each gets what its own would give.
    static void chainOutputTwins (Machine& one, Machine& two, int n) noexcept;
    void filterOutput (float* outL, float* outR, int n) noexcept;
    // filterOutput of two machines at once, side by side where the processor can and their core steps
    // fall alike; each gets what its own would give.
    static void filterOutputTwins (Machine& one, Machine& two, const Outputs& outOne, const Outputs& outTwo, int n) noexcept;
    // The first of the next 48 kHz samples that is a core step (0 or 1), and how many of the next n are.
    int firstCoreStep() const noexcept { return oddSample ? 1 : 0; }
    int coreSteps (int n) const noexcept { return (n - firstCoreStep() + 1) / 2; }

    // Core steps of tick48, in the order they run.
    [[gnu::always_inline]] inline void advanceCrossfades() noexcept;
    [[gnu::always_inline]] inline void runScheduler() noexcept;
    [[gnu::always_inline]] inline void slewOutputs() noexcept;
    [[gnu::always_inline]] inline void advanceProgramFade() noexcept;
    [[gnu::always_inline]] inline void runProgram (float x, float& left, float& right) noexcept;

    // Program steps on the program input x, each beginning with x written into `ram`.
    void delayStep (float x, float& left, float& right) noexcept;
    void echoStep (float x, float& left, float& right) noexcept;
    void phaseStep (float x, float& left, float& right) noexcept;
    void chorusStep (float x, float& left, float& right) noexcept;
    // n core steps of the Chorus on the converter's outputs d, as n coreSteps would run them while no
    // program change is pending; out takes their {left, right} pairs.
    void chorusSteps (const float* d, double* out, int n) noexcept;
    // The Chorus after this step's input went into ram, which now writes place `after` next.
    // smooth holds the step's four drift positions.
    [[gnu::always_inline]] inline void chorusMix (int32_t after, const double* smooth, float& left, float& right) noexcept;

    // `ram` read `extra` core samples behind the predelay, after this sample's write, following the
    // predelay crossfade while it runs. The fractional form interpolates.
    float predelayed (int32_t extra) const noexcept;
    float predelayedLin (double extra) const noexcept;
    // `taps (pre, values)`, N reads of `ram` at predelay pre, at the predelay in use, moved toward the
    // one being faded to while the predelay crossfade runs.
    template <size_t N, typename Taps>
    void followPredelay (Taps taps, float (&values)[N]) const noexcept
    {
        taps (predelayCur, values);
        if (predelayFade == 0)
            return;
        float next[N];
        taps (predelayNext, next);
        const float frac = fadeFraction (predelayFade);
        for (size_t j = 0; j < N; ++j)
            values[j] = values[j] + (next[j] - values[j]) * frac;
    }
    // The input converter's states, held in registers while a block of it runs.
    struct InputStates
    {
        double emphX, emphY, deX, deY, peak;
        uint64_t hissRng;
        int32_t range, rangeHold, clips;
    };
    InputStates loadInputStates() const noexcept;
    void storeInputStates (const InputStates& s) noexcept;
    [[gnu::always_inline]] inline double convertInput (float x, InputStates& s) const noexcept;

    // The output converter and the DC blockers on the program's pair, both channels side by side; and
    // what a block of them works with: their constants, and their states loaded into registers.
    struct OutputStates;
    struct OutputChain;
    Pair outputChain (Pair x) noexcept;
    OutputChain outputChainSetup() const noexcept;
    OutputStates loadOutputStates() const noexcept;
    void storeOutputStates (const OutputStates& s) noexcept;
    // Fraction of a lever crossfade with counter c: 0 at its start, 1199/1200 at its last sample.
    static float fadeFraction (int32_t c) noexcept;

    void setFilters();
    void clearProgramMemories();
    void reseedDrift() noexcept;
    bool stateIsFinite() const noexcept;
};
} // namespace vr
