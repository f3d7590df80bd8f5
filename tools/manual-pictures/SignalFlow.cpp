/*
 * Paints the signal-flow diagram into a new image of fixed size and returns it for the caller to
 * save. The block rectangles are shared constants, and most lines, arrows and labels take their
 * ends from those rectangles, so moving a block carries its connections along. Small helpers draw
 * the text, blocks, arrows and lines; signalFlow() calls them section by section, from the input
 * through the machines and extras to the output. Some labels and the POWER box have fixed
 * coordinates and must be moved by hand.
 */
#include "SignalFlow.h"

#include "widgets/Font.h"
#include "widgets/Palette.h"

namespace
{
using Box = juce::Rectangle<float>;
using Point = juce::Point<float>;

// In pixels, as nothing scales the drawing. The last block ends at 1175 + 105 = 1280, which leaves
// the same margin of 20 as on the left.
constexpr int kWidth = 1300, kHeight = 470;
const juce::Colour kBoxFill { 0xff1f232a };
const juce::Colour kLine { 0xffb8c2cc };
const juce::Colour kNote { 0xffa9b4bf };

// The diagram's blocks, left to right along the wet path, with the dry line below them.
const Box kInput { 20, 175, 90, 50 };
const Box kMono { 140, 175, 90, 50 };
const Box kPre { 260, 175, 80, 50 };
const Box kMachine1 { 400, 95, 150, 60 };
const Box kMachine2 { 400, 255, 150, 60 };
const Box kBalance { 610, 175, 100, 50 };
const Box kDuck { 750, 175, 80, 50 };
const Box kLowCut { 850, 175, 90, 50 };
const Box kHighCut { 960, 175, 90, 50 };
const Box kWidthBox { 1070, 175, 80, 50 };
// Taller than its neighbours but centred on the same height, 160 + 40 = 200, as the row at 175 +
// 25. That keeps the arrows along the wet path level.
const Box kMix { 1175, 160, 105, 80 };
// Below machine 2, which ends at 315, and the POWER box, which ends at 350, so the dry line
// crosses neither.
constexpr float kDryY = 395.0f;
// Between the right edge of PRE+ at 340 and the machines at 400, leaving 30 for the arrows into
// them.
constexpr float kSplitX = 370.0f;

// Text in UTF-8, on as many lines as the area holds.
void text (juce::Graphics& g, const char* utf8, Box area, float height, bool bold, juce::Colour colour,
           juce::Justification justification = juce::Justification::centred)
{
    g.setColour (colour);
    g.setFont (kui::font (height, bold, 0.02f));
    // A line is reckoned at 1.2 times the letter height: an area 50 high at size 13 allows 50 /
    // 15.6, so 3 lines, and a shallow area still gets one. The final 1.0 forbids squeezing the
    // letters sideways.
    g.drawFittedText (juce::String::fromUTF8 (utf8), area.toNearestInt(), justification,
                      juce::jmax (1, static_cast<int> (area.getHeight() / (height * 1.2f))), 1.0f);
}

void block (juce::Graphics& g, Box box, const char* title, const char* detail, juce::Colour edge)
{
    g.setColour (kBoxFill);
    g.fillRoundedRectangle (box, 7.0f);
    g.setColour (edge);
    g.drawRoundedRectangle (box, 7.0f, 2.0f);
    // An empty detail, not a null one, selects the title alone, centred in the whole box.
    if (*detail == 0)
        text (g, title, box, 15.0f, true, edge);
    else
    {
        // In a box 60 high the title is centred in the top 33 and the detail in the bottom 30. The
        // areas overlap by 3, but each text sits near the middle of its own.
        text (g, title, box.withTrimmedBottom (box.getHeight() * 0.45f), 15.0f, true, edge);
        text (g, detail, box.withTrimmedTop (box.getHeight() * 0.5f).reduced (4.0f, 0.0f), 11.5f, false, kNote);
    }
}

void arrow (juce::Graphics& g, Point from, Point to, juce::Colour colour = kLine)
{
    g.setColour (colour);
    // The head is at the second point, so the order of the arguments gives the direction of flow.
    g.drawArrow ({ from, to }, 2.0f, 10.0f, 10.0f);
}

void line (juce::Graphics& g, std::initializer_list<Point> points, juce::Colour colour = kLine, bool dashed = false)
{
    juce::Path path;
    // The first point is read without a check, so the list must not be empty.
    path.startNewSubPath (*points.begin());
    for (auto p = points.begin() + 1; p != points.end(); ++p)
        path.lineTo (*p);
    juce::PathStrokeType stroke (2.0f);
    g.setColour (colour);
    if (! dashed)
    {
        g.strokePath (path, stroke);
        return;
    }
    juce::Path dashes;
    const float pattern[] { 6.0f, 5.0f };
    // The result is the outline of the dashes, already 2 thick, so it is filled rather than
    // stroked. The pattern is 6 drawn and 5 skipped; the 2 is its number of entries.
    stroke.createDashedStroke (dashes, path, pattern, 2);
    g.fillPath (dashes);
}

// Connections attach at the middle of a box's side.
Point left (Box b) { return { b.getX(), b.getCentreY() }; }
Point right (Box b) { return { b.getRight(), b.getCentreY() }; }
} // namespace

