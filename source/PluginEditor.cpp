/*
 * Draws the plug-in window and keeps its controls in step with the processor. The constructor sets
 * up the widgets, attaches most of them to parameters and applies the stored size; resized() then
 * places everything through one shared layout scale. What no attachment covers is brought up to
 * date by refresh(), which runs periodically and also straight after a page change, an undo or a
 * redo. The fixed artwork is rendered once into an image that paint() reuses until the width or
 * the pixel scale changes. keepStoredWidth guards the width saved in the project against sizes the
 * player did not choose.
 */
#include "PluginEditor.h"

#include "editor/Artwork.h"
#include "editor/PillStyle.h"
#include "editor/ScreenRoom.h"
#include "widgets/Font.h"
#include "widgets/Palette.h"

namespace
{
namespace lay = kui::layout;
using kedit::art;
using kedit::roundHalfEven;

// Half and twice the base width of 1000. storedWidth() accepts the same range that the resize
// limits enforce.
constexpr int kMinWidth = 500, kMaxWidth = 2000;

// Height of the logo in base units: it is drawn 115 units wide at its own aspect.
float logoHeight (const juce::Image& logo)
{
    // Needs a valid image, as the width is a divisor; both callers check that first. An image of
    // 230 by 100 pixels gives 115 * 100 / 230 = 50 units.
    return static_cast<float> (lay::kLogoWidth) * static_cast<float> (logo.getHeight())
           / static_cast<float> (logo.getWidth());
}

// One fixed text of the panel. Heights and boxes are in base units, and renderPanel multiplies
// them by the layout scale.
struct PanelText
{
    const char* text;
    float height;
    bool bold;
    float kerning;
    juce::Colour colour;
    lay::Box box;
    juce::Justification justification;
};
} // namespace

