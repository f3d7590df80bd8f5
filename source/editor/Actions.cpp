/*
 * Connects the editor's slot, copy, undo, redo, size and preset controls to the processor, and
 * draws their menus and tooltips. Clicks act on the processor, while refresh reads it back and
 * brings the controls into line with it. The size and preset menus answer asynchronously: the
 * chosen id goes to chooseSize or choosePreset, and the latter sorts it into a factory row, a user
 * file or a command. The commands for files go on through further dialogs, whose answers also
 * arrive later, so the callbacks that use the actions first check that the window still exists.
 */
#include "editor/Actions.h"

#include "editor/PillStyle.h"
#include "editor/ScreenRoom.h"
#include "state/UserPresetFiles.h"
#include "widgets/Font.h"
#include "widgets/Palette.h"

#include <array>

namespace kedit
{
namespace
{
namespace lay = kui::layout;

// Preset menu ids beyond the factory rows (row + 1): user file j is kUserItemBase + j.
constexpr int kUserItemBase = 1000;
// Factory rows take the ids from 1, user files those from 1000 and the commands these: row 4 is id
// 5 and user file 2 is id 1002. The number of factory rows has to stay below kUserItemBase, or
// their ids would run into those of the files.
constexpr int kSaveItem = 9001, kLoadItem = 9002, kFolderItem = 9003, kRenameItem = 9004, kDeleteItem = 9005;

// The quotation marks are given as UTF-8 bytes and need CharPointer_UTF8, since a juce::String
// made from a plain char pointer expects ASCII.
juce::String quoted (const juce::String& name)
{
    return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x9c")) + name + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x9d"));
}

// Menus grow with the window but stay readable when it is small.
constexpr float kSmallestMenuText = 12.0f;
} // namespace

Actions::Actions (KestrelProcessor& p, juce::Component& editorWindow, const PanelLayout& panelLayout)
    : dialogs (Dialogs::native (editorWindow)), processor (p), window (editorWindow), layout (panelLayout)
{
    // The size menu and chooseSize both ask through this callable. If it is empty, or returns
    // nothing, they treat every size as one that fits.
    screenRoom = [this] { return roomOnScreen (window); };
    applyStyles ({
        { slotAPill, "A", kui::kAmber, 11.5f, PillStyle::none, "Settings A", "Settings A" },
        { slotBPill, "B", kui::kAmber, 11.5f, PillStyle::none, "Settings B", "Settings B" },
        { copyPill, "COPY", kui::kText, 11.5f, PillStyle::momentary,
          "Copy these settings into the other slot (A to B or B to A)." },
        { undoPill, "UNDO", kui::kText, 11.5f, PillStyle::momentary, "Undo the last change" },
        { redoPill, "REDO", kui::kText, 11.5f, PillStyle::momentary, "Redo" },
        { sizePill, "100 %", kui::kText, kui::kSmallestText, PillStyle::momentary | PillStyle::bezel, "Window size",
          "Window size" },
    });
    // The size is read at every size the menu offers: its caption may use the bezel's margin.
    sizePill.wideCaption = true;
    presetBox.setTooltip ("Presets: click for the list, arrows step through them");

    // The slot, copy, undo and redo handlers only call the processor. The lit slot, the enabled
    // states and the shown preset name follow at the next refresh, so a change made elsewhere
    // reaches the controls by the same path.
    slotAPill.onClick = [this] { processor.compare().abSelect (0); };
    slotBPill.onClick = [this] { processor.compare().abSelect (1); };
    copyPill.onClick = [this] { processor.compare().copyToOther(); };
    undoPill.onClick = [this] { processor.compare().undo(); };
    redoPill.onClick = [this] { processor.compare().redo(); };
    sizePill.onClick = [this] { showSizeMenu(); };
    // Each slot's tooltip names the preset it holds, read when the pointer asks rather than every tick.
    const auto slotTooltip = [this] (int slot) {
        const auto& compare = processor.compare();
        // The slot that is not live is the parked one and carries its own preset name. The live
        // slot's name comes from the preset library, which can also tell whether the settings have
        // been modified since.
        if (compare.liveSlot() != slot)
            return compare.parked().preset;
        const auto name = processor.presets().presetName();
        return processor.presets().presetModified() ? name + " (modified)" : name;
    };
    slotAPill.tooltipNow = [slotTooltip] { return "Settings A: " + slotTooltip (0); };
    slotBPill.tooltipNow = [slotTooltip] { return "Settings B: " + slotTooltip (1); };
    presetBox.onStep = [this] (int direction) { processor.presets().stepPreset (direction); };
    presetBox.onClick = [this] { showPresetMenu(); };
}