juce::Image signalFlow()
{
    juce::Image image (juce::Image::RGB, kWidth, kHeight, true);
    juce::Graphics g (image);
    g.fillAll (kui::kBack);

    text (g, "Signal flow", { 20, 14, 400, 26 }, 20.0f, true, kui::kText, juce::Justification::centredLeft);
    text (g, "Amber: the first machine. Teal: the second, with DUAL on. Each machine holds the converters "
             "(NOISE), its program and the FRONT / REAR pair.",
          { 20, 42, 1100, 20 }, 13.0f, false, kNote, juce::Justification::centredLeft);

    // The wet path: the input, mixed to one channel, through Pre+ to the machines.
    block (g, kInput, "INPUT", "mono or stereo", kui::kText);
    block (g, kMono, "MONO", "sides mixed", kLine);
    block (g, kPre, "PRE+", "extra delay", kLine);
    arrow (g, right (kInput), left (kMono));
    arrow (g, right (kMono), left (kPre));

    block (g, kMachine1, "MACHINE 1", "program and levers", kui::kAmber);
    block (g, kMachine2, "MACHINE 2", "program and levers", kui::kTeal);
    // Three pieces lead to machine 1: right to x 370 at height 200, up to 125, then right again.
    // Only the last is an arrow, so the bends carry no heads.
    line (g, { right (kPre), { kSplitX, kPre.getCentreY() } });
    line (g, { { kSplitX, kPre.getCentreY() }, { kSplitX, kMachine1.getCentreY() } });
    arrow (g, { kSplitX, kMachine1.getCentreY() }, left (kMachine1));
    // Machine 2's input: the same as machine 1's in parallel, machine 1's output in series.
    line (g, { { kSplitX, kPre.getCentreY() }, { kSplitX, kMachine2.getCentreY() } }, kui::kTeal);
    arrow (g, { kSplitX, kMachine2.getCentreY() }, left (kMachine2), kui::kTeal);
    // Right-aligned to end at kSplitX - 6, just left of the teal branch it names.
    text (g, "1 + 2", { kSplitX - 58, kMachine2.getCentreY() - 20, 52, 18 }, 13.0f, true, kui::kTeal,
          juce::Justification::centredRight);
    arrow (g, { kMachine1.getCentreX(), kMachine1.getBottom() }, { kMachine1.getCentreX(), kMachine2.getY() }, kui::kTeal);
    // The escaped bytes are the UTF-8 arrow. The space after them also ends the last escape; a
    // digit directly behind it would be read as part of it.
    text (g, "1 \xe2\x86\x92 2: its two sides mixed", { kMachine1.getCentreX() + 8, 175, 125, 50 }, 13.0f, true,
          kui::kTeal, juce::Justification::centredLeft);

    // Both machines meet in BALANCE; with DUAL off the first machine's pair goes on alone.
    block (g, kBalance, "BALANCE", "equal power", kLine);
    // Both outputs turn at x 660, the middle of BALANCE: machine 1 comes down onto its top edge,
    // machine 2 up to its bottom edge.
    const float joinX = kBalance.getCentreX();
    line (g, { right (kMachine1), { joinX, kMachine1.getCentreY() } }, kui::kAmber);
    arrow (g, { joinX, kMachine1.getCentreY() }, { joinX, kBalance.getY() }, kui::kAmber);
    line (g, { right (kMachine2), { joinX, kMachine2.getCentreY() } }, kui::kTeal);
    arrow (g, { joinX, kMachine2.getCentreY() }, { joinX, kBalance.getBottom() }, kui::kTeal);
    text (g, "DUAL off: machine 1 alone", { kBalance.getX() - 20, kMachine2.getBottom() + 4, 160, 18 }, 12.0f, false,
          kNote);

    // The extras on the wet pair.
    block (g, kDuck, "DUCK", "", kLine);
    block (g, kLowCut, "LOW CUT", "", kLine);
    block (g, kHighCut, "HIGH CUT", "", kLine);
    block (g, kWidthBox, "WIDTH", "", kLine);
    arrow (g, right (kBalance), left (kDuck));
    arrow (g, right (kDuck), left (kLowCut));
    arrow (g, right (kLowCut), left (kHighCut));
    arrow (g, right (kHighCut), left (kWidthBox));
    arrow (g, right (kWidthBox), left (kMix));
    text (g, "EXTRAS: on the wet pair only", { kDuck.getX(), kDuck.getY() - 30, 400, 20 }, 13.0f, true, kui::kText,
          juce::Justification::centredLeft);
    // As wide as the gap from WIDTH at 1150 to MIX at 1175, and just above the arrow there.
    text (g, "wet", { kWidthBox.getRight(), kMix.getCentreY() - 22, 25, 18 }, 12.0f, false, kNote);

    // The dry line, and the ducker listening to the input.
    line (g, { { kInput.getCentreX(), kInput.getBottom() }, { kInput.getCentreX(), kDryY }, { kMix.getCentreX(), kDryY } });
    // The dry line has run along the bottom to below MIX; this last piece climbs from 395 to its
    // bottom edge at 240.
    arrow (g, { kMix.getCentreX(), kDryY }, { kMix.getCentreX(), kMix.getBottom() });
    text (g, "DRY LINE: the input as it came (stereo kept), delayed only by the latency; never touched by the "
             "extras",
          { kMono.getX(), kDryY + 6, 900, 20 }, 13.0f, false, kui::kText, juce::Justification::centredLeft);
    line (g, { { kDuck.getCentreX(), kDryY }, { kDuck.getCentreX(), kDuck.getBottom() + 12 } }, kNote, true);
    // arrow() cannot dash, so the dashed line stops 12 short of DUCK and this solid piece carries
    // the head, which takes 10 of the 12.
    arrow (g, { kDuck.getCentreX(), kDuck.getBottom() + 12 }, { kDuck.getCentreX(), kDuck.getBottom() }, kNote);
    text (g, "listens to the input", { kDuck.getCentreX() + 6, kDryY - 40, 160, 18 }, 12.0f, false, kNote,
          juce::Justification::centredLeft);

    // MIX or WET ONLY, with POWER acting there.
    block (g, kMix, "MIX", "or WET ONLY: the wet alone", kui::kAmber);
    arrow (g, { kMix.getCentreX(), kMix.getY() }, { kMix.getCentreX(), kMix.getY() - 38 });
    text (g, "OUTPUT", { kMix.getX(), kMix.getY() - 62, kMix.getWidth(), 20 }, 15.0f, true, kui::kText);
    // Placed by hand between the extras row, which ends at 225, and the dry line at 395; its right
    // edge at 1160 stays clear of the dry arrow at 1227.5.
    const Box power { 880, 250, 280, 100 };
    g.setColour (kui::kTeal);
    g.drawRoundedRectangle (power, 7.0f, 1.5f);
    text (g, "POWER (the host's bypass) acts at MIX: off fades the wet out over 50 ms and gives the dry line "
             "alone, untouched; the machines stop.",
          power.reduced (10.0f, 6.0f), 13.0f, false, kui::kText, juce::Justification::centredLeft);
    // Dashed and without a head, as it ties the note to MIX and carries no signal.
    line (g, { { power.getRight() - 60, power.getY() }, { kMix.getCentreX(), kMix.getBottom() } }, kui::kTeal, true);
    return image;
}
