/*
 * Draws single widgets into images and checks them by reading pixels at points worked out from
 * each widget's geometry. A test sets range, bounds and state, calls render and compares the
 * pixels with a colour, a brightness limit or a second rendering; only the preset box's release
 * test skips drawing and counts callbacks instead. The sample points are literals tied to the
 * bounds set beside them, so changing a widget's proportions or a test's bounds means working them
 * out again. The tests build their own widgets and can run in any order.
 */
#include "Render.h"

#include "KestrelArt.h"
#include "widgets/Fader.h"
#include "widgets/Knob.h"
#include "widgets/Lock.h"
#include "widgets/Meter.h"
#include "widgets/Palette.h"
#include "widgets/Pill.h"
#include "widgets/PresetBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;

// The lookup fills in size, which the image cache needs along with the pointer. Knobs that ask for
// the same picture can then share one decoded copy.
juce::Image resourceImage (const char* name)
{
    int size = 0;
    const auto* data = KestrelArt::getNamedResource (name, size);
    return juce::ImageCache::getFromMemory (data, size);
}

// An extras knob as the editor sets it up, 112 x 127 at scale 1: dial centre (56, 62), arc radius 36.3.
void extrasKnob (kui::Knob& knob)
{
    // The range comes before any value is set, because a slider clamps its value to the range it
    // has at that moment.
    knob.setRange (0.0, 1.0);
    knob.gapAbove = 1.0f;
    knob.gapBelow = 0.0f;
    // Pure green lets the arc be judged by channel: lit pixels have high green and almost no red,
    // while the dial and its dark track stay low in green.
    knob.colour = juce::Colour (0xff00ff00);
    knob.label = "KNOB";
    knob.setBounds (0, 0, 112, 127);
}

// Angles run clockwise from twelve o'clock, hence plus sine for x and minus cosine for y, as image
// rows count downwards. With a radius of about 36.3, an angle of 1.75 pi gives (30.3, 36.3) and so
// pixel (30, 36), at the upper left of the dial.
juce::Colour onArc (const juce::Image& image, float angle)
{
    // Must stay equal to the radius the knob draws its arc at for these bounds; an error of more
    // than about a pixel would sample beside the stroke.
    const float radius = 0.855f * 42.5f;
    // The pixel that contains the point on the arc's centre line lies wholly inside the 2.6 px stroke.
    return image.getPixelAt (static_cast<int> (std::floor (56.0f + radius * std::sin (angle))),
                             static_cast<int> (std::floor (62.0f - radius * std::cos (angle))));
}

struct ArcCase
{
    const char* what;
    // Where the arc starts, as a share of the range: 0 is the left end, 0.5 the top and 1 the
    // right end.
    float origin;
    double value;
    bool inactive;
    std::vector<float> litAngles, darkAngles;
};