void Actions::refresh()
{
    const int live = processor.compare().liveSlot();
    // The toggles only mirror the processor. With a notification the button would treat the change
    // as a click and run onClick, which would select the slot again.
    slotAPill.setToggleState (live == 0, juce::dontSendNotification);
    slotBPill.setToggleState (live == 1, juce::dontSendNotification);
    undoPill.setEnabled (processor.compare().canUndo());
    redoPill.setEnabled (processor.compare().canRedo());

    // Whether the settings differ from the preset's is worked out again only when a parameter moved or
    // another preset is shown: it reads the preset's values, which the refresh need not do every tick.
    const auto name = processor.presets().presetName();
    // Called before the names are compared, so that the remembered values are brought up to date
    // at every refresh, also when a new name alone would be reason enough to go on.
    const bool moved = parametersMoved();
    if (name == presetBox.shownName && ! moved)
        return;
    const bool modified = processor.presets().presetModified();
    // A moving parameter gets this far on every tick, but the box is repainted only when the name
    // or the modified mark it shows is different.
    if (name != presetBox.shownName || modified != presetBox.modified)
    {
        presetBox.shownName = name;
        presetBox.modified = modified;
        presetBox.repaint();
    }
}

// Compares the parameters with the values remembered from the last call and then remembers the new
// ones, so a change is reported once: a second caller would take reports away from refresh. A
// switched mix lock, or a different number of parameters, counts as a move too.
bool Actions::parametersMoved()
{
    const auto& parameters = processor.getParameters();
    const bool mixLock = processor.presets().mixLock();
    bool moved = seenValues.size() != static_cast<size_t> (parameters.size()) || mixLock != seenMixLock;
    seenMixLock = mixLock;
    seenValues.resize (static_cast<size_t> (parameters.size()));
    // The loop goes on after the first difference, as every value has to be stored. Stopping early
    // would leave later values old and report them as moved at the next call. The comparison is
    // exact because any change matters, however small.
    for (size_t i = 0; i < seenValues.size(); ++i)
    {
        const float value = parameters[static_cast<int> (i)]->getValue();
        moved = moved || value != seenValues[i];
        seenValues[i] = value;
    }
    return moved;
}

juce::Font Actions::PopupLook::getPopupMenuFont()
{
    // The floor takes over below a scale of 0.75: at 0.5 the text would be 8 high and is kept at
    // 12.
    return kui::font (std::max (16.0f * scale, kSmallestMenuText), false, 0.0f);
}

