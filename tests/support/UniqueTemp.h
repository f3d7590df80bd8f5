#pragma once

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <process.h>
 #define getpid _getpid
#else
 #include <unistd.h>
#endif

// A folder name in the temporary folder that no other test process picks: ctest runs test processes
// side by side, and a name that is merely free now may be taken by another before it is created.
inline juce::File uniqueTempFolder (const juce::String& prefix)
{
    const auto name = prefix + "-" + juce::String (static_cast<int> (getpid())) + "-"
                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, "", false);
}
