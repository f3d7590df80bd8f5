/*
 * Shows a name between two arrows and turns pointer, key and screen reader input into two
 * callbacks: onStep with -1 or 1, and onClick. It changes neither the name nor the modified flag
 * itself; painting and the accessibility value both read them as they stand at that moment.
 */
#include "PresetBox.h"

#include "Keyboard.h"
#include "Font.h"
#include "Palette.h"

namespace kui
{
namespace
{
// Gives a screen reader the name as read-only text, with the star spelled out as a word. It refers
// to the box without owning it, so it must not outlive it; the box's accessibility handler holds
// it.
class PresetName : public juce::AccessibilityTextValueInterface
{
public:
    explicit PresetName (const PresetBox& b) : box (b) {}
    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override
    {
        return box.modified ? box.shownName + " (modified)" : box.shownName;
    }
    void setValueAsString (const juce::String&) override {}

private:
    const PresetBox& box;
};
} // namespace

PresetBox::PresetBox()
{
    takesKeyboardFromTab (*this);
}

bool PresetBox::keyPressed (const juce::KeyPress& key)
{
    // Keys with a modifier are passed on, while plain arrows, Space and Return count as used even
    // when no callback is set.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;
    if (key.isKeyCode (juce::KeyPress::leftKey) || key.isKeyCode (juce::KeyPress::rightKey))
    {
        if (onStep)
            onStep (key.isKeyCode (juce::KeyPress::leftKey) ? -1 : 1);
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::spaceKey) || key.isKeyCode (juce::KeyPress::returnKey))
    {
        if (onClick)
            onClick();
        return true;
    }
    return false;
}

std::unique_ptr<juce::AccessibilityHandler> PresetBox::createAccessibilityHandler()
{
    // The press action runs the same onClick as the keys and the middle of the box.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::comboBox,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                [this] {
                                                    if (onClick)
                                                        onClick();
                                                }),
        juce::AccessibilityHandler::Interfaces { std::make_unique<PresetName> (*this) });
}

void PresetBox::paint (juce::Graphics& g)
{
    const float a = uiScale;
    const float b = 6.0f * a;
    const float w = static_cast<float> (getWidth());
    const float k = std::max (static_cast<float> (getHeight()) - 1.0f, 0.0f);
    const float yc = k / 2.0f + 0.5f;

    // Each arrow sits 0.6k in from its end. At scale 1 and a height of 33, k is 32 and x1 is 19.7,
    // so the left arrow runs from its tip at 15.5 to its base at 23.3, clear of the name's area,
    // which starts at 32.5.
    const float x1 = 0.6f * k + 0.5f;
    const float x2 = std::max (w - 1.0f, 0.0f) + 0.5f - 0.6f * k;
    juce::Path arrows;
    arrows.addTriangle (x1 + 0.6f * b, yc - b, x1 + 0.6f * b, yc + b, x1 - 0.7f * b, yc);
    arrows.addTriangle (x2 - 0.6f * b, yc - b, x2 - 0.6f * b, yc + b, x2 + 0.7f * b, yc);
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x80)));
    g.fillPath (arrows, juce::AffineTransform::translation (0.0f, 1.2f * a));
    g.setColour (kLabel);
    g.fillPath (arrows);

    // A long name shrinks down to the panel's smallest text, then loses its end to an ellipsis; the
    // modified mark always shows.
    const juce::Rectangle<float> area { k + 0.5f, 0.5f, std::max (w - 1.0f - 2.0f * k, 0.0f), k };
    const juce::String mark (modified ? " *" : "");
    g.setFont (font (16.0f * a, true, 0.0f));
    fitFont (g, shownName + mark, area.getWidth(), kSmallestText * a);
    // The font is read back after fitting so that the widths are measured at the size drawn. The
    // mark's width is set aside before the name is shortened.
    const auto& f = g.getCurrentFont();
    const auto name = elided (f, shownName, area.getWidth() - f.getStringWidthFloat (mark));
    shadowedText (g, name + mark, area, juce::Justification::centred, kText, 1.2f * a);
}

void PresetBox::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const int w = getWidth(), h = getHeight();
    // Action comes on release, so dragging off the box before letting go cancels the click.
    if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h)
        return;

    // The end zones are as wide as the box is high. In a box of 318 by 33, x from 0 to 32 steps
    // back, 286 to 317 steps forward and the rest clicks.
    if (p.x < h)
    {
        if (onStep)
            onStep (-1);
    }
    else if (p.x > w - h)
    {
        if (onStep)
            onStep (1);
    }
    else if (onClick)
    {
        onClick();
    }
}
} // namespace kui
