#include "Converter.h"
#include "Cpu.h"
#include "Machine.h"

#include <algorithm>
#if VR_CPU_DISPATCH
#include <immintrin.h>
#endif

namespace vr
{
namespace
{
// Band-limiting cascades at 48 kHz (b0, b1, b2, a1, a2 per section): sixth-order elliptic-type
// low-passes with unity gain at DC. The input one is 3 dB down at 11.19 kHz and keeps the 24 kHz core
// free of aliases; the output one (3 dB at 11.26 kHz) removes the images of the zero insertion.
constexpr double kInFilter[3][5] {
    { 0.641659276667, 0.282914103329, 0.641659276667, -0.241994948342, 0.808227605006 },
    { 0.325101859296, 0.349800530342, 0.325101859296, -0.380496421502, 0.380500670436 },
    { 0.250744984843, 0.49617950009, 0.250744984843, 0.049617221008, -0.051947751233 },
};
constexpr double kOutFilter[3][5] {
    { 0.643885927418, 0.354198533819, 0.643885927418, -0.216453981992, 0.858424370647 },
    { 0.33190738012, 0.449674162963, 0.33190738012, -0.451588639456, 0.56507756266 },
    { 0.102741092192, 0.205482184383, 0.102741092192, -0.897781333205, 0.308745701972 },
};

// Every slew of the core (crossfade fractions, program fades, FRONT/REAR) moves 1/1200 per core
// sample: 50 ms from end to end.
constexpr float kFadeStep = 0.00083333335f;
constexpr int32_t kCrossfadeLength = 1200;

// The scheduler's 100 ms cycle and its two decision points within it.
constexpr int64_t kCycle = 2400;
constexpr int64_t kLeverPoint = 1560;  // left delay, echo time, predelay request
constexpr int64_t kRightPoint = 360;   // predelay start, right delay

// Output DC blockers: one-pole high-passes of about 3.8 Hz, then the gain that restores the level
// lost to the zero insertion and the output filter.
constexpr double kDcCoef = 0.0010048;
constexpr float kOutputGain = 2.08666f;

void endOrAdvance (int32_t& counter, int32_t& current, int32_t next) noexcept
{
    if (counter == 0)
        return;
    if (counter >= kCrossfadeLength)
    {
        current = next;
        counter = 0;
    }
    else
    {
        ++counter;
    }
}
} // namespace

// The output converter's and the DC blockers' states, each a {left, right} pair, held in registers
// while they run.
struct Machine::OutputStates
{
    Pair emphX, emphY, deX, deY;
    Pair dc[4];
};

// The output converter and then the DC blockers on one pair, both channels side by side.
struct Machine::OutputChain
{
    Pair gain, zero, pole, low, high, coef;

