// The CLAP build through a host of our own, against the processor as the VST3 build runs it.
#include "ReferenceRender.h"
#include "Scenario.h"

#include "Parameters.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace claptest;

namespace
{
Library& library()
{
    static Library lib (clapFile());
    return lib;
}

// The first sample where two renders differ, or -1.
long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return static_cast<long> (i);
    return -1;
}

void expectSameRender (const Rendered& clap, const Rendered& reference)
{
    ASSERT_FALSE (clap.left.empty()) << "the CLAP build rendered nothing";
    EXPECT_EQ (firstDifference (clap.left, reference.left), -1);
    EXPECT_EQ (firstDifference (clap.right, reference.right), -1);
}

// A sound with both machines, the extras and the dry mix, automated inside blocks and at their starts.
Scenario automated (double rate)
{
    Scenario s;
    s.rate = rate;
    s.settings = { { "time", 12 }, { "mix", 0.7 }, { "preplus", 15 }, { "lowcut", 120 }, { "dual", 1 },
                   { "balance", 0.3 }, { "width", 1.4 }, { "program2", 4 }, { "echo2", 20 } };
    s.changes = { { 3, 137, "mix", 0.3 },      { 3, 400, "highcut", 6000 }, { 5, 0, "program", 1 },
                  { 6, 1, "ldelay", 40 },       { 7, 300, "bypass", 1 },    { 9, 50, "bypass", 0 },
                  { 10, 511, "routing", 1 } };
    return s;
}
} // namespace

TEST (ClapFactory, DescribesTheOnePlugIn)
{
    ASSERT_TRUE (library().ok()) << clapFile();
    auto* factory = library().factory;
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    const auto* d = factory->get_plugin_descriptor (factory, 0);
    ASSERT_NE (d, nullptr);
    EXPECT_STREQ (d->id, "com.orbisaudio.tarn480");
    EXPECT_STREQ (d->name, "Tarn 480");
    EXPECT_STREQ (d->vendor, "ORBIS AUDIO");
    EXPECT_STREQ (d->version, TARN_VERSION);
    std::vector<std::string> features;
    for (auto** f = d->features; *f != nullptr; ++f)
        features.emplace_back (*f);
    EXPECT_EQ (features, (std::vector<std::string> { "audio-effect", "reverb", "delay", "stereo" }));
    EXPECT_EQ (factory->get_plugin_descriptor (factory, 1), nullptr);

    Host host;
    EXPECT_EQ (factory->create_plugin (factory, &host.host, "com.orbisaudio.other"), nullptr);
}

TEST (ClapPorts, OneStereoPortEachWay)
{
    Host host;
    Instance clap (library(), host);
    ASSERT_TRUE (clap.ok());
    for (bool input : { true, false })
    {
        ASSERT_EQ (clap.ports->count (clap.plugin, input), 1u);
        clap_audio_port_info_t info {};
        ASSERT_TRUE (clap.ports->get (clap.plugin, 0, input, &info));
        EXPECT_EQ (info.channel_count, 2u);
        EXPECT_STREQ (info.port_type, CLAP_PORT_STEREO);
        EXPECT_TRUE (info.flags & CLAP_AUDIO_PORT_IS_MAIN);
        EXPECT_FALSE (clap.ports->get (clap.plugin, 1, input, &info));
    }
}

