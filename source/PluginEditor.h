#pragma once

#include "PluginProcessor.h"
#include "widgets/Fader.h"
#include "widgets/Knob.h"
#include "widgets/Layout.h"
#include "widgets/Lock.h"
#include "widgets/Meter.h"
#include "widgets/Pill.h"
#include "widgets/PresetBox.h"

#include <array>
#include <functional>
#include <memory>

// The plug-in window: the machine's front panel at a fixed 1000 : 650 aspect, scaled as a whole
// between 50 % and 200 %. Members are declared so that every attachment is destroyed before its widget.
class KestrelEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit KestrelEditor (KestrelProcessor&);
    ~KestrelEditor() override;

    // The maker's website, which a click on the logo opens.
    static constexpr const char* kMakerWebsite = "https://orbis-audio.example/";

    void paint (juce::Graphics& g) override;
    void resized() override;
    // One refresh: brings every control that no attachment keeps in step up to date with the processor.
    void timerCallback() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

    // Whether a point in editor coordinates lies on the logo artwork.
    bool onLogo (float x, float y) const;

    // Sets a choice (or switch) parameter to an index as one host gesture; nothing for an unchanged value.
    void setChoice (const char* id, int index);
    // Binds the four lever knobs to the levers of a program on machine page 0 or 1.
    void bindSlots (int program, int page);
    void showSizeMenu();
    // The "Window size" menu as it would open now, its current size ticked.
    juce::PopupMenu sizeMenu() const;
    // The completion of the size menu: item 1 to 6 sets 50 % to 200 %, anything else does nothing.
    void chooseSize (int itemId);

    void showPresetMenu();
    // The preset menu as it would open now over these user files: Default (id 1), the factory rows by
    // category (row + 1), "User" (1000 + file index), then Save (9001), Load (9002) and the folder (9003).
    juce::PopupMenu presetMenu (const juce::Array<juce::File>& files) const;
    // The completion of the preset menu, with the user files the menu was built from.
    void choosePreset (int itemId, const juce::Array<juce::File>& files);
    void askSave();
    void askLoad();
    void showPresetsFolder();

    KestrelProcessor& processor;

    std::array<kui::Knob, 4> levers;
    kui::Knob duckKnob, lowCutKnob, highCutKnob, preKnob, widthKnob, mixKnob;
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, 4> leverAttachments;
    std::unique_ptr<juce::SliderParameterAttachment> duckAttachment, lowCutAttachment, highCutAttachment,
        preAttachment, widthAttachment, mixAttachment;

    std::array<kui::Pill, 6> programPills;
    kui::Pill wetOnlyPill, noisePill, outputsPill, powerPill, syncPill, slotAPill, slotBPill, copyPill, undoPill,
        redoPill, sizePill, dualPill, machine1Pill, machine2Pill, parallelPill, seriesPill;

    kui::Fader balanceFader;
    std::unique_ptr<juce::ButtonParameterAttachment> wetOnlyAttachment, noiseAttachment, outputsAttachment,
        syncAttachment, dualAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> balanceAttachment;

    int page = 0;
    int shownPage = -1;
    int shownOtherProgram = -2;
    bool shownDual = false;

    kui::Lock mixLockButton;
    kui::Meter inputMeter, outputMeter;
    kui::PresetBox presetBox;
    juce::TooltipWindow tooltips { this, 700 };
    std::unique_ptr<juce::FileChooser> chooser;

    juce::Image bgCache;
    float cachePixelScale = 0.0f;
    int cacheWidth = 0;

    float uiScale = 1.0f;
    bool constructing = false;

    int shownProgram = -1;
    int shownPresync = -1;

    float inLevel = -100.0f, inHold = -100.0f, outLevel = -100.0f, outHold = -100.0f;
    double inHoldUntil = 0.0, outHoldUntil = 0.0, clipUntil = 0.0, lastTick = 0.0;
    int lastClipCount = 0;

    // The meters' time base in milliseconds, and what opens a web address; both replaceable so that the
    // refresh and the logo can be exercised without waiting or starting a browser.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    std::function<void (const juce::URL&)> openInBrowser = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

private:
    // A base-unit rectangle at the current scale, each edge rounded to the nearest pixel (ties to even).
    juce::Rectangle<int> scaled (const kui::layout::Box& box) const;
    juce::RangedAudioParameter* parameter (const juce::String& id) const;
    // A parameter's plain value; a missing parameter reads as 0.
    float plainValue (const juce::String& id) const;
    bool isOn (const juce::String& id) const;
    void attach (std::unique_ptr<juce::SliderParameterAttachment>& attachment, juce::Slider& slider,
                 const juce::String& id);
    void attach (std::unique_ptr<juce::ButtonParameterAttachment>& attachment, juce::Button& button,
                 const juce::String& id);
    void showPage (int program, int other, bool dual);
    void refreshMeters();
    // Puts a level, a hold level and the lamp on a meter, repainting it only when a segment or the lamp changes.
    static void showLevels (kui::Meter& meter, float level, float hold, bool clip);
    void renderPanel (float pixelScale);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelEditor)
};