    Pair run (Pair x, OutputStates& s) const noexcept
    {
        const Pair e = converter::preEmphasis (x, s.emphX, s.emphY, gain, zero, pole);
        // The converter hands on a float per channel.
        Pair v = converter::deEmphasis (e.clamp (low, high), s.deX, s.deY, gain, zero, pole).toFloatPrecision();
        for (auto& state : s.dc)
        {
            state = state + (v - state) * coef;
            v = v - state;
        }
        return v.toFloatTimes (kOutputGain);
    }
};

void Machine::setFilters()
{
    for (size_t k = 0; k < 3; ++k)
    {
        inFilter[k].setParams (kInFilter[k]);
        outFilter[k].setParams (kOutFilter[k]);
        inFilter[k].reset();
        outFilter[k].reset();
    }
}

void Machine::tick48 (float in, float& outL, float& outR)
{
    double v = in;
    for (auto& s : inFilter)
        v = s.tick (v);

    // The core runs on every other 48 kHz sample; in between the output filters get zeros.
    Pair y;
    if (oddSample)
    {
        y = outFilter[0].tickZero();
    }
    else
    {
        const double d = inputConverter (static_cast<float> (v));
        float left, right;
        coreStep (static_cast<float> (d), left, right);
        y = outFilter[0].tick (outputChain (Pair::fromFloats (left, right)));
    }
    oddSample = ! oddSample;

    y = outFilter[1].tick (y);
    y = outFilter[2].tick (y);
    y.toFloats (outL, outR);
}

void Machine::run48 (const float* in, float* outL, float* outR, int n) noexcept
{
    filterAndConvert (in, n);
    convertOutput (n);
    filterOutput (outL, outR, n);
}

VR_CLONED void Machine::filterAndConvert (const float* in, int n) noexcept
{
    // The input filter on every sample, keeping those of the core steps: the samples where oddSample
    // is false, the first of them at `first`.
    const int first = firstCoreStep();
    {
        Biquad s0 = inFilter[0], s1 = inFilter[1], s2 = inFilter[2];
        for (int i = 0; i < n; ++i)
        {
            const double v = s2.tick (s1.tick (s0.tick (in[i])));
            if (((i - first) & 1) == 0)
                coreIn[static_cast<size_t> ((i - first) / 2)] = static_cast<float> (v);
        }
        inFilter = { s0, s1, s2 };
    }

    // The converters and the core, each over every core step of the block in turn: only the core has
    // feedback of its own across steps.
    const int steps = coreSteps (n);
    InputStates states = loadInputStates();
    for (int k = 0; k < steps; ++k)
        coreIn[static_cast<size_t> (k)] = static_cast<float> (convertInput (coreIn[static_cast<size_t> (k)], states));
    storeInputStates (states);
}

void Machine::takeFilterAndConvert (const Machine& lead, int n) noexcept
{
    for (size_t k = 0; k < inFilter.size(); ++k)
    {
        inFilter[k].z1 = lead.inFilter[k].z1;
        inFilter[k].z2 = lead.inFilter[k].z2;
    }
    storeInputStates (lead.loadInputStates());
    std::copy_n (lead.coreIn.begin(), coreSteps (n), coreIn.begin());
}

void Machine::convertOutput (int n) noexcept
{
    runCore (n);
    chainOutput (n);
}

void Machine::runCore (int n) noexcept
{
    const int steps = coreSteps (n);
    // The Reverb and the Chorus with no program change to come run their steps as a block: the
    // Reverb's schedule, which does not hear the program, first, then the program over them all.
    const bool noChangePending = programState == 0 && params.program == programNow;
    if (noChangePending && programNow == kReverb)
    {
        reverbSteps (coreIn.data(), coreOut.data(), steps);
    }
    else if (noChangePending && programNow == kChorus)
    {
        chorusSteps (coreIn.data(), coreOut.data(), steps);
    }
    else
    {
        for (int k = 0; k < steps; ++k)
        {
            float left, right;
            coreStep (coreIn[static_cast<size_t> (k)], left, right);
            Pair::fromFloats (left, right).store (coreOut.data() + 2 * k);
        }
    }
}

VR_CLONED void Machine::chainOutput (int n) noexcept
{
    const int steps = coreSteps (n);
    const OutputChain chain = outputChainSetup();
    OutputStates states = loadOutputStates();
    for (int k = 0; k < steps; ++k)
        chain.run (Pair::load (coreOut.data() + 2 * k), states).store (coreOut.data() + 2 * k);
    storeOutputStates (states);
}

VR_CLONED void Machine::filterOutput (float* outL, float* outR, int n) noexcept
{
    // In between the core steps the output filter gets zeros.
    const int first = firstCoreStep();
    auto s0 = outFilter[0].start(), s1 = outFilter[1].start(), s2 = outFilter[2].start();
    for (int i = 0; i < n; ++i)
    {
        const Pair x = ((i - first) & 1) == 0 ? s0.tick (Pair::load (coreOut.data() + (i - first)))
                                               : s0.tickZero();
        s2.tick (s1.tick (x)).toFloats (outL[i], outR[i]);
    }
    outFilter[0].keep (s0);
    outFilter[1].keep (s1);
    outFilter[2].keep (s2);
    if (n % 2 != 0)
        oddSample = ! oddSample;
}

#if VR_CPU_DISPATCH
namespace
{
// The output filter of two machines whose core steps fall alike, in the four lanes of one register:
// {left, right} of the first and of the second. Each lane runs the very operations of filterOutput
// in their order (no fused multiply-adds: the function may use AVX alone), so each machine gets bit
// for bit what its own filter gives.
[[gnu::target ("avx")]] void filterOutputAvx (std::array<StereoBiquad, 3>& one, std::array<StereoBiquad, 3>& two,
                                              const double* coreOne, const double* coreTwo, int first, int n,
                                              float* outL1, float* outR1, float* outL2, float* outR2) noexcept
{
    __m256d b0[3], c1[3], c2[3], a1[3], a2[3], z1[3], z2[3];
    for (size_t k = 0; k < 3; ++k)
    {
        const StereoBiquad& f = one[k];
        b0[k] = _mm256_set1_pd (f.b0);
        c1[k] = _mm256_set1_pd (f.c1);
        c2[k] = _mm256_set1_pd (f.c2);
        a1[k] = _mm256_set1_pd (f.a1);
        a2[k] = _mm256_set1_pd (f.a2);
        z1[k] = _mm256_setr_pd (f.z1[0], f.z1[1], two[k].z1[0], two[k].z1[1]);
        z2[k] = _mm256_setr_pd (f.z2[0], f.z2[1], two[k].z2[0], two[k].z2[1]);
    }
    const __m256d zero = _mm256_setzero_pd();
    for (int i = 0; i < n; ++i)
    {
        const bool step = ((i - first) & 1) == 0;
        __m256d x = step ? _mm256_set_m128d (_mm_load_pd (coreTwo + (i - first)), _mm_load_pd (coreOne + (i - first)))
                         : zero;
        // StereoBiquad::Running::tick, section by section.
        for (size_t k = 0; k < 3; ++k)
        {
            const __m256d y = _mm256_add_pd (_mm256_mul_pd (b0[k], x), z1[k]);
            const __m256d next1 = _mm256_sub_pd (_mm256_add_pd (z2[k], _mm256_mul_pd (c1[k], x)), _mm256_mul_pd (a1[k], z1[k]));
            z2[k] = _mm256_sub_pd (_mm256_mul_pd (c2[k], x), _mm256_mul_pd (a2[k], z1[k]));
            z1[k] = next1;
            x = y;
        }
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, _mm256_cvtpd_ps (x));
        outL1[i] = lanes[0];
        outR1[i] = lanes[1];
        outL2[i] = lanes[2];
        outR2[i] = lanes[3];
    }
    for (size_t k = 0; k < 3; ++k)
    {
        alignas (32) double states[2][4];
        _mm256_store_pd (states[0], z1[k]);
        _mm256_store_pd (states[1], z2[k]);
        std::copy_n (states[0], 2, one[k].z1);
        std::copy_n (states[0] + 2, 2, two[k].z1);
        std::copy_n (states[1], 2, one[k].z2);
        std::copy_n (states[1] + 2, 2, two[k].z2);
    }
}
} // namespace
#endif

