#include "PluginEditor.h"

#include "KestrelArt.h"
#include "widgets/Font.h"
#include "widgets/Palette.h"
#include "state/UserPresetFiles.h"

#include <cmath>

namespace
{
namespace lay = kui::layout;

constexpr int kMinWidth = 500, kMaxWidth = 2000;
constexpr int kTimerMs = 33;

constexpr std::array<const char*, 6> kProgNames { "REVERB", "DELAY", "PHASE", "CHORUS", "ECHO", "SPACE" };
constexpr std::array<const char*, 6> kProgTips {
    "Reverb: the classic program. Decay 0.4-4.5 s, low and high decay multipliers, predelay.",
    "Delay: one tap per side, 0-315 ms each.",
    "Phase: a fixed comb sweep set by the PHASE lever (moving it sweeps).",
    "Chorus: four moving taps, modes I-IV (II = a double-tracked voice).",
    "Echo: one echo with feedback; REPEATS sets how long it rings.",
    "Space: a fixed 10 s wash; only the predelay acts.",
};

// The four lever slots of each program: the first machine's parameter id (none when empty) and caption.
struct Slot
{
    const char* id;
    const char* caption;
};

constexpr std::array<std::array<Slot, 4>, 6> kSlots { {
    { { { "time", "DECAY" }, { "lf", "LOW DECAY" }, { "hf", "HIGH DECAY" }, { "predelay", "PREDELAY" } } },
    { { { "ldelay", "DELAY LEFT" }, { "rdelay", "DELAY RIGHT" }, { nullptr, "" }, { "predelay", "PREDELAY" } } },
    { { { "phase", "PHASE" }, { nullptr, "" }, { nullptr, "" }, { "predelay", "PREDELAY" } } },
    { { { "chorus", "MODE" }, { nullptr, "" }, { nullptr, "" }, { "predelay", "PREDELAY" } } },
    { { { "echo", "ECHO TIME" }, { "hf", "REPEATS" }, { nullptr, "" }, { "predelay", "PREDELAY" } } },
    { { { nullptr, "DECAY" }, { nullptr, "" }, { nullptr, "" }, { "predelay", "PREDELAY" } } },
} };

constexpr int kEchoProgram = 4, kSpaceProgram = 5;

// On the Echo program the high decay lever sets the loop gain of the echo.
constexpr std::array<const char*, 4> kRepeatTexts { "41 %", "59 %", "75 %", "91 %" };

constexpr std::array<int, 6> kSizePercents { 50, 75, 100, 125, 150, 200 };

// Preset menu ids beyond the factory rows (row + 1): user file j is kUserItemBase + j.
constexpr int kUserItemBase = 1000;
constexpr int kSaveItem = 9001, kLoadItem = 9002, kFolderItem = 9003;

// Meter ballistics: the bar falls at a fixed rate, the hold marker keeps a peak for a while, and the
// lamp stays lit for a while after the last clip.
constexpr float kFallDbPerSecond = 30.0f;
constexpr double kHoldMs = 1000.0;
constexpr double kClipLampMs = 1500.0;
// A late tick (after a blocked message thread) counts as at most this long: the bar then falls by 6 dB
// at most instead of dropping out.
constexpr double kLongestTickSeconds = 0.2;
constexpr float kSilenceDb = -120.0f;

float decibels (float peak)
{
    return peak > 1.0e-6f ? 20.0f * std::log10 (peak) : kSilenceDb;
}

// The bar jumps up to a new peak and otherwise falls; the hold marker takes a peak at least as high as
// itself, or the current peak once its time is up (so with silence it disappears).
void follow (float peakDb, double now, double dt, float& level, float& hold, double& holdUntil)
{
    level = std::max (peakDb, level - kFallDbPerSecond * static_cast<float> (dt));
    if (peakDb >= hold || now > holdUntil)
    {
        hold = peakDb;
        holdUntil = now + kHoldMs;
    }
}

int segmentOf (float level, const kui::Meter& meter)
{
    if (level <= meter.floorDb)
        return -1;
    const float position = (level - meter.floorDb) / (meter.topDb - meter.floorDb) * kui::Meter::kSegments;
    return juce::jlimit (0, kui::Meter::kSegments - 1, static_cast<int> (std::floor (position)));
}

int roundHalfEven (double v)
{
    return static_cast<int> (std::nearbyint (v));
}

// Number of values of a stepped parameter (one tick each on its knob), 0 for a continuous one.
int stepsOf (const juce::RangedAudioParameter& p)
{
    const auto& range = p.getNormalisableRange();
    if (range.interval < 1.0f)
        return 0;
    return roundHalfEven ((range.end - range.start) / range.interval) + 1;
}

juce::Image art (const char* resource)
{
    int size = 0;
    const auto* data = KestrelArt::getNamedResource (resource, size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

// Height of the logo in base units: it is drawn 115 units wide at its own aspect.
float logoHeight (const juce::Image& logo)
{
    return static_cast<float> (lay::kLogoWidth) * static_cast<float> (logo.getHeight())
           / static_cast<float> (logo.getWidth());
}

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

    struct KnobSetting
    {
        kui::Knob& knob;
        const char* caption;
        float gapAbove, gapBelow, origin;
        const char* tooltip;
    };
    const KnobSetting knobs[] = {
        { duckKnob, "DUCK", 1, 0, 0, "Duck: the reverb dips while the input plays and blooms back in the gaps (0 = off)." },
        { lowCutKnob, "LOW CUT", 1, 0, 0, "Low cut on the reverb only: keeps the low end of the mix clean (Off at the left)." },
        { highCutKnob, "HIGH CUT", 1, 0, 1, "High cut on the reverb only: a darker tail (Off at the right)." },
        { preKnob, "PRE+", 1, 0, 0, "Pre+: extra predelay before the machine, in ms or in time with the song (SYNC)." },
        { widthKnob, "WIDTH", 1, 0, 0.5f,
          "Width of the reverb: 0 = mono, 100 % = as the machine, 200 % = wider. The mono sum stays the same." },
        { mixKnob, "MIX", -3, 0, 0, "Mix of dry and wet (in use when WET ONLY is off)." },
    };
    for (const auto& k : knobs)
    {
        k.knob.label = k.caption;
        k.knob.colour = kui::kAmber;
        k.knob.gapAbove = k.gapAbove;
        k.knob.gapBelow = k.gapBelow;
        k.knob.origin = k.origin;
        k.knob.setTooltip (k.tooltip);
    }

    for (size_t i = 0; i < programPills.size(); ++i)
    {
        auto& pill = programPills[i];
        pill.caption = kProgNames[i];
        pill.colour = kui::kAmber;
        pill.fontSize = 13.5f;
        pill.led = true;
        pill.setTooltip (kProgTips[i]);
    }

    enum Flags { none = 0, toggles = 1, momentary = 2, bezel = 4 };
    struct PillSetting
    {
        kui::Pill& pill;
        const char* caption;
        juce::Colour colour;
        float fontSize;
        int flags;
        const char* tooltip;
    };
    const PillSetting pills[] = {
        { wetOnlyPill, "WET ONLY", kui::kAmber, 13, toggles | bezel,
          "Wet only: the reverb alone, for a send / aux. Off: MIX blends it with the dry signal." },
        { noisePill, "NOISE", kui::kAmber, 13, toggles | bezel, "The converter hiss of the machine (off by default)." },
        { outputsPill, "REAR", kui::kLabel, 13, toggles | momentary | bezel,
          "The machine had two output pairs: FRONT (the usual one) or REAR (a different stereo picture)." },
        { powerPill, "POWER", kui::kTeal, 13, bezel, "Power: off = the input passes untouched." },
        { syncPill, "SYNC", kui::kTeal, 12, toggles | bezel,
          "Pre+ in time with the song (note values) instead of milliseconds." },
        { slotAPill, "A", kui::kAmber, 11.5f, none, "Settings A" },
        { slotBPill, "B", kui::kAmber, 11.5f, none, "Settings B" },
        { copyPill, "COPY", kui::kText, 11.5f, momentary, "Copy these settings into the other slot (A to B or B to A)." },
        { undoPill, "UNDO", kui::kText, 11.5f, momentary, "Undo the last change" },
        { redoPill, "REDO", kui::kText, 11.5f, momentary, "Redo" },
        { sizePill, "100 %", kui::kText, 10, momentary | bezel, "Window size" },
        { dualPill, "DUAL", kui::kTeal, 12.5f, toggles,
          "Dual: a second machine with a program and levers of its own, at the same time (off = one machine, as the "
          "hardware)." },
        { machine1Pill, "MACHINE 1", kui::kAmber, 12.5f, none, "Show the first machine's program and levers." },
        { machine2Pill, "MACHINE 2", kui::kTeal, 12.5f, none, "Show the second machine's program and levers (DUAL on)." },
        { parallelPill, "1 + 2", kui::kTeal, 12.5f, none,
          "Parallel: both machines get the input (e.g. a chorus beside a reverb)." },
        { seriesPill, "1 \xe2\x86\x92 2", kui::kTeal, 12.5f, none,
          "Series: the second machine gets the first one's output (e.g. an echo into a reverb)." },
    };
    for (const auto& s : pills)
    {
        s.pill.caption = juce::CharPointer_UTF8 (s.caption);
        s.pill.colour = s.colour;
        s.pill.fontSize = s.fontSize;
        s.pill.momentary = (s.flags & momentary) != 0;
        s.pill.bezel = (s.flags & bezel) != 0;
        s.pill.setClickingTogglesState ((s.flags & toggles) != 0);
        s.pill.setTooltip (s.tooltip);
    }
    outputsPill.onCaption = "FRONT";

    balanceFader.leftColour = kui::kAmber;
    balanceFader.rightColour = kui::kTeal;
    balanceFader.setSliderStyle (juce::Slider::LinearHorizontal);
    balanceFader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    balanceFader.setPopupDisplayEnabled (true, true, this, 2000);
    balanceFader.setTooltip ("Balance: how much of each machine you hear (equal power; left end = the first only, "
                             "right end = the second only).");

    mixLockButton.setTooltip ("MIX LOCK: presets keep this mix");

    inputMeter.label = "INPUT";
    inputMeter.floorDb = -48.0f;
    inputMeter.topDb = 0.0f;
    inputMeter.hasClip = true;
    inputMeter.setTooltip ("Input level against the clip point of the machine's converter (0 dB = clip; CLIP lights "
                           "when it clips).");
    outputMeter.label = "OUTPUT";
    outputMeter.floorDb = -60.0f;
    outputMeter.topDb = 0.0f;

    presetBox.setTooltip ("Presets: click for the list, arrows step through them");

    for (auto& lever : levers)
        addAndMakeVisible (lever);
    for (auto* knob : { &duckKnob, &lowCutKnob, &highCutKnob, &preKnob, &widthKnob, &mixKnob })
        addAndMakeVisible (knob);
    for (auto& pill : programPills)
        addAndMakeVisible (pill);
    for (auto* pill : { &wetOnlyPill, &noisePill, &outputsPill, &powerPill, &syncPill, &slotAPill, &slotBPill,
                        &copyPill, &undoPill, &redoPill, &sizePill, &dualPill, &machine1Pill, &machine2Pill,
                        &parallelPill, &seriesPill })
        addAndMakeVisible (pill);
    addAndMakeVisible (balanceFader);
    addAndMakeVisible (mixLockButton);
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
    addAndMakeVisible (presetBox);

    attach (duckAttachment, duckKnob, "duck");
    attach (lowCutAttachment, lowCutKnob, "lowcut");
    attach (highCutAttachment, highCutKnob, "highcut");
    attach (widthAttachment, widthKnob, "width");
    attach (mixAttachment, mixKnob, "mix");

    for (size_t i = 0; i < programPills.size(); ++i)
        programPills[i].onClick = [this, i] { setChoice (page == 1 ? "program2" : "program", static_cast<int> (i)); };

    attach (wetOnlyAttachment, wetOnlyPill, "wetonly");
    attach (noiseAttachment, noisePill, "noise");
    attach (outputsAttachment, outputsPill, "outputs");
    attach (syncAttachment, syncPill, "presync");
    attach (dualAttachment, dualPill, "dual");

    powerPill.onClick = [this] {
        if (auto* bypass = parameter ("bypass"))
        {
            bypass->beginChangeGesture();
            bypass->setValueNotifyingHost (bypass->getValue() >= 0.5f ? 0.0f : 1.0f);
            bypass->endChangeGesture();
        }
    };
    slotAPill.onClick = [this] { processor.compare().abSelect (0); };
    slotBPill.onClick = [this] { processor.compare().abSelect (1); };
    copyPill.onClick = [this] { processor.compare().copyToOther(); };
    undoPill.onClick = [this] { processor.compare().undo(); };
    redoPill.onClick = [this] { processor.compare().redo(); };
    sizePill.onClick = [this] { showSizeMenu(); };
    machine1Pill.onClick = [this] {
        page = 0;
        timerCallback();
    };
    machine2Pill.onClick = [this] {
        page = isOn ("dual") ? 1 : 0;
        timerCallback();
    };
    parallelPill.onClick = [this] { setChoice ("routing", 0); };
    seriesPill.onClick = [this] { setChoice ("routing", 1); };

    attach (balanceAttachment, balanceFader, "balance");
    mixLockButton.setClickingTogglesState (true);
    mixLockButton.setToggleState (processor.presets().mixLock(), juce::dontSendNotification);
    mixLockButton.onClick = [this] { processor.properties().set ("mixlock", mixLockButton.getToggleState()); };

    presetBox.onStep = [this] (int direction) { processor.presets().stepPreset (direction); };
    presetBox.onClick = [this] { showPresetMenu(); };

    setOpaque (true);

    const int storedWidth = processor.tree.state.getProperty ("uiw", 0);

    // The first size is applied with the constructor's guard up, limits included: setting the limits
    // already resizes the editor, and opening it must never rewrite the stored width.
    constructing = true;
    setResizable (true, true);
    setResizeLimits (kMinWidth, kMinWidth * 650 / 1000, kMaxWidth, kMaxWidth * 650 / 1000);
    getConstrainer()->setFixedAspectRatio (lay::kBaseWidth / lay::kBaseHeight);
    const int width = (storedWidth >= kMinWidth && storedWidth <= kMaxWidth) ? storedWidth : 1000;
    setSize (width, width * 650 / 1000);
    constructing = false;

    timerCallback();
    startTimer (kTimerMs);
}

KestrelEditor::~KestrelEditor()
{
    stopTimer();
}

juce::RangedAudioParameter* KestrelEditor::parameter (const juce::String& id) const
{
    return processor.tree.getParameter (id);
}

float KestrelEditor::plainValue (const juce::String& id) const
{
    const auto* p = parameter (id);
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
}

bool KestrelEditor::isOn (const juce::String& id) const
{
    return plainValue (id) >= 0.5f;
}

void KestrelEditor::attach (std::unique_ptr<juce::SliderParameterAttachment>& attachment, juce::Slider& slider,
                            const juce::String& id)
{
    attachment.reset();
    if (auto* p = parameter (id))
        attachment = std::make_unique<juce::SliderParameterAttachment> (*p, slider);
}

void KestrelEditor::attach (std::unique_ptr<juce::ButtonParameterAttachment>& attachment, juce::Button& button,
                            const juce::String& id)
{
    attachment.reset();
    if (auto* p = parameter (id))
        attachment = std::make_unique<juce::ButtonParameterAttachment> (*p, button);
}

void KestrelEditor::setChoice (const char* id, int index)
{
    auto* p = parameter (id);
    if (p == nullptr)
        return;
    const float v = p->convertTo0to1 (static_cast<float> (index));
    if (std::abs (p->getValue() - v) < 1.0e-6f)
        return;
    p->beginChangeGesture();
    p->setValueNotifyingHost (v);
    p->endChangeGesture();
}

void KestrelEditor::bindSlots (int program, int machinePage)
{
    const int prog = juce::jlimit (0, 5, program);
    for (size_t i = 0; i < levers.size(); ++i)
    {
        auto& knob = levers[i];
        const auto& slot = kSlots[static_cast<size_t> (prog)][i];

        leverAttachments[i].reset();
        knob.formatter = nullptr;
        knob.steps = 0;
        knob.label = slot.caption;
        knob.inactive = slot.id == nullptr;
        knob.fixedText = {};
        knob.colour = machinePage == 1 ? kui::kTeal : kui::kAmber;
        knob.setInterceptsMouseClicks (! knob.inactive, ! knob.inactive);
        knob.setTooltip ({});

        if (prog == kSpaceProgram && i == 0)
        {
            knob.fixedText = "10 s fixed";
            knob.setTooltip ("Space has one fixed 10 s decay; only the predelay acts.");
        }

        if (slot.id != nullptr)
        {
            const juce::String id = juce::String (slot.id) + (machinePage == 1 ? "2" : "");
            if (auto* p = parameter (id))
            {
                leverAttachments[i] = std::make_unique<juce::SliderParameterAttachment> (*p, knob);
                knob.steps = stepsOf (*p);
            }
        }

        if (prog == kEchoProgram && i == 1)
        {
            knob.formatter = [] (double value) {
                const auto index = juce::jlimit (0L, 3L, std::lround (value));
                return juce::String (kRepeatTexts[static_cast<size_t> (index)]);
            };
            knob.setTooltip ("Echo: how much of each echo comes back (the loop gain).");
        }
        knob.repaint();
    }
}

juce::PopupMenu KestrelEditor::sizeMenu() const
{
    const int percent = roundHalfEven (static_cast<float> (getWidth()) * 100.0f / 1000.0f);
    juce::PopupMenu menu;
    for (size_t i = 0; i < kSizePercents.size(); ++i)
        menu.addItem (static_cast<int> (i) + 1, juce::String (kSizePercents[i]) + " %", true,
                      std::abs (percent - kSizePercents[i]) <= 1);
    return menu;
}

void KestrelEditor::showSizeMenu()
{
    juce::Component::SafePointer<KestrelEditor> self (this);
    sizeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&sizePill), [self] (int id) {
        if (self != nullptr)
            self->chooseSize (id);
    });
}

