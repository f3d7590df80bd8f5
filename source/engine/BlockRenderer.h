#pragma once

#include "BlockParams.h"
#include "DryLine.h"
#include "ParamRecords.h"
#include "Ramp.h"
#include "SilenceGate.h"
#include "extras/Extras.h"
#include "machine/Machine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// Everything the audio thread touches: the two machines, the extras chain, the Dual section's ramps, the
// dry lines, the silence gate and the meters. It renders one host block at a time from a parameter
// snapshot and the host's transport; nothing in process allocates, locks or waits.
class BlockRenderer
{
public:
    // Meter values: written by the audio thread, read (and cleared) by the editor.
    struct Meters
    {
        std::atomic<float> inputLevel { 0.0f };
        std::atomic<float> outputPeak { 0.0f };
        std::atomic<int> clipCount { 0 };
    };

    // Sizes and clears everything for a rate and the channel counts (1 or 2 each) and returns the
    // latency in samples. Not on the audio thread.
    int prepare (double sampleRate, int inputs, int outputs, const BlockParams& params, const Transport& transport);

    // Renders one host block in place; `offline` is whether the host renders offline.
    void process (juce::AudioBuffer<float>& buffer, const BlockParams& params, const Transport& transport,
                  bool offline);

    // Asks for a clear of the machines and the dry lines at the next block; any thread.
    void requestReset() noexcept { resetPending.store (true, std::memory_order_release); }

    Meters& meters() noexcept { return levelMeters; }

    // In Dual in parallel the second machine takes the first one's input stage whenever it stands
    // where the first one's does (the sound is the same either way). Off only to compare the two.
    bool shareInputStages = true;

private:
    // What a rendered block leaves behind: the peaks of its input and output, and its output energy.
    struct BlockLevels
    {
        float inputPeak = 0.0f;
        float outputPeak = 0.0f;
        double outputEnergy = 0.0;   // sum of the squares of every output sample
    };

    // Renders samples [start, end) of the block and adds them to levels: a chunk at a time, each
    // stage over the whole chunk before the next.
    void renderMain (juce::AudioBuffer<float>& buffer, int start, int end, BlockLevels& levels);
    void renderChunk (juce::AudioBuffer<float>& buffer, int start, int end, BlockLevels& levels);
    void renderPassThrough (juce::AudioBuffer<float>& buffer, BlockLevels& levels);
    // The dry path alone over samples [start, end): the input delayed, times gain; adds to levels.
    void renderDry (juce::AudioBuffer<float>& buffer, int start, int end, float gain, BlockLevels& levels);
    void publishMeters (float blockPeak);
    // Clears the machines (their random generators and sweeps with them) and the dry lines; with
    // clearSound the extras chain too, as a fresh instance starts.
    void clearMachinesAndDryLines() noexcept;
    void clearSound() noexcept;

    vr::Machine machine1, machine2;
    // One chunk's stages: the input (then the dry lines' output), the delayed mono input, each
    // machine's input and outputs, the Dual gains, the ducker's detector levels and gains.
    struct Scratch
    {
        using Line = std::array<float, vr::Machine::kChunk>;
        Line inL, inR, delayed, in1, left, right, wet, dry, in2, left2, right2, wet2, dry2, gain1, gain2, level;
        std::array<double, vr::Machine::kChunk> duck;
    };
    Scratch scratch;
    ParamRecords records;
    vx::Extras extras;
    vr::Params sentParams1, sentParams2;
    Ramp gain1, gain2, seriesAmount;
    // The machines' inputs, faded in when a machine starts from a reset while the input plays (Dual
    // turned on, power back from pass-through): its memories are empty, and a signal that is already
    // playing would reach its outputs as a step.
    Ramp feed1, feed2;
    bool secondRunning = false;
    bool passThrough = false;

    double hostRate = 48000.0;
    int rampLength = 1;   // the Dual gains' and the inputs' fades, in host samples
    int numIns = 0;
    int numOuts = 0;

    DryLine dryL, dryR;
    int dryLength = 0;

    std::atomic<bool> resetPending { false };

    SilenceGate silence;

    Meters levelMeters;
};
