/*
 * Paints a button from back to front: bezel, body, lamp, dot, caption. Each stage hands a smaller
 * rectangle to the next: the bezel shrinks e, w0 and h0, the body is cut from those, and the lamp
 * takes its room from textArea. Toggle state, momentary and the enabled state pick the colours,
 * and key presses are passed to the shared pressOnKey.
 */
#include "Pill.h"

#include "Font.h"
#include "Keyboard.h"
#include "Palette.h"

namespace kui
{
namespace
{
// A lamp or dot of diameter d with a glow 3c wider on every side.
void glowDot (juce::Graphics& g, juce::Rectangle<float> dot, float c, juce::Colour glow)
{
    // Only the halo is drawn, so callers must fill the dot afterwards, on top of it.
    g.setColour (glow.withAlpha (static_cast<juce::uint8> (0x73)));
    g.fillEllipse (dot.expanded (3.0f * c));
}
} // namespace

Pill::Pill() : juce::Button ({})
{
    takesKeyboardFromTab (*this);
}

bool Pill::keyPressed (const juce::KeyPress& key)
{
    return pressOnKey (*this, key);
}

void Pill::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float c = uiScale;
    const bool on = getToggleState();
    // A momentary pill keeps the unlit look even when its toggle state is on.
    const bool lit = on && ! momentary;
    const bool enabled = isEnabled();
    const float r = 4.5f * c;
    // One pixel less in size with a start at 0.5 leaves half a pixel free on each side for smooth
    // edges.
    float w0 = std::max (static_cast<float> (getWidth()) - 1.0f, 0.0f);
    float h0 = std::max (static_cast<float> (getHeight()) - 1.0f, 0.0f);
    float e = 0.5f;

    if (bezel)
    {
        g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x8c)));
        g.fillRoundedRectangle (0.5f, 0.5f, w0, h0, r + 2.0f * c);
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x1f)));
        g.drawRoundedRectangle (0.4f * c + 0.5f, c + 0.5f, w0 - 0.8f * c, h0 - 0.8f * c, r + 2.0f * c, 0.8f * c);
        // The bezel takes 2.5c on each side, hence 5c off both sizes. At scale 1 a pill 40 wide
        // goes from 39 to 34, starting at 3.
        e = 2.5f * c + 0.5f;
        w0 -= 5.0f * c;
        h0 -= 5.0f * c;
    }

    // The margin of 1.2c around the body is where the coloured rim of a lit pill shows. In the
    // example above the body starts at 4.2 and is 31.6 wide.
    const juce::Rectangle<float> body (e + 1.2f * c, e + 1.2f * c, std::max (w0 - 2.4f * c, 0.0f),
                                       std::max (h0 - 2.4f * c, 0.0f));
    const auto gradient = [&body] (juce::Colour top, juce::Colour bottom) {
        return juce::ColourGradient (top, 0.0f, body.getY(), bottom, 0.0f, body.getBottom(), false);
    };
    // The highlight stops short by the corner radius at both ends, so it stays on the straight
    // part of the top edge.
    const juce::Line<float> sheen (body.getX() + r, body.getY() + c, body.getRight() - r, body.getY() + c);

    if (lit)
    {
        g.setColour (colour.withAlpha (static_cast<juce::uint8> (0x59)));
        g.fillRoundedRectangle (e, e, w0, h0, r + 1.2f * c);
        g.setGradientFill (gradient (colour.brighter (0.5f), colour.darker (0.25f)));
        g.fillRoundedRectangle (body, r);
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x73)));
        g.drawLine (sheen, c);
        g.setColour (colour.darker (0.7f));
        g.drawRoundedRectangle (body, r, c);
    }
    else
    {
        // Pressed wins over hovered, and a disabled pill shows no hover.
        if (down)
            g.setGradientFill (gradient (juce::Colour (0xff2a2e35), juce::Colour (0xff03060a)));
        else if (highlighted && enabled)
            g.setGradientFill (gradient (juce::Colour (0xff54575d), juce::Colour (0xff35373a)));
        else
            g.setGradientFill (gradient (juce::Colour (0xff40434a), juce::Colour (0xff1d1f23)));
        g.fillRoundedRectangle (body, r);
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x1f)));
        g.drawLine (sheen, c);
        g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0xbf)));
        g.drawRoundedRectangle (body, r, c);
    }

    const float lampSize = 9.0f * c;
    const float lampY = body.getY() + (body.getHeight() - lampSize) / 2.0f;
    auto textArea = body;
    if (led)
    {
        // The lamp is centred in a square at the body's left end. The caption gets the rest less
        // half the body's height as right padding: in a body of 100 by 24 it starts 24 in and is
        // 64 wide.
        const float m = std::min (body.getWidth(), body.getHeight());
        const juce::Rectangle<float> lamp (body.getX() + (m - lampSize) / 2.0f, lampY, lampSize, lampSize);
        if (lit)
        {
            glowDot (g, lamp, c, juce::Colours::white);
            g.setColour (juce::Colour (0xfffffbf0));
            g.fillEllipse (lamp);
            g.setColour (colour.brighter (0.3f));
            g.drawEllipse (lamp, 1.4f * c);
        }
        else
        {
            g.setColour (juce::Colour (0xff0d0e10));
            g.fillEllipse (lamp);
            g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x2e)));
            g.drawEllipse (lamp, c);
        }
        const float rest = body.getWidth() - m;
        textArea = { body.getX() + m, body.getY(), rest - std::min (rest, body.getHeight() / 2.0f), body.getHeight() };
    }

    if (mark)
    {
        const float h = body.getHeight();
        const juce::Rectangle<float> dot (body.getRight() - h + (h - lampSize) / 2.0f, lampY, lampSize, lampSize);
        glowDot (g, dot, c, markColour);
        g.setColour (markColour.brighter (0.4f));
        g.fillEllipse (dot);
    }

    // This replaces the horizontal span worked out so far, including any room kept for the lamp,
    // but keeps the body's vertical one.
    if (wideCaption)
        textArea = getLocalBounds().toFloat().reduced (c, 0.0f).withY (textArea.getY()).withHeight (textArea.getHeight());
    // The choice follows the toggle state rather than lit, so a momentary pill can change its
    // caption too. It comes before fitting because the two texts may differ in length.
    const auto& shown = (on && onCaption.isNotEmpty()) ? onCaption : caption;
    g.setFont (font (c * fontSize, true, 0.04f));
    fitFont (g, shown, textArea.getWidth());
    if (lit)
    {
        // An amount of 3 leaves a quarter of each channel, so 242 becomes 60: dark text of the
        // pill's own hue on the bright body.
        g.setColour (colour.darker (3.0f));
        g.drawText (shown, textArea, juce::Justification::centred, false);
    }
    else
    {
        // 191/255 is the 0xbf alpha of the disabled caption below, so the shadow fades by the same
        // share, from 0.6 to about 0.45.
        g.setColour (juce::Colours::black.withAlpha (enabled ? 0.6f : 0.6f * 191.0f / 255.0f));
        g.drawText (shown, textArea.translated (0.0f, 1.2f * c), juce::Justification::centred, false);
        g.setColour (enabled ? juce::Colour (0xffe6eaef) : kDim.withAlpha (static_cast<juce::uint8> (0xbf)));
        g.drawText (shown, textArea, juce::Justification::centred, false);
    }
}
} // namespace kui