KestrelEditor::KestrelEditor (KestrelProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    struct KnobSetting
    {
        kui::Knob& knob;
        const char* caption;
        float gapAbove, gapBelow, origin;
        const char* tooltip;
        const char* title;
    };
    // The rows fill KnobSetting by position. The origins agree with where each control does
    // nothing: 1 for HIGH CUT, Off at the right, and 0.5 for WIDTH, whose 100 % is the middle of
    // 0..200 %.
    const KnobSetting knobs[] = {
        { duckKnob, "DUCK", 1, 0, 0, "Duck: the reverb dips while the input plays and blooms back in the gaps (0 = off).",
          "Duck" },
        { lowCutKnob, "LOW CUT", 1, 0, 0, "Low cut on the reverb only: keeps the low end of the mix clean (Off at the left).",
          "Low cut" },
        { highCutKnob, "HIGH CUT", 1, 0, 1, "High cut on the reverb only: a darker tail (Off at the right).", "High cut" },
        { preKnob, "PRE+", 1, 0, 0, "Pre+: extra predelay before the machine, in ms or in time with the song (SYNC).",
          "Pre plus" },
        { widthKnob, "WIDTH", 1, 0, 0.5f,
          "Width of the reverb: 0 = mono, 100 % = as the machine, 200 % = wider. The mono sum stays the same.", "Width" },
        { mixKnob, "MIX", -3, 0, 0, "Mix of dry and wet (in use when WET ONLY is off).", "Mix" },
    };
    for (const auto& k : knobs)
    {
        k.knob.label = k.caption;
        k.knob.colour = kui::kAmber;
        k.knob.gapAbove = k.gapAbove;
        k.knob.gapBelow = k.gapBelow;
        k.knob.origin = k.origin;
        k.knob.setTooltip (k.tooltip);
        k.knob.setTitle (k.title);
    }

    using kedit::PillStyle;
    // POWER is the one pill here without the toggles style: its click changes the bypass
    // parameter, and refresh() then sets the lit state from it.
    kedit::applyStyles ({
        { wetOnlyPill, "WET ONLY", kui::kAmber, 13, PillStyle::toggles | PillStyle::bezel,
          "Wet only: the reverb alone, for a send / aux. Off: MIX blends it with the dry signal." },
        { noisePill, "NOISE", kui::kAmber, 13, PillStyle::toggles | PillStyle::bezel,
          "The converter hiss of the machine (off by default)." },
        { outputsPill, "REAR", kui::kLabel, 13, PillStyle::toggles | PillStyle::momentary | PillStyle::bezel,
          "The machine had two output pairs: FRONT (the usual one) or REAR (a different stereo picture).",
          "Front output pair" },
        { powerPill, "POWER", kui::kTeal, 13, PillStyle::bezel, "Power: off = the input passes untouched." },
        { syncPill, "SYNC", kui::kTeal, 12, PillStyle::toggles | PillStyle::bezel,
          "Pre+ in time with the song (note values) instead of milliseconds." },
    });
    // The lit state stands for index 1 of "outputs", which is "Front"; unlit is index 0, "Rear".
    outputsPill.onCaption = "FRONT";

    mixLockButton.setTooltip ("MIX LOCK: presets keep this mix");
    mixLockButton.setTitle ("Mix lock");
    pages.balanceFader.setTitle ("Balance");
    actions.presetBox.setTitle ("Preset");

    // Children in the panel's order, the parts' controls among the window's own.
    for (auto& lever : pages.levers)
        addAndMakeVisible (lever);
    for (auto* knob : { &duckKnob, &lowCutKnob, &highCutKnob, &preKnob, &widthKnob, &mixKnob })
        addAndMakeVisible (knob);
    for (auto& pill : pages.programPills)
        addAndMakeVisible (pill);
    for (auto* pill : { &wetOnlyPill, &noisePill, &outputsPill, &powerPill, &syncPill, &actions.slotAPill,
                        &actions.slotBPill, &actions.copyPill, &actions.undoPill, &actions.redoPill, &actions.sizePill,
                        &pages.dualPill, &pages.machine1Pill, &pages.machine2Pill, &pages.parallelPill,
                        &pages.seriesPill })
        addAndMakeVisible (pill);
    addAndMakeVisible (pages.balanceFader);
    addAndMakeVisible (mixLockButton);
    addAndMakeVisible (meters.inputMeter);
    addAndMakeVisible (meters.outputMeter);
    addAndMakeVisible (actions.presetBox);
    // Added last so that it lies above the controls, and added without being made visible.
    addChildComponent (focusRing);

    // Tab walks the controls in reading order, inside this window only.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    // Counting starts at 1 because the framework takes 0 to mean that no explicit order was set.
    int order = 0;
    for (auto* control : tabOrder())
        control->setExplicitFocusOrder (++order);

    // PRE+ is left out: the parameter it drives depends on SYNC, so refresh() attaches it.
    parameters.attach (duckAttachment, duckKnob, "duck");
    parameters.attach (lowCutAttachment, lowCutKnob, "lowcut");
    parameters.attach (highCutAttachment, highCutKnob, "highcut");
    parameters.attach (widthAttachment, widthKnob, "width");
    parameters.attach (mixAttachment, mixKnob, "mix");

    // POWER is left out because it shows the opposite of its parameter: lit means that bypass is
    // off.
    parameters.attach (wetOnlyAttachment, wetOnlyPill, "wetonly");
    parameters.attach (noiseAttachment, noisePill, "noise");
    parameters.attach (outputsAttachment, outputsPill, "outputs");
    parameters.attach (syncAttachment, syncPill, "presync");

    powerPill.onClick = [this] {
        if (auto* bypass = parameters.parameter ("bypass"))
        {
            // The gesture marks tell the host where a user's change begins and ends, so that it
            // can record the click as one edit.
            bypass->beginChangeGesture();
            // Flips the parameter only: 0 becomes 1, and the pill goes dark at the next refresh.
            bypass->setValueNotifyingHost (bypass->getValue() >= 0.5f ? 0.0f : 1.0f);
            bypass->endChangeGesture();
        }
    };
    // A page pill shows its page at once, with everything else the refresh keeps in step.
    pages.onPageChosen = [this] { refresh(); };
    // A size from the menu is asked of the host at the editor's own scale; the host's area then follows it.
    actions.beforeSizeChange = [this] { untold.release(); };

    // The button flips itself before onClick runs, so the handler below stores the new state.
    mixLockButton.setClickingTogglesState (true);
    // Without a notification, so that showing the stored state does not count as a click and write
    // it back.
    mixLockButton.setToggleState (processor.presets().mixLock(), juce::dontSendNotification);
    mixLockButton.onClick = [this] { processor.properties().set ("mixlock", mixLockButton.getToggleState()); };

    // Holds because the cached panel is filled edge to edge with the background colour before
    // anything else is drawn.
    setOpaque (true);
    tooltips.setLookAndFeel (&actions.menuLook);

    // The first size is applied with the constructor's guard up, limits included: setting the limits
    // already resizes the editor, and opening it must never rewrite the stored width.
    keepStoredWidth = true;
    setResizable (true, true);
    // The heights follow the 1000 : 650 aspect: 325 at the smallest width and 1300 at the largest.
    setResizeLimits (kMinWidth, kMinWidth * 650 / 1000, kMaxWidth, kMaxWidth * 650 / 1000);
    getConstrainer()->setFixedAspectRatio (lay::kBaseWidth / lay::kBaseHeight);
    const int width = storedWidth();
    setSize (width, width * 650 / 1000);
    // setSize calls resized() before it returns, so the guard can come down here; later size
    // changes are then stored.
    keepStoredWidth = false;

    // Fills in what the attachments do not cover, including the first attachment of PRE+, before
    // the window is shown.
    refresh();
}

