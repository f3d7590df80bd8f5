/*
 * Builds the whole front panel as one 2000 by 1300 picture: bare sheet first, then the plates and
 * title tabs, then the hollows that knobs, pills, fader and meters sit in. Positions come mainly
 * from the layout constants in base units, and px() turns them into pixels, while knob wells ask
 * the shared knob geometry for their centre and size. Nearly every hollow goes through recess(),
 * which keeps the light falling from above throughout. The pieces share one Graphics and paint
 * over each other, so the order of calls in panel() decides what stays visible.
 */
#include "Art.h"
#include "Canvas.h"

#include "KnobGeometry.h"
#include "Layout.h"

#include <vector>

namespace art
{
namespace
{
namespace lay = kui::layout;
using juce::Colour;
using juce::Path;
using juce::Point;
using juce::Rectangle;

// The artwork is drawn at twice the base size.
constexpr float S = 2.0f;

// Takes base layout units and gives image pixels: px (42, 190, 582, 318) becomes x 84, y 380,
// width 1164, height 636. Apply it once only, as a rectangle that is already in pixels would be
// doubled again.
Rectangle<float> px (double x, double y, double w, double h)
{
    return { static_cast<float> (x) * S, static_cast<float> (y) * S, static_cast<float> (w) * S,
             static_cast<float> (h) * S };
}

Rectangle<float> px (const lay::Box& b) { return px (b.x, b.y, b.w, b.h); }

Path rounded (Rectangle<float> r, float corner)
{
    Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}

Path circle (Point<float> centre, float radius)
{
    Path p;
    p.addEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
    return p;
}

// A hole pressed into the panel: dark floor, shadow from the upper edge, light caught by the lower lip.
void recess (juce::Graphics& g, const Path& shape, Colour top, Colour bottom, float depth)
{
    const auto b = shape.getBounds();
    // Both rim strokes go down before the floor is filled, so the fill hides whatever falls inside
    // the shape. Shifted 1.3 px down, the white one survives just below the lower edge; the black
    // one, shifted up, survives just above the upper edge.
    g.setColour (juce::Colours::white.withAlpha (0.075f));
    g.strokePath (shape, juce::PathStrokeType (1.4f), juce::AffineTransform::translation (0.0f, 1.3f));
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.strokePath (shape, juce::PathStrokeType (1.2f), juce::AffineTransform::translation (0.0f, -0.5f));

    g.setGradientFill ({ top, 0.0f, b.getY(), bottom, 0.0f, b.getBottom(), false });
    g.fillPath (shape);
    // The blur radius is a whole number, so a fractional depth is cut down. A slot's depth of 2.5
    // * S gives radius 5 and a shadow shifted 3 px down, which makes it heaviest under the upper
    // edge.
    innerShadow (g, shape, juce::Colours::black.withAlpha (0.85f), static_cast<int> (depth),
                 { 0.0f, depth * 0.6f });
}

// The standard hollow for pills and meters. Both r and corner are in pixels, so callers scale them
// by S first.
void slot (juce::Graphics& g, Rectangle<float> r, float corner)
{
    recess (g, rounded (r, corner), Colour (0xff0e0f12), Colour (0xff17181c), 2.5f * S);
}

void faceAndEars (juce::Graphics& g, Rectangle<float> all, float earWidth)
{
    g.setGradientFill ({ Colour (0xff2d3036), 0.0f, 0.0f, Colour (0xff1f2125), 0.0f, all.getBottom(), false });
    g.fillRect (all);

    // The ears are the same sheet bent forward: a touch lighter, shaded towards their outer edge.
    for (const bool left : { true, false })
    {
        const auto ear = left ? all.withWidth (earWidth) : all.withLeft (all.getRight() - earWidth);
        // Inner and outer swap sides between the two ears, so one gradient serves both and the
        // darker end lies at the panel's outer edge each time.
        const float inner = left ? ear.getRight() : ear.getX();
        const float outer = left ? ear.getX() : ear.getRight();
        g.setGradientFill ({ Colour (0xff363940), inner, 0.0f, Colour (0xff25272c), outer, 0.0f, false });
        g.fillRect (ear);
    }
}

// Kept apart from faceAndEars() because the brushing runs between the two; drawn earlier, these
// thin lines would be streaked along with the metal.
void earSeams (juce::Graphics& g, Rectangle<float> all, float earWidth)
{
    for (const float x : { earWidth, all.getRight() - earWidth })
    {
        // A dark line with a light one touching its right side reads as a fold. For the left seam
        // at x = 72 the dark part covers 70.5 to 72.5 and the light part 72.5 to 74.
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (x - 1.5f, 0.0f, 2.0f, all.getHeight());
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRect (x + 0.5f, 0.0f, 1.5f, all.getHeight());
    }
    // Folded edges of the sheet: light along the top, dark along the bottom.
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillRect (0.0f, 0.0f, all.getWidth(), 2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRect (0.0f, all.getBottom() - 3.0f, all.getWidth(), 3.0f);
}

void screw (juce::Graphics& g, Point<float> c, float r, float turn)
{
    dropShadow (g, circle (c, r), juce::Colours::black.withAlpha (0.7f), 3, { 1.0f, 2.5f });

    // A radial gradient centred up and to the left of the middle, so the head looks domed and lit
    // from that side.
    juce::ColourGradient head (Colour (0xffc4c8ce), c.x - 0.45f * r, c.y - 0.55f * r, Colour (0xff34373c),
                               c.x + 0.6f * r, c.y + 0.9f * r, true);
    head.addColour (0.45, Colour (0xff858a92));
    g.setGradientFill (head);
    g.fillPath (circle (c, r));
    g.setColour (Colour (0xff1b1d21));
    g.strokePath (circle (c, r), juce::PathStrokeType (1.2f));

    // Cross recess, its walls catching the light on the lower side.
    Path cross;
    const float arm = 0.5f * r, w = 0.17f * r;
    cross.addRectangle (-arm, -w / 2, 2 * arm, w);
    cross.addRectangle (-w / 2, -arm, w, 2 * arm);
    // The two bars overlap in the middle. Non-zero winding keeps that square filled, where the
    // even-odd rule would leave a hole in it.
    cross.setUsingNonZeroWinding (true);
    const auto place = juce::AffineTransform::rotation (turn).translated (c);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    // The light copy is shifted after the rotation, so it peeps out below the dark cross whatever
    // the screw's turn.
    g.fillPath (cross, place.translated (0.0f, 0.9f));
    g.setColour (Colour (0xff16181b));
    g.fillPath (cross, place);
}

void mountingSlots (juce::Graphics& g, Rectangle<float> all, float earWidth)
{
    const float w = 22.0f * S, h = 11.0f * S;
    float turn = 0.3f;
    for (const float cx : { earWidth / 2, all.getRight() - earWidth / 2 })
        for (const float cy : { 44.0f * S, 606.0f * S })
        {
            const Rectangle<float> hole (cx - w / 2, cy - h / 2, w, h);
            recess (g, rounded (hole, h / 2), Colour (0xff040405), Colour (0xff0a0b0c), 3.0f * S);
            // The head is 28.8 px across and the slot 44 by 22, so it overlaps the slot above and
            // below. Sitting 4 px left of centre, it leaves about 3.6 px of hole showing on the
            // left and 11.6 px on the right.
            screw (g, { cx - 2.0f * S, cy }, 7.2f * S, turn);
            // Each screw is turned further than the last (0.3, 0.85, 1.4, 1.95 radians), so no two
            // crosses line up.
            turn += 0.55f;
        }
}

// The lever and extras areas: a sunken plate edged by a fine light line.
void subPanel (juce::Graphics& g, Rectangle<float> r)
{
    const auto shape = rounded (r, 7.0f * S);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.strokePath (shape, juce::PathStrokeType (1.5f), juce::AffineTransform::translation (0.0f, 1.5f));
    // The fill is opaque and covers anything already drawn in the area, so a plate must come
    // before the wells and tabs that lie on it.
    g.setGradientFill ({ Colour (0xff1d1f23), 0.0f, r.getY(), Colour (0xff17181b), 0.0f, r.getBottom(), false });
    g.fillPath (shape);
    innerShadow (g, shape, juce::Colours::black.withAlpha (0.7f), static_cast<int> (3 * S), { 0.0f, 1.5f * S });

    g.setColour (Colour (0xffdfe6ee).withAlpha (0.16f));
    g.strokePath (rounded (r.reduced (4.0f * S), 5.0f * S), juce::PathStrokeType (1.2f));
}

// The tab that carries a section's title, its far end cut on the slant and striped.
void titleTab (juce::Graphics& g, const lay::Box& title, float frameRight, Colour first, Colour second)
{
    const auto text = px (title);
    const float top = text.getY() - 2.0f * S, bottom = text.getBottom() + 2.0f * S;
    const float left = text.getX() - 7.0f * S, right = text.getRight() + 50.0f * S;
    // The slant equals the tab's height, which cuts the far end at 45 degrees.
    const float slant = bottom - top;

    Path tab;
    tab.startNewSubPath (left + 4.0f * S, top);
    tab.lineTo (right, top);
    tab.lineTo (right - slant, bottom);
    tab.lineTo (left + 4.0f * S, bottom);
    tab.quadraticTo (left, bottom, left, bottom - 4.0f * S);
    tab.lineTo (left, top + 4.0f * S);
    tab.quadraticTo (left, top, left + 4.0f * S, top);
    tab.closeSubPath();
    recess (g, tab, Colour (0xff0d0e10), Colour (0xff141518), 2.0f * S);

    // Stripes in the machines' colours fill the tab's far end, cut on the same slant as the tab.
    {
        juce::Graphics::ScopedSaveState keep (g);
        // The bars are laid out without regard to the tab's end, so the clip trims any that would
        // run past the slanted edge.
        g.reduceClipRegion (tab);
        const float stripe = 4.5f * S, gap = 3.0f * S;
        float x = text.getRight() + 1.0f * S;
        for (int i = 0; i < 6; ++i)
        {
            Path bar;
            const float inset = 2.5f * S;
            const float t = top + inset, b = bottom - inset;
            // The top of each bar is shifted right by the bar's own height, giving the same 45
            // degrees as the tab.
            const float run = b - t;
            bar.startNewSubPath (x + run, t);
            bar.lineTo (x + run + stripe, t);
            bar.lineTo (x + stripe, b);
            bar.lineTo (x, b);
            bar.closeSubPath();
            // Even bars take the first colour and odd ones the second, fading from full strength
            // to 0.4 at the sixth. Passing the same colour twice gives plain stripes.
            const auto c = (i % 2 == 0 ? first : second).withMultipliedAlpha (1.0f - 0.12f * static_cast<float> (i));
            g.setGradientFill ({ c.brighter (0.2f), 0.0f, t, c.darker (0.35f), 0.0f, b, false });
            g.fillPath (bar);
            x += stripe + gap;
        }
    }

    // A pin line carries the tab's lower edge on to the end of the frame.
    const float lineY = bottom - 0.5f * S;
    // Starts a little to the right of the tab's lower corner, leaving a small gap, and fades to
    // nothing 10 units before the frame's right edge.
    const float from = right - slant + 6.0f * S, to = frameRight - 10.0f * S;
    g.setGradientFill ({ Colour (0xffdfe6ee).withAlpha (0.22f), from, 0.0f, Colour (0xffdfe6ee).withAlpha (0.0f),
                         to, 0.0f, false });
    g.fillRect (from, lineY - 0.6f * S, to - from, 1.2f * S);
}

// A shallow dish under a knob's scale: its rim just outside the ticks.
void knobWell (juce::Graphics& g, const lay::Box& knob, float gapAbove, float gapBelow)
{
    // The geometry is asked for at scale 1 in base units and relative to the knob's box, so the
    // box's position is added before S is applied. The gaps must suit the kind of knob, or the
    // well's centre and size will not match it.
    const auto k = kui::knobGeometry (static_cast<float> (knob.w), static_cast<float> (knob.h), 1.0f, gapAbove,
                                      gapBelow);
    const Point<float> c ((static_cast<float> (knob.x) + k.cx) * S, (static_cast<float> (knob.y) + k.cy) * S);
    const float r = (k.f + 3.0f) * S;
    recess (g, circle (c, r), Colour (0xff121316), Colour (0xff1c1e22), 3.5f * S);

    // A turned ring just inside the rim, like a lathe mark on the dish.
    g.setColour (juce::Colours::white.withAlpha (0.045f));
    g.strokePath (circle (c, r - 1.5f * S), juce::PathStrokeType (1.0f * S));
}

void presetWindow (juce::Graphics& g, Rectangle<float> r)
{
    const auto shape = rounded (r, 5.0f * S);
    recess (g, shape, Colour (0xff08090b), Colour (0xff0e1013), 3.5f * S);

    // Arrow squares at both ends, set off by fine dividers.
    const float k = r.getHeight() - S;
    // Each divider stands one window height, less a unit, in from its end, which leaves a nearly
    // square field for the arrow.
    for (const float x : { r.getX() + k, r.getRight() - k })
    {
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.fillRect (x - 1.0f, r.getY() + 5.0f * S, 1.5f, r.getHeight() - 10.0f * S);
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRect (x + 0.5f, r.getY() + 5.0f * S, 1.0f, r.getHeight() - 10.0f * S);
    }
    // Glass: a faint sheen across the upper half.
    juce::Graphics::ScopedSaveState keep (g);
    // Keeps the sheen inside the rounded corners. The saved state ends with the function, so later
    // drawing is not clipped to this window.
    g.reduceClipRegion (shape);
    g.setGradientFill ({ juce::Colours::white.withAlpha (0.05f), 0.0f, r.getY(),
                         juce::Colours::white.withAlpha (0.0f), 0.0f, r.getCentreY(), false });
    g.fillRect (r.withHeight (r.getHeight() / 2));
}

void faderGroove (juce::Graphics& g)
{
    // The groove runs 7 units past the fader's travel at both ends, and its corner radius is half
    // its height, so the ends are fully round.
    const double left = lay::kFaderLeft - 7.0, right = lay::kFaderRight + 7.0;
    const auto groove = px (left, lay::kFaderY - 4.0, right - left, 8.0);
    recess (g, rounded (groove, groove.getHeight() / 2), Colour (0xff050607), Colour (0xff0c0d0f), 2.0f * S);

    for (int i = 0; i <= 4; ++i)
    {
        const double x = lay::kFaderLeft + (lay::kFaderRight - lay::kFaderLeft) * i / 4.0;
        // Five marks at 0, 25, 50, 75 and 100 % of the travel, the middle one longer and brighter.
        // Subtracting half of the 1.2 unit width centres each mark on its position.
        const double len = (i == 2) ? 5.0 : 3.5;
        g.setColour (Colour (0xffdfe6ee).withAlpha (i == 2 ? 0.45f : 0.3f));
        g.fillRect (px (x - 0.6, lay::kFaderY + 12.0, 1.2, len));
    }
}

void meterStrip (juce::Graphics& g, Rectangle<float> r)
{
    const auto shape = rounded (r, 7.0f * S);
    recess (g, shape, Colour (0xff0b0c0e), Colour (0xff111215), 5.0f * S);

    for (const auto& meter : { lay::kInputMeter, lay::kOutputMeter })
        slot (g, px (meter).expanded (3.0f * S, 1.0f * S), 5.0f * S);
}
} // namespace

// Paints from the back to the front: sheet, plates, hollows, then grain over everything. A new
// piece belongs after whatever it lies on, since the fills beneath are opaque.
juce::Image panel()
{
    juce::Image image (juce::Image::ARGB, 2000, 1300, true);
    juce::Graphics g (image);
    const auto all = image.getBounds().toFloat();
    const float earWidth = 36.0f * S;

    const auto leverArea = px (42, 190, 582, 318);
    const auto extrasArea = px (632, 190, 329, 318);
    const auto strip = px (40, 512, 922, 124);

    faceAndEars (g, all, earWidth);
    // Works on the image's own pixels, not through g, so it streaks whatever is there already. At
    // this point that is just the bare sheet and ears, which leaves the plates and hollows smooth.
    brushed (image, image.getBounds(), 5.0f, 0x5eed);
    earSeams (g, all, earWidth);
    mountingSlots (g, all, earWidth);

    subPanel (g, leverArea);
    subPanel (g, extrasArea);
    titleTab (g, lay::kMachineTitle, leverArea.getRight(), Colour (0xfff2a93b), Colour (0xff5cd0f8));
    titleTab (g, lay::kExtrasTitle, extrasArea.getRight(), Colour (0xfff2a93b), Colour (0xfff2a93b));

    presetWindow (g, px (lay::kPresetBox));
    // Each slot is 1.5 units larger than its pill on every side, so a 3 px rim of the hollow shows
    // around it.
    for (const auto& b : { lay::kSizePill, lay::kSlotAPill, lay::kSlotBPill, lay::kCopyPill, lay::kUndoPill,
                           lay::kRedoPill, lay::kDualPill, lay::kMachine1Pill, lay::kMachine2Pill,
                           lay::kParallelPill, lay::kSeriesPill })
        slot (g, px (b).expanded (1.5f * S), 6.0f * S);
    for (const auto& b : lay::kProgramPills)
        slot (g, px (b).expanded (1.5f * S), 6.0f * S);
    faderGroove (g);

    for (const auto& b : lay::kLevers)
        knobWell (g, b, 14.0f, 14.0f);
    for (const auto& b : { lay::kDuckKnob, lay::kLowCutKnob, lay::kHighCutKnob, lay::kPreKnob, lay::kWidthKnob })
        knobWell (g, b, 1.0f, 0.0f);
    slot (g, px (lay::kSyncPill).expanded (1.0f * S), 9.0f * S);

    // The strip's floor is opaque, so anything that shares its area, such as a well or slot, has
    // to be drawn after it.
    meterStrip (g, strip);
    knobWell (g, lay::kMixKnob, -3.0f, 0.0f);
    {
        const auto lock = px (lay::kMixLock);
        recess (g, circle (lock.getCentre(), lock.getWidth() / 2 + 1.0f * S), Colour (0xff08090b),
                Colour (0xff111215), 2.0f * S);
    }
    for (const auto& b : { lay::kWetOnlyPill, lay::kNoisePill, lay::kOutputsPill, lay::kPowerPill })
        slot (g, px (b).expanded (1.0f * S), 9.0f * S);

    // A whisper of grain everywhere, so that no gradient bands in the JPEG.
    grain (image, image.getBounds(), 2, 0xfeed);
    return image;
}
} // namespace art