// A host on a mono track chooses mono in and stereo out, or mono in and out, from the configurations,
// only while the plug-in is deactivated; the ports then have those channels.
TEST (ClapPorts, MonoLayoutsAreConfigurations)
{
    Host host;
    Instance clap (library(), host);
    ASSERT_TRUE (clap.ok());
    ASSERT_NE (clap.portConfigs, nullptr);
    ASSERT_EQ (clap.portConfigs->count (clap.plugin), 3u);
    const std::pair<uint32_t, uint32_t> channels[] = { { 2, 2 }, { 1, 2 }, { 1, 1 } };
    const auto ports = [&clap] {
        std::pair<uint32_t, uint32_t> counts;
        for (const bool input : { true, false })
        {
            clap_audio_port_info_t info {};
            clap.ports->get (clap.plugin, 0, input, &info);
            EXPECT_STREQ (info.port_type, info.channel_count == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO);
            (input ? counts.first : counts.second) = info.channel_count;
        }
        return counts;
    };
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        clap_audio_ports_config_t config {};
        ASSERT_TRUE (clap.portConfigs->get (clap.plugin, i, &config));
        EXPECT_EQ (config.id, i);
        EXPECT_TRUE (config.has_main_input && config.has_main_output);
        EXPECT_EQ (config.main_input_channel_count, channels[i].first);
        EXPECT_EQ (config.main_output_channel_count, channels[i].second);
        EXPECT_STREQ (config.main_input_port_type, channels[i].first == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO);
        ASSERT_TRUE (clap.portConfigs->select (clap.plugin, i));
        EXPECT_EQ (ports(), channels[i]);
    }
    clap_audio_ports_config_t none {};
    EXPECT_FALSE (clap.portConfigs->get (clap.plugin, 3, &none));
    EXPECT_FALSE (clap.portConfigs->select (clap.plugin, 7));

    ASSERT_TRUE (clap.portConfigs->select (clap.plugin, 1));
    ASSERT_TRUE (clap.activate (48000.0, 256));
    EXPECT_FALSE (clap.portConfigs->select (clap.plugin, 0));
    EXPECT_EQ (ports(), channels[1]);
    clap.deactivate();
    ASSERT_TRUE (clap.portConfigs->select (clap.plugin, 0));
    EXPECT_EQ (ports(), channels[0]);
}

// Every parameter with the VST3 build's id, the processor's name, range and default in plain units,
// and the flags.
TEST (ClapParameters, AllWithTheVst3IdsRangesAndFlags)
{
    Host host;
    Instance clap (library(), host);
    ASSERT_TRUE (clap.ok());
    KestrelProcessor reference;
    ASSERT_EQ (clap.params->count (clap.plugin), static_cast<uint32_t> (params::kCount));
    for (int i = 0; i < params::kCount; ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (clap.params->get_info (clap.plugin, static_cast<uint32_t> (i), &info));
        const std::string id = params::kIds[static_cast<size_t> (i)];
        auto* p = parameterById (reference, id);
        SCOPED_TRACE (id);
        EXPECT_EQ (info.id, vst3Id (id));
        EXPECT_EQ (juce::String (info.name), p->getName (1024));
        EXPECT_EQ (info.min_value, p->getNormalisableRange().start);
        EXPECT_EQ (info.max_value, p->getNormalisableRange().end);
        EXPECT_EQ (info.default_value, p->convertFrom0to1 (p->getDefaultValue()));
        EXPECT_EQ (clap.value (info.id), info.default_value);
        EXPECT_TRUE (info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        const bool stepped = dynamic_cast<juce::AudioParameterFloat*> (p) == nullptr;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, stepped);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, id == "bypass");
    }
    EXPECT_FALSE (clap.params->get_info (clap.plugin, params::kCount, nullptr));
}

