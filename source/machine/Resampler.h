#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vr
{
// Push-driven sample-rate converter with a Kaiser-windowed sinc of twelve zero crossings each side.
// Every pushed source sample may complete zero, one or more output samples, handed straight to the
// caller. Output n sits exactly at source time n × step: the conversion is late but not shifted.
struct Resampler
{
    static constexpr int kZeroCrossings = 12;
    static constexpr int kTableResolution = 256;                                    // entries per crossing
    static constexpr int kTableSize = kZeroCrossings * kTableResolution + 2;        // 3074
    static constexpr int kLastTap = kZeroCrossings * kTableResolution - 1;          // 3071

    int32_t half = 0;
    // The source samples of a converter without a phase table; with one they go to its line of
    // doubles instead, and pos is the place there.
    std::vector<float> ring;
    int32_t mask = 0;
    int32_t pos = 0;
    double step = 1.0;
    double scale = 1.0;
    double outPos = 1.0;
    const float* table = nullptr;

    // The kernel K(k / 256) for k = 0 .. 3073, built once per process, shared by every instance.
    static const float* kernel();

    // With `phaseTable` (the default), when both rates are whole numbers and the output positions
    // repeat after few outputs, the weights of each of those positions are worked out here, once.
    // Otherwise, or without it, every output works out its own weights.
    void init (double sourceRate, double destinationRate, bool phaseTable = true);
    void reset();

    // Writes one source sample and calls emit(float) for each output sample it completes.
    template <typename Emit>
    void push (float x, Emit&& emit)
    {
        write (x);
        if (phaseCount != 0)
        {
            while (readyExact())
            {
                double acc = 0.0;
                const double* const src[1] { history.data() };
                convolvePhase (src, 1, &acc);
                emit (static_cast<float> (acc));
                advance();
            }
            return;
        }
        while (ready())
        {
            double acc = 0.0, sum = 0.0;
            const float* const src[1] { ring.data() };
            convolve (src, 1, &acc, sum);
            // Normalising by the weights actually used gives exact unity gain at every fractional position.
            emit (static_cast<float> (acc / sum));
            outPos = outPos + step;
        }
    }

    // Pushes one sample into each of two converters that were set up alike and have always been
    // pushed together, and calls emit(float, float) for each pair of outputs. Their kernel weights are
    // the same, so they are computed once; each output is the same as a push of its own would give.
    template <typename Emit>
    static void pushPair (Resampler& a, Resampler& b, float xa, float xb, Emit&& emit)
    {
        a.write (xa);
        b.write (xb);
        if (a.phaseCount != 0)
        {
            const double* const src[2] { a.history.data(), b.history.data() };
            while (a.readyExact())
            {
                double acc[2] {};
                a.convolvePhase (src, 2, acc);
                emit (static_cast<float> (acc[0]), static_cast<float> (acc[1]));
                a.advance();
            }
            // b's position follows a's; only a's is read in the loop.
            b.whole = a.whole;
            b.phase = a.phase;
            b.outPos = a.outPos;
            return;
        }
        const float* const src[2] { a.ring.data(), b.ring.data() };
        while (a.ready())
        {
            double acc[2] {}, sum = 0.0;
            a.convolve (src, 2, acc, sum);
            emit (static_cast<float> (acc[0] / sum), static_cast<float> (acc[1] / sum));
            a.outPos = a.outPos + a.step;
            b.outPos = a.outPos;
        }
    }

    // n pushes in turn: out[j] the outputs in order (at most ceil(n / step) + 1 of them), and made[i]
    // the number of outputs from the start of the call to the end of push i; returns their number. The
    // same outputs as n calls of push; with a phase table the position stays in registers throughout.
    int32_t pushBlock (const float* x, int n, float* out, int32_t* made) noexcept;

    // pushPair on n pairs in turn: outA[j], outB[j] the pairs of outputs, queued[i] the number of pairs
    // from the start of the call to the end of pair i; returns their number.
    static int32_t pushPairBlock (Resampler& a, Resampler& b, const float* xa, const float* xb, int n, float* outA,
                                  float* outB, int32_t* queued) noexcept;

    // pushPairBlock on two pairs at once, rs[0] and rs[1] the first, rs[2] and rs[3] the second, x and
    // out in the same order; all four with phase tables, standing alike (movesWith). Each gives what its
    // own pair's pushPairBlock gives; queued is the same for both pairs.
    static int32_t pushTwoPairsBlock (Resampler* const* rs, const float* const* x, int n, float* const* out,
                                      int32_t* queued) noexcept;
    // Whether `other` is set up alike, has a phase table and stands at the same position, so that the
    // same number of pushes completes the same outputs in both.
    bool movesWith (const Resampler& other) const noexcept;

    // Whether the output positions are counted exactly and the weights of every position were
    // worked out once, in init.
    bool hasPhaseTable() const noexcept { return phaseCount != 0; }

    // Whether `other`, set up alike, stands exactly where this converter does: the same samples held
    // and the same position, so that the same pushes give both the same outputs.
    bool sameStateAs (const Resampler& other) const noexcept;
    // Takes the samples a window can still read and the position of `other`, set up alike, without
    // allocating.
    void takeStateOf (const Resampler& other) noexcept;

    // How the phase table's sums run. `plain` runs on every x86-64 processor (SSE2, two taps per
    // instruction); `wide` takes four taps per instruction with fused multiply-adds and needs AVX2 and
    // FMA. The two differ only by the rounding of double sums, far below what a float output shows
    // but for a rare last bit.
    enum class Sums
    {
        plain,
        wide
    };
    // Whether this processor runs the wide sums: asked of the processor once per process.
    static bool wideSumsSupported() noexcept;
    // init chooses the wide sums where the processor has them. useSums forces a choice (wide only
    // where supported) so that tests can run both on one input; a pair runs the sums of its first.
    void useSums (Sums s) noexcept { wide = s == Sums::wide && wideSumsSupported(); }
    Sums sums() const noexcept { return wide ? Sums::wide : Sums::plain; }

private:
    // One entry per kernel table step k: K(k / 256) and K((k + 1) / 256) - K(k / 256), the difference
    // formed in single precision, both held as doubles for the interpolation.
    struct Segment
    {
        double base, slope;
    };
    static const Segment* segments();

    // When 256 × scale is a whole power of two (scale 1, 1/2, 1/4, ...), neighbouring taps lie exactly
    // `stride` table entries apart and all taps on one side of the output share one fractional table
    // position. The table is then also kept regrouped by entry modulo stride, so that one side's
    // entries lie next to each other: entry k sits at place (k % stride) × (3072 / stride) + k / stride.
    struct Strided
    {
        int stride = 0;                  // 0: the taps' positions have to be worked out one by one
        const double* base = nullptr;
        const double* slope = nullptr;
    };
    static Strided strided (double scale);

    const Segment* segment = nullptr;
    Strided byStride;
    bool wide = false;
    std::vector<double> weights;   // the taps' weights of one output, oldest tap first

    // Fill weights[j] for the taps i = i1 - j, j < count; centre is ceil(-outPos).
    void weighOneByOne (int32_t i1, int count) noexcept;
    void weighByStride (int32_t i1, int count, int32_t centre) noexcept;

    // The output positions of whole-number rates, counted exactly: with the rates reduced to
    // source : destination = p : q, outPos = whole + phase / q, 0 <= phase < q, and every output moves
    // it on by p / q. The q positions within a source sample repeat, so their weights are kept, each
    // already divided by their sum. All positions share one window of taps, the smallest that holds
    // the taps of each: i = phaseLast - whole - m, m < phaseLength, with weight
    // phaseWeights[b × phaseLength + m], the oldest tap first as the ring holds them, and zero where
    // position b's kernel does not reach. Every output then runs the same sums, with nothing that
    // depends on its position for the processor to mispredict.
    int32_t whole = 1;
    int32_t phase = 0;
    int32_t phaseCount = 0;   // q, or 0 when every output works out its own weights
    int32_t stepWhole = 0;    // p / q
    int32_t stepPhase = 0;    // p % q
    int32_t phaseLast = 0;
    int32_t phaseLength = 0;
    double phaseUnit = 0.0;   // 1 / q: outPos follows the exact position to double precision
    // With a phase table the samples are kept as doubles in a line instead of the ring: the newest
    // at place pos - 1, and at least the ring's length of them before it, so that every window of taps
    // lies in one piece. When the line is full its last ring-length samples move to its start, once
    // per kLine samples. A block is written into the line before any of its outputs is summed, so
    // that the sums do not wait for the writes of the samples they read.
    static constexpr int32_t kLine = 256;
    std::vector<double> history;
    std::vector<double> phaseWeights;

    bool buildPhaseTable (double sourceRate, double destinationRate);

    // The position of a converter with a phase table, held apart from it through a block.
    struct Position
    {
        int32_t whole, phase, pos;
    };

    // Where the next sample goes after a reset: the ring's place 0, or in the line after a ring's
    // length of silence.
    int32_t lineStart() const noexcept { return phaseCount != 0 ? mask + 1 : 0; }

    // Makes room in the line for at least one more sample after place `at`.
    void makeRoom (int32_t& at) noexcept
    {
        if (at == static_cast<int32_t> (history.size()))
        {
            std::copy (history.end() - (mask + 1), history.end(), history.begin());
            at = mask + 1;
        }
    }

    // The move of a position by one sample written at at.pos.
    static void stepIn (Position& at) noexcept
    {
        --at.whole;
        ++at.pos;
    }

    // write, advance and readyExact on a position held apart.
    void writeAt (Position& at, float x) noexcept
    {
        makeRoom (at.pos);
        history[static_cast<size_t> (at.pos)] = x;
        stepIn (at);
    }

    bool readyAt (const Position& at) const noexcept { return at.whole + (at.phase > 0 ? 1 : 0) <= -half; }

    void advanceAt (Position& at) const noexcept
    {
        at.phase += stepPhase;
        const int32_t carry = at.phase >= phaseCount ? 1 : 0;
        at.phase -= carry * phaseCount;
        at.whole += stepWhole + carry;
    }

    // outPos is kept for the reader; the position itself is whole and phase.
    void keep (const Position& at) noexcept
    {
        whole = at.whole;
        phase = at.phase;
        pos = at.pos;
        outPos = static_cast<double> (whole) + static_cast<double> (phase) * phaseUnit;
    }

    Position position() const noexcept { return { whole, phase, pos }; }

    void write (float x) noexcept
    {
        if (phaseCount != 0)
        {
            Position at = position();
            writeAt (at, x);
            keep (at);
            return;
        }
        ring[static_cast<size_t> (pos)] = x;
        pos = (pos + 1) & mask;
        outPos = outPos - 1.0;
    }

    bool ready() const noexcept { return outPos <= -static_cast<double> (half); }
    bool readyExact() const noexcept { return readyAt (position()); }

    void advance() noexcept
    {
        Position at = position();
        advanceAt (at);
        keep (at);
    }

    // For `channels` rings (1 or 2) read alike: acc[c] = the sum of w_i × ring_c[tap i], sum = the sum
    // of w_i, over the taps within the kernel around outPos (tap i is the sample pushed i pushes before
    // the newest one), w_i the linearly interpolated kernel value.
    void convolve (const float* const* src, int channels, double* acc, double& sum) noexcept;
    // The same from the phase table: acc[c] is the normalised output itself.
    void convolvePhase (const double* const* src, int channels, double* acc) const noexcept;

    // The phase table's block loops and sums, in both forms (Resampler.cpp).
    struct PhaseBlocks;
};
} // namespace vr
