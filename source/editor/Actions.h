#pragma once

#include "PluginProcessor.h"
#include "editor/Dialogs.h"
#include "editor/PanelLayout.h"
#include "widgets/Pill.h"
#include "widgets/PresetBox.h"

#include <functional>
#include <optional>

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
    // The "Window size" menu as it would open now, its current size ticked and the sizes that would not
    // fit the screen greyed out.
    juce::PopupMenu sizeMenu() const;
    // The room the window has on its screen (see roomOnScreen); a test sets a screen of its own.
    std::function<std::optional<juce::Rectangle<int>>()> screenRoom;
    // The completion of the size menu: item 1 to 6 sets 50 % to 200 %, anything else does nothing.
    void chooseSize (int itemId);
    // Called before a size from the menu is applied.
    std::function<void()> beforeSizeChange;

    void showPresetMenu();
    // The preset menu as it would open now over these user files: Default (id 1), the factory rows by
    // category (row + 1), "User" (1000 + file index; files that will not load are marked), then Save
    // (9001), Rename (9004) and Delete (9005) of the current user preset, Load (9002) and the folder (9003).
    juce::PopupMenu presetMenu (const juce::Array<juce::File>& files) const;
    // The completion of the preset menu, with the user files the menu was built from.
    void choosePreset (int itemId, const juce::Array<juce::File>& files);
    // The save dialog, its title saying why when it opens again after a name it could not take.
    void askSave (const juce::String& why = {});
    // The completion of the save dialog: asks before replacing a preset, opens the dialog again for a
    // name that names nothing, and tells the player how a name was changed or why nothing was written.
    void saveChosen (const juce::File& chosen);
    void askLoad();
    // Loads a user file, or tells the player in one line why it cannot be used.
    void loadFile (const juce::File& file);
    void askRename();
    // The completion of the rename window: the name typed, asked again over another preset's name.
    void renameTo (const juce::String& name);
    void askDelete();
    void showPresetsFolder();

    // How the actions talk with the player; a test answers in place of the windows.
    Dialogs dialogs;

    // The look of the menus and tooltips: their text scales with the window.
    struct PopupLook : juce::LookAndFeel_V4
    {
        float scale = 1.0f;
        juce::Font getPopupMenuFont() override;
        // A menu item's text in runs, each in a typeface that has its characters (see kui::textRuns).
        void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                const juce::Colour* textColour) override;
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
    // Whether any parameter or the mix lock moved since the last call, read against what was seen then.
    bool parametersMoved();

    KestrelProcessor& processor;
    juce::Component& window;
    const PanelLayout& layout;
    std::vector<float> seenValues;
    bool seenMixLock = false;
};
} // namespace kedit
