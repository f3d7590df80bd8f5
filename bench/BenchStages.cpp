/*
 * Times the reverb machine and the extras chain stage by stage on the CPU clock, and works out the
 * memory that their rate-dependent buffers take. At each host rate one buffer of repeatable noise
 * feeds the stages, and the fastest of the repeats becomes the figure. Stages that work at 48 or
 * 24 kHz are still divided by host frames, so the figures at one rate can be set against each
 * other. The extras run on chains of their own, once with everything off and once with everything
 * on.
 */
#include "BenchStages.h"

#include "extras/Extras.h"
#include "machine/Machine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <malloc.h>

namespace bench
{
namespace
{
constexpr double kRates[] { 44100.0, 48000.0, 96000.0 };
constexpr double kSeconds = 0.25;
constexpr size_t kBlock = 256;   // the blocks of process and of the extras' block forms

// CPU time of the whole process, so time spent waiting while other processes run is not counted.
double cpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

std::vector<float> noise (size_t n)
{
    std::vector<float> x (n);
    uint32_t s = 12345;
    for (auto& v : x)
    {
        s = s * 1664525u + 1013904223u;
        // The top 24 bits of the state fit a float exactly, and the scaling puts them between -0.3
        // and 0.3. The fixed seed makes each run time the same input.
        v = (static_cast<float> (s >> 8) * (1.0f / 16777216.0f) - 0.5f) * 0.6f;
    }
    return x;
}

vr::Params pluginDefaults()
{
    vr::Params p;
    p.noise = false;
    p.wetOnly = false;
    return p;
}

// The best over the repeats of the time one call of `run` takes, divided by `frames`.
double best (int repeats, double frames, const std::function<void()>& run)
{
    // repeats must be at least 1, as the minimum below is read from this list.
    std::vector<double> t;
    for (int r = 0; r < repeats; ++r)
    {
        const double t0 = cpuSeconds();
        run();
        t.push_back ((cpuSeconds() - t0) * 1e9 / frames);
    }
    // Interrupts and cold caches mostly add time, so the smallest repeat lies closest to the
    // code's own cost.
    return *std::min_element (t.begin(), t.end());
}

// glibc serves large requests by mmap and counts them in hblkhd, apart from uordblks. Both are
// summed so that a long delay line shows up whichever way it was allocated.
size_t heapInUse()
{
    const auto m = mallinfo2();
    return m.uordblks + m.hblkhd;
}
} // namespace

std::vector<Stage> measureStages (int repeats)
{
    // The code below fills these by position, 0 to 6, so adding or moving a stage here means
    // changing the indices there.
    std::vector<Stage> stages { { "Whole machine (`vr::Machine::process`, blocks of 256)", {} },
                                { "Resampling to and from 48 kHz", {} },
                                { "48 kHz band-limiting filters", {} },
                                { "Input converter and 24 kHz core with the program", {} },
                                { "of which the Reverb program", {} },
                                { kExtrasOff, {} },
                                { "Extras chain, every extra on", {} } };
    for (double rate : kRates)
    {
        // Rounded down to whole blocks, so the frames divided by are the frames processed: at 44.1
        // kHz, 11025 frames become 43 blocks, or 11008.
        const auto frames = static_cast<size_t> (kSeconds * rate) / kBlock * kBlock;
        const auto in = noise (frames);
        const double at48 = 48000.0 / rate;   // 48 kHz samples per host frame
        float l = 0.0f, r = 0.0f;
        // Results end in a volatile, so the compiler cannot drop the timed work as unused.
        volatile float sink = 0.0f;

        vr::Machine m;
        m.setParams (pluginDefaults());
        m.prepare (rate);
        std::vector<float> outL (kBlock), outR (kBlock), wet (kBlock), dry (kBlock);
        stages[0].nsPerFrame[rate] = best (repeats, static_cast<double> (frames), [&] {
            for (size_t at = 0; at + kBlock <= frames; at += kBlock)
                m.process (in.data() + at, outL.data(), outR.data(), wet.data(), dry.data(), static_cast<int> (kBlock));
            sink = outL[0] + outR[0];
        });

        double resampling = 0.0;
        // With at48k set there is no conversion to time, and the stage is recorded as 0.
        if (! m.at48k)
        {
            // As process runs them: host rate to 48 kHz over a block, then the block's 48 kHz samples back.
            vr::Resampler up, downL, downR;
            up.init (rate, 48000.0);
            downL.init (48000.0, rate);
            downR.init (48000.0, rate);
            // Room for one block's 48 kHz samples with two to spare: at 44.1 kHz, 278.6 rounds up
            // to 279 and gives 281; at 96 kHz, 128 gives 130.
            const auto most48 = static_cast<size_t> (std::ceil (kBlock * 48000.0 / rate)) + 2;
            std::vector<float> at48 (most48), minus48 (most48), backL (2 * kBlock + 8), backR (2 * kBlock + 8);
            std::vector<int32_t> made (kBlock), queued (most48);
            resampling = best (repeats, static_cast<double> (frames), [&] {
                for (size_t at = 0; at + kBlock <= frames; at += kBlock)
                {
                    const int32_t n48 = up.pushBlock (in.data() + at, static_cast<int> (kBlock), at48.data(), made.data());
                    // The negated copy gives the output pair a second channel that differs from
                    // the first.
                    for (int32_t j = 0; j < n48; ++j)
                        minus48[static_cast<size_t> (j)] = -at48[static_cast<size_t> (j)];
                    vr::Resampler::pushPairBlock (downL, downR, at48.data(), minus48.data(), n48, backL.data(),
                                                  backR.data(), queued.data());
                    l = backL[0] + backR[0];
                }
                sink = l;
            });
        }
        stages[1].nsPerFrame[rate] = resampling;

        const auto n48 = static_cast<size_t> (static_cast<double> (frames) * at48);
        auto inFilter = m.inFilter;
        auto outFilter = m.outFilter;
        stages[2].nsPerFrame[rate] = best (repeats, static_cast<double> (frames), [&] {
            for (size_t i = 0; i < n48; ++i)
            {
                // The noise is taken as it stands, not resampled. At 44.1 kHz n48 is 11981 against
                // 11008 frames, so the index wraps to the start; at 96 kHz only the first half of
                // the frames is read.
                double v = in[i % frames];
                for (auto& s : inFilter)
                    v = s.tick (v);
                // The core's rate is half of 48 kHz, so a new pair enters on even samples only and
                // tickZero fills the odd ones. The two later sections run on every sample.
                auto y = (i & 1) == 0 ? outFilter[0].tick (vr::Pair::fromFloats (static_cast<float> (v), static_cast<float> (-v)))
                                      : outFilter[0].tickZero();
                y = outFilter[2].tick (outFilter[1].tick (y));
                float a, b;
                y.toFloats (a, b);
                l = a + b;
            }
            sink = l;
        });

        // The core as process runs it: the input converter on each core step, then the program's steps
        // as a block, in runs of the Reverb's longest.
        const size_t n24 = n48 / 2;
        // Prepared at 48 kHz whatever the host rate, since the loops below drive the core steps
        // directly. The host rate then counts only through n24 and the divisor: 5990 steps for
        // 11008 frames at 44.1 kHz, 5952 for 23808 at 96 kHz.
        vr::Machine core;
        core.setParams (pluginDefaults());
        core.prepare (48000.0);
        constexpr size_t kRun = vr::Reverb::kMostSteps;
        std::vector<float> d (kRun), left (kRun), right (kRun);
        std::vector<double> pairs (2 * kRun);
        stages[3].nsPerFrame[rate] = best (repeats, static_cast<double> (frames), [&] {
            for (size_t i = 0; i < n24; i += kRun)
            {
                // n24 need not be a multiple of kRun, so the last run may be shorter.
                const size_t run = std::min (kRun, n24 - i);
                for (size_t k = 0; k < run; ++k)
                    d[k] = static_cast<float> (core.inputConverter (in[(i + k) % frames]));
                core.reverbSteps (d.data(), pairs.data(), static_cast<int> (run));
            }
            sink = static_cast<float> (pairs[0] + pairs[1]);
        });
        // The program alone, with the settings the core gives it at the defaults.
        const std::vector<int32_t> pre (kRun, core.predelayCur);
        const std::vector<float> noFade (kRun, 0.0f), rear (kRun, 1.0f - core.frontAmt);
        // These are pointers into the vectors above, which must keep their storage while the runs
        // last. d is refilled before each call and read through the same pointer.
        const vr::Reverb::Steps steps { d.data(), pre.data(), pre.data(), noFade.data(), rear.data() };
        stages[4].nsPerFrame[rate] = best (repeats, static_cast<double> (frames), [&] {
            for (size_t i = 0; i < n24; i += kRun)
            {
                const size_t run = std::min (kRun, n24 - i);
                // Plain noise goes straight in, so the input converter counted in stage 3 is left
                // out of this figure.
                for (size_t k = 0; k < run; ++k)
                    d[k] = in[(i + k) % frames];
                core.reverb.process (steps, left.data(), right.data(), static_cast<int> (run));
            }
            sink = left[0] + right[0];
        });

        for (bool allOn : { false, true })
        {
            // A new chain for each setting, so no delayed sound carries over from the pass with
            // the extras off.
            vx::Extras extras;
            vx::Settings s;
            if (allOn)
            {
                s.duck = 0.5f;
                s.lowCut = 200.0f;
                s.highCut = 6000.0f;
                s.width = 1.5f;
                s.preSeconds = 0.04;
            }
            extras.prepare (rate);
            extras.set (s);
            extras.reset();
            // As the renderer runs it: each step over a block of 256. The detector levels are the
            // renderer's own (its input meter reads them too), worked out here beforehand; the wet pair
            // is made from the delayed input only where an extra works on it.
            std::vector<float> level (frames), a (kBlock), b (kBlock);
            std::vector<double> gains (kBlock);
            for (size_t i = 0; i < frames; ++i)
                level[i] = std::fabs (in[i]);
            stages[allOn ? 6 : 5].nsPerFrame[rate] = best (repeats, static_cast<double> (frames), [&] {
                for (size_t at = 0; at + kBlock <= frames; at += kBlock)
                {
                    extras.preDelayBlock (in.data() + at, a.data(), static_cast<int> (kBlock));
                    // The result tells whether the gains need applying; when it is false the
                    // multiplications below are skipped.
                    const bool ducked = extras.duckGains (level.data() + at, gains.data(), static_cast<int> (kBlock));
                    // With the extras off b keeps its initial zeros, so the cost of making the
                    // pair falls only on the pass that needs it.
                    if (allOn)
                        for (size_t i = 0; i < kBlock; ++i)
                            b[i] = -a[i];
                    if (ducked)
                    {
                        for (size_t i = 0; i < kBlock; ++i)
                        {
                            a[i] = static_cast<float> (a[i] * gains[i]);
                            b[i] = static_cast<float> (b[i] * gains[i]);
                        }
                    }
                    extras.applyCutsBlock (a.data(), b.data(), static_cast<int> (kBlock));
                    extras.applyWidthBlock (a.data(), b.data(), static_cast<int> (kBlock));
                    l = a[0] + b[0];
                }
                sink = l;
            });
        }
        (void) sink;
    }
    return stages;
}

// Finds what prepare adds to the heap by reading the heap just before and just after it. The
// counts cover more than this thread's objects, so nothing else should allocate or free in
// between.
BufferBytes bufferBytes (double rate)
{
    BufferBytes b;
    {
        // The inner scope frees the chain before the machine's own readings begin.
        vx::Extras extras;
        const auto before = heapInUse();
        extras.prepare (rate);
        b.pre = static_cast<double> (heapInUse() - before);
    }
    {
        vr::Machine m;
        m.setParams (pluginDefaults());
        // Read after construction and setParams, so that only what prepare allocates is counted.
        const auto before = heapInUse();
        m.prepare (rate);
        b.machine = static_cast<double> (heapInUse() - before);
        // The renderer's dry path waits for the machine's resampling and its 4 internal samples.
        const double latency = m.latency + std::round (rate * 4.0 / 48000.0);
        // Worked out rather than measured: two lines of floats. The 4 internal samples come to 4
        // host samples at 44.1 kHz (3.675 rounded) and 8 at 96 kHz.
        b.dry = 2.0 * (latency + 1.0) * sizeof (float);
    }
    return b;
}
} // namespace bench