// The texts are the processor's (those the VST3 and LV2 builds show), and typed text reads back the
// same way.
TEST (ClapParameters, TextsBothWays)
{
    Host host;
    Instance clap (library(), host);
    ASSERT_TRUE (clap.ok());
    const struct { const char* id; double plain; const char* text; } cases[] = {
        { "mix", 0.458832, "13 %" },   { "mix", 1.0, "100 %" },     { "lowcut", 20, "Off" },
        { "lowcut", 1500, "1.50 kHz" }, { "highcut", 12000, "12.0 kHz" }, { "preplus", 62.5, "62.5 ms" },
        { "echo", 63, "315 ms" },      { "phase", 1, "0.0 ms" },   { "program", 5, "Space" },
        { "outputs", 0, "Rear" },      { "balance", 0.5, "50 : 50" }, { "prenote", 3, "1/16" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        char text[256] = {};
        ASSERT_TRUE (clap.params->value_to_text (clap.plugin, vst3Id (c.id), c.plain, text, sizeof (text)));
        EXPECT_STREQ (text, c.text);
        double back = -1;
        ASSERT_TRUE (clap.params->text_to_value (clap.plugin, vst3Id (c.id), c.text, &back));
        // "Off" and rounded texts name the value they show, which reads back to a value showing the same.
        char again[256] = {};
        clap.params->value_to_text (clap.plugin, vst3Id (c.id), back, again, sizeof (again));
        EXPECT_STREQ (again, c.text);
    }
    double v = 0;
    EXPECT_TRUE (clap.params->text_to_value (clap.plugin, vst3Id ("lowcut"), "150 Hz", &v));
    EXPECT_NEAR (v, 150.0, 0.01);
    EXPECT_TRUE (clap.params->text_to_value (clap.plugin, vst3Id ("program"), "chorus", &v));
    EXPECT_EQ (v, 3.0);
    // Text that is not UTF-8 reads as no value (and is never made a string).
    v = -1;
    EXPECT_FALSE (clap.params->text_to_value (clap.plugin, vst3Id ("time"), "3\xe0\x92\x96", &v));
    EXPECT_FALSE (clap.params->text_to_value (clap.plugin, vst3Id ("lowcut"), "150 Hz\xc0", &v));
    EXPECT_EQ (v, -1.0);
    // A text shortened by the host's buffer still ends inside it.
    char tiny[4] = { 'x', 'x', 'x', 'x' };
    EXPECT_TRUE (clap.params->value_to_text (clap.plugin, vst3Id ("highcut"), 12000, tiny, sizeof (tiny)));
    EXPECT_EQ (tiny[3], '\0');
}

class ClapAgainstVst3 : public ::testing::TestWithParam<double>
{
};

// Settings, an impulse, noise and changes inside blocks: the same output, latency, tail and state block.
TEST_P (ClapAgainstVst3, SameOutputLatencyTailAndState)
{
    const auto s = automated (GetParam());
    const auto clap = renderClap (library(), s);
    const auto reference = renderReference (s);
    expectSameRender (clap, reference);
    EXPECT_EQ (clap.latency, reference.latency);
    EXPECT_GT (clap.latency, 0);
    EXPECT_EQ (clap.tail, reference.tail);
    EXPECT_EQ (clap.state, reference.state);
}

// On a mono track: the same output as the processor set up mono in, stereo out, or mono in and out, and
// not the stereo render (the scenario's two inputs differ).
TEST_P (ClapAgainstVst3, MonoLayoutsRenderAsTheProcessorDoes)
{
    const auto s = automated (GetParam());
    const auto stereo = renderReference (s);
    const auto monoToStereo = renderClap (library(), s, {}, 1);
    expectSameRender (monoToStereo, renderReference (s, {}, 1, 2));
    EXPECT_NE (firstDifference (monoToStereo.right, stereo.right), -1);

    const auto mono = renderClap (library(), s, {}, 2);
    const auto reference = renderReference (s, {}, 1, 1);
    ASSERT_FALSE (mono.left.empty());
    ASSERT_FALSE (reference.left.empty());
    EXPECT_EQ (firstDifference (mono.left, reference.left), -1);
    EXPECT_NE (firstDifference (mono.left, stereo.left), -1);
}

INSTANTIATE_TEST_SUITE_P (Rates, ClapAgainstVst3, ::testing::Values (44100.0, 48000.0, 96000.0));

// A change that falls inside a block takes effect at its sample: the block is not rendered as if the
// change came at its start, nor at its end.
TEST (ClapEvents, AChangeInsideABlockTakesEffectAtItsSample)
{
    Scenario at;
    at.settings = { { "mix", 0.2 } };
    at.changes = { { 4, 200, "mix", 1.0 } };
    const auto clap = renderClap (library(), at);
    expectSameRender (clap, renderReference (at));

    Scenario early = at;
    early.changes[0].offset = 0;
    EXPECT_NE (firstDifference (clap.left, renderReference (early).left), -1);
}

// A state block moves between the formats: the VST3 build's block restores in the CLAP build and
// renders the same; the CLAP build's block restores in the processor with the same values.
TEST (ClapState, BlocksMoveBetweenFormats)
{
    auto s = automated (48000);
    s.changes.clear();
    const auto vst3Block = renderReference (s).state;

    Scenario plain;
    const auto restoredClap = renderClap (library(), plain, vst3Block);
    expectSameRender (restoredClap, renderReference (plain, vst3Block));
    EXPECT_EQ (restoredClap.state, vst3Block);

    KestrelProcessor restored;
    restored.setStateInformation (restoredClap.state.data(), static_cast<int> (restoredClap.state.size()));
    for (const auto& [id, plainValue] : s.settings)
        EXPECT_NEAR (parameterById (restored, id)->convertFrom0to1 (parameterById (restored, id)->getValue()), plainValue, 1e-4) << id;
}

// Every factory preset's state block, as the build writes them for hosts, renders the same through CLAP.
TEST (ClapState, EveryFactoryPresetRendersTheSame)
{
    const juce::File folder (TARN_PRESETS_DIR "/state");
    const auto files = folder.findChildFiles (juce::File::findFiles, false);
    ASSERT_GE (files.size(), 43) << folder.getFullPathName();
    Scenario s;
    s.blocks = 40;
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const std::vector<uint8_t> block (static_cast<const uint8_t*> (bytes.getData()),
                                          static_cast<const uint8_t*> (bytes.getData()) + bytes.getSize());
        expectSameRender (renderClap (library(), s, block), renderReference (s, block));
    }
}

