#include "Progress.h"

#include "platform/NativeFiles.h"

#include <algorithm>

namespace render
{
namespace
{
// Work shorter than this shows no bar at all; a drawn bar refreshes at most this often.
constexpr auto kQuietStart = std::chrono::milliseconds (400);
constexpr auto kRefresh = std::chrono::milliseconds (100);
constexpr int kWidth = 30;
} // namespace

Progress::Progress (bool on) : Progress (stderr, on) {}

Progress::Progress (std::FILE* s, bool on) : stream (s), enabled (on && native_files::isTerminal (s)) {}

Progress::~Progress()
{
    finish();
}

void Progress::update (double fraction, const std::string& note)
{
    if (! enabled)
        return;
    const auto now = Clock::now();
    if (now - started < kQuietStart || (drawn && now - lastDraw < kRefresh))
        return;
    lastDraw = now;
    drawn = true;

    const double f = std::clamp (fraction, 0.0, 1.0);
    const int filled = static_cast<int> (f * kWidth + 0.5);
    std::string bar (static_cast<size_t> (filled), '#');
    bar.append (static_cast<size_t> (kWidth - filled), '-');
    // Carriage return and erase-to-end: the bar redraws in place.
    std::fprintf (stream, "\r\033[K%s [%s] %3d%%  %s", task.c_str(), bar.c_str(), static_cast<int> (f * 100.0 + 0.5),
                  note.c_str());
    std::fflush (stream);
}

void Progress::finish()
{
    if (! drawn)
        return;
    std::fprintf (stream, "\r\033[K");
    std::fflush (stream);
    drawn = false;
}
} // namespace render
