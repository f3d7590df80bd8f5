// Draws the manual's pictures: the window, the real editor on the real processor at 100 %, each with a
// factory preset chosen and a second of a chord through it, so that the meters show signal; two of them
// with numbered marks on the controls, each beside a legend file (NAME.txt: a number and its label a
// line) that the manual's legend must match; and the signal-flow diagram.
//
//   manual-pictures OUT_DIR     (needs a display; make docs runs it under a virtual one)
#include "Callouts.h"
#include "FactoryPresets.h"
#include "PluginEditor.h"
#include "SignalFlow.h"

#include <cmath>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
struct Shot
{
    const char* file;
    const char* preset;
    bool secondPage;
    const std::vector<callouts::Callout>* marks = nullptr;
};

const Shot kShots[] = {
    { "editor-machine1.png", "Default", false },   { "editor-delay.png", "Stereo Delay", false },
    { "editor-phase.png", "Phase Soft", false },   { "editor-chorus.png", "Chorus Wide", false },
    { "editor-echo.png", "Echo Repeats", false },  { "editor-space.png", "Space Pad", false },
    { "editor-dual.png", "Chorus Hall", false },   { "editor-machine2.png", "Chorus Hall", true },
    { "window-callouts.png", "Default", false, &callouts::window() },
    { "dual-callouts.png", "Chorus Hall", true, &callouts::dual() },
};

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

juce::Image draw (const Shot& shot)
{
    const int row = k_presets::indexOf (shot.preset);
    if (row < 0)
        throw std::runtime_error (std::string ("no factory preset \"") + shot.preset + "\"");

    KestrelProcessor processor;
    processor.setRateAndBufferSizeDetails (kRate, kBlock);
    processor.prepareToPlay (kRate, kBlock);
    processor.presets().applyFactory (row);

    KestrelEditor editor (processor);
    if (shot.secondPage)
        editor.pages.machine2Pill.onClick();

    // A second of an open fifth, A3 and E4, at -6 dBFS.
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    constexpr double kTwoPi = 6.283185307179586;
    for (int start = 0; start < static_cast<int> (kRate); start += kBlock)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            const double t = (start + i) / kRate;
            buffer.setSample (0, i, static_cast<float> (0.5 * std::sin (kTwoPi * 220.0 * t)));
            buffer.setSample (1, i, static_cast<float> (0.5 * std::sin (kTwoPi * 330.0 * t)));
        }
        processor.processBlock (buffer, midi);
    }
    editor.refresh();
    auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    if (shot.marks != nullptr)
        callouts::drawMarks (image, *shot.marks);
    return image;
}

bool save (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: manual-pictures OUT_DIR\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();
    try
    {
        for (const auto& shot : kShots)
        {
            const auto file = folder.getChildFile (shot.file);
            const auto image = draw (shot);
            if (image.getWidth() != 1000 || ! save (image, file))
                throw std::runtime_error ("could not draw " + file.getFullPathName().toStdString());
            if (shot.marks != nullptr
                && ! file.withFileExtension ("txt").replaceWithText (callouts::legend (*shot.marks), false, false, "\n"))
                throw std::runtime_error ("could not write the legend of " + file.getFullPathName().toStdString());
            std::cout << shot.file << ": " << shot.preset << (shot.secondPage ? ", second machine" : "")
                      << (shot.marks != nullptr ? ", " + std::to_string (shot.marks->size()) + " marks" : std::string())
                      << ", " << image.getWidth() << " x " << image.getHeight() << "\n";
        }
        const auto flow = signalFlow();
        if (! save (flow, folder.getChildFile ("signal-flow.png")))
            throw std::runtime_error ("could not draw the signal flow");
        std::cout << "signal-flow.png: " << flow.getWidth() << " x " << flow.getHeight() << "\n";
    }
    catch (const std::exception& e)
    {
        std::cerr << "manual-pictures: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