void Actions::PopupLook::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                            const juce::String& text, const juce::String& shortcutKeyText,
                                            const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator || kui::textRuns (getPopupMenuFont(), text).size() == 1)
        return LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                                  text, shortcutKeyText, icon, textColour);

    // The framework draws the item (highlight, tick, arrow) without its text; the text goes where the
    // framework puts it, in its runs.
    LookAndFeel_V4::drawPopupMenuItem (g, area, false, isActive, isHighlighted, isTicked, hasSubMenu, {},
                                       shortcutKeyText, icon, textColour);
    // These steps have to match the framework's own item layout, or the text would stand out of
    // line with items drawn wholly by it. For an area of 200 by 26 without icon or submenu, r
    // becomes 198 by 24 and then 188 wide; maxFontHeight is about 18.5, so 18 come off the left
    // and 3 off the right, which leaves 167 for the text.
    auto r = area.reduced (1);
    r.reduce (std::min (5, area.getWidth() / 20), 0);
    const float maxFontHeight = static_cast<float> (r.getHeight()) / 1.3f;
    auto f = getPopupMenuFont();
    f.setHeight (std::min (f.getHeight(), maxFontHeight));
    r.removeFromLeft (juce::roundToInt (maxFontHeight) + (icon != nullptr ? juce::roundToInt (maxFontHeight * 0.5f) : 0));
    if (hasSubMenu)
        r.removeFromRight (juce::roundToInt (maxFontHeight));
    r.removeFromRight (3);
    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    g.setColour (isHighlighted && isActive ? findColour (juce::PopupMenu::highlightedTextColourId)
                                           : colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    g.setFont (f);
    // The order matters: the text is cut by the measure of the context's current font, so the
    // fitting has to be done before getCurrentFont is read.
    kui::fitFont (g, text, static_cast<float> (r.getWidth()), kSmallestMenuText);
    kui::drawRuns (g, kui::elided (g.getCurrentFont(), text, static_cast<float> (r.getWidth())), r.toFloat(),
                   juce::Justification::centredLeft);
}

// Both getTooltipBounds and drawTooltip build their layout here, so the box is measured with the
// same fonts and line breaks that are drawn into it. A change made for only one of them would cut
// the text off or leave it off centre.
juce::TextLayout Actions::PopupLook::tooltipLayout (const juce::String& text)
{
    juce::AttributedString lines;
    lines.setJustification (juce::Justification::centred);
    for (const auto& run : kui::textRuns (kui::font (std::max (13.0f * scale, kSmallestMenuText), false, 0.0f), text))
        lines.append (run.text, run.font, findColour (juce::TooltipWindow::textColourId));
    juce::TextLayout layout;
    // The width limit grows with the scale but never falls below 400, since the font has a floor
    // as well: at a scale of 1.5 lines may be 600 wide, at 0.5 still 400.
    layout.createLayoutWithBalancedLineLengths (lines, 400.0f * std::max (scale, 1.0f));
    return layout;
}

juce::Rectangle<int> Actions::PopupLook::getTooltipBounds (const juce::String& text, juce::Point<int> at,
                                                           juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout (text);
    const int w = static_cast<int> (layout.getWidth() + 14.0f * std::max (scale, 1.0f));
    const int h = static_cast<int> (layout.getHeight() + 6.0f * std::max (scale, 1.0f));
    // The tip opens towards the middle of the parent area. With an area from 0 to 1000 and a tip
    // 200 wide, a pointer at 800 puts its left edge at 588, so it ends 12 before the pointer; a
    // pointer at 300 puts it at 324. Whatever still sticks out is moved inside.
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
    // The row height has its floor at 18, reached at a scale of 0.75, which is also where the menu
    // font reaches its own floor, so rows and text stop shrinking together.
    return juce::PopupMenu::Options().withTargetComponent (&target).withStandardItemHeight (
        juce::roundToInt (std::max (24.0f * layout.scale(), 1.5f * kSmallestMenuText)));
}

// The scale, the percentage and the rectangles are all read from the layout, so this has to run
// again after the layout changes. Menus and tooltips shown later take their font size from the
// scale stored here.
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
    // A width of 1000 counts as 100 %, so 1004 gives 100.4 and rounds to 100. An entry within one
    // percent of the result is ticked, which allows for a window that is a few pixels off a listed
    // size.
    const int percent = roundHalfEven (static_cast<float> (window.getWidth()) * 100.0f / 1000.0f);
    const auto room = screenRoom ? screenRoom() : std::nullopt;
    juce::PopupMenu menu;
    for (size_t i = 0; i < kSizePercents.size(); ++i)
    {
        const bool current = std::abs (percent - kSizePercents[i]) <= 1;
        // Ids start at 1 because the menu answers 0 when it is dismissed. The current size stays
        // enabled even if it does not fit the screen, and without a known room every size is
        // offered.
        menu.addItem (static_cast<int> (i) + 1, juce::String (kSizePercents[i]) + " %",
                      current || ! room || fits (kSizePercents[i] * 10, *room), current);
    }
    return menu;
}