KestrelEditor::~KestrelEditor() = default;

int KestrelEditor::storedWidth() const
{
    // A project with no stored width yields 0, which fails the range test and gives the base width
    // of 1000, as does a width outside the limits.
    const int width = processor.tree.state.getProperty ("uiw", 0);
    return width >= kMinWidth && width <= kMaxWidth ? width : 1000;
}

void KestrelEditor::resized()
{
    // Comes first, because every placement below uses the scale it sets.
    layout.fitWidth (getWidth());
    // While the editor draws at a host's untold scale, the host's wrapper may fit it to the window the
    // host shrank back: the player's width stays.
    if (! keepStoredWidth && untold.scale() == 1)
        processor.properties().set ("uiw", getWidth());

    const std::pair<kui::Knob*, lay::Box> knobPlaces[] = {
        { &duckKnob, lay::kDuckKnob }, { &lowCutKnob, lay::kLowCutKnob }, { &highCutKnob, lay::kHighCutKnob },
        { &preKnob, lay::kPreKnob },   { &widthKnob, lay::kWidthKnob },   { &mixKnob, lay::kMixKnob },
    };
    for (const auto& [knob, box] : knobPlaces)
        layout.place (*knob, box);
    const std::pair<kui::Pill*, lay::Box> pillPlaces[] = {
        { &syncPill, lay::kSyncPill },       { &wetOnlyPill, lay::kWetOnlyPill }, { &noisePill, lay::kNoisePill },
        { &outputsPill, lay::kOutputsPill }, { &powerPill, lay::kPowerPill },
    };
    for (const auto& [pill, box] : pillPlaces)
        layout.place (*pill, box);
    layout.place (mixLockButton, lay::kMixLock);
    pages.place();
    actions.place();
    meters.place();
    // The ring needs the new scale, and the controls in their new places, before it is fitted
    // again.
    focusRing.uiScale = layout.scale();
    focusRing.refit();

    repaint();
}

