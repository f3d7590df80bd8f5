#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The framework's message manager and singletons must exist for processors and editors.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
