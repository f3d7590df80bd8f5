// Renders the whole editor into PNG files next to the test program, for a look by eye: at the three
// ends of its size range, and in use with both machines and lit meters. Each is checked to be the right
// size and to really show the panel.
#include "PluginEditor.h"
#include "VirtualDisplay.h"
#include "state/UserFolder.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
struct Shot
{
    int width;
    const char* file;
};

void writePng (const juce::Image& image, const char* name)
{
    const auto file = juce::File (TARN_SCREENSHOT_DIR).getChildFile (name);
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat png;
        ASSERT_TRUE (png.writeImageToStream (image, out));
    }
    EXPECT_GT (file.getSize(), 10000);
}

TEST (EditorScreenshot, WholePanelAtHalfFullAndDoubleSize)
{
    KestrelProcessor processor;
    auto editor = std::make_unique<KestrelEditor> (processor);

    for (const auto& shot : { Shot { 500, "editor_50.png" }, Shot { 1000, "editor_100.png" },
                              Shot { 2000, "editor_200.png" } })
    {
        SCOPED_TRACE (shot.file);
        editor->actions.chooseSize (shot.width == 500 ? 1 : (shot.width == 1000 ? 3 : 6));
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        ASSERT_EQ (image.getWidth(), shot.width);
        ASSERT_EQ (image.getHeight(), shot.width * 650 / 1000);

        writePng (image, shot.file);

        // Not blank: many distinct colours, bright text somewhere, and the panel's dark face around it.
        std::set<juce::uint32> colours;
        int bright = 0, dark = 0;
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
            {
                const auto c = image.getPixelAt (x, y);
                colours.insert (c.getARGB());
                bright += c.getBrightness() > 0.85f ? 1 : 0;
                dark += c.getBrightness() < 0.2f ? 1 : 0;
            }
        EXPECT_GT (colours.size(), 2000u);
        EXPECT_GT (bright, 100);
        EXPECT_GT (dark, image.getWidth() * image.getHeight() / 8);
    }
    editor.reset();
}

// Both machines on a Dual preset, the second one's page shown, after a second of audio: the picture of
// the editor in use.
TEST (EditorScreenshot, DualPresetOnTheSecondPageWithLitMeters)
{
    ProcessorRig rig;
    rig.prepare (48000.0, 512);
    const auto preset = std::find_if (k_presets::kPresets.begin(), k_presets::kPresets.end(),
                                      [] (const auto& p) { return juce::String (p.name) == "Chorus Hall"; });
    ASSERT_NE (preset, k_presets::kPresets.end());
    rig->presets().applyFactory (static_cast<int> (preset - k_presets::kPresets.begin()));

    KestrelEditor editor (*rig);
    editor.pages.machine2Pill.onClick();
    rig.render ({ sine (48000, 48000.0, 220.0, 0.5f), sine (48000, 48000.0, 330.0, 0.5f) }, 512);
    editor.refresh();

    EXPECT_EQ (editor.pages.page, 1);
    EXPECT_EQ (editor.actions.presetBox.shownName, "Chorus Hall");
    EXPECT_TRUE (editor.pages.programPills[3].getToggleState());
    EXPECT_TRUE (editor.pages.programPills[0].mark);
    EXPECT_GT (editor.meters.inputMeter.litSegment, 12);
    EXPECT_GT (editor.meters.outputMeter.litSegment, 12);

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 1000, 650));
    writePng (image, "editor_dual.png");
}

