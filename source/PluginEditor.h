#pragma once

#include "PluginProcessor.h"
#include "editor/Actions.h"
#include "editor/FocusRing.h"
#include "editor/LevelMeters.h"
#include "editor/MachinePages.h"
#include "editor/PanelLayout.h"
#include "editor/UntoldScale.h"
#include "editor/ParameterAccess.h"
#include "widgets/Knob.h"
#include "widgets/Lock.h"
#include "widgets/Pill.h"

#include <functional>
#include <memory>

// The plug-in window: the machine's front panel at a fixed 1000 : 650 aspect, scaled as a whole
// between 50 % and 200 %. It paints the panel, owns the extras and output controls, and holds the parts
// that run the rest: the machine pages, the top row's actions and the meters, all placed by one layout.
// Members are declared so that every attachment is destroyed before its widget.
class KestrelEditor : public juce::AudioProcessorEditor
{
public:
    explicit KestrelEditor (KestrelProcessor&);
    ~KestrelEditor() override;

    // The maker's website, which a click on the logo opens.
    static constexpr const char* kMakerWebsite = "https://orbis-audio.example/";
    // The refresh's period, in milliseconds (less a little, as screen refreshes come a little early or late).
    static constexpr double kRefreshMs = 31.0;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Once the window is on a screen: a size restored from a larger screen is made to fit this one.
    void parentHierarchyChanged() override;
    // One refresh: brings every control that no attachment keeps in step up to date with the processor.
    // It runs with the screen's refresh, about 30 times a second, while the window is on a screen.
    void refresh();
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    // Ctrl+Z undoes and Ctrl+Shift+Z redoes (Cmd on the Mac) while the window has the keyboard.
    bool keyPressed (const juce::KeyPress& key) override;

    // Whether a point in editor coordinates lies on the logo artwork.
    bool onLogo (float x, float y) const;

    // The controls in the order Tab walks them: the panel read row by row, each section left to right.
    std::vector<juce::Component*> tabOrder();

    KestrelProcessor& processor;
    kedit::ParameterAccess parameters { processor };
    kedit::PanelLayout layout;

    kui::Knob duckKnob, lowCutKnob, highCutKnob, preKnob, widthKnob, mixKnob;
    std::unique_ptr<juce::SliderParameterAttachment> duckAttachment, lowCutAttachment, highCutAttachment,
        preAttachment, widthAttachment, mixAttachment;
    kui::Pill wetOnlyPill, noisePill, outputsPill, powerPill, syncPill;
    std::unique_ptr<juce::ButtonParameterAttachment> wetOnlyAttachment, noiseAttachment, outputsAttachment,
        syncAttachment;
    kui::Lock mixLockButton;

    kedit::MachinePages pages { parameters, *this, layout };
    kedit::Actions actions { processor, *this, layout };
    kedit::LevelMeters meters { processor, layout };

    kedit::FocusRing focusRing { *this };

    juce::TooltipWindow tooltips { this, 700 };

    juce::Image bgCache;
    float cachePixelScale = 0.0f;
    int cacheWidth = 0;

    // Raised while the window takes a size that is not the player's choice (opening, fitting the
    // screen): the project keeps the width the player chose.
    bool keepStoredWidth = false;
    bool fittedToScreen = false;
    int shownPresync = -1;

    // The scale a GTK host applies to the editor's area without saying so, which the editor then draws at.
    kedit::UntoldScale untold { *this, [this] { return storedWidth(); } };
    // The width the player chose, kept in the project (the editor's width at its own scale).
    int storedWidth() const;

    // What opens a web address, replaceable so that the logo can be exercised without starting a browser.
    std::function<void (const juce::URL&)> openInBrowser = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

private:
    void renderPanel (float pixelScale);

    // The refresh rides on the window's own screen-refresh callback (which the window system runs anyway)
    // rather than a timer of its own, which would wake the framework's timer thread 30 more times a second.
    double lastRefresh = 0.0;
    juce::VBlankAttachment refreshWithTheScreen { this, [this] {
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (now - lastRefresh >= kRefreshMs)
        {
            lastRefresh = now;
            refresh();
        }
    } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelEditor)
};
