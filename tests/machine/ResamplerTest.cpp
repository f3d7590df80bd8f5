#include "machine/Resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Pushes the whole signal and returns every output, with the number of outputs after each push.
struct Run
{
    std::vector<float> out;
    std::vector<int> perPush;
};

Run pushAll (vr::Resampler& rs, const std::vector<float>& in)
{
    Run run;
    for (float x : in)
    {
        int produced = 0;
        rs.push (x, [&] (float y) { run.out.push_back (y); ++produced; });
        run.perPush.push_back (produced);
    }
    return run;
}

std::vector<float> sine (double freq, double rate, int n)
{
    std::vector<float> s (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        s[static_cast<size_t> (i)] = static_cast<float> (std::sin (2.0 * kPi * freq * i / rate));
    return s;
}

double rmsOfTail (const std::vector<float>& x, size_t skip)
{
    double sum = 0.0;
    for (size_t i = skip; i < x.size(); ++i)
        sum += static_cast<double> (x[i]) * x[i];
    return std::sqrt (sum / static_cast<double> (x.size() - skip));
}
} // namespace

// A constant stays exactly constant at every ratio the machine meets, once the ring has filled; the
// geometry of the converter (step, stretch, half length, ring size) follows the rates.
TEST (Resampler, ConstantPassesWithUnityGainAtEveryRatio)
{
    struct Case { double from, to, step, scale; int half, ring; };
    const Case cases[] = {
        { 44100, 48000, 0.91875, 1.0, 12, 32 },   { 48000, 44100, 48000.0 / 44100, 0.91875, 14, 32 },
        { 88200, 48000, 1.8375, 48000.0 / 88200, 23, 64 }, { 48000, 88200, 48000.0 / 88200, 1.0, 12, 32 },
        { 96000, 48000, 2.0, 0.5, 24, 64 },       { 48000, 96000, 0.5, 1.0, 12, 32 },
        { 192000, 48000, 4.0, 0.25, 48, 128 },    { 48000, 192000, 0.25, 1.0, 12, 32 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.from << " to " << c.to);
        vr::Resampler rs;
        rs.init (c.from, c.to);
        EXPECT_DOUBLE_EQ (rs.step, c.step);
        EXPECT_DOUBLE_EQ (rs.scale, c.scale);
        EXPECT_EQ (rs.half, c.half);
        EXPECT_EQ (static_cast<int> (rs.ring.size()), c.ring);

        const auto run = pushAll (rs, std::vector<float> (4000, 1.0f));
        // Outputs whose taps still reach before the first push see zeros; skip them.
        const auto settled = static_cast<size_t> (std::ceil (2.0 * c.half / c.step)) + 2;
        ASSERT_GT (run.out.size(), settled + 100);
        for (size_t i = settled; i < run.out.size(); ++i)
            ASSERT_NEAR (run.out[i], 1.0f, 1e-6f) << "output " << i;
        EXPECT_NEAR (static_cast<double> (run.out.size()), 4000.0 / c.step, 2.0 * c.half / c.step + 2);
    }
}

// With equal rates every tap but the centre falls on a zero crossing: the output is the input twelve
// pushes late, one output per push from the 13th push on.
TEST (Resampler, EqualRatesDelayByTwelvePushes)
{
    vr::Resampler rs;
    rs.init (48000, 48000);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> in (500);
    for (auto& x : in)
        x = dist (rng);

    const auto run = pushAll (rs, in);
    for (size_t p = 0; p < in.size(); ++p)
        ASSERT_EQ (run.perPush[p], p < 12 ? 0 : 1) << "push " << p + 1;
    for (size_t n = 0; n < run.out.size(); ++n)
        ASSERT_NEAR (run.out[n], in[n], 1e-6f) << "output " << n;
}

