// The VST3's editor opened by the framework's Windows host, for a screenshot taken from outside
// (editor_screenshot.sh): once the window is up the test writes the editor's place on the screen to
// TARN_SCREENSHOT_DIR/shown, and keeps the window open until the file "taken" appears there.
#include "HostedLoader.h"

namespace
{
juce::File screenshotFolder()
{
    const char* given = std::getenv ("TARN_SCREENSHOT_DIR");
    return given != nullptr && *given != 0 ? juce::File (given) : juce::File();
}
} // namespace

TEST (WindowsEditor, OpensForAScreenshot)
{
    const auto folder = screenshotFolder();
    if (folder == juce::File())
        GTEST_SKIP() << "run by editor_screenshot.sh, which takes the screenshot";

    auto plugin = load (Format::vst3, 48000.0, 256);
    ASSERT_NE (plugin, nullptr) << "could not load " << vst3Bundle();
    plugin->setPlayConfigDetails (2, 2, 48000.0, 256);
    plugin->prepareToPlay (48000.0, 256);
    ASSERT_TRUE (plugin->hasEditor());

    juce::DocumentWindow window ("Tarn 480 under Wine", juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar (true);
    auto* editor = plugin->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    window.setContentNonOwned (editor, true);
    window.setTopLeftPosition (40, 40);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3000);

    const auto bounds = editor->getScreenBounds();
    EXPECT_EQ (bounds.getWidth(), 1000);
    EXPECT_EQ (bounds.getHeight(), 650);
    ASSERT_TRUE (folder.getChildFile ("shown").replaceWithText (juce::String (bounds.getX()) + " " + juce::String (bounds.getY())
                                                                 + " " + juce::String (bounds.getWidth()) + " "
                                                                 + juce::String (bounds.getHeight())));
    const auto taken = folder.getChildFile ("taken");
    for (int waited = 0; ! taken.exists() && waited < 600; ++waited)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_TRUE (taken.exists());

    window.clearContentComponent();
    delete editor;
    plugin->releaseResources();
}
