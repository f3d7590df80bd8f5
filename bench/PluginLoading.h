#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loading plug-ins through the framework's hosting, as the benchmark programs that host them do.
namespace bench
{
// How a plug-in is found: a VST3 bundle's file, or an LV2 URI (its folder on the search path).
struct Source
{
    bool vst3 = false;
    juce::String location;
};

// The two hosts, one each for the whole run: an LV2 host knows the plug-ins of the folders it was
// given, by URI.
struct Hosts
{
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    juce::StringArray lv2Uris;

    // The LV2 host searches these folders (and the system's LV2 folders that exist).
    void searchLv2 (juce::FileSearchPath folders);
};

// An instance at the rate and block size, or nullptr (the reason printed).
std::unique_ptr<juce::AudioPluginInstance> load (Hosts& hosts, const Source& source, double rate, int block);

// Stereo in and out where the plug-in takes it; a mono-input plug-in keeps its own layout.
void askForStereo (juce::AudioPluginInstance& p);
} // namespace bench
