#include "ClapGui.h"

#include "ClapInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace juce
{
// The framework's own step of its Linux message loop: one round of whatever is ready.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr uint32_t kTimerMs = 16;
// A round of the message loop does at most this many things, so that a timer tick stays short.
constexpr int kMostMessagesPerRound = 256;
} // namespace

// The component that the host's window holds: the editor, scaled, and nothing else. It takes the
// editor's size whenever the editor changes it (the size menu, for one) and tells the host.
class ClapGui::Frame : public juce::Component
{
public:
    Frame (ClapGui& gui, juce::AudioProcessorEditor* created) : owner (gui), editor (created)
    {
        setOpaque (true);
        addAndMakeVisible (*editor);
        follow();
    }

    ~Frame() override
    {
        editor.reset();
    }

    juce::AudioProcessorEditor& get() noexcept { return *editor; }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void childBoundsChanged (juce::Component*) override
    {
        follow();
        if (! owner.hostResizing && isOnDesktop())
            owner.tellHostSize (getWidth(), getHeight());
    }

    // The frame's size in the host's pixels: the editor's, with its scale.
    void follow()
    {
        const auto area = editor->getBoundsInParent();
        setSize (area.getRight(), area.getBottom());
    }

private:
    ClapGui& owner;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

ClapGui::ClapGui (ClapInstance& o, const clap_host_gui_t* gui, const clap_host_timer_support_t* timers,
                  const clap_host_posix_fd_support_t* fds)
    : owner (o), hostGui (gui), hostTimers (timers), hostFds (fds)
{
    if (hostTimers != nullptr && hostTimers->register_timer != nullptr)
        timerRegistered = hostTimers->register_timer (owner.host(), kTimerMs, &timer);
    if (hostFds != nullptr && hostFds->register_fd != nullptr)
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
        watchDescriptors();
    }
}

ClapGui::~ClapGui()
{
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
    auto* editor = owner.processor().createEditorIfNeeded();
    if (editor == nullptr)
        return false;
    frame = std::make_unique<Frame> (*this, editor);
    if (scale != 1.0)
        setScale (scale);
    return true;
}

void ClapGui::destroy()
{
    if (frame == nullptr)
        return;
    frame->setVisible (false);
    frame->removeFromDesktop();
    frame.reset();
    dispatchMessages();
}

bool ClapGui::setScale (double newScale)
{
    if (! owner.onHostMainThread() || ! std::isfinite (newScale) || newScale < 0.25 || newScale > 8.0)
        return false;
    scale = newScale;
    if (frame != nullptr)
    {
        const juce::ScopedValueSetter<bool> quiet (hostResizing, true);
        frame->get().setScaleFactor (static_cast<float> (scale));
        frame->follow();
    }
    return true;
}

bool ClapGui::getSize (uint32_t& width, uint32_t& height) const
{
    if (frame == nullptr)
        return false;
    width = static_cast<uint32_t> (frame->getWidth());
    height = static_cast<uint32_t> (frame->getHeight());
    return true;
}

bool ClapGui::resizeHints (clap_gui_resize_hints_t& hints) const
{
    if (frame == nullptr)
        return false;
    const auto* constrainer = frame->get().getConstrainer();
    const double aspect = constrainer != nullptr ? constrainer->getFixedAspectRatio() : 0.0;
    hints.can_resize_horizontally = true;
    hints.can_resize_vertically = true;
    hints.preserve_aspect_ratio = aspect > 0.0;
    hints.aspect_ratio_width = 0;
    hints.aspect_ratio_height = 0;
    // The aspect as the smallest whole numbers that give it (1000 by 650 is 20 by 13).
    for (uint32_t height = 1; aspect > 0.0 && height <= 10000; ++height)
    {
        const auto width = std::lround (aspect * height);
        if (width > 0 && std::abs (static_cast<double> (width) / height - aspect) < 1e-9)
        {
            hints.aspect_ratio_width = static_cast<uint32_t> (width);
            hints.aspect_ratio_height = height;
            break;
        }
    }
    if (hints.aspect_ratio_height == 0 && aspect > 0.0)
    {
        hints.aspect_ratio_width = static_cast<uint32_t> (std::lround (aspect * 10000.0));
        hints.aspect_ratio_height = 10000;
    }
    return true;
}

bool ClapGui::adjustSize (uint32_t& width, uint32_t& height) const
{
    if (frame == nullptr)
        return false;
    auto& editor = frame->get();
    auto* constrainer = editor.getConstrainer();
    // The editor's own limits and aspect, in its unscaled units, give the nearest size it takes.
    auto wanted = juce::Rectangle<int> (juce::roundToInt (width / scale), juce::roundToInt (height / scale));
    if (constrainer != nullptr)
    {
        const auto aspect = constrainer->getFixedAspectRatio();
        int w = juce::jlimit (constrainer->getMinimumWidth(), constrainer->getMaximumWidth(), wanted.getWidth());
        if (aspect > 0.0)
        {
            // The width the height allows, if that is smaller: the result fits the host's box.
            const int fromHeight = juce::roundToInt (wanted.getHeight() * aspect);
            w = juce::jlimit (constrainer->getMinimumWidth(), constrainer->getMaximumWidth(), juce::jmin (w, fromHeight));
            wanted = { w, juce::roundToInt (w / aspect) };
        }
        else
            wanted = { w, juce::jlimit (constrainer->getMinimumHeight(), constrainer->getMaximumHeight(), wanted.getHeight()) };
    }
    width = static_cast<uint32_t> (juce::roundToInt (wanted.getWidth() * scale));
    height = static_cast<uint32_t> (juce::roundToInt (wanted.getHeight() * scale));
    return true;
}

bool ClapGui::setSize (uint32_t width, uint32_t height)
{
    if (! owner.onHostMainThread() || frame == nullptr)
        return false;
    uint32_t w = width, h = height;
    adjustSize (w, h);
    const juce::ScopedValueSetter<bool> quiet (hostResizing, true);
    frame->get().setSize (juce::roundToInt (w / scale), juce::roundToInt (h / scale));
    frame->follow();
    return w == width && h == height;
}

bool ClapGui::setParent (const clap_window_t* window)
{
    if (! owner.onHostMainThread() || frame == nullptr || window == nullptr || window->api == nullptr
        || std::strcmp (window->api, CLAP_WINDOW_API_X11) != 0 || window->x11 == 0)
        return false;
    frame->addToDesktop (0, reinterpret_cast<void*> (window->x11));
    frame->setVisible (true);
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
    if (hostGui != nullptr && hostGui->request_resize != nullptr && width > 0 && height > 0)
        hostGui->request_resize (owner.host(), static_cast<uint32_t> (width), static_cast<uint32_t> (height));
}

void ClapGui::dispatchMessages()
{
    for (int i = 0; i < kMostMessagesPerRound && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

void ClapGui::onTimer (clap_id id)
{
    if (timerRegistered && id == timer)
        dispatchMessages();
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
        if (std::find (now.begin(), now.end(), *it) == now.end())
        {
            if (hostFds->unregister_fd != nullptr)
                hostFds->unregister_fd (owner.host(), *it);
            it = watched.erase (it);
        }
        else
            ++it;
    }
    for (int fd : now)
        if (std::find (watched.begin(), watched.end(), fd) == watched.end()
            && hostFds->register_fd (owner.host(), fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
            watched.push_back (fd);
}