void Actions::showSizeMenu()
{
    juce::Component::SafePointer<juce::Component> open (&window);
    auto menu = sizeMenu();
    // The menu does not take ownership of the look, and it is still open when this method returns,
    // so the look has to be a member and not a local.
    menu.setLookAndFeel (&menuLook);
    menu.showMenuAsync (menuOptions (sizePill), [this, open] (int id) {
        if (open != nullptr)
            chooseSize (id);
    });
}

void Actions::chooseSize (int itemId)
{
    // Turns away the 0 of a dismissed menu along with any id outside the table, before the id is
    // used as an index.
    if (itemId < 1 || itemId > static_cast<int> (kSizePercents.size()))
        return;
    const int percent = kSizePercents[static_cast<size_t> (itemId - 1)];
    // The room is asked for again because the window may have moved to another screen while the
    // menu was open.
    if (const auto room = screenRoom ? screenRoom() : std::nullopt; room && ! fits (percent * 10, *room))
        return;
    // Called only once the choice has passed the checks, and before the bounds change, so the
    // callee still finds the old size.
    if (beforeSizeChange)
        beforeSizeChange();
    // One percent is 10 in width and 6.5 in height, with the division rounding down: 125 % gives
    // 1250 by 812.
    window.setBounds (window.getX(), window.getY(), percent * 10, percent * 650 / 100);
    // Our own window (the Standalone's) grows from its top-left corner: it is moved back onto its screen.
    // A host places its own windows.
    if (auto* top = dynamic_cast<juce::ResizableWindow*> (window.getTopLevelComponent()))
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (top->getScreenBounds()))
            if (top->isOnDesktop() && ! display->userArea.contains (top->getScreenBounds()))
                top->setTopLeftPosition (top->getScreenBounds().constrainedWithin (display->userArea).getPosition());
}

juce::PopupMenu Actions::presetMenu (const juce::Array<juce::File>& files) const
{
    const int current = processor.presets().factoryIndex();
    juce::PopupMenu menu;
    // Row 0 stands alone above the categories, which is why the loop below begins at row 1.
    menu.addItem (1, k_presets::kPresets[0].name, true, current == 0);
    menu.addSeparator();

    // The factory rows come in runs of one category each; every run is a submenu.
    for (int first = 1; first < k_presets::kCount;)
    {
        const juce::String category (k_presets::kPresets[static_cast<size_t> (first)].category);
        juce::PopupMenu group;
        bool ticked = false;
        int row = first;
        // Takes the rows from first on that share its category. The first row always matches
        // itself, so each pass moves on by at least one row and the outer loop ends. Rows of one
        // category have to be neighbours in the table: a category that came back later would get a
        // second submenu of the same name.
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
        const auto name = files[j].getFileNameWithoutExtension();
        const auto fitness = user_presets::check (files[j]);
        if (fitness != user_presets::Fitness::usable)
        {
            // Listed so that the player sees it is there; choosing it says why it will not load.
            user.addColouredItem (kUserItemBase + j, name + "  (" + user_presets::describe (fitness) + ")", kui::kDim);
            continue;
        }
        // A user file is ticked only when no factory row is current, so that the menu never shows
        // two presets as chosen. An empty path matches nothing, and letter case is ignored.
        const bool ticked = current < 0 && path.isNotEmpty() && files[j].getFullPathName().equalsIgnoreCase (path);
        user.addItem (kUserItemBase + j, name, true, ticked);
        userTicked = userTicked || ticked;
    }
    if (files.isEmpty())
        user.addItem (-1, "(no saved presets yet)", false, false);
    menu.addSubMenu ("User", user, true, nullptr, userTicked);
    menu.addSeparator();

    // Renaming and deleting act on the current preset's own file, so both are greyed out when
    // there is none.
    const bool ownFile = processor.presets().currentUserFile() != juce::File();
    menu.addItem (kSaveItem, "Save Preset...");
    menu.addItem (kRenameItem, "Rename...", ownFile);
    menu.addItem (kDeleteItem, "Delete...", ownFile);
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
    // The list is copied into the callback because the ids are positions in it. Reading the folder
    // again on the answer could give another order, and id 1002 would then load a different file
    // from the one shown.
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
    // The commands are tested before the user files, since their ids are also above kUserItemBase.
    // Whatever is left is taken as a factory row, with the 1 added in presetMenu taken off again.
    if (itemId == kFolderItem)
        showPresetsFolder();
    else if (itemId == kLoadItem)
        askLoad();
    else if (itemId == kSaveItem)
        askSave();
    else if (itemId == kRenameItem)
        askRename();
    else if (itemId == kDeleteItem)
        askDelete();
    else if (itemId >= kUserItemBase && itemId - kUserItemBase < files.size())
        loadFile (files[itemId - kUserItemBase]);
    else
        processor.presets().applyFactory (itemId - 1);
}

