#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace kedit
{
// The small windows through which the preset actions talk with the player: notices, questions, a name to
// type, the file dialogs and the file browser. Each answer comes later, on the message thread. The
// defaults open the real ones; a test puts its own answers in their place.
struct Dialogs
{
    using Answer = std::function<void (bool)>;
    using NameAnswer = std::function<void (std::optional<juce::String>)>;
    using FileAnswer = std::function<void (const juce::File&)>;

    // A one-line notice with an OK button.
    std::function<void (const juce::String& title, const juce::String& message)> tell;
    // A question answered with the action's button (true) or Cancel (false).
    std::function<void (const juce::String& title, const juce::String& question, const juce::String& action, Answer)>
        confirm;
    // A name typed into a field that starts with `initial`; nothing when cancelled.
    std::function<void (const juce::String& title, const juce::String& prompt, const juce::String& initial,
                        const juce::String& action, NameAnswer)>
        askName;
    // The save dialog starting at `initial`, and the open dialog starting in `folder`: the file chosen, or
    // no file when cancelled.
    std::function<void (const juce::String& title, const juce::File& initial, FileAnswer)> chooseSaveFile;
    std::function<void (const juce::String& title, const juce::File& folder, FileAnswer)> chooseLoadFile;
    // Opens the folder in the system's file browser; `failed` is called when none could show it.
    std::function<void (const juce::File& folder, std::function<void()> failed)> showFolder;

    // The real windows, placed over `owner`.
    static Dialogs native (juce::Component& owner);
};
} // namespace kedit
