/*
 * Draws a rounded outline round the direct child of the window that holds the keyboard focus.
 * Focus changes on the desktop reach follow, which climbs to that child, and refit then places,
 * shows or hides the ring. The target is a SafePointer, so after a control is deleted the next
 * refit hides the ring.
 */
#include "editor/FocusRing.h"

#include "widgets/Palette.h"

namespace kedit
{
FocusRing::FocusRing (juce::Component& editorWindow) : window (editorWindow)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setAccessible (false);
    setVisible (false);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusRing::~FocusRing()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void FocusRing::follow (juce::Component* focused)
{
    // The control is the window's own child that holds the focused component (a knob's typing field
    // belongs to its knob).
    auto* control = focused;
    // Ends at null when the focus is in another window or on the window itself.
    while (control != nullptr && control->getParentComponent() != &window)
        control = control->getParentComponent();
    ringed = (control != nullptr && control != this) ? control : nullptr;
    refit();
}

void FocusRing::refit()
{
    auto* control = ringed.getComponent();
    if (control == nullptr || ! control->isVisible())
    {
        setVisible (false);
        return;
    }
    const int pad = juce::roundToInt (4.0f * uiScale);
    setBounds (control->getBounds().expanded (pad));
    setVisible (true);
    toFront (false);
    repaint();
}

void FocusRing::paint (juce::Graphics& g)
{
    const float line = std::max (2.0f * uiScale, 1.0f);
    // A stroke is centred on its path, so half its width is taken off to keep it inside the
    // bounds.
    const auto area = getLocalBounds().toFloat().reduced (line / 2.0f);
    g.setColour (kui::kAmberHi.withAlpha (0.9f));
    g.drawRoundedRectangle (area, 6.0f * uiScale, line);
}
} // namespace kedit
