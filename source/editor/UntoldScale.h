#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace kedit
{
// A GTK host running at a whole-number scale (GDK_SCALE=2, say) enlarges the area that holds a plug-in's
// own window by that scale without telling the plug-in: it sizes the area from the size the plug-in asks
// for, read as its own enlarged pixels, but keeps the plug-in's window at the asked size in screen pixels,
// in the area's top-left corner. The editor then draws itself at the host's scale and fills the area,
// sharp, while what it asks the host for stays in the host's pixels.
class UntoldScale
{
public:
    // `ownWidth` gives the editor's size at its own scale (the width the player chose; the height follows
    // the panel's aspect).
    UntoldScale (juce::AudioProcessorEditor& editor, std::function<int()> ownWidth);

    // Looks at the host's area once in a while (every `kTicks` calls) and, when it is the editor's size at
    // the host's scale, draws the editor at that scale in the whole area.
    void tick();
    // Back to the plain scale, before the editor asks the host for a new size: the host's area then follows
    // the new size, and the next look fills it again.
    void release();
    // The scale the editor draws at on its own account: 1 unless a host enlarged its area.
    int scale() const { return applied; }

    // The process's GDK_SCALE: 1 when it is not set or not a whole number from 1 to 4.
    static int gtkScale();
    // The size of the native window that holds the peer's own window, when a host embeds it (X11); nothing
    // for a top-level window or where there is no such parent.
    static std::optional<juce::Rectangle<int>> hostArea (juce::ComponentPeer& peer);

    static constexpr int kTicks = 15;

private:
    juce::AudioProcessorEditor& editor;
    std::function<int()> ownWidth;
    const int hostScale = gtkScale();
    int applied = 1;
    int countdown = 0;
};
} // namespace kedit
