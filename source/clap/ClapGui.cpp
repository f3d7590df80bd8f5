/*
 * Embeds the plug-in's editor in a host's X11 window and lets the host drive the JUCE message
 * loop. The constructor registers a timer and the loop's file descriptors with the host; onTimer
 * and onFd then pass the host's calls back into JUCE. The editor lives from create to destroy, and
 * the size, parent and visibility calls fail while there is none. Sizes travel both ways: setSize
 * fits the host's wish to the editor, and tellHostSize passes the editor's own wish to the host.
 */
#include "ClapGui.h"

#include "ClapInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kTimerMs = 16;
} // namespace

ClapGui::ClapGui (ClapInstance& o, const clap_host_gui_t* gui, const clap_host_timer_support_t* timers,
                  const clap_host_posix_fd_support_t* fds)
    : owner (o), hostGui (gui), hostTimers (timers), hostFds (fds)
{
    if (hostTimers != nullptr && hostTimers->register_timer != nullptr)
        timerRegistered = hostTimers->register_timer (owner.host(), kTimerMs, &timer);
    if (hostFds != nullptr && hostFds->register_fd != nullptr)
    {
        // Listening starts before the first scan, so a descriptor JUCE adds or drops later arrives
        // through fdCallbacksChanged.
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        watchDescriptors();
    }
}

ClapGui::~ClapGui()
{
    // The editor goes first, while the loop it runs on is still served by the host's timer and
    // descriptors.
    destroy();
    if (hostFds != nullptr && hostFds->register_fd != nullptr)
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        for (int fd : watched)
            if (hostFds->unregister_fd != nullptr)
                hostFds->unregister_fd (owner.host(), fd);
    }
    if (timerRegistered && hostTimers->unregister_timer != nullptr)
        hostTimers->unregister_timer (owner.host(), timer);
}

bool ClapGui::isApiSupported (const char* api, bool isFloating)
{
    return api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0 && ! isFloating;
}

bool ClapGui::create (const char* api, bool isFloating)
{
    if (! owner.onHostMainThread() || ! isApiSupported (api, isFloating) || frame != nullptr)
        return false;
    frame = EmbeddedEditor::create (owner.processor(), [this] (int width, int height) { tellHostSize (width, height); });
    if (frame == nullptr)
        return false;
    // The host may set a scale before any editor exists. setScale keeps it in the field, and it is
    // applied here; 1.0 needs no call.
    if (scale != 1.0)
        setScale (scale);
    return true;
}

void ClapGui::destroy()
{
    frame.reset();
}

bool ClapGui::setScale (double newScale)
{
    if (! owner.onHostMainThread() || ! std::isfinite (newScale) || newScale < 0.25 || newScale > 8.0)
        return false;
    scale = newScale;
    if (frame != nullptr)
        frame->setScale (scale);
    return true;
}

bool ClapGui::getSize (uint32_t& width, uint32_t& height) const
{
    if (frame == nullptr)
        return false;
    width = static_cast<uint32_t> (frame->width());
    height = static_cast<uint32_t> (frame->height());
    return true;
}

bool ClapGui::resizeHints (clap_gui_resize_hints_t& hints) const
{
    if (frame == nullptr)
        return false;
    const double aspect = frame->aspectRatio();
    hints.can_resize_horizontally = true;
    hints.can_resize_vertically = true;
    hints.preserve_aspect_ratio = aspect > 0.0;
    hints.aspect_ratio_width = 0;
    hints.aspect_ratio_height = 0;
    // The aspect as the smallest whole numbers that give it (1000 by 650 is 20 by 13).
    for (uint32_t height = 1; aspect > 0.0 && height <= 10000; ++height)
    {
        const auto width = std::lround (aspect * height);
        // For 1000 by 650 the aspect is about 1.53846: height 2 gives width 3, or 1.5, and is
        // passed over; height 13 gives width 20 and matches. Counting up from 1 makes the first
        // match the smallest pair.
        if (width > 0 && std::abs (static_cast<double> (width) / height - aspect) < 1e-9)
        {
            hints.aspect_ratio_width = static_cast<uint32_t> (width);
            hints.aspect_ratio_height = height;
            break;
        }
    }
    if (hints.aspect_ratio_height == 0 && aspect > 0.0)
    {
        // No exact pair was found, so the ratio is rounded to four decimals: an aspect of
        // 1.41421356 becomes 14142 by 10000.
        hints.aspect_ratio_width = static_cast<uint32_t> (std::lround (aspect * 10000.0));
        hints.aspect_ratio_height = 10000;
    }
    return true;
}