void KestrelEditor::chooseSize (int itemId)
{
    if (itemId < 1 || itemId > static_cast<int> (kSizePercents.size()))
        return;
    const int percent = kSizePercents[static_cast<size_t> (itemId - 1)];
    setBounds (getX(), getY(), percent * 10, percent * 650 / 100);
}

juce::PopupMenu KestrelEditor::presetMenu (const juce::Array<juce::File>& files) const
{
    const int current = processor.presets().factoryIndex();
    juce::PopupMenu menu;
    menu.addItem (1, k_presets::kPresets[0].name, true, current == 0);
    menu.addSeparator();

    // The factory rows come in runs of one category each; every run is a submenu.
    for (int first = 1; first < k_presets::kCount;)
    {
        const juce::String category (k_presets::kPresets[static_cast<size_t> (first)].category);
        juce::PopupMenu group;
        bool ticked = false;
        int row = first;
        for (; row < k_presets::kCount && category == k_presets::kPresets[static_cast<size_t> (row)].category; ++row)
        {
            group.addItem (row + 1, k_presets::kPresets[static_cast<size_t> (row)].name, true, current == row);
            ticked = ticked || current == row;
        }
        menu.addSubMenu (category, group, true, nullptr, ticked);
        first = row;
    }
    menu.addSeparator();

    juce::PopupMenu user;
    bool userTicked = false;
    const auto path = processor.presets().presetFile().getFullPathName();
    for (int j = 0; j < files.size(); ++j)
    {
        const bool ticked = current < 0 && path.isNotEmpty() && files[j].getFullPathName().equalsIgnoreCase (path);
        user.addItem (kUserItemBase + j, files[j].getFileNameWithoutExtension(), true, ticked);
        userTicked = userTicked || ticked;
    }
    if (files.isEmpty())
        user.addItem (-1, "(no saved presets yet)", false, false);
    menu.addSubMenu ("User", user, true, nullptr, userTicked);
    menu.addSeparator();

    menu.addItem (kSaveItem, "Save Preset...");
    menu.addItem (kLoadItem, "Load Preset...");
    menu.addItem (kFolderItem, "Show Presets Folder");
    return menu;
}