TEST (Knob, ValueArcRunsFromTheOriginToTheValue)
{
    // For example, value 0.25 points at 1.625 pi. With the origin at the top the arc covers 1.625
    // pi to 2 pi, so 1.75 pi is lit while 1.4 pi, beyond the value, and 2.25 pi, across the
    // origin, are dark. The angles keep clear of the arc's ends, where antialiasing or a rounded
    // tip would blur the answer.
    const ArcCase cases[] = {
        { "from the left end", 0.0f, 0.5, false, { 1.4f * kPi, 1.75f * kPi }, { 2.25f * kPi, 2.6f * kPi } },
        { "from the right end (HIGH CUT)", 1.0f, 0.5, false, { 2.25f * kPi, 2.6f * kPi }, { 1.4f * kPi, 1.75f * kPi } },
        { "from the top, leftwards (WIDTH)", 0.5f, 0.25, false, { 1.75f * kPi }, { 1.4f * kPi, 2.25f * kPi } },
        { "from the top, rightwards (WIDTH)", 0.5f, 0.75, false, { 2.25f * kPi }, { 1.75f * kPi, 2.6f * kPi } },
        { "at its origin: no arc", 0.5f, 0.5, false, {}, { 1.8f * kPi, 2.2f * kPi } },
        { "inactive: no arc", 0.0f, 1.0, true, {}, { 1.5f * kPi, 2.0f * kPi, 2.5f * kPi } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        kui::Knob knob;
        extrasKnob (knob);
        knob.origin = c.origin;
        knob.inactive = c.inactive;
        knob.setValue (c.value, juce::dontSendNotification);
        const auto image = render (knob);
        for (const float a : c.litAngles)
        {
            const auto p = onArc (image, a);
            EXPECT_TRUE (p.getGreen() > 220 && p.getRed() < 40) << "angle " << a / kPi << " pi: " << p.toString();
        }
        for (const float a : c.darkAngles)
            EXPECT_LT (onArc (image, a).getGreen(), 60) << "angle " << a / kPi << " pi";
    }
}

// Compares two renderings of one knob at the same arc point, so the enabled state is the only
// thing that differs between them.
TEST (Knob, DisabledKnobDrawsItsArcAtTheDisabledAlpha)
{
    juce::Component parent;
    kui::Knob knob;
    extrasKnob (knob);
    knob.setValue (1.0, juce::dontSendNotification);
    parent.addAndMakeVisible (knob);
    const int enabledGreen = onArc (render (knob), 1.75f * kPi).getGreen();
    // Disabling the parent rather than the knob also covers inheritance: a component counts as
    // enabled only while its parents are. Full green at 0.4 is 102, and the glow lifts it into the
    // accepted 108 to 132.
    parent.setEnabled (false);
    const int disabledGreen = onArc (render (knob), 1.75f * kPi).getGreen();
    EXPECT_GT (enabledGreen, 240);
    // 0.4 of full green over the faint glow pass.
    EXPECT_NEAR (disabledGreen, 120, 12);
}

// A knob caches its dial per size and pixel density: a knob drawn at one density or size and then
// another must draw exactly what a fresh knob draws at the second.
TEST (Knob, DialCacheFollowsSizeAndDensity)
{
    // Both ways of drawing the dial are covered, as either could go stale in the cache.
    for (const bool artwork : { false, true })
    {
        SCOPED_TRACE (artwork ? "lever artwork" : "vector dial");
        const auto setUp = [artwork] (kui::Knob& k) {
            extrasKnob (k);
            k.setValue (0.3, juce::dontSendNotification);
            if (artwork)
            {
                k.capImage = resourceImage ("knob_big_png");
                k.capDiameter = 537.0f;
                k.capCentre = { 303.9f, 310.5f };
                k.shadowImage = resourceImage ("knob_shadow_png");
                k.shadowDiameter = 1123.3f;
                k.shadowCentre = { 497.3f, 489.3f };
            }
        };
        // The reused knob carries its cache from one rendering to the next. The fresh ones are
        // drawn once each, after their final size is set, so they can't hold anything stale.
        kui::Knob reused, fresh2x, freshBig;
        setUp (reused);
        setUp (fresh2x);
        setUp (freshBig);

        // This image is thrown away on purpose: the call fills the cache at density 1, so that the
        // next one has something outdated to replace.
        render (reused, 1.0f);
        EXPECT_TRUE (samePixels (render (reused, 2.0f), render (fresh2x, 2.0f)));

        // Twice the size at density 1 has the same 224 x 254 pixels as the rendering before it at
        // density 2. The cache therefore has to give the right picture even when only the split
        // between size and density has changed.
        reused.setBounds (0, 0, 224, 254);
        reused.uiScale = 2.0f;
        freshBig.setBounds (0, 0, 224, 254);
        freshBig.uiScale = 2.0f;
        EXPECT_TRUE (samePixels (render (reused, 1.0f), render (freshBig, 1.0f)));
    }
}

TEST (Knob, ArtworkCapTurnsWithTheValue)
{
    // The cap's white pointer line sits at twelve o'clock at the middle of the range and at the
    // arc's ends at the extremes.
    kui::Knob knob;
    knob.setRange (0.0, 1.0);
    knob.gapAbove = knob.gapBelow = 14.0f;
    knob.capImage = resourceImage ("knob_big_png");
    knob.capDiameter = 537.0f;
    knob.capCentre = { 303.9f, 310.5f };
    knob.setBounds (0, 0, 132, 192);
    // Dial centre (66, 94), cap radius 0.79 * 61.5.
    const float pointerRadius = 0.6f * 0.79f * 61.5f;
    // Takes the brightest of the 3 x 3 pixels around the point, so rounding to whole pixels can't
    // miss the thin pointer line. At 2 pi the point is (66, 65), about 29 pixels straight above
    // the centre.
    const auto brightAt = [&] (const juce::Image& image, float angle) {
        const int x = juce::roundToInt (66.0f + pointerRadius * std::sin (angle));
        const int y = juce::roundToInt (94.0f - pointerRadius * std::cos (angle));
        float brightest = 0.0f;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                brightest = std::max (brightest, image.getPixelAt (x + dx, y + dy).getBrightness());
        return brightest > 0.75f;
    };
    // The pointers follow the same sweep as the value arc: 1.25 pi plus 1.5 pi times the value.
    const struct { double value; float pointer; } cases[] = { { 0.5, 2 * kPi }, { 0.0, 1.25f * kPi }, { 1.0, 2.75f * kPi } };
    for (const auto& c : cases)
    {
        knob.setValue (c.value, juce::dontSendNotification);
        const auto image = render (knob);
        EXPECT_TRUE (brightAt (image, c.pointer)) << "value " << c.value;
        // A quarter turn further on must be dark; otherwise a cap that is bright all round would
        // pass for a pointer.
        EXPECT_FALSE (brightAt (image, c.pointer + 0.5f * kPi)) << "value " << c.value;
    }
}

struct MeterProbe
{
    int segment;
    juce::Colour colour; // transparent: the segment must be unlit
};

// Segments are 7.75 pixels apart and 5.75 wide, which leaves gaps of 2. Segment 0 is sampled at x
// = 67 and segment 23 at x = 245; the last one ends at 64 + 23 * 7.75 + 5.75 = 248, the bar's
// right edge.
int segmentCentre (int i)
{
    return juce::roundToInt (64.0f + static_cast<float> (i) * 7.75f + 2.875f);
}

TEST (Meter, SegmentsLampAndCaptionSitWhereTheyShould)
{
    // The transparent colour is only a marker for probes that must be unlit. These are checked for
    // being dark rather than for an exact shade.
    const juce::Colour green (0xff5ad65a), yellow (0xffe8d23a), unlit (0x00000000);
    struct Case
    {
        const char* what;
        float floorDb;
        bool hasClip, clipLit;
        // Both are segment indices counted from 0. The lit one is inclusive, so 3 lights segments
        // 0 to 3 and leaves 4 dark; a hold of -1 shows no hold mark.
        int lit, hold;
        std::vector<MeterProbe> probes;
    };
    // In the first case the hold mark stands alone at 20, with dark segments on both sides, and
    // takes the colour of its place on the scale. The other two show that the floor moves the
    // border between green and yellow, from segment 19 at -48 dB to 20 at -60 dB, while red starts
    // at 22 in both.
    const Case cases[] = {
        { "INPUT, level and hold", -48.0f, true, true, 3, 20,
          { { 0, green }, { 3, green }, { 4, unlit }, { 19, unlit }, { 20, yellow }, { 23, unlit } } },
        { "INPUT, all lit", -48.0f, true, false, 23, -1,
          { { 18, green }, { 19, yellow }, { 21, yellow }, { 22, kui::kRed }, { 23, kui::kRed } } },
        { "OUTPUT, all lit", -60.0f, false, false, 23, -1,
          { { 19, green }, { 20, yellow }, { 21, yellow }, { 22, kui::kRed }, { 23, kui::kRed } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        kui::Meter meter;
        meter.label = "INPUT";
        meter.floorDb = c.floorDb;
        meter.hasClip = c.hasClip;
        meter.clipLit = c.clipLit;
        meter.litSegment = c.lit;
        meter.holdSegment = c.hold;
        meter.setBounds (0, 0, 302, 24);
        const auto image = render (meter);

        for (const auto& p : c.probes)
        {
            const auto got = image.getPixelAt (segmentCentre (p.segment), 12);
            if (p.colour.isTransparent())
                EXPECT_LT (std::max ({ got.getRed(), got.getGreen(), got.getBlue() }), 50) << "segment " << p.segment;
            else
                EXPECT_TRUE (near (got, p.colour)) << "segment " << p.segment << ": " << got.toString();
        }
        // Both bars run from x = 64 to x = 248, where the INPUT meter's gap before its clip area begins.
        EXPECT_GT (image.getPixelAt (64, 12).getBrightness(), 0.1f);
        EXPECT_LT (image.getPixelAt (63, 12).getBrightness(), 0.02f);
        EXPECT_GT (image.getPixelAt (247, 12).getBrightness(), 0.1f);
        EXPECT_LT (image.getPixelAt (248, 12).getBrightness(), 0.02f);

        // Without a clip area this spot must stay black. With one, the lamp is visible even when
        // unlit, as a dark red.
        const auto lamp = image.getPixelAt (264, 12);
        if (! c.hasClip)
            EXPECT_LT (lamp.getBrightness(), 0.02f);
        else
            EXPECT_TRUE (near (lamp, c.clipLit ? kui::kRed : juce::Colour (0xff3a1416))) << lamp.toString();

        // The caption starts at the left edge and never reaches the bar.
        bool captionInk = false;
        for (int x = 0; x < 40; ++x)
            captionInk = captionInk || image.getPixelAt (x, 12).getBrightness() > 0.5f
                         || image.getPixelAt (x, 11).getBrightness() > 0.5f;
        EXPECT_TRUE (captionInk);
    }
}

TEST (Pill, LitBodyLampAndDot)
{
    // The body is classed by hue, not matched to one colour, so shading across it does not matter.
    // Amber needs red well above blue, and grey needs the two within 15 of each other.
    const auto amberish = [] (juce::Colour p) { return p.getRed() > 180 && p.getBlue() < 130 && p.getRed() - p.getBlue() > 80; };
    const auto grey = [] (juce::Colour p) { return std::abs (p.getRed() - p.getBlue()) < 16; };
    struct Case
    {
        const char* what;
        bool on, momentary, led, mark;
        bool bodyAmber;
        // A case that leaves this as {} gets a transparent colour and skips the lamp check.
        juce::Colour lampCentre; // transparent: no lamp to check
    };
    const Case cases[] = {
        { "toggled on: lit in its colour", true, false, false, false, true, {} },
        { "off", false, false, false, false, false, {} },
        { "momentary and on (FRONT/REAR): never lit", true, true, false, false, false, {} },
        { "lamp lit", true, false, true, false, true, juce::Colour (0xfffffbf0) },
        { "lamp dark", false, false, true, false, false, juce::Colour (0xff0d0e10) },
        { "other-machine dot", false, false, true, true, false, juce::Colour (0xff0d0e10) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        kui::Pill pill;
        pill.caption = "X";
        pill.colour = kui::kAmber;
        pill.momentary = c.momentary;
        pill.led = c.led;
        pill.mark = c.mark;
        pill.markColour = kui::kTeal;
        pill.setToggleState (c.on, juce::dontSendNotification);
        pill.setBounds (0, 0, 100, 33);
        const auto image = render (pill);

        // This point is away from the lamp around x = 16 and the dot around x = 83, so neither can
        // colour the reading.
        const auto body = image.getPixelAt (40, 10);
        EXPECT_EQ (amberish (body), c.bodyAmber) << body.toString();
        if (! c.bodyAmber)
            EXPECT_TRUE (grey (body)) << body.toString();
        // Body (1.7, 1.7, 96.6, 29.6): the lamp is centred in the square at its left end, the dot in
        // the square at its right end.
        if (! c.lampCentre.isTransparent())
            EXPECT_TRUE (near (image.getPixelAt (16, 16), c.lampCentre)) << image.getPixelAt (16, 16).toString();
        // Compared in every case, so a dot that shows without its mark fails just as a missing one
        // does.
        const auto dot = image.getPixelAt (83, 16);
        EXPECT_EQ (near (dot, kui::kTeal.brighter (0.4f)), c.mark) << dot.toString();
    }
}

TEST (Pill, BezelInsetsTheBody)
{
    kui::Pill plain, framed;
    for (auto* p : { &plain, &framed })
    {
        p->caption = "X";
        p->colour = kui::kAmber;
        p->setToggleState (true, juce::dontSendNotification);
        p->setBounds (0, 0, 100, 42);
    }
    framed.bezel = true;
    // Without a bezel the body starts 1.7 px in; with one, 4.2 px in (1.7 + 2.5).
    EXPECT_GT (render (plain).getPixelAt (3, 21).getRed(), 150);
    // Pixel 3 lies past the plain edge at 1.7 but before the framed one at 4.2. Pixel 6 is inside
    // the framed body, which shows that the pill is lit and merely inset.
    EXPECT_LT (render (framed).getPixelAt (3, 21).getRed(), 150);
    EXPECT_GT (render (framed).getPixelAt (6, 21).getRed(), 150);
}

TEST (Lock, ShackleClosesWhenOn)
{
    struct Case
    {
        bool on;
        juce::Colour body;
    };
    // At scale 2 on 52 x 52: body (14, 24, 24, 18); shackle legs at x 18.8 and 33.2 closed, 24.8 and
    // 39.2 open, above the body.
    for (const auto& c : { Case { true, kui::kAmberHi }, Case { false, kui::kLabel.withAlpha ((juce::uint8) 0xbf) } })
    {
        SCOPED_TRACE (c.on ? "on" : "off");
        kui::Lock lock;
        lock.uiScale = 2.0f;
        lock.setToggleState (c.on, juce::dontSendNotification);
        lock.setBounds (0, 0, 52, 52);
        const auto image = render (lock);
        // The off colour is translucent (alpha 0xbf), so the expected pixel is that colour blended
        // over a black backdrop.
        const auto expectedBody = juce::Colours::black.overlaidWith (c.body);
        EXPECT_TRUE (near (image.getPixelAt (20, 36), expectedBody)) << image.getPixelAt (20, 36).toString();
        EXPECT_TRUE (near (image.getPixelAt (26, 33), kui::kBack)) << "keyhole";
        // x = 19 lies on the left leg of the closed shackle and x = 39 on the right leg of the
        // open one. In either state exactly one of the two is bright, so a shackle that never
        // moves fails one of the cases.
        EXPECT_EQ (image.getPixelAt (19, 22).getBrightness() > 0.4f, c.on);
        EXPECT_EQ (image.getPixelAt (39, 22).getBrightness() > 0.4f, ! c.on);
    }
}

TEST (PresetBox, ArrowsAtTheEndsAndTheNameBetween)
{
    kui::PresetBox box;
    box.shownName = "Default";
    box.setBounds (0, 0, 318, 33);
    const auto image = render (box);
    // Arrow tips at (15.5, 16.5) and (302.5, 16.5).
    EXPECT_TRUE (near (image.getPixelAt (18, 16), kui::kLabel));
    EXPECT_TRUE (near (image.getPixelAt (299, 16), kui::kLabel));
    // Just outside the tips it must be dark, which together with the two checks above shows that
    // the arrows end there, pointing outwards.
    EXPECT_LT (image.getPixelAt (13, 16).getBrightness(), 0.1f);
    EXPECT_LT (image.getPixelAt (305, 16).getBrightness(), 0.1f);

    // Counts bright pixels in columns from up to but not including to. The range 33 to 285 leaves
    // out the 33 pixels at each end, so the arrows do not add to the name's ink.
    const auto inkBetween = [] (const juce::Image& im, int from, int to) {
        int n = 0;
        for (int x = from; x < to; ++x)
            for (int y = 0; y < im.getHeight(); ++y)
                n += im.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
        return n;
    };
    const int plainInk = inkBetween (image, 33, 285);
    EXPECT_GT (plainInk, 0);
    box.modified = true;
    EXPECT_GT (inkBetween (render (box), 33, 285), plainInk) << "the modified mark adds \" *\"";
}

TEST (PresetBox, ReleaseStepsAtTheEndsAndOpensTheListBetween)
{
    kui::PresetBox box;
    box.setBounds (0, 0, 318, 33);
    std::vector<int> steps;
    int clicks = 0;
    box.onStep = [&] (int d) { steps.push_back (d); };
    box.onClick = [&] { ++clicks; };

    // Calls the handler directly with a made-up event whose press and release points are the same:
    // a plain click without a drag.
    auto releaseAt = [&] (float x, float y) {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {}, 0.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, &box, &box, now, { x, y }, now, 1, false);
        box.mouseUp (e);
    };
    struct Case
    {
        float x, y;
        int step; // 0: no step
        int clicks;
    };
    // Pairs of neighbouring points pin down the borders: 32 still steps back and 33 opens the
    // list, 285 still opens it and 286 steps forward. The right and bottom edges are exclusive, so
    // x = 318 and y = 33 count as outside, and a release there does nothing.
    const Case cases[] = {
        { 20, 16, -1, 0 },  { 32, 16, -1, 0 },  { 33, 16, 0, 1 },  { 150, 16, 0, 1 }, { 285, 16, 0, 1 },
        { 286, 16, 1, 0 },  { 300, 16, 1, 0 },  { -1, 16, 0, 0 },  { 150, 33, 0, 0 }, { 318, 16, 0, 0 },
    };
    for (const auto& c : cases)
    {
        steps.clear();
        clicks = 0;
        releaseAt (c.x, c.y);
        EXPECT_EQ (steps, c.step == 0 ? std::vector<int> {} : std::vector<int> { c.step }) << "x " << c.x << " y " << c.y;
        EXPECT_EQ (clicks, c.clicks) << "x " << c.x << " y " << c.y;
    }

    // Releases in a step zone and in the middle must also work with no callbacks set. Calling an
    // empty std::function throws, which would fail the test.
    box.onStep = nullptr;
    box.onClick = nullptr;
    releaseAt (20, 16);
    releaseAt (150, 16);
}

TEST (Fader, TrackSidesInTheMachinesColoursAndThumbOnTheValue)
{
    kui::Fader fader;
    fader.leftColour = kui::kAmber;
    fader.rightColour = kui::kTeal;
    fader.setSliderStyle (juce::Slider::LinearHorizontal);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setRange (0.0, 1.0);
    fader.setBounds (0, 0, 218, 30);
    fader.setValue (0.5, juce::dontSendNotification);
    // The slider's region is 194 pixels wide, so 0.5 puts the thumb at 12 + 97 = 109. The samples
    // at 50 and 170 are well clear of it on either side.
    const auto image = render (fader);
    // Slider region 12..206, thumb at 109.
    const auto left = image.getPixelAt (50, 15), right = image.getPixelAt (170, 15);
    EXPECT_GT (left.getRed(), left.getBlue() + 80) << left.toString();
    EXPECT_GT (right.getBlue(), right.getRed() + 80) << right.toString();
    EXPECT_GT (image.getPixelAt (106, 12).getBrightness(), 0.8f) << "thumb highlight";

    // At 0 the thumb is centred on 12, and x = 9 keeps the offset of 3 to the left used above for
    // the highlight (106 for a thumb at 109). The thumb therefore reaches past the region's end
    // and needs that margin to be drawn whole.
    fader.setValue (0.0, juce::dontSendNotification);
    EXPECT_EQ (fader.getPositionOfValue (0.0), 12.0);
    EXPECT_GT (render (fader).getPixelAt (9, 12).getBrightness(), 0.8f) << "thumb at the left end of the region";
}
} // namespace
