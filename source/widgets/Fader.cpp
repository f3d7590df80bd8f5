/*
 * Draws a horizontal slider with two coloured tracks and shows its value in a small box above the
 * thumb. The box is a child of the fader's parent, since a child of the fader would be clipped to
 * the fader's own bounds. Pointer, drag and key handlers call showValue to fill and place it.
 * Leaving the fader hides it at once unless a drag is on, while a release or a key that moved the
 * value leaves that to a timer.
 */
#include "Fader.h"

#include "Font.h"
#include "Palette.h"

namespace kui
{
namespace
{
constexpr int kLingerMs = 1500;
} // namespace

Fader::Fader()
{
    readout.setInterceptsMouseClicks (false, false);
}

Fader::~Fader()
{
    // Stopped while readout and dragging still exist, since timerCallback uses both.
    stopTimer();
}

void Fader::Readout::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (0xf0101114));
    g.fillRoundedRectangle (area, 4.0f * uiScale);
    g.setColour (kLabel.withAlpha (0.5f));
    g.drawRoundedRectangle (area, 4.0f * uiScale, uiScale);
    g.setFont (font (std::max (13.0f * uiScale, kSmallestText), true, 0.0f));
    fittedText (g, text, area, juce::Justification::centred);
}

void Fader::showValue()
{
    auto* parent = getParentComponent();
    if (parent == nullptr || ! isShowing())
        return;
    // Needed at the first showing and after a change of parent; addChildComponent leaves the box
    // hidden until its text and bounds are set.
    if (readout.getParentComponent() != parent)
        parent->addChildComponent (readout);
    readout.uiScale = uiScale;
    readout.text = getTextFromValue (getValue());
    // Centred over the thumb, clear of the track, kept inside the window.
    const int w = juce::roundToInt (72.0f * uiScale), h = juce::roundToInt (22.0f * uiScale);
    // The thumb's position is relative to the fader, so getX() brings it into the parent's
    // coordinates: fader at 40, thumb at 100 and a box 72 wide give 104.
    const int x = getX() + static_cast<int> (getPositionOfValue (getValue())) - w / 2;
    readout.setBounds (juce::Rectangle<int> (x, getY() - h, w, h).constrainedWithin (parent->getLocalBounds()));
    readout.toFront (false);
    readout.setVisible (true);
    readout.repaint();
}

void Fader::hideSoon()
{
    // Another call restarts the countdown, so quick key presses keep the box up until 1500 ms
    // after the last.
    startTimer (kLingerMs);
}

void Fader::timerCallback()
{
    // One shot per start. When a drag or the pointer keeps the box up here, a later mouseExit or
    // mouseUp sees to hiding it.
    stopTimer();
    if (! dragging && ! isMouseOver (true))
        readout.setVisible (false);
}

void Fader::valueChanged()
{
    ParameterSlider::valueChanged();
    // Moved by the player or by the host while it shows: it follows.
    if (readout.isVisible())
        showValue();
}

void Fader::mouseEnter (const juce::MouseEvent& e)
{
    ParameterSlider::mouseEnter (e);
    if (isEnabled())
        showValue();
}

void Fader::mouseExit (const juce::MouseEvent& e)
{
    ParameterSlider::mouseExit (e);
    if (! dragging)
        readout.setVisible (false);
}

void Fader::mouseDown (const juce::MouseEvent& e)
{
    dragging = isEnabled();
    ParameterSlider::mouseDown (e);
    if (dragging)
        showValue();
}

void Fader::mouseUp (const juce::MouseEvent& e)
{
    ParameterSlider::mouseUp (e);
    dragging = false;
    hideSoon();
}

bool Fader::keyPressed (const juce::KeyPress& key)
{
    const auto before = getValue();
    const bool used = ParameterSlider::keyPressed (key);
    // A key may count as used yet leave the value as it was; the box is then not brought up.
    if (used && getValue() != before)
    {
        showValue();
        hideSoon();
    }
    return used;
}

void Fader::paint (juce::Graphics& g)
{
    const float c = uiScale;
    const float af = isEnabled() ? 1.0f : kDisabledAlpha;
    const auto x0 = static_cast<float> (getPositionOfValue (getMinimum()));
    const auto x1 = static_cast<float> (getPositionOfValue (getMaximum()));
    const auto xv = static_cast<float> (getPositionOfValue (getValue()));
    const float yc = static_cast<float> (getHeight()) / 2.0f;

    const float thickness = 5.0f * c;
    const auto part = [&] (float from, float to, juce::Colour start, juce::Colour end, juce::Colour base) {
        const float alpha = af * base.getFloatAlpha();
        // The end lies at least one pixel past the start, so the gradient keeps a direction when
        // the thumb stands at an end of the track and the part has no width.
        g.setGradientFill ({ start.withAlpha (alpha), from, 0.0f, end.withAlpha (alpha), std::max (to, from + 1.0f),
                             0.0f, false });
        g.fillRoundedRectangle (from, yc - thickness / 2.0f, to - from, thickness, thickness / 2.0f);
    };
    part (x0, xv, leftColour.brighter (0.25f), leftColour, leftColour);
    part (xv, x1, rightColour, rightColour.darker (0.2f), rightColour);

    const float radius = 10.0f * c;
    const auto disc = [] (float x, float y, float r) { return juce::Rectangle<float> (x - r, y - r, 2 * r, 2 * r); };
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x80)));
    g.fillEllipse (disc (xv, yc + 2.0f * c, radius));

    g.setGradientFill ({ juce::Colour (0xfff8f9fa).withAlpha (af), xv - 0.35f * radius, yc - 0.45f * radius,
                         juce::Colour (0xff7d8188).withAlpha (af), xv + 0.7f * radius, yc + radius, true });
    g.fillEllipse (disc (xv, yc, radius));
    g.setColour (juce::Colour (0xff2b2d31));
    g.drawEllipse (disc (xv, yc, radius), c);
    g.setColour (juce::Colour (0x805d6168));
    g.drawEllipse (disc (xv, yc, 0.42f * radius), 0.8f * c);
}
} // namespace kui