#if VR_CPU_DISPATCH
namespace
{
// What one machine's output converter and DC blockers work with: coefficients, and states as
// {left, right} pairs in memory.
struct ChainPlaces
{
    double gain, zero, pole, clip;
    double *emphX, *emphY, *deX, *deY, *dc[4];
    double* core;
};

// A value of each machine in two lanes; a {left, right} pair of each, in memory and back.
[[gnu::target ("avx")]] inline __m256d twoLanes (double one, double two) noexcept
{
    return _mm256_setr_pd (one, one, two, two);
}

[[gnu::target ("avx")]] inline __m256d loadPairs (const double* one, const double* two) noexcept
{
    return _mm256_set_m128d (_mm_load_pd (two), _mm_load_pd (one));
}

[[gnu::target ("avx")]] inline void storePairs (__m256d v, double* one, double* two) noexcept
{
    _mm_store_pd (one, _mm256_castpd256_pd128 (v));
    _mm_store_pd (two, _mm256_extractf128_pd (v, 1));
}

// The output converter and DC blockers of two machines in the four lanes of one register: {left,
// right} of the first and of the second, each lane the very operations of OutputChain::run in their
// order (no fused multiply-adds), so each machine gets bit for bit what its own chain gives.
[[gnu::target ("avx")]] void chainOutputAvx (const ChainPlaces& one, const ChainPlaces& two, int steps, float outputGain) noexcept
{
    const __m256d gain = twoLanes (one.gain, two.gain), zero = twoLanes (one.zero, two.zero), pole = twoLanes (one.pole, two.pole);
    const __m256d high = twoLanes (one.clip, two.clip), low = twoLanes (-one.clip, -two.clip);
    const __m256d coef = _mm256_set1_pd (kDcCoef);
    const __m128 g = _mm_set1_ps (outputGain);
    __m256d emphX = loadPairs (one.emphX, two.emphX), emphY = loadPairs (one.emphY, two.emphY);
    __m256d deX = loadPairs (one.deX, two.deX), deY = loadPairs (one.deY, two.deY);
    __m256d dc[4];
    for (size_t k = 0; k < 4; ++k)
        dc[k] = loadPairs (one.dc[k], two.dc[k]);
    for (int k = 0; k < steps; ++k)
    {
        const __m256d x = loadPairs (one.core + 2 * k, two.core + 2 * k);
        // converter::preEmphasis, the clamp, converter::deEmphasis.
        const __m256d e = _mm256_add_pd (_mm256_mul_pd (gain, _mm256_sub_pd (x, _mm256_mul_pd (zero, emphX))),
                                         _mm256_mul_pd (pole, emphY));
        emphX = x;
        emphY = e;
        const __m256d clamped = _mm256_min_pd (high, _mm256_max_pd (low, e));
        const __m256d d = _mm256_add_pd (_mm256_div_pd (_mm256_sub_pd (clamped, _mm256_mul_pd (pole, deX)), gain),
                                         _mm256_mul_pd (zero, deY));
        deX = clamped;
        deY = d;
        __m256d v = _mm256_cvtps_pd (_mm256_cvtpd_ps (d));
        for (auto& state : dc)
        {
            state = _mm256_add_pd (state, _mm256_mul_pd (_mm256_sub_pd (v, state), coef));
            v = _mm256_sub_pd (v, state);
        }
        storePairs (_mm256_cvtps_pd (_mm_mul_ps (_mm256_cvtpd_ps (v), g)), one.core + 2 * k, two.core + 2 * k);
    }
    storePairs (emphX, one.emphX, two.emphX);
    storePairs (emphY, one.emphY, two.emphY);
    storePairs (deX, one.deX, two.deX);
    storePairs (deY, one.deY, two.deY);
    for (size_t k = 0; k < 4; ++k)
        storePairs (dc[k], one.dc[k], two.dc[k]);
}
} // namespace
#endif

