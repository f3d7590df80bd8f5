#include "engine/DryLine.h"
#include "engine/GuardedMove.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <iterator>
#include <random>
#include <vector>

namespace
{
float guarded (float x) { return std::isfinite (x) ? x : 0.0f; }

std::vector<float> noiseWithNonFinite (size_t length, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> x (length);
    for (auto& v : x)
        v = uniform (random);
    for (size_t i = 3; i < length; i += 37)
        x[i] = std::numeric_limits<float>::quiet_NaN();
    for (size_t i = 11; i < length; i += 53)
        x[i] = (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity();
    // The loudest sample is a large finite one, somewhere new for each length.
    if (length > 0)
        x[length * 7 / 11] = -3.0e38f;
    return x;
}

// Every form this processor runs moves, clears and peaks as the plain loop does, for every length
// through the masked tails and the wide steps, apart and overlapping, without touching its neighbours.
TEST (GuardedMove, EveryFormMatchesThePlainLoop)
{
    std::vector<std::pair<const char*, guarded_move::Form>> forms { { "portable", guarded_move::portable } };
    if (auto form = guarded_move::avx())
        forms.emplace_back ("avx", form);
    if (auto form = guarded_move::avx512())
        forms.emplace_back ("avx512", form);
    forms.emplace_back ("dispatched", moveClearingNonFinite);

    constexpr float kUntouched = 12345.0f;
    for (const auto& [name, move] : forms)
        for (int count = 0; count <= 100; ++count)
            for (int shift : { -1, 0, 1, 7, 16, 33 })   // -1: a buffer of its own
            {
                SCOPED_TRACE (testing::Message() << name << ", " << count << " samples, shift " << shift);
                const auto source = noiseWithNonFinite (static_cast<size_t> (count), static_cast<unsigned> (count));
                std::vector<float> expected (static_cast<size_t> (count));
                std::transform (source.begin(), source.end(), expected.begin(), guarded);
                float expectedPeak = 0.0f;
                for (float v : expected)
                    expectedPeak = std::max (expectedPeak, std::abs (v));

                // Both in one buffer with a margin either side, or each in its own.
                const int margin = 40;
                std::vector<float> buffer (static_cast<size_t> (count + 2 * margin + 40), kUntouched);
                std::vector<float> apart (buffer.size(), kUntouched);
                float* from = buffer.data() + margin;
                float* to = shift < 0 ? apart.data() + margin : from + shift;
                std::copy (source.begin(), source.end(), from);
                const float peak = move (from, to, count);

                EXPECT_EQ (peak, expectedPeak);
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ (to[i], expected[static_cast<size_t> (i)]) << "sample " << i;
                const auto& written = shift < 0 ? apart : buffer;
                const auto end = static_cast<size_t> (margin + count + std::max (shift, 0));
                for (size_t i = 0; i < written.size(); ++i)
                    if (i < static_cast<size_t> (margin) || i >= end)
                        ASSERT_EQ (written[i], kUntouched) << "outside the move, at " << i;
            }
}

// The line over blocks of any length, short and long, in place, apart and without an output, gives
// each input back `length` samples later, cleared if it is not finite, and reports the peaks it says;
// likewise with every other block guarded before and delayed in place without the peaks.
TEST (DryLine, MatchesASampleBySampleDelayInAnyBlocks)
{
    const int blocks[] = { 1, 3, 256, 2, 70, 61, 60, 59, 1000, 5, 120, 121, 0, 4, 333, 1, 62 };
    for (int length : { 1, 5, 60 })
        for (int layout = 0; layout < 4; ++layout)   // in place, apart, every third block with no output, delay
        {
            SCOPED_TRACE (testing::Message() << "length " << length << ", layout " << layout);
            DryLine line;
            line.prepare (length);
            constexpr int rounds = 2;
            const auto input = noiseWithNonFinite (static_cast<size_t> (rounds * std::accumulate (std::begin (blocks), std::end (blocks), 0)), 7);
            size_t at = 0;
            int index = 0;
            for (int round = 0; round < rounds; ++round)
                for (int n : blocks)
                {
                    SCOPED_TRACE (testing::Message() << "block of " << n << " at " << at);
                    std::vector<float> block (input.begin() + static_cast<long> (at), input.begin() + static_cast<long> (at) + n);
                    std::vector<float> out (static_cast<size_t> (n), -1.0f);
                    const bool silent = layout == 2 && index % 3 == 0;
                    const bool delayed = layout == 3 && index % 2 == 0;
                    ++index;
                    float* const target = silent ? nullptr : layout == 0 || delayed ? block.data() : out.data();
                    float inputPeak = 0.25f;
                    float peak = 0.0f;
                    if (delayed)
                    {
                        std::transform (block.begin(), block.end(), block.begin(), guarded);
                        line.delay (block.data(), n);
                    }
                    else
                    {
                        peak = line.process (block.data(), target, n, inputPeak);
                    }

                    float keptPeak = 0.25f, outputPeak = 0.0f;
                    for (int i = 0; i < n; ++i)
                    {
                        const size_t now = at + static_cast<size_t> (i);
                        if (i >= n - (length + 1))
                            keptPeak = std::max (keptPeak, std::abs (guarded (input[now])));
                        const float expected = now < static_cast<size_t> (length) ? 0.0f : guarded (input[now - static_cast<size_t> (length)]);
                        outputPeak = std::max (outputPeak, std::abs (expected));
                        if (target != nullptr)
                            ASSERT_EQ (target[i], expected) << "sample " << now;
                    }
                    if (! delayed)
                    {
                        EXPECT_EQ (inputPeak, keptPeak);
                        if (target != nullptr)
                            EXPECT_EQ (peak, outputPeak);
                    }
                    at += static_cast<size_t> (n);
                }
            // A cleared line is silent again.
            line.clear();
            std::vector<float> block (200, 0.5f);
            float inputPeak = 0.0f;
            line.process (block.data(), block.data(), 200, inputPeak);
            for (int i = 0; i < 200; ++i)
                ASSERT_EQ (block[static_cast<size_t> (i)], i < length ? 0.0f : 0.5f) << i;
        }
}
} // namespace
