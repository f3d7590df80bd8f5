// The CLAP build beside the VST3 build itself, both loaded in this program: the VST3 one through the
// framework's hosting, the CLAP one through our host. The same parameter ids, and for the same changes
// at block boundaries (the VST3 wrapper applies a change where its block starts) the same output sample
// for sample, the same latency and tail, at three rates.
#include "HostedLoader.h"

#include "ClapHost.h"
#include "Scenario.h"

#include <cstring>

using namespace claptest;

namespace
{
Library& clapLibrary()
{
    static Library lib (clapFile());
    return lib;
}

// A change of a parameter, by name, to a normalised value, at the start of a block.
struct BlockChange
{
    int block;
    const char* name;
    float normalised;
};

const BlockChange kChanges[] = {
    { 0, "Mix", 0.7f },     { 0, "Dual", 1.0f },     { 0, "Width", 0.7f },  { 0, "Program 2", 0.8f },
    { 3, "Mix", 0.3f },     { 4, "Dual balance", 0.25f }, { 5, "Program", 0.2f }, { 7, "Bypass", 1.0f },
    { 9, "Bypass", 0.0f },  { 10, "Dual routing", 1.0f },
};
} // namespace

TEST (ClapBesideVst3, TheSameParameterIdsInTheSameOrder)
{
    ASSERT_TRUE (clapLibrary().ok()) << clapFile();
    auto vst3 = load (Format::vst3, 48000, 512);
    ASSERT_NE (vst3, nullptr);
    Host host;
    Instance clap (clapLibrary(), host);
    ASSERT_TRUE (clap.ok());
    const auto& hosted = vst3->getParameters();
    ASSERT_EQ (static_cast<uint32_t> (hosted.size()), clap.params->count (clap.plugin));
    for (int i = 0; i < hosted.size(); ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (clap.params->get_info (clap.plugin, static_cast<uint32_t> (i), &info));
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (hosted[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), juce::String (info.id)) << info.name;
        EXPECT_EQ (p->getName (1024), juce::String (info.name));
    }
}

class ClapBesideVst3Rates : public ::testing::TestWithParam<double>
{
};

TEST_P (ClapBesideVst3Rates, TheSameOutputLatencyAndTail)
{
    const double rate = GetParam();
    Scenario s;
    s.rate = rate;
    const auto inL = scenarioInput (s, 0), inR = scenarioInput (s, 1);

    auto vst3 = load (Format::vst3, rate, static_cast<int> (s.block));
    ASSERT_NE (vst3, nullptr);
    vst3->setPlayConfigDetails (2, 2, rate, static_cast<int> (s.block));
    vst3->prepareToPlay (rate, static_cast<int> (s.block));

    Host host;
    Instance clap (clapLibrary(), host);
    ASSERT_TRUE (clap.ok());
    ASSERT_TRUE (clap.activate (rate, s.block));

    std::vector<float> vl (inL.size()), vr (inL.size()), cl (inL.size()), cr (inL.size());
    juce::AudioBuffer<float> buffer (2, static_cast<int> (s.block));
    juce::MidiBuffer midi;
    for (int b = 0; b < s.blocks; ++b)
    {
        std::vector<clap_event_param_value_t> events;
        for (const auto& c : kChanges)
        {
            if (c.block != b)
                continue;
            auto* p = findParameter (*vst3, c.name);
            ASSERT_NE (p, nullptr) << c.name;
            p->setValueNotifyingHost (c.normalised);
            const auto id = clap.idOf (c.name);
            clap_param_info_t info {};
            for (uint32_t i = 0; i < clap.params->count (clap.plugin); ++i)
                if (clap.params->get_info (clap.plugin, i, &info) && info.id == id)
                    break;
            // The plain value of the normalised one: the ranges moved here are linear or whole steps.
            events.push_back (paramEvent (id, info.min_value + c.normalised * (info.max_value - info.min_value), 0));
        }
        const size_t at = static_cast<size_t> (b) * s.block;
        const int n = static_cast<int> (s.block);
        buffer.copyFrom (0, 0, inL.data() + at, n);
        buffer.copyFrom (1, 0, inR.data() + at, n);
        vst3->processBlock (buffer, midi);
        std::memcpy (vl.data() + at, buffer.getReadPointer (0), sizeof (float) * s.block);
        std::memcpy (vr.data() + at, buffer.getReadPointer (1), sizeof (float) * s.block);
        ASSERT_EQ (clap.process (inL.data() + at, inR.data() + at, cl.data() + at, cr.data() + at, s.block, events),
                   CLAP_PROCESS_CONTINUE);
    }
    EXPECT_EQ (std::memcmp (vl.data(), cl.data(), vl.size() * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (vr.data(), cr.data(), vr.size() * sizeof (float)), 0);
    float loudest = 0;
    for (float v : cl)
        loudest = std::max (loudest, std::abs (v));
    EXPECT_GT (loudest, 0.01f) << "the renders compared are not silent";

    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (vst3->getLatencySamples(), static_cast<int> (clap.latency->get (clap.plugin)));
    EXPECT_EQ (juce::roundToInt (vst3->getTailLengthSeconds() * rate), static_cast<int> (clap.tail->get (clap.plugin)));
}

INSTANTIATE_TEST_SUITE_P (Rates, ClapBesideVst3Rates, ::testing::Values (44100.0, 48000.0, 96000.0));
