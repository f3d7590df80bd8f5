#pragma once

#include "StateFixture.h"
#include "state/UserPresetFiles.h"
#include "support/UniqueTemp.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace statetest
{
// Points the home folder, and so the user preset folder, at a fresh temporary folder for the lifetime
// of the object: tests never read or write the real user's presets.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        // ctest runs test processes side by side: each needs a folder of its own.
        home = uniqueTempFolder ("tarn-home");
        home.createDirectory();
        setHome (home.getFullPathName().toStdString());
    }

    ~TemporaryHome()
    {
        if (previous)
            setHome (*previous);
        else
            unsetenv ("HOME");
        home.deleteRecursively();
    }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    juce::File home;

    // A file in the user preset folder with this text, the folder created as needed.
    juce::File write (const juce::String& name, const juce::String& text) const
    {
        const auto file = user_presets::folder().getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

private:
    static void setHome (const std::string& path) { setenv ("HOME", path.c_str(), 1); }

    std::optional<std::string> previous;
};

// A preset file's text around the given children of the root.
inline juce::String presetText (const juce::String& children, const juce::String& root = "OrbisPreset",
                                const juce::String& product = "Tarn 480")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + " product=\"" + product
           + "\" version=\"1\">" + children + "</" + root + ">";
}

inline juce::String paramText (const juce::String& id, const juce::String& value)
{
    return "<param id=\"" + id + "\" value=\"" + value + "\"/>";
}
} // namespace statetest
