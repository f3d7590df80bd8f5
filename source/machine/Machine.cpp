#include "Machine.h"

#include "LeverTables.h"
#include "PowerOfTwo.h"

#include <algorithm>
#include <cstring>

namespace vr
{
namespace
{
// The drift generators start from the first 256 bits of the fraction of pi; their first glides begin
// at different times so that the four taps never move together.
constexpr uint64_t kDriftSeeds[4] { 0x243f6a8885a308d3ull, 0x13198a2e03707344ull, 0xa4093822299f31d0ull,
                                    0x082efa98ec4e6c89ull };
constexpr int32_t kDriftFirstGlide[4] { 4800, 14400, 1200, 8400 };

template <typename Array>
auto lookup (const Array& table, int32_t index) noexcept
{
    return table[static_cast<size_t> (std::clamp (index, 0, static_cast<int32_t> (table.size()) - 1))];
}

bool finite (double x) noexcept { return std::isfinite (x); }

// to[i] = from[i], or 0 where from[i] is infinite or not a number: its exponent bits all set. Written
// so that the compiler runs it four floats at a time.
void clearNonFinite (const float* from, float* to, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, from + i, sizeof bits);
        bits = (bits & 0x7f800000u) == 0x7f800000u ? 0u : bits;
        std::memcpy (to + i, &bits, sizeof bits);
    }
}

// Whether any of the n floats is infinite or not a number: its exponent bits all set. Written so that
// the compiler runs it four floats at a time.
bool anyNonFinite (const float* x, int n) noexcept
{
    uint32_t found = 0;
    for (int i = 0; i < n; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, x + i, sizeof bits);
        found |= (bits & 0x7f800000u) == 0x7f800000u ? 1u : 0u;
    }
    return found != 0;
}
} // namespace

void Machine::prepare (double rate)
{
    sampleRate = rate;
    at48k = std::fabs (rate - kInternalRate) < 1e-6;
    setFilters();
    reverb.prepare();
    ram.prepare (16384);
    echoLoop.prepare (8192);
    echoLine.prepare (8192);
    space.prepare();

    latency = 0;
    if (! at48k)
    {
        inRs.init (rate, kInternalRate);
        outRsL.init (kInternalRate, rate);
        outRsR.init (kInternalRate, rate);
        const auto outHalf = static_cast<int32_t> (std::ceil (rate * outRsL.half / kInternalRate));
        latency = inRs.half + outHalf + 4;
        // Room for what waits in the queue plus what a chunk of process adds before it is read.
        const auto length = nextPowerOfTwo (inRs.half + outHalf + 68 + kChunk);
        fifoL.assign (static_cast<size_t> (length), 0.0f);
        fifoR.assign (static_cast<size_t> (length), 0.0f);
        fifoMask = length - 1;
        const auto most48 = static_cast<size_t> (std::ceil (kChunk * kInternalRate / rate)) + 2;
        chunk48.assign (most48, 0.0f);
        left48.assign (most48, 0.0f);
        right48.assign (most48, 0.0f);
        made48.assign (static_cast<size_t> (kChunk), 0);
        queuedAfter.assign (most48 + 1, 0);   // place 0 stays 0: before the first 48 kHz sample
        // A chunk's 48 kHz samples give back about as many host samples, a few more at the most.
        const auto mostBack = static_cast<size_t> (kChunk + 4 + std::ceil (rate / kInternalRate));
        backL.assign (mostBack, 0.0f);
        backR.assign (mostBack, 0.0f);
    }
    const auto most = std::max (chunk48.size(), static_cast<size_t> (kChunk));
    coreIn.assign (most / 2 + 1, 0.0f);
    coreOut.assign (most + 2, 0.0);
    reset();
}

void Machine::setParams (const Params& p)
{
    params = p;
    params.program = std::clamp (params.program, 0, 5);
    if (! std::isfinite (params.mix))
        params.mix = params.mix > 0.0f ? 1.0f : 0.0f;

    reverb.setParams (params);
    hissOn = params.noise;

    predelayTarget = std::clamp (params.predelay, 0, 3) * kPredelayStep;
    ldelayTarget = delaySamples (params.ldelay);
    rdelayTarget = delaySamples (params.rdelay);
    phaseTarget = lookup (kPhaseSteps, params.phase);
    echoTarget = lookup (kEchoSteps, params.echo);
    echoFeedback = lookup (kEchoGains, params.hf);

    wetTarget = mixCurve (params.mix);
    dryTarget = 1.0f - wetTarget;
    if (params.wetOnly)
    {
        wetTarget = 1.0f;
        dryTarget = 0.0f;
    }
    if (! params.power)
    {
        wetTarget = 0.0f;
        dryTarget = 1.0f;
    }

    // Until the first tick after a reset nothing has sounded yet: every setting takes effect at once.
    if (! started)
    {
        wet = wetTarget;
        dry = dryTarget;
        programNow = params.program;
        predelayCur = predelayNext = predelayTarget;
        ldelayCur = ldelayNext = ldelayTarget;
        rdelayCur = rdelayNext = rdelayTarget;
        phaseNow = phaseTarget;
        echoCur = echoNext = echoTarget;
        modeNow = static_cast<float> (std::clamp (params.chorus, 0, 3));
        frontAmt = params.outputs != 0 ? 1.0f : 0.0f;
    }

    // 50 ms wet/dry ramp at the host rate.
    const auto r = static_cast<float> (0.05 * sampleRate);
    wetStep = (wetTarget - wet) / r;
    dryStep = (dryTarget - dry) / r;
    rampCount = static_cast<int32_t> (r);
}

