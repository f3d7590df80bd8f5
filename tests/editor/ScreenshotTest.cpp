// Renders the whole editor into PNG files next to the test program, for a look by eye: at the three
// ends of its size range, and in use with both machines and lit meters. Each is checked to be the right
// size and to really show the panel.
#include "PluginEditor.h"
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
    editor.timerCallback();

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
} // namespace