void KestrelEditor::showPresetMenu()
{
    const auto files = user_presets::list();
    juce::Component::SafePointer<KestrelEditor> self (this);
    presetMenu (files).showMenuAsync (juce::PopupMenu::Options()
                                          .withTargetComponent (&presetBox)
                                          .withMinimumWidth (presetBox.getWidth())
                                          .withStandardItemHeight (juce::roundToInt (24.0f * uiScale)),
                                      [self, files] (int id) {
                                          if (self != nullptr)
                                              self->choosePreset (id, files);
                                      });
}

void KestrelEditor::choosePreset (int itemId, const juce::Array<juce::File>& files)
{
    if (itemId <= 0)
        return;
    if (itemId == kFolderItem)
        showPresetsFolder();
    else if (itemId == kLoadItem)
        askLoad();
    else if (itemId == kSaveItem)
        askSave();
    else if (itemId >= kUserItemBase && itemId - kUserItemBase < files.size())
        processor.presets().applyUserFile (files[itemId - kUserItemBase]);
    else
        processor.presets().applyFactory (itemId - 1);
}

void KestrelEditor::askSave()
{
    user_presets::folder().createDirectory();
    chooser = std::make_unique<juce::FileChooser> ("Save preset", processor.presets().proposedUserFile(), "*.oapreset");
    juce::Component::SafePointer<KestrelEditor> self (this);
    const int mode = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                      | juce::FileBrowserComponent::warnAboutOverwriting;
    chooser->launchAsync (mode, [self] (const juce::FileChooser& fc) {
        const auto chosen = fc.getResult();
        if (self != nullptr && chosen.getFullPathName().isNotEmpty())
            self->processor.presets().saveUserFile (chosen);
    });
}