// The first output comes after half + 1 pushes; then 96 to 48 kHz yields on every second push and
// 48 to 96 kHz twice per push.
TEST (Resampler, OutputCountsPerPush)
{
    struct Case { double from, to; int firstPush; int first; int steady[4]; };
    const Case cases[] = {
        { 96000, 48000, 25, 1, { 0, 1, 0, 1 } },
        { 48000, 96000, 13, 1, { 2, 2, 2, 2 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.from << " to " << c.to);
        vr::Resampler rs;
        rs.init (c.from, c.to);
        const auto run = pushAll (rs, std::vector<float> (200, 0.5f));
        for (int p = 1; p < c.firstPush; ++p)
            ASSERT_EQ (run.perPush[static_cast<size_t> (p - 1)], 0) << "push " << p;
        EXPECT_EQ (run.perPush[static_cast<size_t> (c.firstPush - 1)], c.first);
        for (int p = c.firstPush + 1; p <= 200; ++p)
            ASSERT_EQ (run.perPush[static_cast<size_t> (p - 1)], c.steady[(p - c.firstPush - 1) % 4]) << "push " << p;
    }
}

// Converting down, the kernel is stretched so that its cut-off sits at the lower rate's Nyquist
// frequency: tones below it pass at full level, tones above it (which would alias) are removed.
TEST (Resampler, DownsamplingRemovesWhatWouldAlias)
{
    struct Case { double from, freq; double minRms, maxRms; };
    const double full = std::sqrt (0.5);
    const Case cases[] = {
        { 96000, 10000, full * 0.99, full * 1.01 },
        { 96000, 30000, 0.0, full * 1e-3 },
        { 44100 * 2.0, 34000, 0.0, full * 1e-3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.freq << " Hz from " << c.from);
        vr::Resampler rs;
        rs.init (c.from, 48000);
        const auto run = pushAll (rs, sine (c.freq, c.from, 20000));
        const double rms = rmsOfTail (run.out, 200);
        EXPECT_GE (rms, c.minRms);
        EXPECT_LE (rms, c.maxRms);
    }
}

TEST (Resampler, KernelIsOneAtTheCentreAndZeroAtTheCrossingsAndBeyond)
{
    const float* k = vr::Resampler::kernel();
    EXPECT_EQ (k, vr::Resampler::kernel());
    EXPECT_FLOAT_EQ (k[0], 1.0f);
    for (int crossing = 1; crossing < 12; ++crossing)
        EXPECT_NEAR (k[crossing * 256], 0.0f, 1e-7f) << "crossing " << crossing;
    EXPECT_EQ (k[3072], 0.0f);
    EXPECT_EQ (k[3073], 0.0f);
    EXPECT_GT (k[128], 0.5f); // half way to the first crossing the windowed sinc is still large
}

// After a reset the converter behaves exactly as when new.
TEST (Resampler, ResetRestartsTheStream)
{
    vr::Resampler rs;
    rs.init (44100, 48000);
    const auto in = sine (1000, 44100, 300);
    const auto first = pushAll (rs, in);
    rs.reset();
    const auto second = pushAll (rs, in);
    EXPECT_EQ (first.out, second.out);
    EXPECT_EQ (first.perPush, second.perPush);
}

// The machine converts its stereo output with one paired push; each side must come out exactly as a
// converter of its own would give it.
TEST (Resampler, PairedPushEqualsTwoSeparatePushes)
{
    for (double to : { 44100.0, 96000.0, 22050.0 })
    {
        SCOPED_TRACE (testing::Message() << "48000 to " << to);
        vr::Resampler left, right, pairLeft, pairRight;
        for (auto* rs : { &left, &right, &pairLeft, &pairRight })
            rs->init (48000, to);
        const auto a = sine (1000, 48000, 3000), b = sine (7919, 48000, 3000);
        const auto soloLeft = pushAll (left, a), soloRight = pushAll (right, b);

        std::vector<float> outLeft, outRight;
        for (size_t n = 0; n < a.size(); ++n)
            vr::Resampler::pushPair (pairLeft, pairRight, a[n], b[n], [&] (float l, float r) {
                outLeft.push_back (l);
                outRight.push_back (r);
            });
        EXPECT_EQ (outLeft, soloLeft.out);
        EXPECT_EQ (outRight, soloRight.out);
    }
}

// The converter sums its taps in two interleaved running sums for speed. Against one running sum in
// tap order, computed here straight from the kernel table, the outputs may differ only by the rounding
// of the double sums: far below -120 dBFS, on a full-scale sine and on noise, at every ratio.
TEST (Resampler, SplitSumsStayWithinRoundingOfOneRunningSum)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> noise (6000);
    for (auto& x : noise)
        x = dist (rng);

    const double pairs[][2] = { { 44100, 48000 }, { 48000, 44100 }, { 96000, 48000 }, { 48000, 96000 }, { 88200, 48000 } };
    for (const auto& rates : pairs)
        for (const auto& in : { sine (997, rates[0], 6000), noise })
        {
            SCOPED_TRACE (testing::Message() << rates[0] << " to " << rates[1]);
            vr::Resampler rs;
            rs.init (rates[0], rates[1]);
            const auto fast = pushAll (rs, in).out;

            // One running sum over the taps, from the newest (i0) to the oldest (i1).
            const float* k = vr::Resampler::kernel();
            std::vector<float> reference;
            double outPos = 1.0;
            for (size_t n = 0; n < in.size(); ++n)
            {
                outPos -= 1.0;
                while (outPos <= -rs.half)
                {
                    double acc = 0.0, sum = 0.0;
                    const auto i0 = static_cast<int> (std::ceil (-outPos - rs.half));
                    const auto i1 = static_cast<int> (std::floor (rs.half - outPos));
                    for (int i = i0; i <= i1; ++i)
                    {
                        const double t = std::fabs (outPos + i) * rs.scale;
                        const auto kk = static_cast<int> (256.0 * t);
                        if (kk > 3071)
                            continue;
                        const float diff = k[kk + 1] - k[kk];
                        const double w = k[kk] + diff * (256.0 * t - kk);
                        // Before the first push the ring holds zeros.
                        const float x = static_cast<long> (n) >= i ? in[n - static_cast<size_t> (i)] : 0.0f;
                        acc += w * x;
                        sum += w;
                    }
                    reference.push_back (static_cast<float> (acc / sum));
                    outPos += rs.step;
                }
            }

            ASSERT_EQ (fast.size(), reference.size());
            size_t equal = 0;
            for (size_t n = 0; n < fast.size(); ++n)
            {
                ASSERT_LT (std::fabs (fast[n] - reference[n]), 1e-6f) << "output " << n;
                equal += fast[n] == reference[n] ? 1 : 0;
            }
            // Rounding moves a float output only now and then.
            EXPECT_GT (equal, fast.size() * 99 / 100);
        }
}

