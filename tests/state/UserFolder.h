#pragma once

#include "StateFixture.h"
#include "state/UserPresetFiles.h"
#include "support/MovedHome.h"
#include "support/UniqueTemp.h"

#include <memory>

namespace statetest
{
// Points the home folder, and so the user preset folder, at a fresh temporary folder for the lifetime
// of the object: tests never read or write the real user's presets.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        // ctest runs test processes side by side: each needs a folder of its own.
        home = uniqueTempFolder ("tarn-home");
        home.createDirectory();
        moved = std::make_unique<MovedHome> (home);
    }

    ~TemporaryHome()
    {
        moved.reset();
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
    std::unique_ptr<MovedHome> moved;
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