// The editor as a keyboard player sees it at 50, 100 and 200 %: Echo on the first machine, the focus
// ring round REPEATS with its typing field open, the tooltip of ECHO TIME beside it and the size menu
// drawn in the menus' own look. Pictures for a look by eye; the ring is checked to be drawn round the
// focused knob and the menu's text to scale with the window.
TEST (EditorScreenshot, KeyboardFocusTooltipAndMenuAtThreeSizes)
{
    KestrelProcessor processor;
    KestrelEditor editor (processor);
    editor.parameters.setChoice ("program", 4);
    editor.refresh();
    float menuText[3] {};
    int index = 0;
    for (const auto& shot : { Shot { 500, "editor_keys_50.png" }, Shot { 1000, "editor_keys_100.png" },
                              Shot { 2000, "editor_keys_200.png" } })
    {
        SCOPED_TRACE (shot.file);
        editor.setSize (shot.width, shot.width * 650 / 1000);
        auto& repeats = editor.pages.levers[1];
        repeats.showEntry();
        editor.focusRing.follow (&repeats);
        auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

        const float a = editor.layout.scale();
        juce::Graphics g (image);
        // The tooltip as the framework's tooltip window draws it, below the first lever.
        auto& time = editor.pages.levers[0];
        auto& look = editor.actions.menuLook;
        const auto tipBounds = look.getTooltipBounds (time.getTooltip(), time.getBounds().getCentre(),
                                                      editor.getLocalBounds());
        {
            juce::Graphics::ScopedSaveState keep (g);
            g.reduceClipRegion (tipBounds);
            g.setOrigin (tipBounds.getPosition());
            look.drawTooltip (g, time.getTooltip(), tipBounds.getWidth(), tipBounds.getHeight());
        }
        // The size menu's items in the menus' look, hanging from the size pill.
        auto& menuLook = look;
        const int row = editor.actions.menuOptions (editor.actions.sizePill).getStandardItemHeight();
        const juce::Rectangle<int> menu (editor.actions.sizePill.getX(), editor.actions.sizePill.getBottom(),
                                         juce::roundToInt (110.0f * a), 6 * row);
        {
            juce::Graphics::ScopedSaveState keep (g);
            g.reduceClipRegion (menu);
            g.setOrigin (menu.getPosition());
            menuLook.drawPopupMenuBackground (g, menu.getWidth(), menu.getHeight());
            const char* items[] = { "50 %", "75 %", "100 %", "125 %", "150 %", "200 %" };
            for (int i = 0; i < 6; ++i)
                menuLook.drawPopupMenuItem (g, { 0, i * row, menu.getWidth(), row }, false, true, false,
                                            juce::String (items[i]) == juce::String (editor.layout.percent()) + " %",
                                            false, items[i], {}, nullptr, nullptr);
        }
        menuText[index++] = menuLook.getPopupMenuFont().getHeight();

        writePng (image, shot.file);

        // The ring: its colour on the left edge of the focused knob's ring, not on the knob itself.
        const auto ring = editor.focusRing.getBounds();
        EXPECT_TRUE (ring.contains (repeats.getBounds()));
        juce::Colour edge;
        for (int x = ring.getX(); x < ring.getX() + 3; ++x)
            if (image.getPixelAt (x, ring.getCentreY()).getRed() > edge.getRed())
                edge = image.getPixelAt (x, ring.getCentreY());
        EXPECT_GT (edge.getRed(), 200) << edge.toDisplayString (true);
        EXPECT_GT (edge.getGreen(), 150) << edge.toDisplayString (true);
        ASSERT_NE (repeats.entry(), nullptr);
        EXPECT_EQ (repeats.entry()->getText(), "75 %");
        repeats.hideEntry (false);
    }
    EXPECT_LT (menuText[0], menuText[1]);
    EXPECT_FLOAT_EQ (menuText[2], 2.0f * menuText[1]);
}

// A player's own presets: a long name in Japanese in the preset box, the User submenu with a file that
// will not load, and BALANCE showing its value beside its tooltip, at 100 %.
TEST (EditorScreenshot, PlayersPresetsAndTheBalanceReadout)
{
    statetest::TemporaryHome home;
    KestrelProcessor processor;
    KestrelEditor editor (processor);
    ignoreXErrors();
    editor.addToDesktop (0);
    editor.setVisible (true);
    const juce::String name (juce::CharPointer_UTF8 ("\xe5\xa4\x8f\xe3\x81\xae\xe9\x83\xa8\xe5\xb1\x8b "
                                                     "Summer Room with a Very Long Tail"));
    editor.parameters.setChoice ("dual", 1);
    ASSERT_TRUE (processor.presets().saveUserFile (user_presets::folder().getChildFile (name)));
    home.write ("Broken.oapreset", "<OrbisPreset product=\"Tarn 480\"><param");
    editor.refresh();
    auto& fader = editor.pages.balanceFader;
    fader.keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    ASSERT_TRUE (fader.showsValue());
    auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

    juce::Graphics g (image);
    auto& look = editor.actions.menuLook;
    const auto tip = look.getTooltipBounds (fader.getTooltip(), fader.getBounds().getCentre(), editor.getLocalBounds());
    {
        juce::Graphics::ScopedSaveState keep (g);
        g.reduceClipRegion (tip);
        g.setOrigin (tip.getPosition());
        look.drawTooltip (g, fader.getTooltip(), tip.getWidth(), tip.getHeight());
    }
    EXPECT_FALSE (tip.intersects (fader.readoutBounds()));

    // The User submenu as the menu draws it, hanging from the preset box.
    const auto files = user_presets::list();
    const auto menu = editor.actions.presetMenu (files);
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID >= 1000 && it.getItem().itemID < 2000)
            items.push_back (it.getItem());
    ASSERT_EQ (items.size(), 2u);
    const int row = editor.actions.menuOptions (editor.actions.presetBox).getStandardItemHeight();
    const juce::Rectangle<int> area (editor.actions.presetBox.getX(), editor.actions.presetBox.getBottom(), 420,
                                     static_cast<int> (items.size()) * row);
    {
        juce::Graphics::ScopedSaveState keep (g);
        g.reduceClipRegion (area);
        g.setOrigin (area.getPosition());
        look.drawPopupMenuBackground (g, area.getWidth(), area.getHeight());
        for (size_t i = 0; i < items.size(); ++i)
            look.drawPopupMenuItem (g, { 0, static_cast<int> (i) * row, area.getWidth(), row }, false, true, false,
                                    items[i].isTicked, false, items[i].text, {}, nullptr,
                                    items[i].colour.isTransparent() ? nullptr : &items[i].colour);
    }
    writePng (image, "editor_presets.png");
    editor.removeFromDesktop();
}
} // namespace