void Actions::askSave (const juce::String& why)
{
    // The folder may not exist before the first save. If it does, this call changes nothing.
    user_presets::folder().createDirectory();
    juce::Component::SafePointer<juce::Component> open (&window);
    dialogs.chooseSaveFile (why.isEmpty() ? "Save preset" : "Save preset: " + why,
                            processor.presets().proposedUserFile(), [this, open] (const juce::File& chosen) {
                                if (open != nullptr && chosen.getFullPathName().isNotEmpty())
                                    saveChosen (chosen);
                            });
}

// Saves to the chosen file, or to the legal name that saveTarget makes of it. Without a usable
// name it goes back to askSave, so the two methods alternate until a name is given or the dialog
// is cancelled, which arrives as an empty path.
void Actions::saveChosen (const juce::File& chosen)
{
    const auto target = user_presets::saveTarget (chosen);
    if (! target)
    {
        // Back to the dialog, which says what it needs: the player need not start over.
        askSave ("type a name for the preset");
        return;
    }

    juce::Component::SafePointer<juce::Component> open (&window);
    // Holds its own copy of the target, as it may run long after this method has returned, when
    // the question about replacing is answered. For the same reason it checks the window itself.
    const auto save = [this, open, target = *target] {
        if (open == nullptr)
            return;
        const auto name = quoted (target.file.getFileNameWithoutExtension());
        if (! processor.presets().saveUserFile (target.file))
            dialogs.tell ("Save preset", "Could not save " + name + ": " + target.file.getParentDirectory().getFullPathName()
                                             + " cannot be written.");
        else if (target.renamed)
            dialogs.tell ("Save preset", "Saved as " + name + ": a preset name cannot hold " + user_presets::illegalCharacters()
                                             + ", so " + quoted (target.typed) + " became " + name + ".");
    };
    // The test is on the target and not on the file chosen: a name that had to be altered may meet
    // an existing preset that the player never picked.
    if (! target->file.exists())
        return save();
    dialogs.confirm ("Save preset",
                     "A preset named " + quoted (target->file.getFileNameWithoutExtension()) + " exists already. Replace it?",
                     "Replace", [save] (bool replace) {
                         if (replace)
                             save();
                     });
}