void Machine::chainOutputTwins (Machine& one, Machine& two, int n) noexcept
{
#if VR_CPU_DISPATCH
    if (cpu::hasAvx() && one.oddSample == two.oddSample)
    {
        auto places = [] (Machine& m) {
            return ChainPlaces { m.emphGain, m.emphA, m.emphB, m.clipLevel, m.outEmphX.data(), m.outEmphY.data(),
                                 m.outDeX.data(), m.outDeY.data(),
                                 { m.dc[0].data(), m.dc[1].data(), m.dc[2].data(), m.dc[3].data() }, m.coreOut.data() };
        };
        chainOutputAvx (places (one), places (two), one.coreSteps (n), kOutputGain);
        return;
    }
#endif
    one.chainOutput (n);
    two.chainOutput (n);
}

void Machine::filterOutputTwins (Machine& one, Machine& two, const Outputs& outOne, const Outputs& outTwo, int n) noexcept
{
#if VR_CPU_DISPATCH
    if (cpu::hasAvx() && one.oddSample == two.oddSample)
    {
        filterOutputAvx (one.outFilter, two.outFilter, one.coreOut.data(), two.coreOut.data(), one.firstCoreStep(), n,
                         outOne.left, outOne.right, outTwo.left, outTwo.right);
        if (n % 2 != 0)
        {
            one.oddSample = ! one.oddSample;
            two.oddSample = ! two.oddSample;
        }
        return;
    }
#endif
    one.filterOutput (outOne.left, outOne.right, n);
    two.filterOutput (outTwo.left, outTwo.right, n);
}

void Machine::coreStep (float d, float& left, float& right) noexcept
{
    scheduleStep();
    runProgram (inFade * d, left, right);
    left = outFade * left;
    right = outFade * right;
}

void Machine::scheduleStep() noexcept
{
    advanceCrossfades();
    runScheduler();
    if (sinceRFade < kSinceRFadeMax)
        ++sinceRFade;
    slewOutputs();
    advanceProgramFade();
    for (auto& generator : drift)
        generator.tick();
}

int Machine::steadySteps (int n) const noexcept
{
    const float outputsTarget = params.outputs != 0 ? 1.0f : 0.0f;
    if (ldelayFade != 0 || rdelayFade != 0 || predelayFade != 0 || echoFade != 0 || frontAmt != outputsTarget
        || programState != 0 || params.program != programNow)
        return 0;
    const int64_t t = sampleCount % kCycle;
    const int64_t toLever = (kLeverPoint - t + kCycle) % kCycle;
    const int64_t toRight = (kRightPoint - t + kCycle) % kCycle;
    return static_cast<int> (std::min ({ static_cast<int64_t> (n), toLever, toRight }));
}