void Machine::reset()
{
    for (auto& section : inFilter)
        section.reset();
    for (auto& section : outFilter)
        section.reset();
    emphGain = (1.0 - emphB) / (1.0 - emphA);
    inEmphX = inEmphY = inDeX = inDeY = 0.0;
    peak = 0.0;
    clips = 0;
    range = 1;
    rangeHold = kRangeHold;
    hissRng = kHissSeed;
    hissLevel = std::pow (10.0, hissDb / 20.0);

    reverb.reset();

    ram.clear (true);
    echoLoop.clear (true);
    echoLine.clear (true);
    echoFade = 0;
    echoH1 = echoH2 = echoH3 = echoY1 = 0.0f;
    space.clear (true);

    oddSample = false;
    dc = {};
    outEmphX = outEmphY = outDeX = outDeY = {};

    reseedDrift();

    started = prePending = nonFinite = false;
    sampleCount = 0;
    ldelayFade = rdelayFade = predelayFade = 0;
    predelayWait = 0;
    sinceRFade = kSinceRFadeMax;
    programState = 0;
    outFade = inFade = 1.0f;
    modeNow = 0.0f;
    modeFrac = 0.0f;
    modeFrom = -1;
    phaseNow = 0.0;
    watchdog = 0;

    if (! at48k)
    {
        inRs.reset();
        outRsL.reset();
        outRsR.reset();
        std::fill (fifoL.begin(), fifoL.end(), 0.0f);
        std::fill (fifoR.begin(), fifoR.end(), 0.0f);
        writtenL = writtenR = 0;
        readIndex = -latency;
    }

    setParams (params);
}

void Machine::reseedDrift() noexcept
{
    for (size_t k = 0; k < drift.size(); ++k)
        drift[k].reset (kDriftSeeds[k], kDriftFirstGlide[k]);
}

void Machine::advanceMix() noexcept
{
    if (rampCount > 0)
    {
        // The last step lands exactly on the target, whatever the rounding of the steps before.
        if (--rampCount == 0)
        {
            wet = wetTarget;
            dry = dryTarget;
        }
        else
        {
            wet += wetStep;
            dry += dryStep;
        }
    }
}

void Machine::guardOutput (float& outL, float& outR) noexcept
{
    if (! std::isfinite (outL) || ! std::isfinite (outR))
    {
        outL = outR = 0.0f;
        nonFinite = true;
    }
}

void Machine::countWatchdog() noexcept
{
    if (watchdog++ >= kWatchdogPeriod - 1)
    {
        watchdog = 0;
        if (nonFinite || ! stateIsFinite())
            reset();
    }
}

void Machine::tick (float in, float& outL, float& outR)
{
    if (! std::isfinite (in))
        in = 0.0f;
    started = true;
    advanceMix();

    if (at48k)
    {
        tick48 (in, outL, outR);
    }
    else
    {
        inRs.push (in, [this] (float x) {
            float l, r;
            tick48 (x, l, r);
            Resampler::pushPair (outRsL, outRsR, l, r, [this] (float yl, float yr) {
                fifoL[static_cast<size_t> (writtenL++ & fifoMask)] = yl;
                fifoR[static_cast<size_t> (writtenR++ & fifoMask)] = yr;
            });
        });
        if (readIndex >= 0 && readIndex < writtenR && readIndex < writtenL)
        {
            outL = fifoL[static_cast<size_t> (readIndex & fifoMask)];
            outR = fifoR[static_cast<size_t> (readIndex & fifoMask)];
        }
        else
        {
            outL = outR = 0.0f;
        }
        ++readIndex;
    }

    guardOutput (outL, outR);
    countWatchdog();
}

