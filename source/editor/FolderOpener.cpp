/*
 * Opens a folder in the system's file browser and calls back if that fails. On Linux and BSD it
 * starts xdg-open as a child process, and a timer polls it until it exits or the watch runs out.
 * Elsewhere the result of the launch call decides at once.
 */
#include "editor/FolderOpener.h"

#include <cstdlib>

namespace kedit
{
namespace
{
constexpr int kPollMs = 100;
// An opener still running after this long has found its browser (some wait for it to close).
constexpr int kWatchedTicks = 100;

#if JUCE_LINUX || JUCE_BSD
juce::File findOnPath (const juce::String& program)
{
    const char* path = std::getenv ("PATH");
    for (const auto& dir : juce::StringArray::fromTokens (path != nullptr ? path : "", ":", ""))
    {
        const auto candidate = juce::File::isAbsolutePath (dir) ? juce::File (dir).getChildFile (program) : juce::File();
        if (candidate.existsAsFile() && candidate.hasReadAccess())
            return candidate;
    }
    return {};
}
#endif
} // namespace

FolderOpener::FolderOpener (const juce::File& folder, std::function<void()> whenFailed) : failed (std::move (whenFailed))
{
#if JUCE_LINUX || JUCE_BSD
    const auto opener = findOnPath ("xdg-open");
    // If no opener is found or it does not start, failed runs inside this constructor, before the
    // caller holds the object.
    watching = opener != juce::File() && process.start (juce::StringArray { opener.getFullPathName(), folder.getFullPathName() }, 0);
    if (watching)
        startTimer (kPollMs);
    else if (failed)
        failed();
#else
    if (! folder.startAsProcess() && failed)
        failed();
#endif
}

FolderOpener::~FolderOpener()
{
    stopTimer();
}

bool FolderOpener::poll()
{
    if (! watching)
        return false;
    if (process.isRunning())
    {
        // At 100 ms a tick, 100 ticks make about 10 s; reaching the limit ends the watch without
        // reporting a failure.
        watching = ++ticks < kWatchedTicks;
        return watching;
    }
    watching = false;
    if (process.getExitCode() != 0 && failed)
        failed();
    return false;
}

void FolderOpener::timerCallback()
{
    if (! poll())
        stopTimer();
}
} // namespace kedit
