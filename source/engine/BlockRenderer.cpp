// The block renderer: one host block through the machines, the extras chain and the dry/wet mix.
// process runs on the audio thread: nothing it calls allocates, locks or waits.
#include "BlockRenderer.h"

#include "GuardedMove.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace
{
constexpr double kDualRampSeconds = 0.03;

// Raises peak to the largest magnitude of n samples and adds the sum of their squares to energy, eight
// at a time: the largest is the same in any order, the sum is summed in eight parts (it only tells
// whether the output is quiet).
void addPeakAndEnergy (const float* x, int n, float& peak, float& energy) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 peaks[2] { _mm_set1_ps (peak), _mm_set1_ps (peak) };
    __m128 sums[2] { _mm_setzero_ps(), _mm_setzero_ps() };
    for (; i + 8 <= n; i += 8)
        for (int half = 0; half < 2; ++half)
        {
            const __m128 v = _mm_loadu_ps (x + i + 4 * half);
            peaks[half] = _mm_max_ps (peaks[half], _mm_and_ps (v, magnitude));
            sums[half] = _mm_add_ps (sums[half], _mm_mul_ps (v, v));
        }
    alignas (16) float lanes[2][4];
    _mm_store_ps (lanes[0], _mm_max_ps (peaks[0], peaks[1]));
    _mm_store_ps (lanes[1], _mm_add_ps (sums[0], sums[1]));
    peak = std::max (std::max (lanes[0][0], lanes[0][1]), std::max (lanes[0][2], lanes[0][3]));
    energy += (lanes[1][0] + lanes[1][1]) + (lanes[1][2] + lanes[1][3]);
#endif
    for (; i < n; ++i)
    {
        peak = std::max (peak, std::abs (x[i]));
        energy += x[i] * x[i];
    }
}

#if defined(__SSE__)
// Flushes denormals while a block renders, as the framework's ScopedNoDenormals does, but writes the
// control register (and puts it back) only when the host's thread does not flush them already.
class FlushDenormals
{
public:
    FlushDenormals() noexcept : saved (_mm_getcsr())
    {
        if ((saved & kFlush) != kFlush)
            _mm_setcsr (saved | kFlush);
    }
    ~FlushDenormals()
    {
        if ((saved & kFlush) != kFlush)
            _mm_setcsr (saved);
    }
    FlushDenormals (const FlushDenormals&) = delete;
    FlushDenormals& operator= (const FlushDenormals&) = delete;

private:
    static constexpr unsigned kFlush = 0x8040;   // flush to zero, denormals are zero
    const unsigned saved;
};
#else
using FlushDenormals = juce::ScopedNoDenormals;
#endif

// The mono sum of a wet pair keeps the level of each program's typical image.
float monoFactor (int program) noexcept
{
    switch (program)
    {
        case vr::kReverb:
        case vr::kSpace: return 1.0f;
        case vr::kChorus: return 0.70711f;
        default: return 0.5f;
    }
}

void raiseTo (std::atomic<float>& meter, float value) noexcept
{
    float seen = meter.load (std::memory_order_relaxed);
    while (value > seen && ! meter.compare_exchange_weak (seen, value, std::memory_order_release, std::memory_order_relaxed))
    {
    }
}
} // namespace

int BlockRenderer::prepare (double sampleRate, int inputs, int outputs, const BlockParams& params,
                            const Transport& transport)
{
    numIns = inputs;
    numOuts = outputs;

    sentParams1 = params.firstMachine();
    machine1.setParams (sentParams1);
    machine1.prepare (sampleRate);

    extras.prepare (sampleRate);
    extras.set (params.extras (transport));
    extras.reset();

    hostRate = sampleRate;
    rampLength = std::max (1, static_cast<int> (std::lround (hostRate * kDualRampSeconds)));
    // The extras and the machines now hold what params gives: the next block works it out afresh.
    records.invalidate();

    sentParams2 = params.secondMachine (sentParams1);
    machine2.setParams (sentParams2);
    machine2.prepare (sampleRate);

    secondRunning = false;
    const auto dual = params.dual();
    gain1.jump (dual.first);
    gain2.jump (dual.second);
    seriesAmount.jump (dual.series);
    feed1.jump (1.0f);
    feed2.jump (1.0f);
    if (params.flag (params::dual))
        secondRunning = true;

    // The dry path waits for the machine's resampling and its own 4 internal samples.
    dryLength = machine1.latency + static_cast<int> (std::round (sampleRate * 4.0 / 48000.0));
    dryL.prepare (dryLength);
    dryR.prepare (dryLength);

    // Everything has just been cleared: the first transport start finds every tail gone.
    silence.prepare (sampleRate, outputs);
    return dryLength;
}

