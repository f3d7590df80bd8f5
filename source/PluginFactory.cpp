// The plug-in's factory function, which every format's wrapper calls to make an instance.
#include "PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KestrelProcessor();
}