// At whole-number rates the weights of each output position are worked out once and the position is
// counted exactly. Against weights worked out per output (what every other rate still does), on the
// same input, each output may differ only by rounding: below -120 dBFS on full-scale sines near the
// Nyquist frequency and low, full-scale noise and impulses. An odd rate stays with weights per output
// and gives the same bits. Output n comes from push m exactly when n × source <= (m - 1 - half) × destination.
TEST (Resampler, PhaseTableOutputsStayWithinRoundingOfWeightsPerOutput)
{
    const int pushes = 12000;
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> noise (pushes);
    for (auto& x : noise)
        x = dist (rng);
    std::vector<float> impulses (pushes, 0.0f);
    for (int n = 100; n < pushes; n += 397)
        impulses[static_cast<size_t> (n)] = n % 2 == 0 ? 1.0f : -1.0f;

    struct Case { double from, to; bool table; };
    std::vector<Case> cases;
    for (double host : { 22050.0, 44100.0, 88200.0, 96000.0, 192000.0 })
    {
        cases.push_back ({ host, 48000, true });
        cases.push_back ({ 48000, host, true });
    }
    cases.push_back ({ 44100.5, 48000, false });
    cases.push_back ({ 48000, 44100.5, false });
    cases.push_back ({ 48000, 44056, false });   // 5507 output positions: too many to keep

    for (const auto& c : cases)
    {
        const double lower = std::min (c.from, c.to);
        const std::pair<const char*, std::vector<float>> signals[] = {
            { "sine near the source's Nyquist frequency", sine (0.49 * c.from, c.from, pushes) },
            { "sine near the lower Nyquist frequency", sine (0.45 * lower, c.from, pushes) },
            { "low sine", sine (31.0, c.from, pushes) },
            { "noise", noise },
            { "impulses", impulses },
        };
        for (const auto& [name, in] : signals)
        {
            SCOPED_TRACE (testing::Message() << c.from << " to " << c.to << ", " << name);
            vr::Resampler table, perOutput;
            table.init (c.from, c.to);
            perOutput.init (c.from, c.to, false);
            ASSERT_EQ (table.hasPhaseTable(), c.table);
            ASSERT_FALSE (perOutput.hasPhaseTable());
            const auto a = pushAll (table, in), b = pushAll (perOutput, in);

            if (! c.table)
            {
                EXPECT_EQ (a.out, b.out);
                EXPECT_EQ (a.perPush, b.perPush);
                continue;
            }
            ASSERT_EQ (a.out.size(), b.out.size());
            double worst = 0.0;
            for (size_t n = 0; n < a.out.size(); ++n)
                worst = std::max (worst, std::fabs (static_cast<double> (a.out[n]) - b.out[n]));
            EXPECT_LT (20.0 * std::log10 (worst + 1e-30), -120.0) << "largest difference " << worst;

            int64_t emitted = 0;
            for (int m = 1; m <= pushes; ++m)
            {
                emitted += a.perPush[static_cast<size_t> (m - 1)];
                const int64_t due = m - 1 - table.half < 0
                                        ? 0
                                        : static_cast<int64_t> (std::floor ((m - 1 - table.half) * c.to / c.from)) + 1;
                ASSERT_EQ (emitted, due) << "push " << m;
            }
        }
    }
}

