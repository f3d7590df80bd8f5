// The sound through the LV2 build: the plug-in's renders of the output set (at its defaults, in Dual with
// every extra and hiss on, switched off into the pass-through; 44.1, 48 and 96 kHz; blocks of 256 and
// 100), each driven through the built bundle's control ports by lilv as LV2 hosts drive it, stay within
// 1e-6 of the renders kept in tests/reference, as the processor's own do.
#include "Lv2Host.h"
#include "OutputCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
using namespace lv2host;

constexpr double kTolerance = 1.0e-6;

// The output set's settings as a host sets the ports: by symbol, the power as LV2's "enabled".
class Lv2Driver final : public cases::PluginDriver
{
public:
    Lv2Driver (LilvWorld* w, const LilvPlugin* p) : world (w), plugin (p) {}

    void set (const char* id, float plain) override
    {
        const std::string symbol (id);
        const bool power = symbol == "bypass";
        const auto port = power ? std::string ("enabled") : symbol;
        const float value = power ? (plain >= 0.5f ? 0.0f : 1.0f) : plain;
        if (instance == nullptr)
            before[port] = value;
        else
            EXPECT_TRUE (instance->set (port, value)) << "no port " << port;
    }

    void prepare (double rate, int block) override
    {
        instance = std::make_unique<HostedInstance> (world, plugin, urids, Offer::usual, static_cast<uint32_t> (block), rate);
        ASSERT_TRUE (instance->valid());
        // The ports at their defaults, then what was set before preparing.
        for (const auto& [symbol, value] : defaults)
            instance->set (symbol, value);
        for (const auto& [symbol, value] : before)
            EXPECT_TRUE (instance->set (symbol, value)) << "no port " << symbol;
        instance->activate();
    }

    void process (float* left, float* right, int frames) override
    {
        instance->process (left, right, static_cast<uint32_t> (frames));
    }

    std::map<std::string, float> defaults;

private:
    LilvWorld* world;
    const LilvPlugin* plugin;
    UridMap urids;
    std::map<std::string, float> before;
    std::unique_ptr<HostedInstance> instance;
};

class Lv2Reference : public WithBuiltPlugin<::testing::TestWithParam<size_t>>
{
protected:
    // Every control input's default, as the bundle describes it.
    std::map<std::string, float> portDefaults() const
    {
        std::map<std::string, float> values;
        const auto ports = lilv_plugin_get_num_ports (plugin);
        std::vector<float> mins (ports), maxs (ports), defs (ports);
        lilv_plugin_get_port_ranges_float (plugin, mins.data(), maxs.data(), defs.data());
        for (uint32_t i = 0; i < ports; ++i)
            if (! std::isnan (defs[i]))
                values[lilv_node_as_string (lilv_port_get_symbol (plugin, lilv_plugin_get_port_by_index (plugin, i)))] = defs[i];
        return values;
    }
};

TEST_P (Lv2Reference, StaysWithinRoundingOfTheKeptRender)
{
    const auto c = cases::pluginCases()[GetParam()];
    Lv2Driver driver (world, plugin);
    driver.defaults = portDefaults();
    const auto out = cases::flushingDenormals ([&] { return c.render (driver); });
    const auto kept = cases::readRender (std::string (TARN_REFERENCE_DIR) + "/" + c.name + ".f32");
    ASSERT_FALSE (kept.empty()) << "no reference render " << c.name;
    const auto windows = cases::windowed (out);
    ASSERT_EQ (windows.size(), kept.size());
    const auto [largest, at] = cases::largestDifference (windows, kept);
    EXPECT_LE (largest, kTolerance) << c.name << ": window sample " << at << " is " << windows[at] << ", the reference "
                                    << kept[at];
}

INSTANTIATE_TEST_SUITE_P (OutputSet, Lv2Reference, ::testing::Range<size_t> (0, cases::pluginCases().size()),
                          [] (const ::testing::TestParamInfo<size_t>& info) {
                              return cases::identifierOf (cases::pluginCases()[info.param].name);
                          });
} // namespace