bool ClapGui::adjustSize (uint32_t& width, uint32_t& height) const
{
    if (frame == nullptr)
        return false;
    // The cap of 1048576 comes before the cast, since a width such as 4294967295 would turn
    // negative as an int.
    auto w = static_cast<int> (std::min<uint32_t> (width, 1u << 20)), h = static_cast<int> (std::min<uint32_t> (height, 1u << 20));
    frame->nearestSize (w, h);
    width = static_cast<uint32_t> (w);
    height = static_cast<uint32_t> (h);
    return true;
}

bool ClapGui::setSize (uint32_t width, uint32_t height)
{
    if (! owner.onHostMainThread() || frame == nullptr)
        return false;
    uint32_t w = width, h = height;
    adjustSize (w, h);
    frame->setSize (static_cast<int> (w), static_cast<int> (h));
    // The fitted size is applied even when it differs from the request. If 1000 by 700 is fitted
    // to 1000 by 650, the editor takes the latter and the host gets false.
    return w == width && h == height;
}

bool ClapGui::setParent (const clap_window_t* window)
{
    if (! owner.onHostMainThread() || frame == nullptr || window == nullptr || window->api == nullptr
        || std::strcmp (window->api, CLAP_WINDOW_API_X11) != 0 || window->x11 == 0)
        return false;
    frame->attach (static_cast<unsigned long> (window->x11));
    // Attaching can change the set of descriptors the loop uses, so the host's list is brought up
    // to date at once.
    watchDescriptors();
    return true;
}

bool ClapGui::show()
{
    if (frame == nullptr)
        return false;
    frame->setVisible (true);
    return true;
}

bool ClapGui::hide()
{
    if (frame == nullptr)
        return false;
    frame->setVisible (false);
    return true;
}

void ClapGui::tellHostSize (int width, int height)
{
    // A negative size would become a huge number in the unsigned cast, so sizes of zero or less
    // are dropped.
    if (hostGui != nullptr && hostGui->request_resize != nullptr && width > 0 && height > 0)
        hostGui->request_resize (owner.host(), static_cast<uint32_t> (width), static_cast<uint32_t> (height));
}

void ClapGui::onTimer (clap_id id)
{
    if (timerRegistered && id == timer)
        EmbeddedEditor::dispatchMessages();
}

void ClapGui::onFd (int fd, clap_posix_fd_flags_t)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

void ClapGui::fdCallbacksChanged()
{
    watchDescriptors();
}

// The host watches the descriptors the framework's loop has now: the new ones are registered, the
// ones it dropped unregistered.
void ClapGui::watchDescriptors()
{
    if (hostFds == nullptr || hostFds->register_fd == nullptr)
        return;
    const auto now = juce::LinuxEventLoopInternal::getRegisteredFds();
    for (auto it = watched.begin(); it != watched.end();)
    {
        // With 5 and 7 watched and 7 and 9 in the loop now, this pass unregisters 5 and the next
        // registers 9.
        if (std::find (now.begin(), now.end(), *it) == now.end())
        {
            if (hostFds->unregister_fd != nullptr)
                hostFds->unregister_fd (owner.host(), *it);
            it = watched.erase (it);
        }
        else
            ++it;
    }
    // A descriptor the host refuses is not recorded in watched, so the next scan offers it again.
    for (int fd : now)
        if (std::find (watched.begin(), watched.end(), fd) == watched.end()
            && hostFds->register_fd (owner.host(), fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
            watched.push_back (fd);
}
