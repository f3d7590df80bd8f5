// The built LV2 bundle hosted through lilv, the library LV2 hosts such as Ardour use, with the calls
// a host makes around activation and the features hosts offer or leave out. The framework's own LV2 host
// cannot show this: it builds a new instance whenever it prepares one, always with the same features.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <map>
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

// What a host offers at instantiation: all of the usual, the block length typed as a 32-bit integer but
// sized as a 64-bit one (as one host gives it), a URID map alone, or nothing at all.
enum class Offer
{
    usual,
    oddlySizedOption,
    mapOnly,
    nothing
};

// One instance of the bundle with every port connected: stereo audio, the control ports at zero but
// enabled (on), and empty atom sequences.
class HostedInstance
{
public:
    HostedInstance (LilvWorld* world, const LilvPlugin* plugin, UridMap& urids, Offer offer = Offer::usual,
                    uint32_t runLength = kBlock)
        : urids (urids), runFrames (runLength)
    {
        maxBlock = static_cast<int64_t> (kBlock);
        const bool oddSize = offer == Offer::oddlySizedOption;
        options = { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength),
                      static_cast<uint32_t> (oddSize ? sizeof (int64_t) : sizeof (int32_t)), urids.map (LV2_ATOM__Int), &maxBlock },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        features = { { LV2_URID__map, &urids.feature },
                     { LV2_BUF_SIZE__boundedBlockLength, nullptr },
                     { LV2_OPTIONS__options, options.data() } };
        const LV2_Feature* const all[] = { &features[0], &features[1], &features[2], nullptr };
        const LV2_Feature* const mapOnly[] = { &features[0], nullptr };
        instance = lilv_plugin_instantiate (plugin, kRate,
                                            offer == Offer::nothing ? nullptr : offer == Offer::mapOnly ? mapOnly : all);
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
                channels.emplace_back (runFrames, 0.0f);
                lilv_instance_connect_port (instance, i, channels.back().data());
            }
            else if (lilv_port_is_a (plugin, port, control))
            {
                symbols[lilv_node_as_string (lilv_port_get_symbol (plugin, port))] = i;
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
    // Sets the control port with this symbol; false when there is none.
    bool set (const std::string& symbol, float value)
    {
        const auto found = symbols.find (symbol);
        if (found == symbols.end())
            return false;
        controls[found->second] = value;
        return true;
    }
    // The host's tempo, told with the next run as a time position (the transport rolling).
    void tellTempo (float bpm) { tempo = bpm; }
    void activate() { lilv_instance_activate (instance); }
    void deactivate() { lilv_instance_deactivate (instance); }

    // Runs x (on both inputs) through the instance; returns the left and right outputs one after the
    // other.
    Signal run (const Signal& x)
    {
        std::vector<Signal> out (outs.size());
        for (size_t start = 0; start < x.size(); start += runFrames)
        {
            const auto n = static_cast<uint32_t> (std::min<size_t> (runFrames, x.size() - start));
            for (auto& channel : ins)
                std::copy_n (x.begin() + static_cast<long> (start), n, channel.begin());
            prepareAtoms();
            lilv_instance_run (instance, n);
            for (size_t c = 0; c < outs.size(); ++c)
                out[c].insert (out[c].end(), outs[c].begin(), outs[c].begin() + n);
        }
        Signal both;
        for (const auto& channel : out)
            both.insert (both.end(), channel.begin(), channel.end());
        return both;
    }

private:
    // A sequence in, empty or with the tempo to tell, and all the room there is for the plug-in's events
    // out.
    void prepareAtoms()
    {
        for (const auto i : atomInputs)
        {
            LV2_Atom_Forge forge;
            lv2_atom_forge_init (&forge, &urids.feature);
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atoms[i].data()), kAtomCapacity);
            LV2_Atom_Forge_Frame sequence;
            lv2_atom_forge_sequence_head (&forge, &sequence, 0);
            if (tempo > 0.0f)
            {
                LV2_Atom_Forge_Frame position;
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &position, 0, urids.map (LV2_TIME__Position));
                lv2_atom_forge_key (&forge, urids.map (LV2_TIME__beatsPerMinute));
                lv2_atom_forge_float (&forge, tempo);
                lv2_atom_forge_key (&forge, urids.map (LV2_TIME__speed));
                lv2_atom_forge_float (&forge, 1.0f);
                lv2_atom_forge_pop (&forge, &position);
            }
            lv2_atom_forge_pop (&forge, &sequence);
        }
        tempo = 0.0f;
        for (const auto i : atomOutputs)
        {
            auto* chunk = reinterpret_cast<LV2_Atom*> (atoms[i].data());
            chunk->size = static_cast<uint32_t> (kAtomCapacity - sizeof (LV2_Atom));
            chunk->type = urids.map (LV2_ATOM__Chunk);
        }
    }

    UridMap& urids;
    uint32_t runFrames;
    int64_t maxBlock = 0;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    LilvInstance* instance = nullptr;
    std::vector<Signal> ins, outs;
    std::vector<float> controls;
    std::map<std::string, uint32_t> symbols;
    float tempo = 0.0f;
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

    std::unique_ptr<HostedInstance> make (Offer offer = Offer::usual, uint32_t runLength = kBlock)
    {
        auto instance = std::make_unique<HostedInstance> (world, plugin, urids, offer, runLength);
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

// Whatever a host offers, the plug-in loads and sounds the same, sample for sample, also when the host
// hands it runs longer than the block length it promised (or than the one the plug-in chose itself).
TEST_F (Lv2Activation, LoadsAndSoundsTheSameWhateverTheHostOffers)
{
    auto reference = make();
    ASSERT_TRUE (reference->valid());
    reference->activate();
    const auto expected = reference->run (loud());

    const struct
    {
        const char* what;
        Offer offer;
        uint32_t runLength;
    } cases[] = {
        { "the usual features, runs of 100", Offer::usual, 100 },
        { "a block length option of the wrong size, runs of 3000", Offer::oddlySizedOption, 3000 },
        { "a URID map alone, runs of 5000", Offer::mapOnly, 5000 },
        { "no features at all, runs of 1", Offer::nothing, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto instance = make (c.offer, c.runLength);
        if (! instance->valid())
            continue;
        instance->activate();
        EXPECT_EQ (firstDifference (instance->run (loud()), expected), -1);
    }
}

// Pre+ in note values follows the tempo the host tells through the time position: a sixteenth at 120
// beats a minute delays the wet sound exactly as Pre+ set to 125 ms does, and at 60 it delays it more.
TEST_F (Lv2Activation, PrePlusFollowsTheHostsTempo)
{
    const auto played = [this] (float bpm, bool synced) {
        auto instance = make();
        EXPECT_TRUE (instance->set ("mix", 1.0f) && instance->set ("wetonly", 1.0f) && instance->set ("highcut", 20000.0f)
                     && instance->set ("width", 1.0f) && instance->set ("prenote", 3.0f));   // 1/16
        instance->set (synced ? "presync" : "preplus", synced ? 1.0f : 125.0f);
        instance->tellTempo (bpm);
        instance->activate();
        return instance->run (probe());
    };
    const auto at120 = played (120.0f, true);
    EXPECT_EQ (firstDifference (at120, played (120.0f, false)), -1);
    EXPECT_GE (firstDifference (at120, played (60.0f, true)), 0);
}