void BlockRenderer::clearMachinesAndDryLines() noexcept
{
    machine1.reset();
    machine2.reset();
    dryL.clear();
    dryR.clear();
}

void BlockRenderer::clearSound() noexcept
{
    clearMachinesAndDryLines();
    extras.reset();
}

void BlockRenderer::process (juce::AudioBuffer<float>& buffer, const BlockParams& params, const Transport& transport,
                             bool offline)
{
    const FlushDenormals flushDenormals;

    if (buffer.getNumSamples() == 0 || numIns == 0 || buffer.getNumChannels() < numOuts)
        return;

    if (silence.beginBlock (transport, offline, params.on, params.flag (params::noise)) == SilenceGate::Start::clear)
        clearSound();
    // Only a pending request is taken: the exchange alone would write the flag every block.
    const bool reset = resetPending.load (std::memory_order_relaxed) && resetPending.exchange (false, std::memory_order_acq_rel);
    if (reset)
    {
        clearMachinesAndDryLines();
        silence.cleared();
    }


    // Back from pass-through, where both machines were reset. The first machine has not run since and
    // would take its new wet and dry gains at once: the dry signal would step from full level to its
    // mix gain (to nothing with wet only). It ramps instead, as it does when power goes off.
    const bool on = params.on;
    if (passThrough && on)
    {
        machine1.started = true;
        feed1.jump (0.0f);
        feed1.moveTo (1.0f, rampLength);
        feed2.jump (0.0f);
        feed2.moveTo (1.0f, rampLength);
    }

    // A machine takes a record only when it changed, the extras their settings likewise: the same
    // settings again leave them as they are.
    if (records.update (params, transport))
    {
        if (records.first() != sentParams1)
        {
            sentParams1 = records.first();
            machine1.setParams (sentParams1);
        }
        if (records.second() != sentParams2)
        {
            sentParams2 = records.second();
            machine2.setParams (sentParams2);
        }
        extras.set (records.extras());
    }
    if (reset)
    {
        extras.reset();
        secondRunning = false;
    }

    // While the machines sleep the ramps stand at their targets, as a fresh instance's do.
    const auto& dual = records.dual();
    if (reset || silence.asleep())
    {
        gain1.jump (dual.first);
        gain2.jump (dual.second);
        seriesAmount.jump (dual.series);
    }
    else
    {
        gain1.moveTo (dual.first, rampLength);
        gain2.moveTo (dual.second, rampLength);
        seriesAmount.moveTo (dual.series, rampLength);
    }

    if (params.flag (params::dual))
    {
        // Started with everything else by a reset, the second machine begins at full input; started
        // by Dual while the input plays, it is fed gradually.
        if (! secondRunning)
        {
            feed2.jump (reset ? 1.0f : 0.0f);
            feed2.moveTo (1.0f, rampLength);
        }
        secondRunning = true;
    }
    if (silence.asleep())
    {
        feed1.jump (1.0f);
        feed2.jump (1.0f);
    }

    BlockLevels levels;
    if (! on && machine1.wet == 0.0f && machine1.dry == 1.0f)
    {
        renderPassThrough (buffer, levels);
    }
    else
    {
        passThrough = false;
        const int n = buffer.getNumSamples();
        const int onset = silence.waitsForSound() ? SilenceGate::firstSound (buffer, numIns) : n;
        if (silence.asleep())
            renderDry (buffer, 0, onset, machine1.dry, levels);
        else
            renderMain (buffer, 0, onset, levels);
        if (onset < n)
        {
            // A render from silence, and the machines after their sleep, begin at the first sound,
            // wherever the host's blocks fall.
            clearSound();
            silence.sounded();
            renderMain (buffer, onset, n, levels);
        }
    }

    for (int ch = numOuts; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    publishMeters (levels.outputPeak);
    silence.endBlock (levels.inputPeak, levels.outputEnergy, buffer.getNumSamples(), params.flag (params::noise));

    if (secondRunning && ! params.flag (params::dual) && gain1.remaining == 0 && gain2.remaining == 0
        && gain1.current == 1.0f && gain2.current == 0.0f)
    {
        secondRunning = false;
        machine2.reset();
    }
}

void BlockRenderer::renderMain (juce::AudioBuffer<float>& buffer, int start, int end, BlockLevels& levels)
{
    // Stereo output runs stage by stage over chunks; mono output sample by sample, as its mono sum
    // follows the program, which can change within a chunk at the end of its fade-out.
    const int chunk = numOuts == 2 ? vr::Machine::kChunk : 1;
    for (int from = start; from < end; from += chunk)
        renderChunk (buffer, from, std::min (end, from + chunk), levels);
}

void BlockRenderer::renderChunk (juce::AudioBuffer<float>& buffer, int start, int end, BlockLevels& levels)
{
    float inputPeak = levels.inputPeak;
    float blockPeak = levels.outputPeak;
    float energy = 0.0f;
    const float* inLeft = buffer.getReadPointer (0);
    const float* inRight = buffer.getReadPointer (numIns - 1);
    float* outLeft = buffer.getWritePointer (0);
    float* outRight = buffer.getWritePointer (numOuts - 1);
    const int n = end - start;
    const auto count = static_cast<size_t> (n);
    Scratch& s = scratch;

    inputPeak = std::max (inputPeak, moveClearingNonFinite (inLeft + start, s.inL.data(), n));
    if (numIns == 2)
    {
        inputPeak = std::max (inputPeak, moveClearingNonFinite (inRight + start, s.inR.data(), n));
        for (size_t k = 0; k < count; ++k)
        {
            s.delayed[k] = (s.inL[k] + s.inR[k]) * 0.5f;
            s.level[k] = std::max (std::abs (s.inL[k]), std::abs (s.inR[k]));
        }
    }
    else
    {
        std::copy_n (s.inL.begin(), n, s.inR.begin());
        std::copy_n (s.inL.begin(), n, s.delayed.begin());
        for (size_t k = 0; k < count; ++k)
            s.level[k] = std::abs (s.inL[k]);
    }
    extras.preDelayBlock (s.delayed.data(), s.delayed.data(), n);
    feed1.advance (s.in1.data(), n);
    for (size_t k = 0; k < count; ++k)
        s.in1[k] = s.delayed[k] * s.in1[k];
    // In parallel, with both feeds open, the two machines get the very same input all through the chunk.
    const bool sameInput = secondRunning && shareInputStages && seriesAmount.current == 0.0f && seriesAmount.remaining == 0
                        && feed2.current == 1.0f && feed2.remaining == 0 && feed1.current == 1.0f && feed1.remaining == 0;
    const vr::Machine::Outputs first { s.left.data(), s.right.data(), s.wet.data(), s.dry.data() };
    const vr::Machine::Outputs second { s.left2.data(), s.right2.data(), s.wet2.data(), s.dry2.data() };
    if (sameInput)
        vr::Machine::processTwins (machine1, machine2, s.in1.data(), first, second, n);
    else
        machine1.process (s.in1.data(), first.left, first.right, first.wetGains, first.dryGains, n);

    if (secondRunning)
    {
        gain1.advance (s.gain1.data(), n);
        gain2.advance (s.gain2.data(), n);
        if (! sameInput)
        {
            for (size_t k = 0; k < count; ++k)
            {
                const float series = seriesAmount.advance();
                float input = s.delayed[k];
                if (series != 0.0f)
                {
                    const float m = (s.left[k] + s.right[k]) * 0.5f;
                    input = series == 1.0f ? m : series * m + (1.0f - series) * input;
                }
                s.in2[k] = input * feed2.advance();
            }
            machine2.process (s.in2.data(), second.left, second.right, second.wetGains, second.dryGains, n);
        }
        for (size_t k = 0; k < count; ++k)
        {
            s.left[k] = s.gain1[k] * s.left[k] + s.gain2[k] * s.left2[k];
            s.right[k] = s.gain1[k] * s.right[k] + s.gain2[k] * s.right2[k];
        }
    }

    if (extras.duckGains (s.level.data(), s.duck.data(), n))
    {
        for (size_t k = 0; k < count; ++k)
        {
            if (s.duck[k] != 1.0)
            {
                s.left[k] = static_cast<float> (s.left[k] * s.duck[k]);
                s.right[k] = static_cast<float> (s.right[k] * s.duck[k]);
            }
        }
    }
    extras.applyCutsBlock (s.left.data(), s.right.data(), n);
    if (numOuts == 2)
        extras.applyWidthBlock (s.left.data(), s.right.data(), n);

    // The dry lines, then the mix, then the output's peak and energy, each over the chunk.
    dryL.delay (s.inL.data(), n);
    dryR.delay (s.inR.data(), n);
    float* const left = outLeft + start;
    float* const right = outRight + start;
    if (numOuts == 2)
    {
        for (size_t k = 0; k < count; ++k)
        {
            left[k] = s.dry[k] * s.inL[k] + s.wet[k] * s.left[k];
            right[k] = s.dry[k] * s.inR[k] + s.wet[k] * s.right[k];
        }
        addPeakAndEnergy (left, n, blockPeak, energy);
        addPeakAndEnergy (right, n, blockPeak, energy);
    }
    else
    {
        // A chunk of one sample: the program is the one its mono sum follows.
        for (size_t k = 0; k < count; ++k)
        {
            left[k] = s.dry[k] * s.inL[k] + s.wet[k] * monoFactor (machine1.programNow) * (s.left[k] + s.right[k]);
            blockPeak = std::max (blockPeak, std::abs (left[k]));
            energy += left[k] * left[k];
        }
    }
    levels.inputPeak = inputPeak;
    levels.outputPeak = blockPeak;
    levels.outputEnergy += energy;
}

void BlockRenderer::renderPassThrough (juce::AudioBuffer<float>& buffer, BlockLevels& levels)
{
    if (! passThrough)
    {
        machine1.reset();
        machine2.reset();
    }
    passThrough = true;
    renderDry (buffer, 0, buffer.getNumSamples(), 1.0f, levels);
}

void BlockRenderer::renderDry (juce::AudioBuffer<float>& buffer, int start, int end, float gain, BlockLevels& levels)
{
    // The right channel first: with one input channel it reads the buffer that the left one writes.
    const int n = end - start;
    if (n <= 0)
        return;
    const float* inRight = buffer.getReadPointer (numIns - 1) + start;
    float* outRight = numOuts == 2 ? buffer.getWritePointer (1) + start : nullptr;
    float* outLeft = buffer.getWritePointer (0) + start;
    float inputPeak = 0.0f;
    float blockPeak = dryR.process (inRight, outRight, n, inputPeak);
    blockPeak = std::max (blockPeak, dryL.process (outLeft, outLeft, n, inputPeak));
    if (gain != 1.0f)
    {
        for (float* out : { outLeft, outRight })
            if (out != nullptr)
                for (int i = 0; i < n; ++i)
                    out[i] *= gain;
        blockPeak *= std::abs (gain);
    }
    levels.inputPeak = std::max (levels.inputPeak, inputPeak);
    levels.outputPeak = std::max (levels.outputPeak, blockPeak);
    // An upper bound is enough for the quiet test: the block counts as quiet only below the floor.
    levels.outputEnergy += static_cast<double> (blockPeak) * blockPeak * numOuts * n;
}

void BlockRenderer::publishMeters (float blockPeak)
{
    auto takeMeter = [] (vr::Machine& m, int& clips) {
        const auto ratio = static_cast<float> (m.peak / m.clipLevel);
        m.peak = 0.0;
        clips += m.clips;
        m.clips = 0;
        return ratio;
    };

    int clips = 0;
    float level = takeMeter (machine1, clips);
    if (secondRunning)
        level = std::max (level, takeMeter (machine2, clips));

    raiseTo (levelMeters.inputLevel, level);
    raiseTo (levelMeters.outputPeak, blockPeak);
    if (clips != 0)
        levelMeters.clipCount.fetch_add (clips, std::memory_order_relaxed);
}
