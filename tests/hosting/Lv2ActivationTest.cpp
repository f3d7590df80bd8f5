// The built LV2 bundle hosted through lilv, the library LV2 hosts such as Ardour use, with the calls
// a host makes around activation. The framework's own LV2 host cannot show this: it builds a new
// instance whenever it prepares one.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;
constexpr size_t kAtomCapacity = 65536;

using Signal = std::vector<float>;

// The host's URID map: every URI gets the next number.
struct UridMap
{
    std::vector<std::string> uris;
    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
                              auto& self = *static_cast<UridMap*> (handle);
                              for (size_t i = 0; i < self.uris.size(); ++i)
                                  if (self.uris[i] == uri)
                                      return static_cast<LV2_URID> (i + 1);
                              self.uris.emplace_back (uri);
                              return static_cast<LV2_URID> (self.uris.size());
                          } };

    LV2_URID map (const char* uri) { return feature.map (feature.handle, uri); }
};

// One instance of the bundle with every port connected: stereo audio, the control ports at their
// defaults (enabled on, not freewheeling), and empty atom sequences.
class HostedInstance
{
public:
    HostedInstance (LilvWorld* world, const LilvPlugin* plugin, UridMap& urids) : urids (urids)
    {
        maxBlock = static_cast<int32_t> (kBlock);
        options = { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                      urids.map (LV2_ATOM__Int), &maxBlock },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        features = { { LV2_URID__map, &urids.feature },
                     { LV2_BUF_SIZE__boundedBlockLength, nullptr },
                     { LV2_OPTIONS__options, options.data() } };
        const LV2_Feature* const list[] = { &features[0], &features[1], &features[2], nullptr };
        instance = lilv_plugin_instantiate (plugin, kRate, list);
        if (instance == nullptr)
            return;

        auto node = [world] (const char* uri) { return lilv_new_uri (world, uri); };
        LilvNode* audio = node (LV2_CORE__AudioPort);
        LilvNode* control = node (LV2_CORE__ControlPort);
        LilvNode* atom = node (LV2_ATOM__AtomPort);
        LilvNode* input = node (LV2_CORE__InputPort);
        LilvNode* enabled = node (LV2_CORE_PREFIX "enabled");

        const uint32_t ports = lilv_plugin_get_num_ports (plugin);
        controls.resize (ports, 0.0f);
        atoms.resize (ports);
        for (uint32_t i = 0; i < ports; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool isInput = lilv_port_is_a (plugin, port, input);
            if (lilv_port_is_a (plugin, port, audio))
            {
                auto& channels = isInput ? ins : outs;
                channels.emplace_back (kBlock, 0.0f);
                lilv_instance_connect_port (instance, i, channels.back().data());
            }
            else if (lilv_port_is_a (plugin, port, control))
            {
                LilvNode* designation = lilv_port_get (plugin, port, node (LV2_CORE__designation));
                controls[i] = designation != nullptr && lilv_node_equals (designation, enabled) ? 1.0f : 0.0f;
                lilv_node_free (designation);
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
            else if (lilv_port_is_a (plugin, port, atom))
            {
                atoms[i].assign (kAtomCapacity / sizeof (uint64_t), 0);
                (isInput ? atomInputs : atomOutputs).push_back (i);
                lilv_instance_connect_port (instance, i, atoms[i].data());
            }
        }
        for (auto* n : { audio, control, atom, input, enabled })
            lilv_node_free (n);
    }

    ~HostedInstance()
    {
        if (instance != nullptr)
            lilv_instance_free (instance);
    }

    bool valid() const { return instance != nullptr && ins.size() == 2 && outs.size() == 2; }
    void activate() { lilv_instance_activate (instance); }
    void deactivate() { lilv_instance_deactivate (instance); }

    // Runs x (on both inputs) through the instance; returns the left and right outputs one after the
    // other.
    Signal run (const Signal& x)
    {
        Signal out;
        for (size_t start = 0; start < x.size(); start += kBlock)
        {
            const auto n = static_cast<uint32_t> (std::min<size_t> (kBlock, x.size() - start));
            for (auto& channel : ins)
                std::copy_n (x.begin() + static_cast<long> (start), n, channel.begin());
            prepareAtoms();
            lilv_instance_run (instance, n);
            for (auto& channel : outs)
                out.insert (out.end(), channel.begin(), channel.begin() + n);
        }
        return out;
    }

private:
    // An empty sequence in, and all the room there is for the plug-in's events out.
    void prepareAtoms()
    {
        for (const auto i : atomInputs)
        {
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atoms[i].data());
            sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
            sequence->atom.type = urids.map (LV2_ATOM__Sequence);
            sequence->body.unit = 0;
            sequence->body.pad = 0;
        }
        for (const auto i : atomOutputs)
        {
            auto* chunk = reinterpret_cast<LV2_Atom*> (atoms[i].data());
            chunk->size = static_cast<uint32_t> (kAtomCapacity - sizeof (LV2_Atom));
            chunk->type = urids.map (LV2_ATOM__Chunk);
        }
    }

    UridMap& urids;
    int32_t maxBlock = 0;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    LilvInstance* instance = nullptr;
    std::vector<Signal> ins, outs;
    std::vector<float> controls;
    std::vector<std::vector<uint64_t>> atoms;
    std::vector<uint32_t> atomInputs, atomOutputs;
};

class Lv2Activation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world = lilv_world_new();
        LilvNode* bundle = lilv_new_file_uri (world, nullptr, (std::string (TARN_LV2_BUNDLE) + "/").c_str());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        LilvNode* uri = lilv_new_uri (world, TARN_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        ASSERT_NE (plugin, nullptr) << "no plug-in " << TARN_LV2_URI << " in " << TARN_LV2_BUNDLE;
    }

    void TearDown() override { lilv_world_free (world); }

    std::unique_ptr<HostedInstance> make()
    {
        auto instance = std::make_unique<HostedInstance> (world, plugin, urids);
        EXPECT_TRUE (instance->valid());
        return instance;
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    UridMap urids;
};

Signal loud()
{
    std::mt19937 random (480);
    std::uniform_real_distribution<float> uniform (-0.9f, 0.9f);
    Signal x (static_cast<size_t> (kRate));
    for (auto& v : x)
        v = uniform (random);
    return x;
}

Signal probe()
{
    Signal x (static_cast<size_t> (kRate));
    x[100] = 0.8f;
    return x;
}

long firstDifference (const Signal& a, const Signal& b)
{
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return static_cast<long> (i);
    return a.size() == b.size() ? -1 : static_cast<long> (std::min (a.size(), b.size()));
}

TEST_F (Lv2Activation, ReactivationCarriesNothingOfTheAudioBefore)
{
    auto used = make();
    auto fresh = make();
    ASSERT_TRUE (used->valid() && fresh->valid());
    used->activate();
    used->run (loud());
    used->deactivate();
    used->activate();
    fresh->activate();
    EXPECT_EQ (firstDifference (used->run (probe()), fresh->run (probe())), -1);
}

TEST_F (Lv2Activation, WithoutReactivationTheTailRingsOn)
{
    auto used = make();
    auto fresh = make();
    ASSERT_TRUE (used->valid() && fresh->valid());
    used->activate();
    fresh->activate();
    used->run (loud());
    const auto tail = used->run (probe());
    EXPECT_GE (firstDifference (tail, fresh->run (probe())), 0);
    float peak = 0.0f;
    for (size_t i = 0; i < 4800; ++i)
        peak = std::max (peak, std::abs (tail[i]));
    EXPECT_GT (peak, 0.01f) << "the loud phrase left no tail to clear";
}
} // namespace