void KestrelEditor::askLoad()
{
    const auto folder = user_presets::folder();
    folder.createDirectory();
    chooser = std::make_unique<juce::FileChooser> ("Load preset", folder, "*.oapreset");
    juce::Component::SafePointer<KestrelEditor> self (this);
    const int mode = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    chooser->launchAsync (mode, [self] (const juce::FileChooser& fc) {
        const auto chosen = fc.getResult();
        if (self != nullptr && chosen.existsAsFile())
            self->processor.presets().applyUserFile (chosen);
    });
}

void KestrelEditor::showPresetsFolder()
{
    const auto folder = user_presets::folder();
    folder.createDirectory();
    if (folder.isDirectory())
        juce::Process::openDocument (folder.getFullPathName(), {});
}

juce::Rectangle<int> KestrelEditor::scaled (const lay::Box& box) const
{
    return { roundHalfEven (box.x * uiScale), roundHalfEven (box.y * uiScale), roundHalfEven (box.w * uiScale),
             roundHalfEven (box.h * uiScale) };
}

void KestrelEditor::resized()
{
    uiScale = static_cast<float> (getWidth()) / 1000.0f;
    if (! constructing)
        processor.properties().set ("uiw", getWidth());

    for (auto& lever : levers)
        lever.uiScale = uiScale;
    for (auto* knob : { &duckKnob, &lowCutKnob, &highCutKnob, &preKnob, &widthKnob, &mixKnob })
        knob->uiScale = uiScale;
    for (auto& pill : programPills)
        pill.uiScale = uiScale;
    for (auto* pill : { &wetOnlyPill, &noisePill, &outputsPill, &powerPill, &syncPill, &slotAPill, &slotBPill,
                        &copyPill, &undoPill, &redoPill, &sizePill, &dualPill, &machine1Pill, &machine2Pill,
                        &parallelPill, &seriesPill })
        pill->uiScale = uiScale;
    balanceFader.uiScale = uiScale;
    mixLockButton.uiScale = uiScale;
    inputMeter.uiScale = uiScale;
    outputMeter.uiScale = uiScale;
    presetBox.uiScale = uiScale;

    sizePill.caption = juce::String (roundHalfEven (uiScale * 100.0f)) + " %";

    const std::pair<juce::Component*, lay::Box> places[] = {
        { &presetBox, lay::kPresetBox },     { &sizePill, lay::kSizePill },       { &slotAPill, lay::kSlotAPill },
        { &slotBPill, lay::kSlotBPill },     { &copyPill, lay::kCopyPill },       { &undoPill, lay::kUndoPill },
        { &redoPill, lay::kRedoPill },       { &dualPill, lay::kDualPill },       { &machine1Pill, lay::kMachine1Pill },
        { &machine2Pill, lay::kMachine2Pill }, { &parallelPill, lay::kParallelPill }, { &seriesPill, lay::kSeriesPill },
        { &duckKnob, lay::kDuckKnob },       { &lowCutKnob, lay::kLowCutKnob },   { &highCutKnob, lay::kHighCutKnob },
        { &preKnob, lay::kPreKnob },         { &widthKnob, lay::kWidthKnob },     { &syncPill, lay::kSyncPill },
        { &inputMeter, lay::kInputMeter },   { &outputMeter, lay::kOutputMeter }, { &mixKnob, lay::kMixKnob },
        { &mixLockButton, lay::kMixLock },   { &wetOnlyPill, lay::kWetOnlyPill }, { &noisePill, lay::kNoisePill },
        { &outputsPill, lay::kOutputsPill }, { &powerPill, lay::kPowerPill },
    };
    for (const auto& [component, box] : places)
        component->setBounds (scaled (box));
    for (size_t i = 0; i < programPills.size(); ++i)
        programPills[i].setBounds (scaled (lay::kProgramPills[i]));
    for (size_t i = 0; i < levers.size(); ++i)
        levers[i].setBounds (scaled (lay::kLevers[i]));

    // The fader's track runs between the same two points whatever the size of its thumb: the slider
    // region is inset by the thumb radius the framework uses (half the height, at most 12 pixels).
    const int thickness = roundHalfEven (30.0 * uiScale);
    const int pad = std::min (thickness / 2, 12);
    const int left = roundHalfEven (lay::kFaderLeft * uiScale);
    const int right = roundHalfEven (lay::kFaderRight * uiScale);
    balanceFader.setBounds (left - pad, roundHalfEven (lay::kFaderY * uiScale) - thickness / 2,
                            right + 2 * pad - left, thickness);

    repaint();
}

