#include "support/MovedHome.h"
#include "support/UniqueTemp.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <memory>

namespace
{
// Every test program runs in a home of its own: whatever the user running the tests keeps in theirs
// (saved presets, settings, plug-ins) neither changes the results nor is touched. Tests that need an
// emptier or a particular home still make their own inside it.
class PrivateHome
{
public:
    PrivateHome() : home (uniqueTempFolder ("tarn-test-home"))
    {
        home.createDirectory();
        moved = std::make_unique<MovedHome> (home);
#if ! JUCE_WINDOWS
        for (const auto& [variable, folder] : { std::pair ("XDG_CONFIG_HOME", ".config"), std::pair ("XDG_DATA_HOME", ".local/share"),
                                                std::pair ("XDG_CACHE_HOME", ".cache") })
            setenv (variable, home.getChildFile (folder).getFullPathName().toRawUTF8(), 1);
#endif
    }
    ~PrivateHome()
    {
        moved.reset();
        home.deleteRecursively();
    }

private:
    juce::File home;
    std::unique_ptr<MovedHome> moved;
};
} // namespace

// The framework's message manager and singletons must exist for processors and editors.
int main (int argc, char** argv)
{
    const PrivateHome home;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