void KestrelEditor::parentHierarchyChanged()
{
    // The hierarchy can change many times in a window's life; the fit is made once, so a size the
    // player picks later is not overruled.
    if (fittedToScreen)
        return;
    // No answer means the screen is not known yet. The flag stays down, and the next change of
    // hierarchy tries again.
    const auto room = actions.screenRoom ? actions.screenRoom() : std::nullopt;
    if (! room)
        return;
    fittedToScreen = true;
    if (kedit::fits (getWidth(), *room))
        return;
    const int width = kedit::largestFitting (getWidth(), *room);
    // Puts the guard back to its former value on leaving the function. A project stored at 2000
    // keeps that width even when this screen forces a smaller window.
    const juce::ScopedValueSetter<bool> keep (keepStoredWidth, true);
    setSize (width, width * 650 / 1000);
}

void KestrelEditor::refresh()
{
    pages.refresh();

    // PRE+ follows SYNC: milliseconds, or note values with one tick per value.
    const int sync = parameters.isOn ("presync") ? 1 : 0;
    // shownPresync starts at -1, which matches neither state, so the first refresh makes the
    // attachment. After that the knob is rebuilt only when SYNC changes.
    if (sync != shownPresync)
    {
        // The old attachment goes before the new one is made, so the knob is never tied to two
        // parameters and its new range cannot write into the old one.
        preAttachment.reset();
        preKnob.label = "PRE+";
        // Cleared for both cases, so that no note ticks remain when the knob returns to
        // milliseconds.
        preKnob.steps = 0;
        parameters.attach (preAttachment, preKnob, sync == 1 ? "prenote" : "preplus");
        if (sync == 1)
            if (auto* note = parameters.parameter ("prenote"))
                preKnob.steps = kedit::ParameterAccess::stepsOf (*note);
        preKnob.repaint();
        shownPresync = sync;
    }

    // MIX has no say while the output is the wet signal alone, and neither has its lock.
    const bool wet = parameters.isOn ("wetonly");
    // The knob's own state serves as the memory of what was last shown; the lock is switched along
    // with it and needs no test of its own.
    if (mixKnob.isEnabled() != ! wet)
    {
        mixKnob.setEnabled (! wet);
        mixLockButton.setEnabled (! wet);
    }

    // The inverse of bypass. It also picks up changes made by the host, since it reads the
    // parameter and not the last click.
    powerPill.setToggleState (! parameters.isOn ("bypass"), juce::dontSendNotification);
    mixLockButton.setToggleState (processor.presets().mixLock(), juce::dontSendNotification);

    actions.refresh();
    meters.refresh();
    untold.tick();
}

// The constructor numbers the controls from this list, so a control added to the window needs a
// place here too. The pointers are to members and last as long as the editor.
std::vector<juce::Component*> KestrelEditor::tabOrder()
{
    std::vector<juce::Component*> order { &actions.presetBox, &actions.sizePill, &actions.slotAPill,
                                          &actions.slotBPill,  &actions.copyPill, &actions.undoPill,
                                          &actions.redoPill };
    for (auto& pill : pages.programPills)
        order.push_back (&pill);
    order.insert (order.end(), { &pages.dualPill, &pages.machine1Pill, &pages.machine2Pill, &pages.parallelPill,
                                 &pages.seriesPill, &pages.balanceFader });
    for (auto& lever : pages.levers)
        order.push_back (&lever);
    order.insert (order.end(), { &duckKnob, &lowCutKnob, &highCutKnob, &preKnob, &syncPill, &widthKnob, &mixKnob,
                                 &mixLockButton, &wetOnlyPill, &noisePill, &outputsPill, &powerPill });
    return order;
}