void Actions::askLoad()
{
    const auto folder = user_presets::folder();
    folder.createDirectory();
    juce::Component::SafePointer<juce::Component> open (&window);
    dialogs.chooseLoadFile ("Load preset", folder, [this, open] (const juce::File& chosen) {
        if (open != nullptr && chosen.getFullPathName().isNotEmpty())
            loadFile (chosen);
    });
}

// Reached from the preset menu and from the load dialog alike. The check comes first, so an
// unusable file leads to a message and the current settings stay as they are.
void Actions::loadFile (const juce::File& file)
{
    const auto fitness = user_presets::check (file);
    if (fitness != user_presets::Fitness::usable)
        return dialogs.tell ("Load preset", quoted (file.getFileNameWithoutExtension()) + " cannot be used: it is "
                                                + user_presets::describe (fitness) + ".");
    processor.presets().applyUserFile (file);
}

void Actions::askRename()
{
    const auto file = processor.presets().currentUserFile();
    if (file == juce::File())
        return;
    juce::Component::SafePointer<juce::Component> open (&window);
    dialogs.askName ("Rename preset", "A new name for " + quoted (file.getFileNameWithoutExtension()) + ":",
                     file.getFileNameWithoutExtension(), "Rename", [this, open] (std::optional<juce::String> name) {
                         // No name at all means that the question was cancelled, and nothing
                         // happens. An empty name is passed on, and renameTo answers for it.
                         if (open != nullptr && name)
                             renameTo (*name);
                     });
}

void Actions::renameTo (const juce::String& typed)
{
    using Change = PresetLibrary::FileChange;
    // This name serves the messages and the comparison below; the library is given the text as
    // typed.
    const auto name = user_presets::legalName (typed.trim());
    // The first attempt may not replace anything. If the name is taken, the player is asked, and
    // only a yes repeats the call with leave to replace.
    switch (processor.presets().renameUserFile (typed, false))
    {
        case Change::refused:
            dialogs.tell ("Rename preset", "A preset needs a name: it was left as it was.");
            break;
        case Change::failed:
            dialogs.tell ("Rename preset", "Could not rename the preset to " + quoted (name) + ".");
            break;
        case Change::exists:
        {
            juce::Component::SafePointer<juce::Component> open (&window);
            dialogs.confirm ("Rename preset", "A preset named " + quoted (name) + " exists already. Replace it?", "Replace",
                             [this, open, typed] (bool replace) {
                                 if (open != nullptr && replace)
                                     processor.presets().renameUserFile (typed, true);
                             });
            break;
        }
        case Change::done:
            // Compared with the trimmed text, so that spaces dropped at the ends bring no message;
            // only a name changed in some other way does.
            if (name != typed.trim())
                dialogs.tell ("Rename preset", "Renamed to " + quoted (name) + ": a preset name cannot hold "
                                                   + user_presets::illegalCharacters() + ".");
            break;
    }
}

void Actions::askDelete()
{
    const auto file = processor.presets().currentUserFile();
    if (file == juce::File())
        return;
    juce::Component::SafePointer<juce::Component> open (&window);
    dialogs.confirm ("Delete preset", "Delete the preset " + quoted (file.getFileNameWithoutExtension()) + "?", "Delete",
                     [this, open, file] (bool yes) {
                         // Only the file that was asked about: the current preset may have changed since.
                         if (open == nullptr || ! yes || processor.presets().currentUserFile() != file)
                             return;
                         if (processor.presets().deleteUserFile() != PresetLibrary::FileChange::done)
                             dialogs.tell ("Delete preset", "Could not delete " + quoted (file.getFileNameWithoutExtension()) + ".");
                     });
}

void Actions::showPresetsFolder()
{
    const auto folder = user_presets::folder();
    folder.createDirectory();
    juce::Component::SafePointer<juce::Component> open (&window);
    dialogs.showFolder (folder, [this, open, folder] {
        if (open != nullptr)
            dialogs.tell ("Presets folder", "Your presets are in " + folder.getFullPathName());
    });
}
} // namespace kedit
