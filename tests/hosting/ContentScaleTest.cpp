// A VST3 host on a screen at twice the scale tells the plug-in's window so (its content scale factor):
// the window takes the panel's size at that scale and draws the panel at it, sharp, rather than an
// enlarged picture of the panel at 100 %. Seen on the virtual X server through a screenshot of the host's
// window, which holds the plug-in's own X11 window.
#include "editor/VirtualDisplay.h"
#include "hosting/HostedLoader.h"

#include <cmath>
#include <iostream>

namespace
{
// The host's window: the hosted editor and nothing else, at the top-left corner of the screen.
struct HostWindow : juce::Component
{
    explicit HostWindow (juce::AudioProcessorEditor& e) : editor (e)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        follow();
        addToDesktop (0);
        setTopLeftPosition (0, 0);
        setVisible (true);
    }
    ~HostWindow() override { removeChildComponent (&editor); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void childBoundsChanged (juce::Component*) override { follow(); }
    void follow() { setSize (editor.getWidth(), editor.getHeight()); }

    juce::AudioProcessorEditor& editor;
};

void settle (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// The screen's pixels under the window, through imagemagick's screenshot of the root window.
juce::Image screenshot (juce::Rectangle<int> area)
{
    const auto file = juce::File::createTempFile (".png");
    juce::ChildProcess import;
    const juce::StringArray command { "import", "-window", "root", "-crop",
                                      juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+"
                                          + juce::String (area.getX()) + "+" + juce::String (area.getY()),
                                      "+repage", file.getFullPathName() };
    if (! import.start (command) || ! import.waitForProcessToFinish (30000) || import.getExitCode() != 0)
        return {};
    auto image = juce::ImageFileFormat::loadFrom (file);
    file.deleteFile();
    return image;
}

// The mean difference between horizontal neighbours, a measure of the picture's fine detail.
double stepEnergy (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    double total = 0.0;
    long count = 0;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x + 1 < image.getWidth(); x += 5)
        {
            const auto a = pixels.getPixelColour (x, y), b = pixels.getPixelColour (x + 1, y);
            total += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                     + std::abs (a.getBlue() - b.getBlue());
            ++count;
        }
    return total / static_cast<double> (std::max (count, 1L));
}

// The mean difference per channel between two pictures of the same size.
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    double total = 0.0;
    long count = 0;
    for (int y = 0; y < a.getHeight(); y += 2)
        for (int x = 0; x < a.getWidth(); x += 2)
        {
            const auto p = pa.getPixelColour (x, y), q = pb.getPixelColour (x, y);
            total += (std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                      + std::abs (p.getBlue() - q.getBlue())) / 3.0;
            ++count;
        }
    return total / static_cast<double> (std::max (count, 1L));
}

juce::Image resized (const juce::Image& image, int width, int height, juce::Graphics::ResamplingQuality quality)
{
    juce::Image out (juce::Image::RGB, width, height, true);
    juce::Graphics g (out);
    g.setImageResamplingQuality (quality);
    g.drawImage (image, out.getBounds().toFloat());
    return out;
}
} // namespace

TEST (HostedScale, Vst3WindowDrawsSharpAtTheHostsContentScale)
{
    // The panel at 200 % needs a screen it fits on; ctest runs this test on one of its own.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr || display->totalArea.getWidth() < 2000 || display->totalArea.getHeight() < 1300)
        GTEST_SKIP() << "the screen is smaller than the panel at 200 %";
    ignoreXErrors();
    auto plugin = load (Format::vst3, 48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    juce::Image plain, scaled;
    {
        HostWindow window (*editor);
        settle (1500);
        ASSERT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 1000, 650));
        plain = screenshot (window.getScreenBounds());

        editor->setScaleFactor (2.0f);
        settle (1500);
        EXPECT_EQ (editor->getWidth(), 2000);
        EXPECT_EQ (editor->getHeight(), 1300);
        scaled = screenshot (window.getScreenBounds());
    }
    editor.reset();
    ASSERT_TRUE (plain.isValid());
    ASSERT_TRUE (scaled.isValid());
    ASSERT_EQ (scaled.getWidth(), 2000);
    ASSERT_EQ (scaled.getHeight(), 1300);

    // The same panel: brought back to 100 %, the picture at the scale is the one at 100 %, and the panel is
    // drawn all over it (not a part of it, the rest blank).
    EXPECT_LT (meanDifference (resized (scaled, 1000, 650, juce::Graphics::highResamplingQuality), plain), 6.0);
    // Drawn at the scale: finer detail than the picture at 100 % enlarged, its pixels repeated or
    // interpolated.
    const double detail = stepEnergy (scaled);
    for (const auto quality : { juce::Graphics::lowResamplingQuality, juce::Graphics::highResamplingQuality })
    {
        const double enlarged = stepEnergy (resized (plain, 2000, 1300, quality));
        std::cout << "detail at 200 %: " << detail / enlarged << " times the enlarged picture's ("
                  << (quality == juce::Graphics::lowResamplingQuality ? "pixels repeated" : "interpolated") << ")\n";
        EXPECT_GT (detail, 1.1 * enlarged);
    }
}
