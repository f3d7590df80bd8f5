/*
 * Draws a level bar in one pass from left to right: the caption column first, then either the clip
 * lamp with its word or a blank strip at the right end, then the segments in the width left
 * between. Sizes are multiplied by uiScale. The fields are only read here, and they are plain
 * members, so code that changes one must also ask for a repaint.
 */
#include "Meter.h"

#include "Font.h"
#include "Palette.h"

namespace kui
{
void Meter::paint (juce::Graphics& g)
{
    const float b = uiScale;
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    const float lw = std::min (w, 64.0f * b);
    g.setFont (font (12.0f * b, true, 0.08f));
    shadowedText (g, label, { 0.0f, 0.0f, lw, h }, juce::Justification::centredLeft, kLabel, 1.2f * b);
    const float rest = w - lw;

    float bw;
    if (hasClip)
    {
        // The minima keep each part within what is left when the meter is narrow. At scale 1 and a
        // width of 302, the caption takes 64, the lamp block 46 and the gap 8, which leaves a bar
        // of 184.
        const float cw = std::min (rest, 46.0f * b);
        const float cx0 = lw + rest - cw;
        const float gap = std::min (rest - cw, 8.0f * b);
        const float la = std::min (cw, 16.0f * b);
        const juce::Rectangle<float> lamp (cx0 + (la - 10.0f * b) / 2.0f, (h - 10.0f * b) / 2.0f, 10.0f * b, 10.0f * b);
        if (clipLit)
        {
            g.setColour (kRed.withAlpha (static_cast<juce::uint8> (0x59)));
            g.fillEllipse (lamp.expanded (3.0f * b));
        }
        g.setColour (clipLit ? kRed : juce::Colour (0xff3a1416));
        g.fillEllipse (lamp);
        g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x99)));
        g.drawEllipse (lamp, b);

        g.setFont (font (11.5f * b, true, 0.06f));
        shadowedText (g, "CLIP", { cx0 + la, 0.0f, cw - la, h }, juce::Justification::centredLeft,
                      clipLit ? kRed : kLabel.withAlpha (static_cast<juce::uint8> (0xb2)), 1.2f * b);
        bw = rest - cw - gap;
    }
    else
    {
        // The bar ends where the input meter's bar ends.
        bw = rest - std::min (rest, 54.0f * b);
    }

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x8c)));
    g.fillRoundedRectangle (lw - 2.0f * b, h / 2.0f - 9.0f * b, bw + 4.0f * b, 18.0f * b, 2.5f * b);

    // The 23 is the number of 2b gaps between 24 segments, so it has to change along with
    // kSegments.
    const float sw = (bw - 23.0f * 2.0f * b) / kSegments;
    for (int i = 0; i < kSegments; ++i)
    {
        // A segment's level is its upper edge. From -48 to 0 dB each one covers 2 dB: segments 0
        // to 18 are green, 19 to 21 (-8 to -4) yellow, 22 and 23 (-2 and 0) red.
        const float level = floorDb + (topDb - floorDb) * static_cast<float> (i + 1) / kSegments;
        auto c = level > topDb - 3.0f ? kRed : juce::Colour (level > topDb - 9.0f ? 0xffe8d23a : 0xff5ad65a);
        // An index of -1 lights nothing, and the hold segment can be lit alone above the bar.
        const bool lit = i <= litSegment || i == holdSegment;
        if (! lit)
            c = c.withAlpha (static_cast<juce::uint8> (0x29));
        g.setColour (c);
        g.fillRoundedRectangle (lw + static_cast<float> (i) * (sw + 2.0f * b), h / 2.0f - 7.0f * b, sw, 14.0f * b, 1.2f * b);
    }
}
} // namespace kui
