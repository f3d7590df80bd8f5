#pragma once

#include "MissingExtensions.h"
#include "adapter/EmbeddedEditor.h"

#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <memory>
#include <vector>

class ClapInstance;

// The plug-in's own window inside the host's X11 window, as CLAP asks for it, and the framework's message
// loop, which on Linux runs from the host's timer and from its watching of the framework's file
// descriptors: no thread of ours ever calls the host. All of it on the main thread.
class ClapGui : private juce::LinuxEventLoopInternal::Listener
{
public:
    ClapGui (ClapInstance& owner, const clap_host_gui_t* hostGui, const clap_host_timer_support_t* hostTimers,
             const clap_host_posix_fd_support_t* hostFds);
    ~ClapGui() override;

    static bool isApiSupported (const char* api, bool isFloating);
    bool create (const char* api, bool isFloating);
    void destroy();
    bool setScale (double scale);
    bool getSize (uint32_t& width, uint32_t& height) const;
    bool resizeHints (clap_gui_resize_hints_t& hints) const;
    bool adjustSize (uint32_t& width, uint32_t& height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window_t* window);
    bool show();
    bool hide();

    void onTimer (clap_id id);
    void onFd (int fd, clap_posix_fd_flags_t flags);

private:
    void fdCallbacksChanged() override;
    void watchDescriptors();
    void tellHostSize (int width, int height);

    ClapInstance& owner;
    const clap_host_gui_t* hostGui;
    const clap_host_timer_support_t* hostTimers;
    const clap_host_posix_fd_support_t* hostFds;
    clap_id timer = CLAP_INVALID_ID;
    bool timerRegistered = false;
    std::vector<int> watched;
    std::unique_ptr<EmbeddedEditor> frame;
    double scale = 1.0;
};
