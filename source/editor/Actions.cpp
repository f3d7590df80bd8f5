#include "editor/Actions.h"

#include "editor/PillStyle.h"
#include "state/UserPresetFiles.h"
#include "widgets/Font.h"
#include "widgets/Palette.h"

#include <array>

namespace kedit
{
namespace
{
namespace lay = kui::layout;

constexpr std::array<int, 6> kSizePercents { 50, 75, 100, 125, 150, 200 };

// Preset menu ids beyond the factory rows (row + 1): user file j is kUserItemBase + j.
constexpr int kUserItemBase = 1000;
constexpr int kSaveItem = 9001, kLoadItem = 9002, kFolderItem = 9003;

// Menus grow with the window but stay readable when it is small.
constexpr float kSmallestMenuText = 12.0f;
} // namespace

Actions::Actions (KestrelProcessor& p, juce::Component& editorWindow, const PanelLayout& panelLayout)
    : processor (p), window (editorWindow), layout (panelLayout)
{
    applyStyles ({
        { slotAPill, "A", kui::kAmber, 11.5f, PillStyle::none, "Settings A", "Settings A" },
        { slotBPill, "B", kui::kAmber, 11.5f, PillStyle::none, "Settings B", "Settings B" },
        { copyPill, "COPY", kui::kText, 11.5f, PillStyle::momentary,
          "Copy these settings into the other slot (A to B or B to A)." },
        { undoPill, "UNDO", kui::kText, 11.5f, PillStyle::momentary, "Undo the last change" },
        { redoPill, "REDO", kui::kText, 11.5f, PillStyle::momentary, "Redo" },
        { sizePill, "100 %", kui::kText, 10, PillStyle::momentary | PillStyle::bezel, "Window size",
          "Window size" },
    });
    presetBox.setTooltip ("Presets: click for the list, arrows step through them");

    slotAPill.onClick = [this] { processor.compare().abSelect (0); };
    slotBPill.onClick = [this] { processor.compare().abSelect (1); };
    copyPill.onClick = [this] { processor.compare().copyToOther(); };
    undoPill.onClick = [this] { processor.compare().undo(); };
    redoPill.onClick = [this] { processor.compare().redo(); };
    sizePill.onClick = [this] { showSizeMenu(); };
    presetBox.onStep = [this] (int direction) { processor.presets().stepPreset (direction); };
    presetBox.onClick = [this] { showPresetMenu(); };
}

void Actions::refresh()
{
    const int live = processor.compare().liveSlot();
    slotAPill.setToggleState (live == 0, juce::dontSendNotification);
    slotBPill.setToggleState (live == 1, juce::dontSendNotification);
    undoPill.setEnabled (processor.compare().canUndo());
    redoPill.setEnabled (processor.compare().canRedo());

    const auto name = processor.presets().presetName();
    const bool modified = processor.presets().presetModified();
    if (name != presetBox.shownName || modified != presetBox.modified)
    {
        presetBox.shownName = name;
        presetBox.modified = modified;
        presetBox.repaint();
    }
}

juce::Font Actions::PopupLook::getPopupMenuFont()
{
    return kui::font (std::max (16.0f * scale, kSmallestMenuText), false, 0.0f);
}

juce::TextLayout Actions::PopupLook::tooltipLayout (const juce::String& text)
{
    juce::AttributedString lines;
    lines.setJustification (juce::Justification::centred);
    lines.append (text, kui::font (std::max (13.0f * scale, kSmallestMenuText), false, 0.0f),
                  findColour (juce::TooltipWindow::textColourId));
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (lines, 400.0f * std::max (scale, 1.0f));
    return layout;
}

juce::Rectangle<int> Actions::PopupLook::getTooltipBounds (const juce::String& text, juce::Point<int> at,
                                                           juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout (text);
    const int w = static_cast<int> (layout.getWidth() + 14.0f * std::max (scale, 1.0f));
    const int h = static_cast<int> (layout.getHeight() + 6.0f * std::max (scale, 1.0f));
    return juce::Rectangle<int> (at.x > parentArea.getCentreX() ? at.x - (w + 12) : at.x + 24,
                                 at.y > parentArea.getCentreY() ? at.y - (h + 6) : at.y + 6, w, h)
        .constrainedWithin (parentArea);
}

void Actions::PopupLook::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds (static_cast<float> (width), static_cast<float> (height));
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f, 1.0f);
    tooltipLayout (text).draw (g, bounds);
}