bool KestrelEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // The key code is compared in upper case, so the letter matches with or without Shift. Alt is
    // refused because AltGr reports as Ctrl+Alt on Windows.
    if (! mods.isCommandDown() || mods.isAltDown() || juce::CharacterFunctions::toUpperCase (static_cast<juce::juce_wchar> (key.getKeyCode())) != 'Z')
        return false;
    auto& compare = processor.compare();
    if (mods.isShiftDown())
        compare.redo();
    else
        compare.undo();
    // Shows the restored values at once instead of at the next periodic refresh.
    refresh();
    // Ctrl+Z counts as handled even when there was nothing to undo, and is not passed on.
    return true;
}

// Tests the logo's rectangle, transparent pixels included, with the same measures renderPanel
// draws it by. A change to one must be made in both.
bool KestrelEditor::onLogo (float x, float y) const
{
    const auto logo = art ("logo_png");
    if (! logo.isValid())
        return false;
    const float a = layout.scale();
    const float lh = logoHeight (logo);
    const float left = static_cast<float> (lay::kLogoLeft);
    const float top = a * (static_cast<float> (lay::kLogoCentreY) - lh / 2.0f);
    // Left and top edges belong to the logo, right and bottom edges do not. At scale 2 it is 115 *
    // 2 = 230 units wide.
    return x >= left * a && x < (left + static_cast<float> (lay::kLogoWidth)) * a && y >= top && y < top + a * lh;
}

void KestrelEditor::mouseMove (const juce::MouseEvent& e)
{
    // Converted to the editor's own coordinates, which onLogo expects, whichever component the
    // event was made for.
    const auto p = e.getEventRelativeTo (this).position;
    setMouseCursor (onLogo (p.x, p.y) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void KestrelEditor::mouseDown (const juce::MouseEvent& e)
{
    // A pop-up-menu click is the right button on some systems and also a control-click on others: neither
    // counts as a click on the logo anywhere.
    if (e.mods.isPopupMenu() || e.mods.isRightButtonDown() || e.mods.isCtrlDown())
        return;
    const auto p = e.getEventRelativeTo (this).position;
    // The opener is a replaceable function and may be empty, in which case the click does nothing.
    if (onLogo (p.x, p.y) && openInBrowser)
        openInBrowser (juce::URL (kMakerWebsite));
}

// Two scales meet here: s is physical pixels per editor unit, and a is editor units per base unit.
// Both are baked into the image, so the values it was made for are recorded for paint() to
// compare.
void KestrelEditor::renderPanel (float s)
{
    const float a = layout.scale();
    cachePixelScale = s;
    cacheWidth = getWidth();
    // At a width of 1000 and s = 1.5 the image is 1500 pixels wide. The minimum of 1 keeps it
    // valid for an editor without a size, and the pixels need no clearing as fillAll covers them.
    bgCache = juce::Image (juce::Image::ARGB, std::max (1, roundHalfEven (s * static_cast<float> (getWidth()))),
                           std::max (1, roundHalfEven (s * static_cast<float> (getHeight()))), false);

    juce::Graphics g (bgCache);
    // From here on drawing is in editor units, and the text and artwork come out at full pixel
    // resolution.
    g.addTransform (juce::AffineTransform::scale (s));
    g.fillAll (kui::kBack);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto panel = art ("panel_bg_jpg");
    // Width and height are scaled separately, so the picture fills the panel whatever its pixel
    // size: at a = 1 an image 2000 pixels wide is halved.
    if (panel.isValid())
        g.drawImageTransformed (panel, juce::AffineTransform::scale (a * 1000.0f / static_cast<float> (panel.getWidth()),
                                                                     a * 650.0f / static_cast<float> (panel.getHeight())));

    const auto name = art ("name_png");
    if (name.isValid())
    {
        const float nw = static_cast<float> (name.getWidth());
        const float nh = static_cast<float> (lay::kNameWidth) * static_cast<float> (name.getHeight()) / nw;
        const auto size = juce::AffineTransform::scale (a * static_cast<float> (lay::kNameWidth) / nw);
        const float x = a * static_cast<float> (lay::kNameLeft);
        const float y = a * (static_cast<float> (lay::kNameCentreY) - nh / 2.0f);
        g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x73)));
        // The last argument paints the image's shape in the current colour, which makes a shadow
        // at 115 / 255, about 45 %, set slightly right and down.
        g.drawImageTransformed (name, size.translated (x + 1.5f * a, y + 2.0f * a), true);
        // Images are drawn with the current colour's opacity; without this the name itself would
        // come out as faint as its shadow.
        g.setOpacity (1.0f);
        g.drawImageTransformed (name, size.translated (x, y));
    }

    const auto logo = art ("logo_png");
    if (logo.isValid())
    {
        const float lh = logoHeight (logo);
        g.drawImageTransformed (logo, juce::AffineTransform::scale (a * static_cast<float> (lay::kLogoWidth)
                                                                    / static_cast<float> (logo.getWidth()))
                                          .translated (a * static_cast<float> (lay::kLogoLeft),
                                                       a * (static_cast<float> (lay::kLogoCentreY) - lh / 2.0f)));
    }

    const auto caption = kui::kLabel.withAlpha (static_cast<juce::uint8> (0xcc));
    const auto centred = juce::Justification::centred;
    const auto left = juce::Justification::centredLeft;
    // Takes the column from the pill and the row from the layout, so a caption follows its pill
    // sideways while all four share one line.
    const auto under = [] (const lay::Box& pill) {
        return lay::Box { pill.x, lay::kCaptionRowY, pill.w, lay::kCaptionRowH };
    };
    const PanelText texts[] = {
        { "EXTRAS", 15, true, 0.06f, kui::kText, lay::kExtrasTitle, left },
        { "BALANCE", 12.5f, true, 0.12f, kui::kLabel, lay::kBalanceText, left },
        { "1", 16, true, 0, kui::kAmber, lay::kBalanceOneText, centred },
        { "2", 16, true, 0, kui::kTeal, lay::kBalanceTwoText, centred },
        { "for a send / aux", 11, false, 0, caption, under (lay::kWetOnlyPill), centred },
        { "converter hiss", 11, false, 0, caption, under (lay::kNoisePill), centred },
        { "output pair", 11, false, 0, caption, under (lay::kOutputsPill), centred },
        { "on / bypass", 11, false, 0, caption, under (lay::kPowerPill), centred },
    };
    for (const auto& t : texts)
    {
        g.setFont (kui::font (t.height * a, t.bold, t.kerning));
        kui::shadowedText (g, t.text, layout.scaled (t.box).toFloat(), t.justification, t.colour, 1.2f * a);
    }
}

