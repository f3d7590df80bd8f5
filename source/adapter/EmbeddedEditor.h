#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// The processor's editor inside a window that a host gives (an X11 window id), for every format's
// adapter: scaled by the host's factor, sized as the host asks within the editor's own limits, and
// telling the host when the editor changes its own size (the size menu, for one). Sizes here are in the
// host's pixels. All of it on the host's main thread, which runs the framework's messages through
// dispatchMessages.
class EmbeddedEditor
{
public:
    using SizeRequest = std::function<void (int width, int height)>;

    // Null when the processor makes no editor.
    static std::unique_ptr<EmbeddedEditor> create (juce::AudioProcessor& processor, SizeRequest onOwnResize);
    ~EmbeddedEditor();

    void attach (unsigned long parentWindow);
    void setVisible (bool shown);
    // The X11 window of the editor's frame, once attached.
    unsigned long window() const;

    bool setScale (double scale);
    double scale() const noexcept { return factor; }

    int width() const;
    int height() const;
    // Width over height, fixed by the editor; 0 when it has none.
    double aspectRatio() const;
    // The nearest size to the one given that the editor takes and that fits inside it.
    void nearestSize (int& width, int& height) const;
    void setSize (int width, int height);

    juce::AudioProcessorEditor& editor() noexcept;

    // Runs what the framework has queued: messages, timers, the windows' X events; at most a round's worth.
    static void dispatchMessages();

private:
    class Frame;
    EmbeddedEditor (juce::AudioProcessorEditor* created, SizeRequest onOwnResize);

    std::unique_ptr<Frame> frame;
    SizeRequest sizeRequest;
    double factor = 1.0;
    bool hostResizing = false;
};