void KestrelEditor::timerCallback()
{
    // Machine page: the program pills and the levers follow the machine shown.
    const bool dual = isOn ("dual");
    if (! dual)
        page = 0;
    const auto roundedProgram = [this] (const char* id) { return static_cast<int> (std::lround (plainValue (id))); };
    const int prog = roundedProgram (page == 1 ? "program2" : "program");
    const int other = dual ? roundedProgram (page == 1 ? "program" : "program2") : -1;
    if (prog != shownProgram || page != shownPage || other != shownOtherProgram || dual != shownDual)
        showPage (prog, other, dual);

    const bool series = isOn ("routing");
    parallelPill.setToggleState (! series && dual, juce::dontSendNotification);
    seriesPill.setToggleState (series && dual, juce::dontSendNotification);

    // PRE+ follows SYNC: milliseconds, or note values with one tick per value.
    const int sync = isOn ("presync") ? 1 : 0;
    if (sync != shownPresync)
    {
        preAttachment.reset();
        preKnob.label = "PRE+";
        preKnob.steps = 0;
        attach (preAttachment, preKnob, sync == 1 ? "prenote" : "preplus");
        if (sync == 1)
            if (auto* note = parameter ("prenote"))
                preKnob.steps = stepsOf (*note);
        preKnob.repaint();
        shownPresync = sync;
    }

    // MIX has no say while the output is the wet signal alone, and neither has its lock.
    const bool wet = isOn ("wetonly");
    if (mixKnob.isEnabled() != ! wet)
    {
        mixKnob.setEnabled (! wet);
        mixLockButton.setEnabled (! wet);
    }

    powerPill.setToggleState (! isOn ("bypass"), juce::dontSendNotification);

    const int live = processor.compare().liveSlot();
    slotAPill.setToggleState (live == 0, juce::dontSendNotification);
    slotBPill.setToggleState (live == 1, juce::dontSendNotification);
    undoPill.setEnabled (processor.compare().canUndo());
    redoPill.setEnabled (processor.compare().canRedo());

    mixLockButton.setToggleState (processor.presets().mixLock(), juce::dontSendNotification);

    const auto name = processor.presets().presetName();
    const bool modified = processor.presets().presetModified();
    if (name != presetBox.shownName || modified != presetBox.modified)
    {
        presetBox.shownName = name;
        presetBox.modified = modified;
        presetBox.repaint();
    }

    refreshMeters();
}

