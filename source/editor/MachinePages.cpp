/*
 * Runs the part of the panel that picks a program for each machine and shows that program's
 * levers. One set of levers and program pills serves both machines: page says which one they edit,
 * and showPage binds them to its parameters. Clicks only write a parameter or page. The display
 * catches up in refresh, which compares the parameters with the shown values and calls showPage
 * when something differs.
 */
#include "editor/MachinePages.h"

#include "editor/Artwork.h"
#include "editor/PillStyle.h"
#include "ParameterText.h"
#include "widgets/Palette.h"

#include <cmath>

namespace kedit
{
namespace
{
namespace lay = kui::layout;

// The index is the value of the program parameter, so this table, kProgTips and kSlots have to
// keep the same order.
constexpr std::array<const char*, 6> kProgNames { "REVERB", "DELAY", "PHASE", "CHORUS", "ECHO", "SPACE" };
constexpr std::array<const char*, 6> kProgTips {
    "Reverb: the classic program. Decay 0.4-4.5 s, low and high decay multipliers, predelay.",
    "Delay: one tap per side, 0-315 ms each.",
    "Phase: a fixed comb sweep set by the PHASE lever (moving it sweeps).",
    "Chorus: four moving taps, modes I-IV (II = a double-tracked voice).",
    "Echo: one echo with feedback; REPEATS sets how long it rings.",
    "Space: a fixed 10 s wash; only the predelay acts.",
};

// The four lever slots of each program: the first machine's parameter id (none when empty), the caption,
// the name a screen reader gives it, and what its tooltip says it does on that program.
struct Slot
{
    const char* id;
    const char* caption;
    const char* title;
    const char* tooltip;
};

constexpr Slot kEmpty { nullptr, "", "", "" };
constexpr Slot kPredelay { "predelay", "PREDELAY", "Predelay",
                           "Predelay: a gap of 0 to 60 ms between the input and the program's sound." };

// Rows follow the program index and columns the lever position. Some parameters serve several
// programs: "predelay" is the last lever of all six, and "hf" is HIGH DECAY on Reverb and REPEATS
// on Echo, so moving one moves the other.
constexpr std::array<std::array<Slot, 4>, 6> kSlots { {
    { { { "time", "DECAY", "Decay", "Decay: how long the reverb rings, 0.4 to 4.5 s." },
        { "lf", "LOW DECAY", "Low decay", "Low decay: the lows ring this many times as long as DECAY (x 0.5 to x 2)." },
        { "hf", "HIGH DECAY", "High decay",
          "High decay: the highs ring this share of DECAY; lower is darker (max = as long as the rest)." },
        kPredelay } },
    { { { "ldelay", "DELAY LEFT", "Delay left", "Delay left: the left side's repeat, 0 to 315 ms in 5 ms steps." },
        { "rdelay", "DELAY RIGHT", "Delay right", "Delay right: the right side's repeat, 0 to 315 ms in 5 ms steps." },
        kEmpty, kPredelay } },
    { { { "phase", "PHASE", "Phase",
          "Phase: the comb's delay, 0 to 15 ms; turn it while playing to sweep the comb." },
        kEmpty, kEmpty, kPredelay } },
    { { { "chorus", "MODE", "Chorus mode",
          "Mode: how the four moving taps make the stereo pair (I to IV; II is a double-tracked voice)." },
        kEmpty, kEmpty, kPredelay } },
    { { { "echo", "ECHO TIME", "Echo time", "Echo time: the time between repeats, 0 to 315 ms." },
        { "hf", "REPEATS", "Repeats", "Repeats: how long the echoes go on, as the share of each echo that comes back (the loop gain), 41 % to 91 %." },
        kEmpty, kPredelay } },
    { { { nullptr, "DECAY", "Decay", "Space has one fixed 10 s decay; only the predelay acts." },
        kEmpty, kEmpty, kPredelay } },
} };

constexpr int kEchoProgram = 4, kSpaceProgram = 5;

// On the Echo program the high decay lever sets the loop gain of the echo.
constexpr std::array<const char*, 4> kRepeatTexts { "41 %", "59 %", "75 %", "91 %" };
} // namespace

// Sets what stays the same for the controls and wires the clicks. The levers get their captions
// and parameters later, in bindSlots, which refresh reaches through showPage.
MachinePages::MachinePages (ParameterAccess& access, juce::Component& editorWindow, const PanelLayout& panelLayout)
    : parameters (access), window (editorWindow), layout (panelLayout)
{
    // Loaded once for all levers: juce::Image is reference-counted, so the copies below share the
    // same pixels.
    const auto capImage = art ("knob_big_png");
    const auto shadowImage = art ("knob_shadow_png");
    for (auto& lever : levers)
    {
        lever.colour = kui::kAmber;
        lever.gapAbove = 14.0f;
        lever.gapBelow = 14.0f;
        lever.capImage = capImage;
        lever.capAngleOffset = 0.0f;
        lever.capDiameter = 537.0f;
        lever.capCentre = { 303.9f, 310.5f };
        lever.shadowImage = shadowImage;
        lever.shadowDiameter = 1123.3f;
        lever.shadowCentre = { 497.3f, 489.3f };
    }

    for (size_t i = 0; i < programPills.size(); ++i)
    {
        auto& pill = programPills[i];
        pill.caption = kProgNames[i];
        pill.colour = kui::kAmber;
        pill.fontSize = 13.5f;
        pill.led = true;
        pill.setTooltip (kProgTips[i]);
        pill.setTitle (sentenceCase (pill.caption));
        pill.setToggleable (true);
    }

    applyStyles ({
        { dualPill, "DUAL", kui::kTeal, 12.5f, PillStyle::toggles,
          "Dual: a second machine with a program and levers of its own, at the same time (off = one machine, as the "
          "hardware)." },
        { machine1Pill, "MACHINE 1", kui::kAmber, 12.5f, PillStyle::none,
          "Show the first machine's program and levers." },
        { machine2Pill, "MACHINE 2", kui::kTeal, 12.5f, PillStyle::none,
          "Show the second machine's program and levers (DUAL on)." },
        { parallelPill, "1 + 2", kui::kTeal, 12.5f, PillStyle::none,
          "Parallel: both machines get the input (e.g. a chorus beside a reverb).", "Parallel" },
        { seriesPill, "1 \xe2\x86\x92 2", kui::kTeal, 12.5f, PillStyle::none,
          "Series: the second machine gets the first one's output (e.g. an echo into a reverb).", "Series" },
    });

    balanceFader.leftColour = kui::kAmber;
    balanceFader.rightColour = kui::kTeal;
    balanceFader.setSliderStyle (juce::Slider::LinearHorizontal);
    balanceFader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    balanceFader.setTooltip ("Balance: how much of each machine you hear (equal power; left end = the first only, "
                             "right end = the second only).");

    for (size_t i = 0; i < programPills.size(); ++i)
        programPills[i].onClick = [this, i] {
            // page is read at the time of the click, so the same pill sets "program" or "program2"
            // depending on the machine shown.
            parameters.setChoice (page == 1 ? "program2" : "program", static_cast<int> (i));
        };
    parameters.attach (dualAttachment, dualPill, "dual");
    machine1Pill.onClick = [this] {
        page = 0;
        if (onPageChosen)
            onPageChosen();
    };
    machine2Pill.onClick = [this] {
        // With Dual off there is no second page: page goes to 0, and the choice is still reported.
        page = parameters.isOn ("dual") ? 1 : 0;
        if (onPageChosen)
            onPageChosen();
    };
    parallelPill.onClick = [this] { parameters.setChoice ("routing", 0); };
    seriesPill.onClick = [this] { parameters.setChoice ("routing", 1); };
    parameters.attach (balanceAttachment, balanceFader, "balance");
}

void MachinePages::refresh()
{
    // The program pills and the levers follow the machine shown.
    const bool dual = parameters.isOn ("dual");
    // Dual can go off while the second page is up, so page has to fall back before the programs
    // are read below.
    if (! dual)
        page = 0;
    const auto roundedProgram = [this] (const char* id) {
        // Rounds because a cast alone would turn a value such as 2.9999 into program 2 instead of
        // 3.
        return static_cast<int> (std::lround (parameters.plainValue (id)));
    };
    const int prog = roundedProgram (page == 1 ? "program2" : "program");
    // -1 matches no pill, so with Dual off none carries the other machine's mark.
    const int other = dual ? roundedProgram (page == 1 ? "program" : "program2") : -1;
    // Showing a page detaches and reattaches the levers and hides their entry fields, so it is
    // done only on a change and not on every refresh.
    if (prog != shownProgram || page != shownPage || other != shownOtherProgram || dual != shownDual)
        showPage (prog, other, dual);

    // "routing" holds 0 for parallel and 1 for series, so it can be read like a switch. With Dual
    // off neither pill is lit, whatever it holds.
    const bool series = parameters.isOn ("routing");
    parallelPill.setToggleState (! series && dual, juce::dontSendNotification);
    seriesPill.setToggleState (series && dual, juce::dontSendNotification);
}

// Ties the levers to the parameters of one program on one machine. Each lever is first put back to
// a plain state, because the program before may have left a formatter, a fixed text or an inactive
// lever behind. The exceptions for Space and Echo come after that reset and would be lost if they
// came before it.
void MachinePages::bindSlots (int program, int machinePage)
{
    const int prog = juce::jlimit (0, 5, program);
    for (size_t i = 0; i < levers.size(); ++i)
    {
        auto& knob = levers[i];
        const auto& slot = kSlots[static_cast<size_t> (prog)][i];

        // The old attachment goes first, so that none of the changes below can reach the parameter
        // it was tied to.
        leverAttachments[i].reset();
        knob.formatter = nullptr;
        knob.steps = 0;
        knob.label = slot.caption;
        knob.inactive = slot.id == nullptr;
        knob.fixedText = {};
        knob.colour = machinePage == 1 ? kui::kTeal : kui::kAmber;
        // A slot without a parameter keeps its place on the panel but takes neither clicks nor
        // keyboard focus.
        knob.setInterceptsMouseClicks (! knob.inactive, ! knob.inactive);
        knob.setWantsKeyboardFocus (! knob.inactive);
        knob.hideEntry (false);
        knob.setTooltip (slot.tooltip);
        knob.setTitle (slot.title);
        knob.readTyped = nullptr;

        // This slot has a caption but no parameter, so the lever shows a fixed text in place of a
        // value.
        if (prog == kSpaceProgram && i == 0)
            knob.fixedText = "10 s fixed";

        if (slot.id != nullptr)
        {
            // The second machine's parameters have the same ids with a 2 added: "time" becomes
            // "time2".
            const juce::String id = juce::String (slot.id) + (machinePage == 1 ? "2" : "");
            // If there is no parameter with this id, the lever stays unattached and its steps stay
            // at 0.
            if (auto* p = parameters.parameter (id))
            {
                parameters.attach (leverAttachments[i], knob, id);
                knob.steps = ParameterAccess::stepsOf (*p);
            }
        }

        if (prog == kEchoProgram && i == 1)
        {
            // REPEATS reads and takes the loop gain it shows, not the high decay's own text.
            knob.formatter = [] (double value) {
                // A value of 2 reads "75 %"; values outside 0 to 3 are clamped so that the index
                // stays inside the table.
                const auto index = juce::jlimit (0L, 3L, std::lround (value));
                return juce::String (kRepeatTexts[static_cast<size_t> (index)]);
            };
            knob.readTyped = [] (const juce::String& text) -> std::optional<double> {
                juce::StringArray choices;
                for (const auto* t : kRepeatTexts)
                    choices.add (t);
                // The lever's value is the position in the list, not the percentage, so "59 %"
                // stands for 1. Text that matches no choice gives no value.
                if (const auto index = ptext::readChoice (choices, text))
                    return *index;
                return std::nullopt;
            };
        }
        knob.repaint();
    }
}

// Shows the machine that page names: binds the levers, lights its program's pill, marks the other
// machine's program and records what is now shown for the next comparison in refresh. What has
// changed must be worked out first, before the shown values are overwritten.
void MachinePages::showPage (int prog, int other, bool dual)
{
    const bool programOrPageChanged = prog != shownProgram || page != shownPage;
    // A new program alone leaves the title as it is; only a change of page or of Dual calls for a
    // repaint of it.
    const bool titleChanged = programOrPageChanged ? (page != shownPage || dual != shownDual) : dual != shownDual;

    bindSlots (prog, page);
    shownProgram = juce::jlimit (0, 5, prog);
    shownPage = page;

    for (size_t j = 0; j < programPills.size(); ++j)
    {
        auto& pill = programPills[j];
        const int index = static_cast<int> (j);
        pill.colour = page == 1 ? kui::kTeal : kui::kAmber;
        pill.markColour = page == 1 ? kui::kAmber : kui::kTeal;
        // With program 0 here and 4 on the other machine, REVERB is lit and ECHO is marked. When
        // both run the same program its pill is only lit.
        pill.mark = other == index && prog != index;
        pill.setToggleState (prog == index, juce::dontSendNotification);
        pill.repaint();
    }
    shownOtherProgram = other;
    shownDual = dual;

    machine1Pill.setToggleState (page == 0, juce::dontSendNotification);
    machine2Pill.setToggleState (page == 1, juce::dontSendNotification);
    // These controls need two machines, so they are disabled while Dual is off. The first
    // machine's pill is left alone, as its page is there either way.
    for (juce::Component* c : { static_cast<juce::Component*> (&machine2Pill), static_cast<juce::Component*> (&parallelPill),
                                static_cast<juce::Component*> (&seriesPill), static_cast<juce::Component*> (&balanceFader) })
        c->setEnabled (dual);

    // The window paints the machine title, which names the page and whether Dual is on.
    if (titleChanged)
    {
        // Repaints just the title's part of the window, cut to the window's bounds, instead of the
        // whole panel.
        const auto area = layout.scaled (lay::kMachineTitle).getIntersection (window.getLocalBounds());
        if (! area.isEmpty())
            window.repaint (area);
    }
}

// Boxes are turned into bounds by the layout when this runs, so it has to be called again after
// the scale changes.
void MachinePages::place()
{
    layout.place (programPills, lay::kProgramPills);
    layout.place (levers, lay::kLevers);
    const std::pair<kui::Pill*, lay::Box> pillPlaces[] = {
        { &dualPill, lay::kDualPill },          { &machine1Pill, lay::kMachine1Pill },
        { &machine2Pill, lay::kMachine2Pill },  { &parallelPill, lay::kParallelPill },
        { &seriesPill, lay::kSeriesPill },
    };
    for (const auto& [pill, box] : pillPlaces)
        layout.place (*pill, box);
    layout.placeFader (balanceFader);
}
} // namespace kedit
