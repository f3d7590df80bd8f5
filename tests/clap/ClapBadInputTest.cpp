// What a careless or broken host may hand the CLAP build: each is refused or clamped, nothing crashes,
// and nothing changes that should not.
#include "ReferenceRender.h"
#include "Scenario.h"

#include "Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace claptest;

namespace
{
Library& library()
{
    static Library lib (clapFile());
    return lib;
}

std::vector<double> allValues (Instance& clap)
{
    std::vector<double> values;
    for (const char* id : params::kIds)
        values.push_back (clap.value (vst3Id (id)));
    return values;
}

bool sameSamples (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// Renders the scenario through CLAP with the given events in place of its changes.
std::vector<float> renderWithEvents (const Scenario& s, int block, const std::vector<clap_event_param_value_t>& events)
{
    Host host;
    Instance clap (library(), host);
    if (! clap.ok() || ! clap.activate (s.rate, s.block))
        return {};
    const auto inL = scenarioInput (s, 0), inR = scenarioInput (s, 1);
    std::vector<float> left (inL.size()), right (inR.size());
    for (int b = 0; b < s.blocks; ++b)
    {
        const size_t at = static_cast<size_t> (b) * s.block;
        clap.process (inL.data() + at, inR.data() + at, left.data() + at, right.data() + at, s.block,
                      b == block ? events : std::vector<clap_event_param_value_t> {});
    }
    return left;
}
} // namespace

TEST (ClapBadInput, ProcessBeforeActivateIsRefusedAndTouchesNothing)
{
    Host host;
    Instance clap (library(), host);
    ASSERT_TRUE (clap.ok());
    std::vector<float> in (256, 0.5f), outL (256, 7.0f), outR (256, 7.0f);
    EXPECT_EQ (clap.process (in.data(), in.data(), outL.data(), outR.data(), 256), CLAP_PROCESS_ERROR);
    EXPECT_EQ (outL, std::vector<float> (256, 7.0f));
    EXPECT_EQ (outR, std::vector<float> (256, 7.0f));
}

TEST (ClapBadInput, ActivationWithANonsenseRateOrBlockIsRefused)
{
    Host host;
    Instance clap (library(), host);
    ASSERT_TRUE (clap.ok());
    for (auto [rate, block] : { std::pair<double, uint32_t> { 0.0, 512 }, { -48000.0, 512 },
                                { std::numeric_limits<double>::quiet_NaN(), 512 },
                                { std::numeric_limits<double>::infinity(), 512 }, { 48000.0, 0 } })
        EXPECT_FALSE (clap.plugin->activate (clap.plugin, rate, 1, block)) << rate << " Hz, " << block;
    ASSERT_TRUE (clap.activate (48000, 512));
}

// Damaged state streams are refused: every value stays, and the next save is the same block.
TEST (ClapBadInput, DamagedStateStreamsChangeNothing)
{
    Host host;
    Instance clap (library(), host);
    ASSERT_TRUE (clap.ok());
    clap.flush ({ paramEvent (vst3Id ("mix"), 0.9, 0), paramEvent (vst3Id ("program"), 2, 0) });
    const auto before = allValues (clap);
    const auto good = clap.save();
    ASSERT_GT (good.size(), 9u);

    auto withByte = [&] (size_t at, uint8_t value) { auto b = good; b[at] = value; return b; };
    auto truncated = [&] (size_t n) { return std::vector<uint8_t> (good.begin(), good.begin() + static_cast<long> (n)); };
    std::vector<uint8_t> garbage (4000);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t> (i * 37 + 11);
    auto foreignRoot = good;
    const char* root = std::strstr (reinterpret_cast<const char*> (foreignRoot.data()) + 8, "<Kestrel");
    ASSERT_NE (root, nullptr);
    foreignRoot[static_cast<size_t> (root - reinterpret_cast<const char*> (foreignRoot.data())) + 1] = 'Q';

    const std::pair<const char*, std::vector<uint8_t>> damaged[] = {
        { "empty", {} },
        { "five bytes", truncated (5) },
        { "wrong magic", withByte (0, 0x00) },
        { "length zero", [&] { auto b = good; std::memset (b.data() + 4, 0, 4); return b; }() },
        { "cut in half", truncated (good.size() / 2) },
        { "garbage", garbage },
        { "another root", foreignRoot },
    };
    for (const auto& [what, block] : damaged)
    {
        EXPECT_FALSE (clap.load (block)) << what;
        EXPECT_EQ (allValues (clap), before) << what;
    }
    EXPECT_EQ (clap.save(), good);

    // A stream that fails while it is read.
    clap_istream_t failing { nullptr, [] (const clap_istream_t*, void*, uint64_t) -> int64_t { return -1; } };
    EXPECT_FALSE (clap.state->load (clap.plugin, &failing));
    EXPECT_EQ (allValues (clap), before);
}

// Values beyond a parameter's range are clamped into it; an unknown id, a value that is not a number
// and events of other kinds change nothing.
TEST (ClapBadInput, ParameterEventsOutOfRangeOrUnknown)
{
    Host host;
    Instance clap (library(), host);
    ASSERT_TRUE (clap.ok());
    const auto before = allValues (clap);
    clap.flush ({ paramEvent (12345, 0.5, 0), paramEvent (vst3Id ("mix"), std::numeric_limits<double>::quiet_NaN(), 0) });
    EXPECT_EQ (allValues (clap), before);

    clap.flush ({ paramEvent (vst3Id ("mix"), 7.0, 0), paramEvent (vst3Id ("program"), -3, 0), paramEvent (vst3Id ("lowcut"), 1e9, 0) });
    EXPECT_EQ (clap.value (vst3Id ("mix")), 1.0);
    EXPECT_EQ (clap.value (vst3Id ("program")), 0.0);
    EXPECT_EQ (clap.value (vst3Id ("lowcut")), 2000.0);

    // The output of a block with an unknown id, a NaN and a note event is that of a block without them.
    Scenario s;
    s.blocks = 6;
    auto note = paramEvent (vst3Id ("mix"), 1.0, 10);
    note.header.type = CLAP_EVENT_NOTE_ON;
    const auto quiet = renderWithEvents (s, 2, {});
    EXPECT_TRUE (sameSamples (renderWithEvents (s, 2, { paramEvent (777, 1.0, 3), note,
                                                        paramEvent (vst3Id ("mix"), std::numeric_limits<double>::infinity(), 9) }),
                              quiet));
}

// An event earlier than the one before it takes effect where the block has got to; one past the end of
// the block takes effect after it.
TEST (ClapBadInput, EventsOutOfOrderOrPastTheBlock)
{
    Scenario s;
    s.blocks = 6;
    const auto outOfOrder = renderWithEvents (s, 2, { paramEvent (vst3Id ("mix"), 1.0, 300), paramEvent (vst3Id ("width"), 0.0, 100) });
    Scenario expected = s;
    expected.changes = { { 2, 300, "mix", 1.0 }, { 2, 300, "width", 0.0 } };
    EXPECT_TRUE (sameSamples (outOfOrder, renderReference (expected).left));

    const auto pastTheEnd = renderWithEvents (s, 2, { paramEvent (vst3Id ("mix"), 1.0, 100000) });
    expected.changes = { { 3, 0, "mix", 1.0 } };
    EXPECT_TRUE (sameSamples (pastTheEnd, renderReference (expected).left));
}