void KestrelEditor::paint (juce::Graphics& g)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Resizing, or moving to a screen with another pixel density, makes the image stale; any other
    // repaint reuses it.
    if (! bgCache.isValid() || cachePixelScale != s || cacheWidth != getWidth())
        renderPanel (s);
    // Undoes the scale built into the image, so that one of its pixels lands on one pixel of the
    // screen.
    g.drawImageTransformed (bgCache, juce::AffineTransform::scale (1.0f / s));

    // Drawn over the cached image because it changes with the page and the dual state, which do
    // not renew the cache. The second page wins; the first is numbered only while both machines
    // are shown.
    const auto title = pages.page == 1 ? std::pair ("MACHINE 2", kui::kTealHi)
                       : pages.shownDual ? std::pair ("MACHINE 1", kui::kAmberHi)
                                         : std::pair ("MACHINE", kui::kText);
    g.setFont (kui::font (15.0f * layout.scale(), true, 0.06f));
    kui::shadowedText (g, title.first, layout.scaled (lay::kMachineTitle).toFloat(), juce::Justification::centredLeft,
                       title.second, 1.2f * layout.scale());
}

// The processor's window is made here, so that the processor's own code never reaches into the editor.
juce::AudioProcessorEditor* KestrelProcessor::createEditor()
{
    // The caller takes ownership, as the framework expects of createEditor.
    return new KestrelEditor (*this);
}
