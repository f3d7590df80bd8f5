// Renders the whole editor at the three ends of its size range into PNG files next to the test
// program, for a look by eye, and checks that each is the right size and really shows the panel.
#include "PluginEditor.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct Shot
{
    int width;
    const char* file;
};

TEST (EditorScreenshot, WholePanelAtHalfFullAndDoubleSize)
{
    KestrelProcessor processor;
    auto editor = std::make_unique<KestrelEditor> (processor);

    for (const auto& shot : { Shot { 500, "editor_50.png" }, Shot { 1000, "editor_100.png" },
                              Shot { 2000, "editor_200.png" } })
    {
        SCOPED_TRACE (shot.file);
        editor->chooseSize (shot.width == 500 ? 1 : (shot.width == 1000 ? 3 : 6));
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        ASSERT_EQ (image.getWidth(), shot.width);
        ASSERT_EQ (image.getHeight(), shot.width * 650 / 1000);

        const auto file = juce::File (TARN_SCREENSHOT_DIR).getChildFile (shot.file);
        file.deleteFile();
        {
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            juce::PNGImageFormat png;
            ASSERT_TRUE (png.writeImageToStream (image, out));
        }
        EXPECT_GT (file.getSize(), 10000);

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
} // namespace
