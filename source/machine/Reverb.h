#pragma once

#include "Delay.h"
#include "FirstOrder.h"
#include "Params.h"

#include <array>
#include <cstdint>

namespace vr
{
// Program 0, the machine's reverb, at the core rate of 24 kHz: an input stage, six early taps behind
// the predelay, three allpasses, three damped comb loops read by twelve output taps (nine of them
// slowly swept), and the FRONT and REAR output pairs.
struct Reverb
{
    // Steps of process's runs: below every line's length less its longest read.
    static constexpr int kMostSteps = 128;

    double levelScale = 1.0;
    double sweepMs = 2.5;        // largest sweep excursion (60 core samples)
    double earlyGain = 1.0;
    double loopInput = 0.5;
    double rearGain = 0.638;
    double sweepPeriodMs = 10.0; // new sweep slopes every 240 core samples
    double tapGain = 0.8165;
    Params params;
    int32_t rearTap = 195;

    // Set by the core before every step.
    int32_t pre = 0, preNext = 0;
    float preFrac = 0.0f;
    float rearAmt = 0.0f;

    Delay input;
    Delay ap1, ap2, ap3;
    Delay diffused;
    Delay comb1, comb2, comb3;
    Delay out1, out2, out3, out4;

    std::array<int32_t, 3> apLen { 41, 132, 356 };
    std::array<int32_t, 3> combLen { 2009, 2280, 2523 };
    std::array<int32_t, 3> fixedTap { 2008, 724, 1631 };
    int32_t frontOffset = 1;
    int32_t rearOffset = 195;

    std::array<double, 3> sweepPos {};
    std::array<double, 3> sweepSlope {};
    std::array<bool, 3> sweepUp { true, true, true };
    int32_t sweepCount = 0;
    uint32_t sweepRng = 1;

    std::array<FirstOrder, 2> tapLow, tapHigh;   // copies of the damping of comb 2 and comb 3
    std::array<FirstOrder, 3> loopLow, loopHigh;
    std::array<float, 3> loopGain {};

    // The three loops' damping and gain side by side, lane k for loop k (lane 3 idle): the
    // coefficients of loopLow, loopHigh and loopGain, and the sections' states, which live here
    // instead of in loopLow and loopHigh where the vector step runs.
    struct LoopLanes
    {
        alignas (16) float lowB0[4] {}, lowB1[4] {}, lowA1[4] {}, lowX1[4] {}, lowY1[4] {};
        alignas (16) float highB0[4] {}, highB1[4] {}, highA1[4] {}, highX1[4] {}, highY1[4] {};
        alignas (16) float gain[4] {};
    };
    LoopLanes loopLanes;

    // A run's values from one stage to the next.
    std::array<float, kMostSteps> levels {}, earlyLeft {}, earlyRight {};

    float levelTarget = 0.0f, level = 0.0f;
    float dcState = 0.0f;
    float h1 = 0.0f, h2 = 0.0f, h3 = 0.0f, y1 = 0.0f;
    double dcCoef = 0.0;
    bool snapLevel = true;

    // Allocates the lines, sets lengths and taps, starts the sweeps and applies the own record.
    void prepare();

    // Loop gains, damping shelves and level target from the DECAY, LOW and HIGH DECAY levers.
    void setParams (const Params& p);

    // Zeroes the lines (and with `full` rewinds them) and every filter state; the sweeps are untouched.
    void clear (bool full);

    // What the machine's reset does to the reverb: cleared, sweeps restarted, level snapped.
    void reset();

    // One step on input x with pre, preNext, preFrac and rearAmt as they stand: process on one step.
    void tick (float x, float& left, float& right) noexcept;

    // What the core gives each step: the input and the predelay and output pair settings that tick
    // takes from the members.
    struct Steps
    {
        const float* x;
        const int32_t* pre;
        const int32_t* preNext;
        const float* preFrac;
        const float* rearAmt;
    };
    // n steps, the same as n ticks, each stage over a run of steps in turn: every line is read at least
    // one step and at most its length less a run back, so a run's writes ahead of a read leave what it
    // reads as the step alone would find it.
    void process (const Steps& steps, float* left, float* right, int n) noexcept;

private:
    void processRun (const Steps& steps, float* left, float* right, int n) noexcept;
    void startSweeps() noexcept;
    [[gnu::always_inline]] inline void advanceSweeps() noexcept;
    void drawSlopes() noexcept;
};
} // namespace vr
