// Loads the built VST3 and LV2 bundles through the framework's plug-in hosting, as a DAW does, and
// checks what a host sees: identity, parameters, bypass, layouts, tail and audio.
#include <gtest/gtest.h>
#include "HostedLoader.h"

#include <cstdlib>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <map>
#include <memory>

namespace
{
constexpr int kParameterCount = 35;

struct ExpectedParameter
{
    const char* name;
    const char* defaultText;
};

// Host index order, with the text each shows at its default.
const ExpectedParameter kExpected[kParameterCount] = {
    { "Program", "Reverb" }, { "Decay", "2.8 s" }, { "Low decay", "x 1.0" }, { "High decay", "x 0.50" },
    { "Predelay", "40 ms" }, { "Delay left", "0 ms" }, { "Delay right", "0 ms" }, { "Phase", "0.0 ms" },
    { "Chorus", "I" }, { "Echo", "0 ms" }, { "Outputs", "Front" }, { "Mix", "13 %" }, { "Wet only", "Off" },
    { "Noise", "Off" }, { "Bypass", "Off" }, { "Duck", "0 %" }, { "Low cut", "Off" }, { "High cut", "Off" },
    { "Pre+ time", "0.0 ms" }, { "Pre+ sync", "Off" }, { "Pre+ note", "1/16" }, { "Width", "100 %" },
    { "Dual", "Off" }, { "Dual routing", "Parallel" }, { "Dual balance", "50 : 50" },
    { "Program 2", "Chorus" }, { "Decay 2", "2.8 s" }, { "Low decay 2", "x 1.0" }, { "High decay 2", "x 0.50" },
    { "Predelay 2", "40 ms" }, { "Delay left 2", "0 ms" }, { "Delay right 2", "0 ms" }, { "Phase 2", "0.0 ms" },
    { "Chorus 2", "I" }, { "Echo 2", "0 ms" },
};

class HostedPlugin : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        plugin = load (GetParam(), 48000.0, 512);
        ASSERT_NE (plugin, nullptr) << "could not load the " << formatName (GetParam()) << " bundle";
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_P (HostedPlugin, IdentityAndQueries)
{
    EXPECT_EQ (plugin->getName(), "Tarn 480");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());

    juce::PluginDescription d;
    plugin->fillInPluginDescription (d);
    EXPECT_EQ (d.manufacturerName, "ORBIS AUDIO");
    EXPECT_FALSE (d.isInstrument);

    // One host program, with a name. The VST3 host shows no list of a single program, so the plug-in's
    // unit information is asked directly, as validators do. (The LV2 host lists the bundle's presets
    // as programs: the factory presets, see HostPresetTest.)
    if (GetParam() == Format::vst3)
    {
        auto* component = static_cast<Steinberg::Vst::IComponent*> (plugin->getPlatformSpecificData());
        ASSERT_NE (component, nullptr);
        Steinberg::FUnknownPtr<Steinberg::Vst::IUnitInfo> units (component);
        ASSERT_TRUE (units);
        ASSERT_EQ (units->getProgramListCount(), 1);
        Steinberg::Vst::ProgramListInfo list {};
        ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
        EXPECT_EQ (list.programCount, 1);
        Steinberg::Vst::String128 name {};
        ASSERT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
        EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))), "Default");
    }
    if (GetParam() == Format::vst3)
    {
        EXPECT_TRUE (d.category.contains ("Reverb")) << d.category;
        EXPECT_EQ (d.version, "0.1.0");
        // The framework's LV2 host always reports no tail; the VST3 one passes ours through.
        EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 40.0);
    }
}

TEST_P (HostedPlugin, ParametersWithNamesAndDefaultTexts)
{
    const auto& parameters = plugin->getParameters();
    juce::StringArray names;
    for (auto* p : parameters)
        names.add (p->getName (64));

    if (GetParam() == Format::vst3)
    {
        // VST3 keeps the plug-in's own order.
        ASSERT_EQ (parameters.size(), kParameterCount) << names.joinIntoString (", ");
        for (int i = 0; i < kParameterCount; ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (parameters[i]->getName (64), kExpected[i].name);
            EXPECT_EQ (parameters[i]->getCurrentValueAsText(), kExpected[i].defaultText);
        }
        return;
    }

    // LV2: the control ports in the parameter set's order, the enabled port shown by the framework's host
    // as its bypass. The host shows the stepped ones by their scale points (so a wrong description shows
    // wrong entries) and the continuous ones as bare numbers.
    ASSERT_EQ (parameters.size(), kParameterCount) << names.joinIntoString (", ");
    for (int i = 0; i < kParameterCount; ++i)
    {
        SCOPED_TRACE (kExpected[i].name);
        EXPECT_EQ (parameters[i]->getName (64), kExpected[i].name);
        if (parameters[i]->getNumSteps() < 1000 && juce::String (kExpected[i].name) != "Bypass")
            EXPECT_EQ (parameters[i]->getCurrentValueAsText(), kExpected[i].defaultText);
    }
}

// The host's bypass switch is the plug-in's power: in LV2 the port designated lv2:enabled.
TEST_P (HostedPlugin, BypassParameterIsTheBypassSwitch)
{
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (64), "Bypass");
}

