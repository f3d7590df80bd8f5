#pragma once

#include "BlockParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Watches a plug-in's input and output for silence, and says what follows from it for the machines.
//
// Quiet: input and output have stayed below the quiet levels for kHoldSeconds, longer than any sound
// can wait inside without reaching the output, so every tail is gone.
//
// Asleep: quiet, and heard to be so since the instance was prepared or reset, with power on and the
// converters' hiss off. The machines then stop computing (the renderer passes only the dry path) until
// the next sound, which starts them from their cleared state as a fresh instance starts; so does
// anything else that ends the sleep (power off, hiss on). A fresh or reset instance runs its machines
// from its first sample, as it always has, until it has heard the hold's length of silence.
//
// Renders from silence repeat: when the host starts a render (its transport starts, or an offline
// render begins) while quiet, the machines are cleared at the render's start and again at its first
// sound, so from there on their random generators, sweeps and hiss run exactly as a fresh instance's
// do, however the host cut its blocks or pre-rolled before.
class SilenceGate
{
public:
    static constexpr double kHoldSeconds = 3.0;

    // Quiet levels: input peak, and output RMS without and with the hiss (whose floor lies at
    // -88 dBFS RMS from the loudest program).
    static constexpr float kInputPeak = 1.0e-5f;        // -100 dBFS
    static constexpr double kOutputRms = 1.0e-5;        // -100 dBFS
    static constexpr double kOutputRmsHiss = 1.0e-4;    // -80 dBFS

    // Everything has just been cleared: quiet, not yet asleep.
    void prepare (double sampleRate, int outputs);

    // What the renderer must do at the top of a block, before it renders anything.
    enum class Start
    {
        asItWas,
        clear,   // clear the machines, the dry lines and the extras chain
    };
    // Called once at the top of each block with what the block runs under.
    Start beginBlock (const Transport& transport, bool offline, bool on, bool noise) noexcept;

    // Everything was cleared by a reset: quiet again, not yet asleep.
    void cleared() noexcept
    {
        quietSamples = hold;
        heardQuiet = 0;
    }

    // Whether the machines are stopped in this block until its first sound.
    bool asleep() const noexcept { return sleeping; }
    // Whether the block's first sound must start the machines from their cleared state.
    bool waitsForSound() const noexcept { return sleeping || armed; }
    // The first sample of the block with sound at the input (of the first `inputs` channels), or the
    // block's length.
    static int firstSound (const juce::AudioBuffer<float>& buffer, int inputs) noexcept;
    // The renderer cleared everything at the first sound and renders the rest of the block.
    void sounded() noexcept { sleeping = armed = false; }

    // After the block: its input peak, output energy (sum of the squares of every output sample) and
    // length.
    void endBlock (float inputPeak, double outputEnergy, int numSamples, bool noise) noexcept;

private:
    bool quiet() const noexcept { return quietSamples >= hold; }

    int outs = 2;
    int hold = 0;
    // Host samples of silence in and out, up to hold: a clear counts as a whole hold of it, while
    // heardQuiet counts only what was heard since.
    int quietSamples = 0;
    int heardQuiet = 0;
    bool sleeping = false;
    // A render started from silence and waits for its first sound; any sound out before it (which a
    // silence that long rules out) disarms it.
    bool armed = false;
    bool wasPlaying = false;
    bool wasOffline = false;
};
