#pragma once

#include "editor/PanelLayout.h"
#include "editor/ParameterAccess.h"
#include "widgets/Fader.h"
#include "widgets/Knob.h"
#include "widgets/Pill.h"

#include <array>
#include <functional>
#include <memory>

namespace kedit
{
// The two machine pages: the program pills, the four levers bound to the program of the machine shown,
// and the Dual controls (page pills, routing, balance). Page 1 shows the second machine, in Dual only.
// Members are declared so that every attachment is destroyed before its widget.
class MachinePages
{
public:
    // `window` is the editor, which shows the machine title that a page change repaints.
    MachinePages (ParameterAccess&, juce::Component& window, const PanelLayout&);

    // Brings the pages up to date with the parameters: drops to page 0 when Dual is off, rebinds the
    // levers when the program shown changes, lights the routing pills.
    void refresh();
    // Binds the four lever knobs to the levers of a program on machine page 0 or 1.
    void bindSlots (int program, int page);
    // Puts the pages' controls on the panel at the layout's current scale.
    void place();

    // What runs after a page pill changed the page: the window's whole refresh.
    std::function<void()> onPageChosen;

    std::array<kui::Knob, 4> levers;
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, 4> leverAttachments;
    std::array<kui::Pill, 6> programPills;
    kui::Pill dualPill, machine1Pill, machine2Pill, parallelPill, seriesPill;
    kui::Fader balanceFader;
    std::unique_ptr<juce::ButtonParameterAttachment> dualAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> balanceAttachment;

    int page = 0;
    int shownPage = -1;
    int shownProgram = -1;
    int shownOtherProgram = -2;
    bool shownDual = false;

private:
    void showPage (int program, int other, bool dual);

    ParameterAccess& parameters;
    juce::Component& window;
    const PanelLayout& layout;
};
} // namespace kedit