void Machine::skipSteady (int n, double (*smooth)[4]) noexcept
{
    sampleCount += n;
    sinceRFade = std::min (sinceRFade + n, kSinceRFadeMax);
    tickFour (drift, n, smooth);
}

VR_CLONED void Machine::reverbSteps (const float* d, double* out, int n) noexcept
{
    constexpr int most = Reverb::kMostSteps;
    for (int done = 0; done < n;)
    {
        const int run = std::min (n - done, most);
        float x[most], preFrac[most], rearAmt[most], left[most], right[most];
        int32_t pre[most], preNext[most];
        for (int k = 0; k < run;)
        {
            // Steady steps all see the state the schedule leaves them in.
            const int steady = steadySteps (run - k);
            const int end = k + std::max (steady, 1);
            if (steady == 0)
                scheduleStep();
            else
                skipSteady (steady, nullptr);
            for (; k < end; ++k)
            {
                x[k] = inFade * d[done + k];
                pre[k] = predelayCur;
                preNext[k] = predelayNext;
                preFrac[k] = fadeFraction (predelayFade);
                rearAmt[k] = 1.0f - frontAmt;
            }
        }
        reverb.process ({ x, pre, preNext, preFrac, rearAmt }, left, right, run);
        for (int k = 0; k < run; ++k)
            Pair::fromFloats (outFade * left[k], outFade * right[k]).store (out + 2 * (done + k));
        done += run;
    }
}

double Machine::inputConverter (float x) noexcept
{
    InputStates states = loadInputStates();
    const double d = convertInput (x, states);
    storeInputStates (states);
    return d;
}

Machine::InputStates Machine::loadInputStates() const noexcept
{
    return { inEmphX, inEmphY, inDeX, inDeY, peak, hissRng, range, rangeHold, clips };
}

void Machine::storeInputStates (const InputStates& s) noexcept
{
    inEmphX = s.emphX;
    inEmphY = s.emphY;
    inDeX = s.deX;
    inDeY = s.deY;
    peak = s.peak;
    hissRng = s.hissRng;
    range = s.range;
    rangeHold = s.rangeHold;
    clips = s.clips;
}

double Machine::convertInput (float x, InputStates& s) const noexcept
{
    double e = converter::preEmphasis (x, s.emphX, s.emphY, emphGain, emphA, emphB);
    const double a = std::fabs (e);
    if (a > s.peak)
        s.peak = a;

    // The range rises at once and falls only after a hold without a rise.
    const int32_t wanted = converter::rangeFor (a, clipLevel);
    const int32_t held = s.rangeHold - 1;
    const bool renew = wanted > s.range || held <= 0;
    s.range = renew ? wanted : s.range;
    s.rangeHold = renew ? kRangeHold : held;

    if (hissOn)
        e += converter::hiss (s.hissRng) * hissLevel * s.range;

    if (e > clipLevel || e < -clipLevel)
    {
        ++s.clips;
        e = std::clamp (e, -clipLevel, clipLevel);
    }
    return converter::deEmphasis (e, s.deX, s.deY, emphGain, emphA, emphB);
}

Pair Machine::outputChain (Pair x) noexcept
{
    OutputStates states = loadOutputStates();
    const Pair y = outputChainSetup().run (x, states);
    storeOutputStates (states);
    return y;
}

Machine::OutputChain Machine::outputChainSetup() const noexcept
{
    return { Pair::both (emphGain), Pair::both (emphA), Pair::both (emphB), Pair::both (-clipLevel),
             Pair::both (clipLevel), Pair::both (kDcCoef) };
}

Machine::OutputStates Machine::loadOutputStates() const noexcept
{
    return { Pair::load (outEmphX.data()), Pair::load (outEmphY.data()), Pair::load (outDeX.data()),
             Pair::load (outDeY.data()),
             { Pair::load (dc[0].data()), Pair::load (dc[1].data()), Pair::load (dc[2].data()), Pair::load (dc[3].data()) } };
}

void Machine::storeOutputStates (const OutputStates& s) noexcept
{
    s.emphX.store (outEmphX.data());
    s.emphY.store (outEmphY.data());
    s.deX.store (outDeX.data());
    s.deY.store (outDeY.data());
    for (size_t k = 0; k < dc.size(); ++k)
        s.dc[k].store (dc[k].data());
}

float Machine::fadeFraction (int32_t c) noexcept
{
    return c != 0 ? static_cast<float> (c - 1) * kFadeStep : 0.0f;
}