void KestrelEditor::refreshMeters()
{
    const double now = clock();
    const double dt = lastTick == 0.0 ? 0.0 : juce::jlimit (0.0, kLongestTickSeconds, (now - lastTick) / 1000.0);
    lastTick = now;

    // Every peak since the last tick is seen exactly once.
    const float in = decibels (processor.meters().inputLevel.exchange (0.0f));
    const float out = decibels (processor.meters().outputPeak.exchange (0.0f));
    follow (in, now, dt, inLevel, inHold, inHoldUntil);
    follow (out, now, dt, outLevel, outHold, outHoldUntil);

    const int clips = processor.meters().clipCount.load();
    if (clips != lastClipCount)
    {
        lastClipCount = clips;
        clipUntil = now + kClipLampMs;
    }

    showLevels (inputMeter, inLevel, inHold, now < clipUntil);
    showLevels (outputMeter, outLevel, outHold, false);
}

void KestrelEditor::showLevels (kui::Meter& meter, float level, float hold, bool clip)
{
    const int lit = segmentOf (level, meter);
    const int held = segmentOf (hold, meter);
    if (lit == meter.litSegment && held == meter.holdSegment && clip == meter.clipLit)
        return;
    meter.litSegment = lit;
    meter.holdSegment = held;
    meter.clipLit = clip;
    meter.repaint();
}

