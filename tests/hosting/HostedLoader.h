#pragma once

// Finds and loads the built plug-in bundles through the framework's plug-in hosting, as a DAW does.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <memory>

// What the tests load: the bundles and preset files of this build, unless the environment names others
// (the package test points them into an unpacked package).
inline juce::String builtOrGiven (const char* variable, const char* built)
{
    const char* given = std::getenv (variable);
    return given != nullptr && *given != 0 ? juce::String (given) : juce::String (built);
}

inline juce::String vst3Bundle() { return builtOrGiven ("TARN_VST3_BUNDLE", TARN_VST3_BUNDLE); }
#if JUCE_PLUGINHOST_LV2
inline juce::String lv2Bundle() { return builtOrGiven ("TARN_LV2_BUNDLE", TARN_LV2_BUNDLE); }
#endif

enum class Format { vst3, lv2 };

inline const char* formatName (Format f) { return f == Format::vst3 ? "VST3" : "LV2"; }
inline void PrintTo (Format f, std::ostream* os) { *os << formatName (f); }

inline std::unique_ptr<juce::AudioPluginInstance> load (Format format, double rate, int block)
{
    juce::OwnedArray<juce::PluginDescription> found;
    std::unique_ptr<juce::AudioPluginFormat> host;

    if (format == Format::vst3)
    {
        host = std::make_unique<juce::VST3PluginFormat>();
        host->findAllTypesForFile (found, vst3Bundle());
    }
#if JUCE_PLUGINHOST_LV2
    else
    {
        // LV2 plug-ins are found by URI once their folder is on the search path.
        host = std::make_unique<juce::LV2PluginFormat>();
        const juce::File bundle (lv2Bundle());
        host->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false);
        host->findAllTypesForFile (found, TARN_LV2_URI);
    }
#endif

    if (found.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = host->createInstanceFromDescription (*found[0], rate, block, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

// A preset file applied through the framework's VST3 hosting (what VST3PluginFormat::
// setStateFromVSTPresetFile does, reached the way the framework now asks for); false when it refused.
inline bool applyVst3PresetFile (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& file)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        explicit Visitor (const juce::MemoryBlock& f) : file (f) {}
        void visitVST3Client (const VST3Client& client) override { applied = client.setPreset (file); }
        const juce::MemoryBlock& file;
        bool applied = false;
    } visitor { file };
    plugin.getExtensions (visitor);
    return visitor.applied;
}

// The hosted parameter with this name (the LV2 host lists them in its own order).
inline juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (64) == name)
            return p;
    return nullptr;
}
