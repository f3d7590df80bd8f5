#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace kedit
{
// Shows a folder in the system's file browser and tells when none could show it. On Linux the desktop's
// opener (xdg-open) is started with the folder as its one argument, no shell between, and watched for a
// while: it ends with an error when no file browser takes the folder.
class FolderOpener : private juce::Timer
{
public:
    FolderOpener (const juce::File& folder, std::function<void()> failed);
    ~FolderOpener() override;

    // Looks at the opener once: calls `failed` if it has ended with an error. The timer calls it; a test
    // may too. Whether it is still being watched.
    bool poll();

private:
    void timerCallback() override;

    std::function<void()> failed;
    juce::ChildProcess process;
    bool watching = false;
    int ticks = 0;
};
} // namespace kedit