void Machine::process (const float* in, float* outL, float* outR, float* wetGains, float* dryGains, int n) noexcept
{
    for (int done = 0; done < n;)
    {
        // A chunk ends at the latest where the watchdog checks the state, as after that sample's tick.
        const int length = std::min ({ n - done, kChunk, kWatchdogPeriod - watchdog });
        processChunk (in + done, outL + done, outR + done, wetGains + done, dryGains + done, length);
        done += length;
    }
}

void Machine::processTwins (Machine& first, Machine& second, const float* in, const Outputs& a, const Outputs& b,
                            int n) noexcept
{
    for (int done = 0; done < n;)
    {
        // A chunk ends at the latest where either watchdog checks its machine's state.
        const int length = std::min ({ n - done, kChunk, kWatchdogPeriod - first.watchdog, kWatchdogPeriod - second.watchdog });
        const Outputs one { a.left + done, a.right + done, a.wetGains + done, a.dryGains + done };
        const Outputs two { b.left + done, b.right + done, b.wetGains + done, b.dryGains + done };
        if (second.inputStageMatches (first))
        {
            // Both output filters then step alike and run side by side, and so do the converters back
            // to the host rate where they stand alike.
            const int32_t count48 = first.beginChunk (in + done, one, length, nullptr, false);
            second.beginChunk (in + done, two, length, &first, false);
            chainOutputTwins (first, second, count48);
            filterOutputTwins (first, second, first.filterTarget (one), second.filterTarget (two), count48);
            if (! first.at48k && first.outRsL.movesWith (second.outRsL))
            {
                Resampler* const converters[4] { &first.outRsL, &first.outRsR, &second.outRsL, &second.outRsR };
                const float* const pairs[4] { first.left48.data(), first.right48.data(), second.left48.data(),
                                              second.right48.data() };
                float* const back[4] { first.backL.data(), first.backR.data(), second.backL.data(), second.backR.data() };
                const int32_t count = Resampler::pushTwoPairsBlock (converters, pairs, count48, back, first.queuedAfter.data() + 1);
                std::copy_n (first.queuedAfter.begin() + 1, count48, second.queuedAfter.begin() + 1);
                first.readBack (one, length, count);
                second.readBack (two, length, count);
                first.finishChunk (one, length);
                second.finishChunk (two, length);
            }
            else
            {
                first.endChunk (one, length, count48);
                second.endChunk (two, length, count48);
            }
        }
        else
        {
            first.processChunk (in + done, one.left, one.right, one.wetGains, one.dryGains, length);
            second.processChunk (in + done, two.left, two.right, two.wetGains, two.dryGains, length);
        }
        done += length;
    }
}

bool Machine::inputStageMatches (const Machine& other) const noexcept
{
    auto same = [] (const auto& x, const auto& y) { return std::memcmp (&x, &y, sizeof x) == 0; };
    const InputStates mine = loadInputStates(), theirs = other.loadInputStates();
    bool equal = at48k == other.at48k && oddSample == other.oddSample && hissOn == other.hissOn
              && same (hissLevel, other.hissLevel) && same (mine.emphX, theirs.emphX) && same (mine.emphY, theirs.emphY)
              && same (mine.deX, theirs.deX) && same (mine.deY, theirs.deY) && same (mine.peak, theirs.peak)
              && mine.hissRng == theirs.hissRng && mine.range == theirs.range && mine.rangeHold == theirs.rangeHold
              && mine.clips == theirs.clips;
    for (size_t k = 0; k < inFilter.size() && equal; ++k)
        equal = same (inFilter[k].z1, other.inFilter[k].z1) && same (inFilter[k].z2, other.inFilter[k].z2);
    return equal && (at48k || inRs.sameStateAs (other.inRs));
}

void Machine::processChunk (const float* in, float* outL, float* outR, float* wetGains, float* dryGains, int n) noexcept
{
    if (n == 0)
        return;
    const Outputs out { outL, outR, wetGains, dryGains };
    const int32_t count48 = beginChunk (in, out, n, nullptr);
    const Outputs filtered = filterTarget (out);
    filterOutput (filtered.left, filtered.right, count48);
    endChunk (out, n, count48);
}