TEST_P (HostedPlugin, AcceptsMonoAndStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool supported; };
    // An LV2 plug-in has a fixed set of ports: the bundle offers the stereo pair only.
    const bool lv2 = GetParam() == Format::lv2;
    const Case cases[] = {
        { Set::mono(), Set::mono(), ! lv2 },
        { Set::mono(), Set::stereo(), ! lv2 },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_P (HostedPlugin, RendersBlocksOfFiniteAudio)
{
    constexpr int block = 512;
    plugin->setPlayConfigDetails (2, 2, 48000.0, block);
    plugin->prepareToPlay (48000.0, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    double energyIn = 0.0, energyOut = 0.0;
    for (int b = 0; b < 20; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.05f * static_cast<float> (b * block + i)));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                energyIn += buffer.getSample (ch, i) * buffer.getSample (ch, i);

        plugin->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
            {
                const float s = buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (s));
                energyOut += s * s;
            }
    }
    plugin->releaseResources();
    // Something comes out, of the order of what went in.
    EXPECT_GT (energyOut, 0.01 * energyIn);
    EXPECT_LT (energyOut, 100.0 * energyIn);
}

// The host opens the plug-in's window and closes it again; the plug-in plays on as before.
TEST_P (HostedPlugin, EditorOpensAtItsDefaultSizeAndClosesCleanly)
{
    if (GetParam() == Format::lv2)
        GTEST_SKIP() << "the framework's LV2 host embeds the plug-in's window through an X property that the "
                        "virtual display rejects (BadAtom), which ends the whole test program";
    constexpr int block = 256;
    plugin->setPlayConfigDetails (2, 2, 48000.0, block);
    plugin->prepareToPlay (48000.0, block);
    {
        std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getWidth(), 1000);
        EXPECT_EQ (window->getHeight(), 650);
    }
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    float loudest = 0.0f;
    for (int b = 0; b < 8; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, block);
        plugin->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto range = buffer.findMinMax (ch, 0, block);
            ASSERT_TRUE (std::isfinite (range.getStart()) && std::isfinite (range.getEnd()));
            loudest = std::max ({ loudest, std::abs (range.getStart()), std::abs (range.getEnd()) });
        }
    }
    plugin->releaseResources();
    EXPECT_GT (loudest, 0.01f);
}

// The levers that step in whole numbers although a host sees them as continuous, with their maximum.
const std::map<juce::String, int> kIntMaximum {
    { "Delay left", 63 },   { "Delay right", 63 },   { "Phase", 15 },   { "Echo", 63 },
    { "Delay left 2", 63 }, { "Delay right 2", 63 }, { "Phase 2", 15 }, { "Echo 2", 63 },
};

const char* defaultText (const juce::String& name)
{
    for (const auto& e : kExpected)
        if (name == e.name)
            return e.defaultText;
    return nullptr;
}

// A DAW saves the project and opens it again in a new instance: every parameter comes back.
TEST_P (HostedPlugin, SavedStateReloadsIntoANewInstance)
{
    constexpr int block = 512;
    const auto& parameters = plugin->getParameters();
    ASSERT_GE (parameters.size(), kParameterCount);

    // Some formats pass changes between host and plug-in with the next block, both ways; the framework's
    // LV2 host makes a new instance when it prepares, from the values its ports hold, so values are set
    // after preparing.
    auto prepare = [] (juce::AudioPluginInstance& instance) {
        instance.setPlayConfigDetails (2, 2, 48000.0, block);
        instance.prepareToPlay (48000.0, block);
    };
    auto playOneBlock = [] (juce::AudioPluginInstance& instance) {
        juce::AudioBuffer<float> buffer (2, block);
        buffer.clear();
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
    };
    prepare (*plugin);

    // Away from each default and apart from each other, so that a reload that fell back to defaults or
    // mixed parameters up cannot pass; on the parameter's own grid, so that what the host reads back is
    // what the plug-in holds.
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* p = parameters[i];
        float value = (p->getDefaultValue() < 0.5f ? 0.8f : 0.1f) + 0.004f * static_cast<float> (i);
        const auto integer = kIntMaximum.find (p->getName (64));
        const int steps = integer != kIntMaximum.end() ? integer->second + 1 : p->getNumSteps();
        if (steps < juce::AudioProcessor::getDefaultNumParameterSteps())
            value = std::round (value * static_cast<float> (steps - 1)) / static_cast<float> (steps - 1);
        p->setValueNotifyingHost (value);
    }
    playOneBlock (*plugin);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto reloaded = load (GetParam(), 48000.0, block);
    ASSERT_NE (reloaded, nullptr);
    prepare (*reloaded);
    reloaded->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    playOneBlock (*reloaded);

    const auto& restored = reloaded->getParameters();
    ASSERT_EQ (restored.size(), parameters.size());
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto name = parameters[i]->getName (64);
        SCOPED_TRACE (name);
        ASSERT_EQ (restored[i]->getName (64), name);
        if (const auto* text = defaultText (name); text != nullptr)
            EXPECT_NE (parameters[i]->getCurrentValueAsText(), text);
        EXPECT_EQ (restored[i]->getCurrentValueAsText(), parameters[i]->getCurrentValueAsText());
        EXPECT_NEAR (restored[i]->getValue(), parameters[i]->getValue(), 1e-5f);
    }
    plugin->releaseResources();
    reloaded->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& info) { return std::string (formatName (info.param)); });
} // namespace

int main (int argc, char** argv)
{
    // The framework's LV2 host loads every bundle in ~/.lv2 before the folders it is given, and of two
    // bundles with the same plug-in lilv keeps the first: with the user's home, a copy installed there
    // would be tested instead of the bundle just built. The tests run in an empty home of their own.
    char home[] = "/tmp/tarn-hosting-home-XXXXXX";
    if (mkdtemp (home) == nullptr || setenv ("HOME", home, 1) != 0)
        return 1;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    juce::File (home).deleteRecursively();
    return result;
}
