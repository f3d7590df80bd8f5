#include "editor/ScreenRoom.h"

namespace kedit
{
namespace
{
// A plug-in's editor sits inside a window of the host's, whose title bar and tool bars it cannot see:
// room for them is kept free.
constexpr int kHostChromeWidth = 16, kHostChromeHeight = 96;
} // namespace

std::optional<juce::Rectangle<int>> roomOnScreen (const juce::Component& editor)
{
    const auto* top = editor.getTopLevelComponent();
    const auto* peer = top != nullptr ? top->getPeer() : nullptr;
    if (peer == nullptr)
        return std::nullopt;
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (top->getScreenBounds());
    if (display == nullptr)
        return std::nullopt;

    // Our own window (the Standalone's) says what it adds; a host's window is guessed at.
    int extraWidth = kHostChromeWidth, extraHeight = kHostChromeHeight;
    if (dynamic_cast<const juce::ResizableWindow*> (top) != nullptr)
    {
        const auto frame = peer->getFrameSize();
        extraWidth = top->getWidth() - editor.getWidth() + frame.getLeftAndRight();
        extraHeight = top->getHeight() - editor.getHeight() + frame.getTopAndBottom();
    }
    const auto area = display->userArea;
    return juce::Rectangle<int> (area.getX(), area.getY(), std::max (0, area.getWidth() - extraWidth),
                                 std::max (0, area.getHeight() - extraHeight));
}

bool fits (int width, juce::Rectangle<int> room)
{
    return width <= room.getWidth() && width * 650 / 1000 <= room.getHeight();
}

int largestFitting (int width, juce::Rectangle<int> room)
{
    int best = kSizePercents.front() * 10;
    for (const int percent : kSizePercents)
        if (fits (percent * 10, room) && percent * 10 <= width)
            best = percent * 10;
    return best;
}
} // namespace kedit
