#include "EmbeddedEditor.h"

#include <cmath>

namespace juce
{
// The framework's own step of its Linux message loop: one round of whatever is ready.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// A round of the message loop does at most this many things, so that a host's tick stays short.
constexpr int kMostMessagesPerRound = 256;
} // namespace

// The component that the host's window holds: the editor, scaled, and nothing else. It takes the
// editor's size whenever the editor changes it and tells the host.
class EmbeddedEditor::Frame : public juce::Component
{
public:
    Frame (EmbeddedEditor& embedded, juce::AudioProcessorEditor* created) : owner (embedded), editor (created)
    {
        setOpaque (true);
        addAndMakeVisible (*editor);
        follow();
    }

    ~Frame() override { editor.reset(); }

    juce::AudioProcessorEditor& get() noexcept { return *editor; }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void childBoundsChanged (juce::Component*) override
    {
        follow();
        if (! owner.hostResizing && isOnDesktop() && owner.sizeRequest != nullptr && getWidth() > 0 && getHeight() > 0)
            owner.sizeRequest (getWidth(), getHeight());
    }

    // The frame's size in the host's pixels: the editor's, with its scale.
    void follow()
    {
        const auto area = editor->getBoundsInParent();
        setSize (area.getRight(), area.getBottom());
    }

private:
    EmbeddedEditor& owner;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

std::unique_ptr<EmbeddedEditor> EmbeddedEditor::create (juce::AudioProcessor& processor, SizeRequest onOwnResize)
{
    auto* editor = processor.createEditorIfNeeded();
    if (editor == nullptr)
        return nullptr;
    return std::unique_ptr<EmbeddedEditor> (new EmbeddedEditor (editor, std::move (onOwnResize)));
}

EmbeddedEditor::EmbeddedEditor (juce::AudioProcessorEditor* created, SizeRequest onOwnResize)
    : sizeRequest (std::move (onOwnResize))
{
    frame = std::make_unique<Frame> (*this, created);
}

EmbeddedEditor::~EmbeddedEditor()
{
    frame->setVisible (false);
    frame->removeFromDesktop();
    frame.reset();
    dispatchMessages();
}

void EmbeddedEditor::attach (unsigned long parentWindow)
{
    frame->addToDesktop (0, reinterpret_cast<void*> (parentWindow));
    frame->setVisible (true);
}

void EmbeddedEditor::setVisible (bool shown)
{
    frame->setVisible (shown);
}

unsigned long EmbeddedEditor::window() const
{
    return static_cast<unsigned long> (reinterpret_cast<juce::pointer_sized_uint> (frame->getWindowHandle()));
}

bool EmbeddedEditor::setScale (double newScale)
{
    if (! std::isfinite (newScale) || newScale < 0.25 || newScale > 8.0)
        return false;
    factor = newScale;
    const juce::ScopedValueSetter<bool> quiet (hostResizing, true);
    frame->get().setScaleFactor (static_cast<float> (factor));
    frame->follow();
    return true;
}

int EmbeddedEditor::width() const { return frame->getWidth(); }
int EmbeddedEditor::height() const { return frame->getHeight(); }

double EmbeddedEditor::aspectRatio() const
{
    const auto* constrainer = frame->get().getConstrainer();
    return constrainer != nullptr ? constrainer->getFixedAspectRatio() : 0.0;
}

void EmbeddedEditor::nearestSize (int& width, int& height) const
{
    auto& editor = frame->get();
    auto* constrainer = editor.getConstrainer();
    // The editor's own limits and aspect, in its unscaled units, give the nearest size it takes.
    auto wanted = juce::Rectangle<int> (juce::roundToInt (width / factor), juce::roundToInt (height / factor));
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
    width = juce::roundToInt (wanted.getWidth() * factor);
    height = juce::roundToInt (wanted.getHeight() * factor);
}

void EmbeddedEditor::setSize (int width, int height)
{
    int w = width, h = height;
    nearestSize (w, h);
    const juce::ScopedValueSetter<bool> quiet (hostResizing, true);
    frame->get().setSize (juce::roundToInt (w / factor), juce::roundToInt (h / factor));
    frame->follow();
}

juce::AudioProcessorEditor& EmbeddedEditor::editor() noexcept
{
    return frame->get();
}

void EmbeddedEditor::dispatchMessages()
{
    for (int i = 0; i < kMostMessagesPerRound && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
