#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

// Moves the user's folders, as the code under test finds them, into a folder of the test's own for the
// lifetime of the object: the home folder (HOME) here, and on Windows, which reads no HOME, the
// Documents folder (where the user preset folder lies), through the shell's own folder setting.
class MovedHome
{
public:
    explicit MovedHome (const juce::File& home);
    ~MovedHome();
    MovedHome (const MovedHome&) = delete;
    MovedHome& operator= (const MovedHome&) = delete;

private:
    std::optional<std::string> previousHome;
#if JUCE_WINDOWS
    juce::String previousDocuments;
#endif
};