void Machine::advanceCrossfades() noexcept
{
    endOrAdvance (ldelayFade, ldelayCur, ldelayNext);
    endOrAdvance (rdelayFade, rdelayCur, rdelayNext);
    endOrAdvance (predelayFade, predelayCur, predelayNext);
    endOrAdvance (echoFade, echoCur, echoNext);
}

// Lever changes are applied one at a time at fixed points of the cycle, so that at most one delay is
// being crossfaded when the predelay moves: the predelay waits for the delays around it to settle.
void Machine::runScheduler() noexcept
{
    const int64_t t = sampleCount % kCycle;
    ++sampleCount;

    if (t == kLeverPoint)
    {
        if (ldelayCur != ldelayTarget && ldelayFade == 0 && predelayFade == 0)
        {
            ldelayNext = ldelayTarget;
            ldelayFade = 1;
        }
        else if (echoCur != echoTarget && echoFade == 0 && predelayFade == 0)
        {
            echoNext = echoTarget;
            echoFade = 1;
        }
        else if (predelayCur != predelayTarget && ! prePending)
        {
            prePending = true;
            predelayWait = (rdelayCur == rdelayTarget && sinceRFade >= kCycle) ? 0 : 2;
        }
    }
    else if (t == kRightPoint)
    {
        if (prePending)
        {
            if (predelayWait == 0 && ldelayFade == 0 && rdelayFade == 0)
            {
                prePending = false;
                if (predelayCur != predelayTarget)
                {
                    predelayNext = predelayTarget;
                    predelayFade = 1;
                }
                return;
            }
            if (predelayWait > 0)
                --predelayWait;
        }
        if (rdelayCur != rdelayTarget && rdelayFade == 0 && predelayFade == 0)
        {
            rdelayNext = rdelayTarget;
            rdelayFade = 1;
            sinceRFade = 0;
        }
    }
}

void Machine::slewOutputs() noexcept
{
    const float target = params.outputs != 0 ? 1.0f : 0.0f;
    if (frontAmt < target)
        frontAmt = std::min (frontAmt + kFadeStep, target);
    else if (frontAmt > target)
        frontAmt = std::max (frontAmt - kFadeStep, target);
}

// The old program fades out while it keeps running; the new one starts from empty memories and fades
// in. A change that arrives during the fade-in waits until it has finished.
void Machine::advanceProgramFade() noexcept
{
    if (programState == 0 && params.program != programNow)
        programState = 1;

    if (programState == 1)
    {
        outFade = outFade - kFadeStep;
        if (outFade <= 0.0f)
        {
            outFade = 1.0f;
            inFade = 0.0f;
            programNow = params.program;
            clearProgramMemories();
            programState = 2;
        }
    }
    else if (programState == 2)
    {
        inFade = inFade + kFadeStep;
        if (inFade >= 1.0f)
        {
            inFade = 1.0f;
            programState = 0;
        }
    }
}

void Machine::clearProgramMemories()
{
    reverb.clear (false);
    ram.clear (false);
    echoLoop.clear (false);
    echoLine.clear (false);
    echoFade = 0;
    echoH1 = echoH2 = echoH3 = echoY1 = 0.0f;
    space.clear (false);
}

void Machine::runProgram (float x, float& left, float& right) noexcept
{
    switch (programNow)
    {
        case kReverb:
            reverb.pre = predelayCur;
            reverb.preNext = predelayNext;
            reverb.preFrac = fadeFraction (predelayFade);
            reverb.rearAmt = 1.0f - frontAmt;
            reverb.tick (x, left, right);
            return;
        case kDelay:
            delayStep (x, left, right);
            return;
        case kPhase:
            phaseStep (x, left, right);
            return;
        case kChorus:
            chorusStep (x, left, right);
            return;
        case kEcho:
            echoStep (x, left, right);
            return;
        default:
            ram.write (x);
            space.tick (predelayed (0), frontAmt, left, right);
            return;
    }
}

float Machine::predelayed (int32_t extra) const noexcept
{
    float v[1];
    followPredelay ([this, extra] (int32_t pre, float (&read)[1]) { read[0] = ram.readAfter (pre + extra); }, v);
    return v[0];
}

float Machine::predelayedLin (double extra) const noexcept
{
    float v[1];
    followPredelay ([this, extra] (int32_t pre, float (&read)[1]) { read[0] = ram.linAfter (pre + extra); }, v);
    return v[0];
}
} // namespace vr
