#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace render
{
// A one-line progress bar on a terminal. It stays hidden for the first moment, so quick jobs print
// nothing, and it is off entirely when its stream is not a terminal.
class Progress
{
public:
    // Shown on stderr when stderr is a terminal and enabled is true.
    explicit Progress (bool enabled);
    Progress (std::FILE* stream, bool enabled);
    ~Progress();

    // Names the work that the following updates measure ("render", "impulse response").
    void startTask (const std::string& name) { task = name; }

    // fraction in 0..1 of the current task, with a note on where it stands ("tail 2.5 s").
    void update (double fraction, const std::string& note);

    // Clears the line, if anything was drawn.
    void finish();

private:
    using Clock = std::chrono::steady_clock;

    std::FILE* stream;
    bool enabled;
    bool drawn = false;
    std::string task;
    Clock::time_point started = Clock::now();
    Clock::time_point lastDraw {};
};
} // namespace render
