/*
 * Finds and creates VST3 and LV2 plug-ins through one shared pair of format hosts. For an LV2
 * source, searchLv2 comes before load, because load looks the URI up in the same Hosts object.
 * askForStereo then sets the channel layout, before the caller prepares the instance.
 */
#include "PluginLoading.h"

#include <cstdio>

namespace bench
{
void Hosts::searchLv2 (juce::FileSearchPath folders)
{
    for (const char* folder : { "/usr/lib/lv2", "/usr/local/lib/lv2", "/usr/lib/x86_64-linux-gnu/lv2" })
        if (juce::File (folder).isDirectory())
            folders.add (juce::File (folder));
    lv2Uris = lv2.searchPathsForPlugins (folders, true, false);
}

std::unique_ptr<juce::AudioPluginInstance> load (Hosts& hosts, const Source& source, double rate, int block)
{
    juce::OwnedArray<juce::PluginDescription> found;
    juce::AudioPluginFormat& host = source.vst3 ? static_cast<juce::AudioPluginFormat&> (hosts.vst3) : hosts.lv2;
    // One location can hold several plug-ins; the first description found is the one created.
    host.findAllTypesForFile (found, source.location);
    if (found.isEmpty())
    {
        std::fprintf (stderr, "no plug-in at %s\n", source.location.toRawUTF8());
        return nullptr;
    }
    juce::String error;
    auto instance = host.createInstanceFromDescription (*found[0], rate, block, error);
    if (instance == nullptr)
        std::fprintf (stderr, "could not load %s: %s\n", source.location.toRawUTF8(), error.toRawUTF8());
    return instance;
}

void askForStereo (juce::AudioPluginInstance& p)
{
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    p.enableAllBuses();
    // The result is ignored: a refused layout leaves the instance as it was, so a caller must read
    // the channel counts afterwards.
    p.setBusesLayout (stereo);
}
} // namespace bench