// Twenty instances in a row, each made, run, saved, restored and destroyed: each gives what the first
// gave, and a restored state saves as the same block.
TEST (ClapLifecycle, TwentyInstancesInARow)
{
    auto s = automated (44100);
    s.blocks = 6;
    const auto first = renderClap (library(), s);
    ASSERT_FALSE (first.left.empty());
    EXPECT_EQ (first.stateAfterRestore, first.state);
    for (int i = 1; i < 20; ++i)
    {
        const auto again = renderClap (library(), s);
        ASSERT_EQ (firstDifference (again.left, first.left), -1) << "instance " << i;
        ASSERT_EQ (again.state, first.state) << "instance " << i;
        ASSERT_EQ (again.stateAfterRestore, first.state) << "instance " << i;
    }
}

// Re-activated at another rate, the instance tells the host of the new latency, during activation.
TEST (ClapLifecycle, ANewRateTellsTheHostTheNewLatency)
{
    Host host;
    Instance clap (library(), host);
    ASSERT_TRUE (clap.ok());
    ASSERT_TRUE (clap.activate (44100, 256));
    const auto at44 = clap.latency->get (clap.plugin);
    EXPECT_EQ (host.latencyChanged.load(), 1);
    clap.deactivate();
    ASSERT_TRUE (clap.activate (44100, 256));
    EXPECT_EQ (host.latencyChanged.load(), 1) << "the same latency again is no change";
    clap.deactivate();
    ASSERT_TRUE (clap.activate (96000, 256));
    EXPECT_EQ (host.latencyChanged.load(), 2);
    EXPECT_GT (clap.latency->get (clap.plugin), at44);
    EXPECT_EQ (clap.tail->get (clap.plugin), 40u * 96000u);
    clap.deactivate();
    EXPECT_TRUE (host.threadFaults.empty()) << host.threadFaults.front();
}
