// The sound may move by rounding only: every render of the benchmarks' output set (each program of the
// machine at three rates with its levers moving; the plug-in at its defaults, in Dual with every extra
// and hiss on, and switched off into the pass-through, in blocks of 256 and 100) stays within 1e-6
// (-120 dBFS) of the renders kept in tests/reference, sample for sample, in windows spread over each
// render. `output_hash --reference tests/reference` wrote them.
#include "OutputCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double kTolerance = 1.0e-6;

class ReferenceRender : public ::testing::TestWithParam<size_t>
{
};

TEST_P (ReferenceRender, StaysWithinRoundingOfTheKeptRender)
{
    const auto c = cases::outputCases()[GetParam()];
    const auto out = cases::flushingDenormals (c.render);
    const auto kept = cases::readRender (std::string (TARN_REFERENCE_DIR) + "/" + c.name + ".f32");
    ASSERT_FALSE (kept.empty()) << "no reference render " << c.name;
    const auto windows = cases::windowed (out);
    ASSERT_EQ (windows.size(), kept.size());

    const auto [largest, at] = cases::largestDifference (windows, kept);
    const auto starts = cases::windowStarts (static_cast<int> (out.size() / 2));
    const auto frame = starts[at / (2 * cases::kWindow)] + static_cast<int> (at % (2 * cases::kWindow)) / 2;
    EXPECT_LE (largest, kTolerance) << c.name << ": frame " << frame << (at % 2 == 0 ? " left" : " right") << " is "
                                    << windows[at] << ", the reference " << kept[at];
}

INSTANTIATE_TEST_SUITE_P (OutputSet, ReferenceRender, ::testing::Range<size_t> (0, cases::outputCases().size()),
                          [] (const ::testing::TestParamInfo<size_t>& info) {
                              return cases::identifierOf (cases::outputCases()[info.param].name);
                          });
} // namespace
