#include "editor/UntoldScale.h"

#include <cstdlib>

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xlib.h>
#endif

namespace kedit
{
namespace
{
constexpr int kAspectHeight = 650, kAspectWidth = 1000;
// Sizes in the host's area may be off by rounding.
constexpr int kSlack = 2;

bool near (int a, int b)
{
    return std::abs (a - b) <= kSlack;
}

#if JUCE_LINUX || JUCE_BSD
// A connection of our own for the look-ups: window ids are the server's, so any connection reads them.
// Opened the first time a GTK host at a scale asks, and kept.
Display* display()
{
    static Display* const connection = XOpenDisplay (nullptr);
    return connection;
}
#endif
} // namespace

UntoldScale::UntoldScale (juce::AudioProcessorEditor& e, std::function<int()> width) : editor (e), ownWidth (std::move (width))
{
}

int UntoldScale::gtkScale()
{
    const char* text = std::getenv ("GDK_SCALE");
    if (text == nullptr)
        return 1;
    const int value = juce::String (text).trim().getIntValue();
    return juce::String (value) == juce::String (text).trim() && value >= 1 && value <= 4 ? value : 1;
}

std::optional<juce::Rectangle<int>> UntoldScale::hostArea (juce::ComponentPeer& peer)
{
#if JUCE_LINUX || JUCE_BSD
    auto* connection = display();
    const auto window = static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle()));
    if (connection == nullptr || window == 0)
        return std::nullopt;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (connection, window, &root, &parent, &children, &count) == 0)
        return std::nullopt;
    if (children != nullptr)
        XFree (children);
    if (parent == 0 || parent == root)
        return std::nullopt;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (XGetGeometry (connection, parent, &root, &x, &y, &width, &height, &border, &depth) == 0)
        return std::nullopt;
    return juce::Rectangle<int> (static_cast<int> (width), static_cast<int> (height));
#else
    juce::ignoreUnused (peer);
    return std::nullopt;
#endif
}

void UntoldScale::tick()
{
    if (hostScale < 2 || --countdown > 0)
        return;
    countdown = kTicks;

    auto* top = editor.getTopLevelComponent();
    auto* peer = top != &editor ? top->getPeer() : nullptr;
    if (peer == nullptr)
        return;
    const auto area = hostArea (*peer);
    if (! area || (area->getWidth() == top->getWidth() && area->getHeight() == top->getHeight()))
        return;

    // The area is the editor's own size at the host's scale: the host enlarged it without saying so.
    const int width = ownWidth();
    if (! near (area->getWidth(), width * hostScale) || ! near (area->getHeight(), width * kAspectHeight / kAspectWidth * hostScale))
        return;
    // The scale first, then the window: the host's wrapper sizes the editor to fit its window, which at the
    // new scale is the editor's own size, so the host is not asked for anything.
    applied = hostScale;
    editor.setScaleFactor (static_cast<float> (hostScale));
    top->setSize (area->getWidth(), area->getHeight());
    top->repaint();
}

void UntoldScale::release()
{
    if (applied == 1)
        return;
    applied = 1;
    countdown = 0;
    editor.setScaleFactor (1.0f);
}
} // namespace kedit
