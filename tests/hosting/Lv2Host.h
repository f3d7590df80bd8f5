#pragma once

// A host of the built LV2 bundle through lilv, the library LV2 hosts such as Ardour use: one instance
// with every port connected, the features a host offers or leaves out, control ports set by symbol, the
// host's tempo and a window's messages on the atom input, and the plug-in's messages read back.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace lv2host
{
// A test fixture (over the test base given) with the bundle under test loaded into a world of its own.
template <typename Base>
class WithBuiltPlugin : public Base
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

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
};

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
                    uint32_t runLength = kBlock, double rate = kRate)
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
        instance = lilv_plugin_instantiate (plugin, rate,
                                            offer == Offer::nothing ? nullptr : offer == Offer::mapOnly ? mapOnly : all);
        if (instance == nullptr)
            return;

        auto node = [world] (const char* uri) { return lilv_new_uri (world, uri); };
        LilvNode* audio = node (LV2_CORE__AudioPort);
        LilvNode* control = node (LV2_CORE__ControlPort);
        LilvNode* atom = node (LV2_ATOM__AtomPort);
        LilvNode* input = node (LV2_CORE__InputPort);
        LilvNode* enabled = node (LV2_CORE_PREFIX "enabled");
        LilvNode* designated = node (LV2_CORE__designation);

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
                LilvNode* designation = lilv_port_get (plugin, port, designated);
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
        for (auto* n : { audio, control, atom, input, enabled, designated })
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
    // With the next run, as a window would: a request for the plug-in's session, or a session of its own.
    void askForSession() { asking = true; }
    void sendSession (const std::vector<char>& block) { session = &block; }
    // Whether the plug-in's output after the last run holds a message of this type.
    bool told (const char* type)
    {
        const auto wanted = urids.map (type);
        for (const auto i : atomOutputs)
        {
            const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (atoms[i].data());
            if (sequence->atom.type != urids.map (LV2_ATOM__Sequence))
                continue;
            LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
                if (event->body.type == urids.map (LV2_ATOM__Object)
                    && reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == wanted)
                    return true;
        }
        return false;
    }
    // Runs one block of a stereo signal in place.
    void process (float* left, float* right, uint32_t frames)
    {
        std::copy_n (left, frames, ins[0].begin());
        std::copy_n (right, frames, ins[1].begin());
        prepareAtoms();
        lilv_instance_run (instance, frames);
        std::copy_n (outs[0].begin(), frames, left);
        std::copy_n (outs[1].begin(), frames, right);
    }
    // Runs one block of silence.
    void runSilence (uint32_t frames)
    {
        for (auto& channel : ins)
            std::fill (channel.begin(), channel.end(), 0.0f);
        prepareAtoms();
        lilv_instance_run (instance, std::min (frames, runFrames));
    }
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
            if (asking)
            {
                LV2_Atom_Forge_Frame get;
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &get, 0, urids.map (LV2_PATCH__Get));
                lv2_atom_forge_pop (&forge, &get);
            }
            if (session != nullptr)
            {
                const auto key = urids.map (TARN_LV2_URI "#session");
                LV2_Atom_Forge_Frame message;
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &message, 0, key);
                lv2_atom_forge_key (&forge, key);
                lv2_atom_forge_atom (&forge, static_cast<uint32_t> (session->size()), urids.map (LV2_ATOM__Chunk));
                lv2_atom_forge_write (&forge, session->data(), static_cast<uint32_t> (session->size()));
                lv2_atom_forge_pop (&forge, &message);
            }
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
        asking = false;
        session = nullptr;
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
    bool asking = false;
    const std::vector<char>* session = nullptr;
    std::vector<std::vector<uint64_t>> atoms;
    std::vector<uint32_t> atomInputs, atomOutputs;
};

} // namespace lv2host
