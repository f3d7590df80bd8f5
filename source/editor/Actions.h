#pragma once

#include "PluginProcessor.h"
#include "editor/PanelLayout.h"
#include "widgets/Pill.h"
#include "widgets/PresetBox.h"

#include <functional>
#include <memory>

namespace kedit
{
// What the top row of the panel does: the preset box and its menu, the file dialogs for user presets,
// the window size menu, and the compare pills (A, B, COPY, UNDO, REDO). The editor's calls into the
// processor's preset library and compare slots are all here; the size menu resizes the window itself.
class Actions
{
public:
    // `window` is the editor: the size menu resizes it, and no menu or dialog acts once it has closed.
    Actions (KestrelProcessor&, juce::Component& window, const PanelLayout&);

    // Brings the compare pills and the preset box up to date with the processor.
    void refresh();
    // Puts the top row's controls on the panel at the layout's current scale.
    void place();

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
    // The completion of the save dialog: writes the preset to the chosen file, or tells the player why not.
    void saveChosen (const juce::File& chosen);
    void askLoad();
    void showPresetsFolder();

    // How a message reaches the player, replaceable so that the save path can be exercised without a window.
    std::function<void (const juce::String&)> tellUser = [] (const juce::String& message) {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Save preset", message);
    };

    // The look of the menus and tooltips: their text scales with the window.
    struct PopupLook : juce::LookAndFeel_V4
    {
        float scale = 1.0f;
        juce::Font getPopupMenuFont() override;
        juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> screenPosition,
                                               juce::Rectangle<int> parentArea) override;
        void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;
        juce::TextLayout tooltipLayout (const juce::String& text);
    };
    PopupLook menuLook;
    // How a menu opens from a control: its items as tall as the window's scale asks.
    juce::PopupMenu::Options menuOptions (juce::Component& target) const;

    kui::PresetBox presetBox;
    kui::Pill sizePill, slotAPill, slotBPill, copyPill, undoPill, redoPill;

private:
    KestrelProcessor& processor;
    juce::Component& window;
    const PanelLayout& layout;
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace kedit