namespace
{
// The block form over the whole signal in pieces of varying length, as the machine's chunks vary;
// perPush from the counts it gives for each push.
Run blockRun (vr::Resampler& rs, const std::vector<float>& in)
{
    Run run;
    std::vector<float> piece (4 * 300 + 8);
    std::vector<int32_t> made (300);
    const int lengths[] = { 256, 1, 37, 300, 5 };
    for (size_t at = 0, k = 0; at < in.size(); ++k)
    {
        const int n = static_cast<int> (std::min<size_t> (static_cast<size_t> (lengths[k % 5]), in.size() - at));
        const int32_t count = rs.pushBlock (in.data() + at, n, piece.data(), made.data());
        run.out.insert (run.out.end(), piece.begin(), piece.begin() + count);
        for (int i = 0; i < n; ++i)
            run.perPush.push_back (made[static_cast<size_t> (i)] - (i > 0 ? made[static_cast<size_t> (i - 1)] : 0));
        at += static_cast<size_t> (n);
    }
    return run;
}

std::vector<float> blockAll (vr::Resampler& rs, const std::vector<float>& in) { return blockRun (rs, in).out; }

std::pair<std::vector<float>, std::vector<float>> pairBlockAll (vr::Resampler& a, vr::Resampler& b,
                                                                const std::vector<float>& xa, const std::vector<float>& xb)
{
    std::vector<float> outA, outB, pieceA (4 * 256 + 8), pieceB (4 * 256 + 8);
    std::vector<int32_t> queued (256);
    for (size_t at = 0; at < xa.size(); at += 256)
    {
        const int n = static_cast<int> (std::min<size_t> (256, xa.size() - at));
        const int32_t count = vr::Resampler::pushPairBlock (a, b, xa.data() + at, xb.data() + at, n, pieceA.data(),
                                                            pieceB.data(), queued.data());
        outA.insert (outA.end(), pieceA.begin(), pieceA.begin() + count);
        outB.insert (outB.end(), pieceB.begin(), pieceB.begin() + count);
    }
    return { outA, outB };
}
} // namespace