bool KestrelEditor::onLogo (float x, float y) const
{
    const auto logo = art ("logo_png");
    if (! logo.isValid())
        return false;
    const float a = uiScale;
    const float lh = logoHeight (logo);
    const float left = static_cast<float> (lay::kLogoLeft);
    const float top = a * (static_cast<float> (lay::kLogoCentreY) - lh / 2.0f);
    return x >= left * a && x < (left + static_cast<float> (lay::kLogoWidth)) * a && y >= top && y < top + a * lh;
}

void KestrelEditor::mouseMove (const juce::MouseEvent& e)
{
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
    if (onLogo (p.x, p.y) && openInBrowser)
        openInBrowser (juce::URL (kMakerWebsite));
}

void KestrelEditor::showPage (int prog, int other, bool dual)
{
    const bool programOrPageChanged = prog != shownProgram || page != shownPage;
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
        pill.mark = other == index && prog != index;
        pill.setToggleState (prog == index, juce::dontSendNotification);
        pill.repaint();
    }
    shownOtherProgram = other;
    shownDual = dual;

    machine1Pill.setToggleState (page == 0, juce::dontSendNotification);
    machine2Pill.setToggleState (page == 1, juce::dontSendNotification);
    for (juce::Component* c : { static_cast<juce::Component*> (&machine2Pill), static_cast<juce::Component*> (&parallelPill),
                                static_cast<juce::Component*> (&seriesPill), static_cast<juce::Component*> (&balanceFader) })
        c->setEnabled (dual);

    if (titleChanged)
    {
        const auto area = scaled (lay::kMachineTitle).getIntersection (getLocalBounds());
        if (! area.isEmpty())
            repaint (area);
    }
}