int32_t Machine::beginChunk (const float* in, const Outputs& out, int n, const Machine* lead, bool chain) noexcept
{
    started = true;
    // The mix ramp over the samples it still runs for, then the gains it leaves.
    const int ramped = std::clamp (rampCount, 0, n);
    for (int i = 0; i < ramped; ++i)
    {
        advanceMix();
        out.wetGains[i] = wet;
        out.dryGains[i] = dry;
    }
    std::fill (out.wetGains + ramped, out.wetGains + n, wet);
    std::fill (out.dryGains + ramped, out.dryGains + n, dry);
    // The left output holds the guarded input until the outputs take its place; a lead has guarded
    // it already.
    float* const x = out.left;
    if (lead == nullptr)
        clearNonFinite (in, x, n);
    int32_t count48 = n;
    if (lead != nullptr)
    {
        if (! at48k)
        {
            inRs.takeStateOf (lead->inRs);
            count48 = lead->made48[static_cast<size_t> (n - 1)];
            std::copy_n (lead->made48.begin(), n, made48.begin());
        }
        takeFilterAndConvert (*lead, count48);
    }
    else if (at48k)
    {
        filterAndConvert (x, n);
    }
    else
    {
        // Host rate to 48 kHz, the whole chunk, ahead of the 48 kHz steps.
        count48 = inRs.pushBlock (x, n, chunk48.data(), made48.data());
        filterAndConvert (chunk48.data(), count48);
    }
    runCore (count48);
    if (chain)
        chainOutput (count48);
    return count48;
}

Machine::Outputs Machine::filterTarget (const Outputs& out) noexcept
{
    return at48k ? out : Outputs { left48.data(), right48.data(), nullptr, nullptr };
}

void Machine::endChunk (const Outputs& out, int n, int32_t count48) noexcept
{
    if (! at48k)
        readBack (out, n, Resampler::pushPairBlock (outRsL, outRsR, left48.data(), right48.data(), count48, backL.data(),
                                                    backR.data(), queuedAfter.data() + 1));
    finishChunk (out, n);
}

void Machine::readBack (const Outputs& out, int n, int32_t count) noexcept
{
    // The queue takes the outputs in at most two runs. Each host sample reads the queue as far as a
    // tick would have filled it by then.
    const int64_t queuedBefore = writtenR;
    const auto at = static_cast<int32_t> (queuedBefore & fifoMask);
    const int32_t first = std::min (count, fifoMask + 1 - at);
    std::copy_n (backL.data(), first, fifoL.data() + at);
    std::copy_n (backR.data(), first, fifoR.data() + at);
    std::copy_n (backL.data() + first, count - first, fifoL.data());
    std::copy_n (backR.data() + first, count - first, fifoR.data());
    writtenL = writtenR = queuedBefore + count;
    // Host sample i reads the queue up to what the 48 kHz samples made until then have queued. Once
    // the queue has filled, every read finds its pair: then the reads come out in at most two runs.
    int32_t shortOf = readIndex < 0 ? 1 : 0;
    for (int i = 0; i < n; ++i)
        shortOf |= readIndex + i >= queuedBefore + queuedAfter[static_cast<size_t> (made48[static_cast<size_t> (i)])] ? 1 : 0;
    if (shortOf == 0)
    {
        const auto from = static_cast<int32_t> (readIndex & fifoMask);
        const int32_t firstRun = std::min (n, fifoMask + 1 - from);
        std::copy_n (fifoL.data() + from, firstRun, out.left);
        std::copy_n (fifoR.data() + from, firstRun, out.right);
        std::copy_n (fifoL.data(), n - firstRun, out.left + firstRun);
        std::copy_n (fifoR.data(), n - firstRun, out.right + firstRun);
        readIndex += n;
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const int64_t queued = queuedBefore + queuedAfter[static_cast<size_t> (made48[static_cast<size_t> (i)])];
        if (readIndex >= 0 && readIndex < queued)
        {
            out.left[i] = fifoL[static_cast<size_t> (readIndex & fifoMask)];
            out.right[i] = fifoR[static_cast<size_t> (readIndex & fifoMask)];
        }
        else
        {
            out.left[i] = out.right[i] = 0.0f;
        }
        ++readIndex;
    }
}

void Machine::finishChunk (const Outputs& out, int n) noexcept
{
    if (anyNonFinite (out.left, n) || anyNonFinite (out.right, n))
        for (int i = 0; i < n; ++i)
            guardOutput (out.left[i], out.right[i]);
    watchdog += n - 1;
    countWatchdog();
    // A reset by the watchdog comes after the chunk's last sample, as after its tick.
    out.wetGains[n - 1] = wet;
    out.dryGains[n - 1] = dry;
}

bool Machine::stateIsFinite() const noexcept
{
    for (const auto& s : inFilter)
        if (! finite (s.z1) || ! finite (s.z2))
            return false;
    for (const auto& s : outFilter)
        for (size_t c = 0; c < 2; ++c)
            if (! finite (s.z1[c]) || ! finite (s.z2[c]))
                return false;
    for (const auto& pair : dc)
        for (double lp : pair)
            if (! finite (lp))
                return false;
    return finite (inEmphY) && finite (inDeY) && finite (wet) && finite (dry);
}
} // namespace vr
