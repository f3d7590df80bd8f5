/*
 * Builds two fixed lists of marks from the editor's layout boxes, paints them as numbered discs on
 * a picture and writes the matching legend text. A mark stores no number: drawMarks() and legend()
 * both count from 1 in list order, so moving an entry renumbers picture and legend together.
 * Positions are in the panel's base units and are scaled only while drawing.
 */
#include "Callouts.h"

#include "widgets/Font.h"
#include "widgets/Layout.h"

namespace callouts
{
namespace
{
namespace lay = kui::layout;

// In base units, so a disc is 20 pixels across on a picture of base width and 40 on one twice as
// wide.
constexpr float kRadius = 10.0f;
constexpr float kMargin = 25.0f;   // the panel's left frame, beside the rows
constexpr float kAbove = 14.0f;    // the panel's top frame, above the top row

// Just inside a control's top-left corner.
Callout corner (const char* label, const lay::Box& box, float inset = 10.0f)
{
    // With the default inset equal to kRadius, the disc just touches the box's left and top edges:
    // a box at 100, 200 puts the centre at 110, 210.
    return { label, static_cast<float> (box.x) + inset, static_cast<float> (box.y) + inset };
}

// Dividing by 2.0 keeps the half unit even for whole-number boxes: x 10 and w 25 give 22.5.
float centreX (const lay::Box& box) { return static_cast<float> (box.x + box.w / 2.0); }
float centreY (const lay::Box& box) { return static_cast<float> (box.y + box.h / 2.0); }
// Halfway across the gap between two controls side by side.
float between (const lay::Box& left, const lay::Box& right) { return static_cast<float> ((left.x + left.w + right.x) / 2.0); }
} // namespace

const std::vector<Callout>& window()
{
    // Built on the first call and kept for the rest of the run, so a caller may hold its address,
    // as the shot table in main.cpp does.
    static const std::vector<Callout> marks {
        { "Preset box", static_cast<float> (lay::kPresetBox.x) + 14.0f, kAbove },
        { "Window size", centreX (lay::kSizePill), kAbove },
        { "A, B", between (lay::kSlotAPill, lay::kSlotBPill), kAbove },
        { "COPY", centreX (lay::kCopyPill), kAbove },
        { "UNDO, REDO", between (lay::kUndoPill, lay::kRedoPill), kAbove },
        { "Program pills", kMargin, centreY (lay::kProgramPills[0]) },
        { "DUAL", kMargin, centreY (lay::kDualPill) },
        { "MACHINE 1, MACHINE 2", between (lay::kMachine1Pill, lay::kMachine2Pill), centreY (lay::kDualPill) },
        { "1 + 2, 1 → 2", between (lay::kParallelPill, lay::kSeriesPill), centreY (lay::kDualPill) },
        { "BALANCE", static_cast<float> (lay::kBalanceText.x) - 12.0f, centreY (lay::kDualPill) },
        corner ("DECAY", lay::kLevers[0]),
        corner ("LOW DECAY", lay::kLevers[1]),
        corner ("HIGH DECAY", lay::kLevers[2]),
        corner ("PREDELAY", lay::kLevers[3]),
        corner ("DUCK", lay::kDuckKnob),
        corner ("LOW CUT", lay::kLowCutKnob),
        corner ("HIGH CUT", lay::kHighCutKnob),
        corner ("PRE+", lay::kPreKnob),
        { "SYNC", static_cast<float> (lay::kSyncPill.x), static_cast<float> (lay::kSyncPill.y) },
        corner ("WIDTH", lay::kWidthKnob),
        { "Logo", static_cast<float> (lay::kLogoLeft + lay::kLogoWidth) + 14.0f, static_cast<float> (lay::kLogoCentreY) },
        { "INPUT meter and CLIP", kMargin, centreY (lay::kInputMeter) },
        { "OUTPUT meter", kMargin, centreY (lay::kOutputMeter) },
        corner ("MIX", lay::kMixKnob),
        { "Padlock (MIX LOCK)", centreX (lay::kMixLock), static_cast<float> (lay::kMixLock.y + lay::kMixLock.h) + 16.0f },
        { "WET ONLY", static_cast<float> (lay::kWetOnlyPill.x) + 4.0f, static_cast<float> (lay::kWetOnlyPill.y) - 6.0f },
        { "NOISE", static_cast<float> (lay::kNoisePill.x) + 4.0f, static_cast<float> (lay::kNoisePill.y) - 6.0f },
        { "FRONT / REAR", static_cast<float> (lay::kOutputsPill.x) + 4.0f, static_cast<float> (lay::kOutputsPill.y) - 6.0f },
        { "POWER", static_cast<float> (lay::kPowerPill.x) + 4.0f, static_cast<float> (lay::kPowerPill.y) - 6.0f },
    };
    return marks;
}

const std::vector<Callout>& dual()
{
    const auto& reverb = lay::kProgramPills[0];
    const auto& chorus = lay::kProgramPills[3];
    // 14 units above the pills: a disc of radius 10 leaves 4 units clear below it.
    const float aboveRow = static_cast<float> (reverb.y) - 14.0f;
    // The values above are worked out on each call but read only while this list is first built.
    static const std::vector<Callout> marks {
        { "DUAL", kMargin, centreY (lay::kDualPill) },
        { "MACHINE 1, MACHINE 2", between (lay::kMachine1Pill, lay::kMachine2Pill), centreY (lay::kDualPill) },
        { "1 + 2, 1 → 2", between (lay::kParallelPill, lay::kSeriesPill), centreY (lay::kDualPill) },
        { "BALANCE", static_cast<float> (lay::kBalanceText.x) - 12.0f, centreY (lay::kDualPill) },
        { "The second machine's program", centreX (chorus), aboveRow },
        { "The first machine's program", static_cast<float> (reverb.x + reverb.w) - 17.0f, aboveRow },
        { "MACHINE 2 title", static_cast<float> (lay::kMachineTitle.x + lay::kMachineTitle.w) + 62.0f,
          centreY (lay::kMachineTitle) },
        corner ("The second machine's levers", lay::kLevers[0]),
        corner ("Unused lever slots", lay::kLevers[1]),
        corner ("The second machine's PREDELAY", lay::kLevers[3]),
    };
    return marks;
}

void drawMarks (juce::Image& picture, const std::vector<Callout>& marks)
{
    juce::Graphics g (picture);
    // Only the width sets the scale, so the picture must keep the panel's proportions or the marks
    // drift vertically. From here on all sizes and positions are in base units.
    const float scale = static_cast<float> (picture.getWidth()) / static_cast<float> (lay::kBaseWidth);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setFont (kui::font (13.0f, true, 0.0f));
    int number = 1;
    for (const auto& mark : marks)
    {
        const auto disc = juce::Rectangle<float> (2.0f * kRadius, 2.0f * kRadius).withCentre ({ mark.x, mark.y });
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        // A half-transparent disc of radius 12.5, one unit lower, goes down first; the yellow disc
        // then covers its middle and leaves a soft dark rim that sets the mark off from the panel.
        g.fillEllipse (disc.expanded (2.5f).translated (0.0f, 1.0f));
        g.setColour (juce::Colour (0xffffe14d));
        g.fillEllipse (disc);
        g.setColour (juce::Colours::black);
        g.drawEllipse (disc, 1.5f);
        // The number advances here, once per mark, after the fill so that it lies on top. The
        // half-unit shift moves the digits slightly down within the disc.
        g.drawText (juce::String (number++), disc.translated (0.0f, 0.5f), juce::Justification::centred, false);
    }
}

juce::String legend (const std::vector<Callout>& marks)
{
    juce::String out;
    int number = 1;
    // The labels need fromUTF8 because some hold an arrow, which is more than one byte in the
    // source text.
    for (const auto& mark : marks)
        out << number++ << "\t" << juce::String::fromUTF8 (mark.label) << "\n";
    return out;
}
} // namespace callouts