void KestrelEditor::renderPanel (float s)
{
    const float a = uiScale;
    cachePixelScale = s;
    cacheWidth = getWidth();
    bgCache = juce::Image (juce::Image::ARGB, std::max (1, roundHalfEven (s * static_cast<float> (getWidth()))),
                           std::max (1, roundHalfEven (s * static_cast<float> (getHeight()))), false);

    juce::Graphics g (bgCache);
    g.addTransform (juce::AffineTransform::scale (s));
    g.fillAll (kui::kBack);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto panel = art ("panel_bg_jpg");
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
        g.drawImageTransformed (name, size.translated (x + 1.5f * a, y + 2.0f * a), true);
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
        kui::shadowedText (g, t.text, scaled (t.box).toFloat(), t.justification, t.colour, 1.2f * a);
    }
}

void KestrelEditor::paint (juce::Graphics& g)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! bgCache.isValid() || cachePixelScale != s || cacheWidth != getWidth())
        renderPanel (s);
    g.drawImageTransformed (bgCache, juce::AffineTransform::scale (1.0f / s));

    const auto title = page == 1 ? std::pair ("MACHINE 2", kui::kTealHi)
                                 : (shownDual ? std::pair ("MACHINE 1", kui::kAmberHi) : std::pair ("MACHINE", kui::kText));
    g.setFont (kui::font (15.0f * uiScale, true, 0.06f));
    kui::shadowedText (g, title.first, scaled (lay::kMachineTitle).toFloat(), juce::Justification::centredLeft,
                       title.second, 1.2f * uiScale);
}