// Where the processor has AVX2 and FMA the phase table's sums run four taps wide with fused
// multiply-adds; elsewhere they run on SSE2. The same input through both, at every whole-number
// ratio the machine meets (windows of 25 to 97 taps):
// the two differ only by the rounding of double sums, so each float output is the same or the
// neighbouring float. Within each form, the block forms give exactly what a push per sample gives
// (the outputs, and which push completes each), and a pair exactly what each channel gives alone.
TEST (Resampler, WideAndPlainSumsDifferOnlyByRounding)
{
    if (! vr::Resampler::wideSumsSupported())
        GTEST_SKIP() << "this processor has no AVX2 and FMA: only the plain sums run here";

    const int pushes = 6000;
    std::mt19937 rng (29);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> noise (pushes), impulses (pushes, 0.0f);
    for (auto& x : noise)
        x = dist (rng);
    // Impulses 61 pushes apart land on every tap of every position in turn.
    for (int n = 50; n < pushes; n += 61)
        impulses[static_cast<size_t> (n)] = n % 2 == 0 ? 1.0f : -1.0f;

    std::vector<std::pair<double, double>> rates;
    for (double host : { 22050.0, 44100.0, 88200.0, 96000.0, 192000.0 })
    {
        rates.push_back ({ host, 48000 });
        rates.push_back ({ 48000, host });
    }
    for (const auto& [from, to] : rates)
    {
        SCOPED_TRACE (testing::Message() << from << " to " << to);
        vr::Resampler plain, wide, plainRight, wideRight, perSample;
        for (auto* rs : { &plain, &wide, &plainRight, &wideRight, &perSample })
            rs->init (from, to);
        ASSERT_TRUE (wide.hasPhaseTable());
        // init takes the wide sums where the processor has them.
        EXPECT_EQ (wide.sums(), vr::Resampler::Sums::wide);
        plain.useSums (vr::Resampler::Sums::plain);
        plainRight.useSums (vr::Resampler::Sums::plain);
        ASSERT_EQ (plain.sums(), vr::Resampler::Sums::plain);

        for (const auto* in : { &noise, &impulses })
        {
            for (auto* rs : { &plain, &wide, &plainRight, &wideRight, &perSample })
                rs->reset();
            const auto a = blockAll (plain, *in);
            const auto wideRun = blockRun (wide, *in);
            const auto& b = wideRun.out;
            ASSERT_EQ (a.size(), b.size());
            ASSERT_GT (a.size(), 1000u);
            size_t equal = 0;
            for (size_t n = 0; n < a.size(); ++n)
            {
                const float larger = std::max (std::fabs (a[n]), std::fabs (b[n]));
                const float oneStep = std::max (std::nextafter (larger, 2.0f * larger + 1.0f) - larger, 1e-12f);
                ASSERT_LE (std::fabs (a[n] - b[n]), oneStep) << "output " << n << ": " << a[n] << " and " << b[n];
                equal += a[n] == b[n] ? 1 : 0;
            }
            EXPECT_GT (equal, a.size() * 99 / 100);

            const auto pushed = pushAll (perSample, *in);
            EXPECT_EQ (pushed.out, b);
            EXPECT_EQ (pushed.perPush, wideRun.perPush);

            // The right channel gets the signal reversed, so that the two channels differ at every tap.
            const std::vector<float> reversed (in->rbegin(), in->rend());
            for (auto* rs : { &plain, &wide })
                rs->reset();
            const auto plainPair = pairBlockAll (plain, plainRight, *in, reversed);
            const auto widePair = pairBlockAll (wide, wideRight, *in, reversed);
            for (auto* rs : { &plain, &wide })
                rs->reset();
            EXPECT_EQ (plainPair.first, a);
            EXPECT_EQ (widePair.first, b);
            EXPECT_EQ (plainPair.second, blockAll (plain, reversed));
            EXPECT_EQ (widePair.second, blockAll (wide, reversed));
        }
    }
}

// A converter with a phase table keeps its samples in its line. Two converters that were pushed the
// same samples but one, long enough ago that no window reads it, stand in the same state and give the
// same outputs from there on; a difference that a window can still read makes their states differ.
TEST (Resampler, SameStateFollowsTheSamplesAWindowCanStillRead)
{
    for (const auto& [from, to] : { std::pair { 44100.0, 48000.0 }, std::pair { 48000.0, 44100.0 } })
    {
        SCOPED_TRACE (testing::Message() << from << " to " << to);
        const auto in = sine (997, from, 1000);
        std::vector<float> out (1200);
        std::vector<int32_t> made (1000);
        for (const auto& [back, same] : { std::pair { 5, false }, std::pair { 20, false }, std::pair { 300, true } })
        {
            SCOPED_TRACE (testing::Message() << "a sample " << back << " pushes back differs");
            vr::Resampler a, b;
            a.init (from, to);
            b.init (from, to);
            ASSERT_TRUE (a.hasPhaseTable());
            auto changed = in;
            changed[changed.size() - static_cast<size_t> (back)] += 0.5f;
            a.pushBlock (in.data(), static_cast<int> (in.size()), out.data(), made.data());
            b.pushBlock (changed.data(), static_cast<int> (changed.size()), out.data(), made.data());
            EXPECT_EQ (a.sameStateAs (b), same);

            const auto next = sine (31, from, 400);
            const auto fromA = blockAll (a, next), fromB = blockAll (b, next);
            EXPECT_EQ (fromA == fromB, same);
        }
    }
}