juce::PopupMenu::Options Actions::menuOptions (juce::Component& target) const
{
    return juce::PopupMenu::Options().withTargetComponent (&target).withStandardItemHeight (
        juce::roundToInt (std::max (24.0f * layout.scale(), 1.5f * kSmallestMenuText)));
}

void Actions::place()
{
    menuLook.scale = layout.scale();
    sizePill.caption = juce::String (layout.percent()) + " %";
    layout.place (presetBox, lay::kPresetBox);
    const std::pair<kui::Pill*, lay::Box> pillPlaces[] = {
        { &sizePill, lay::kSizePill }, { &slotAPill, lay::kSlotAPill }, { &slotBPill, lay::kSlotBPill },
        { &copyPill, lay::kCopyPill }, { &undoPill, lay::kUndoPill },   { &redoPill, lay::kRedoPill },
    };
    for (const auto& [pill, box] : pillPlaces)
        layout.place (*pill, box);
}

// The menus and dialogs answer later: the actions live as long as the window, so an answer that comes
// after it closed must do nothing.

juce::PopupMenu Actions::sizeMenu() const
{
    const int percent = roundHalfEven (static_cast<float> (window.getWidth()) * 100.0f / 1000.0f);
    juce::PopupMenu menu;
    for (size_t i = 0; i < kSizePercents.size(); ++i)
        menu.addItem (static_cast<int> (i) + 1, juce::String (kSizePercents[i]) + " %", true,
                      std::abs (percent - kSizePercents[i]) <= 1);
    return menu;
}

void Actions::showSizeMenu()
{
    juce::Component::SafePointer<juce::Component> open (&window);
    auto menu = sizeMenu();
    menu.setLookAndFeel (&menuLook);
    menu.showMenuAsync (menuOptions (sizePill), [this, open] (int id) {
        if (open != nullptr)
            chooseSize (id);
    });
}

void Actions::chooseSize (int itemId)
{
    if (itemId < 1 || itemId > static_cast<int> (kSizePercents.size()))
        return;
    const int percent = kSizePercents[static_cast<size_t> (itemId - 1)];
    window.setBounds (window.getX(), window.getY(), percent * 10, percent * 650 / 100);
}

juce::PopupMenu Actions::presetMenu (const juce::Array<juce::File>& files) const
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

void Actions::showPresetMenu()
{
    const auto files = user_presets::list();
    juce::Component::SafePointer<juce::Component> open (&window);
    auto menu = presetMenu (files);
    menu.setLookAndFeel (&menuLook);
    menu.showMenuAsync (menuOptions (presetBox).withMinimumWidth (presetBox.getWidth()),
                        [this, open, files] (int id) {
                            if (open != nullptr)
                                choosePreset (id, files);
                        });
}

void Actions::choosePreset (int itemId, const juce::Array<juce::File>& files)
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

void Actions::askSave()
{
    user_presets::folder().createDirectory();
    chooser = std::make_unique<juce::FileChooser> ("Save preset", processor.presets().proposedUserFile(), "*.oapreset");
    juce::Component::SafePointer<juce::Component> open (&window);
    const int mode = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                      | juce::FileBrowserComponent::warnAboutOverwriting;
    chooser->launchAsync (mode, [this, open] (const juce::FileChooser& fc) {
        const auto chosen = fc.getResult();
        if (open != nullptr && chosen.getFullPathName().isNotEmpty())
            saveChosen (chosen);
    });
}

void Actions::saveChosen (const juce::File& chosen)
{
    if (! user_presets::namesPreset (chosen))
    {
        if (tellUser)
            tellUser ("A preset needs a name: type one before saving.");
        return;
    }
    // A failed write changes nothing and the box keeps the name it had: the player sees no new preset.
    processor.presets().saveUserFile (chosen);
}

void Actions::askLoad()
{
    const auto folder = user_presets::folder();
    folder.createDirectory();
    chooser = std::make_unique<juce::FileChooser> ("Load preset", folder, "*.oapreset");
    juce::Component::SafePointer<juce::Component> open (&window);
    const int mode = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    chooser->launchAsync (mode, [this, open] (const juce::FileChooser& fc) {
        const auto chosen = fc.getResult();
        if (open != nullptr && chosen.existsAsFile())
            processor.presets().applyUserFile (chosen);
    });
}

void Actions::showPresetsFolder()
{
    const auto folder = user_presets::folder();
    folder.createDirectory();
    if (folder.isDirectory())
        juce::Process::openDocument (folder.getFullPathName(), {});
}
} // namespace kedit
