#include "Lock.h"

#include "Keyboard.h"
#include "Palette.h"

namespace kui
{
Lock::Lock() : juce::Button ({})
{
    takesKeyboardFromTab (*this);
}

bool Lock::keyPressed (const juce::KeyPress& key)
{
    return pressOnKey (*this, key);
}

void Lock::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const float c = uiScale;
    const bool on = getToggleState();
    const float mx = static_cast<float> (getWidth()) / 2.0f;
    const float my = static_cast<float> (getHeight()) / 2.0f;

    // Disabled (WET ONLY on), the whole lock fades like the MIX knob beside it.
    const bool faded = ! isEnabled();
    if (faded)
        g.beginTransparencyLayer (kDisabledAlpha);

    g.setColour (on ? kAmberHi : (highlighted ? kText : kLabel.withAlpha (static_cast<juce::uint8> (0xbf))));
    g.fillRoundedRectangle (mx - 6.0f * c, my - c, 12.0f * c, 9.0f * c, 2.0f * c);

    // Open, the shackle sits further right, its right end past the edge of the body.
    juce::Path shackle;
    shackle.addCentredArc (on ? mx : mx + 3.0f * c, my - c, 3.6f * c, 4.14f * c, 0.0f,
                           -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
    g.strokePath (shackle, { 1.8f * c, juce::PathStrokeType::mitered, juce::PathStrokeType::butt });

    g.setColour (kBack);
    g.fillEllipse (mx - 1.3f * c, my - c + 3.15f * c, 2.6f * c, 2.6f * c);

    if (faded)
        g.endTransparencyLayer();
}
} // namespace kui
