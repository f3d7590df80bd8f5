// Draws the editor's artwork into a folder: tarn_art <folder>. The images in resources/ are made by
// this program; run it again after changing the drawing and commit what it writes.
#include "Art.h"

#include <iostream>

namespace
{
bool save (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    if (file.hasFileExtension ("jpg"))
    {
        // The panel is opaque: a three-component baseline JPEG keeps it small.
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (0.9f);
        return jpeg.writeImageToStream (image.convertedToFormat (juce::Image::RGB), out);
    }
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tarn_art <output folder>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    const std::pair<const char*, juce::Image (*)()> images[] = {
        { "panel_bg.jpg", art::panel },     { "knob_big.png", art::knobCap }, { "knob_shadow.png", art::knobShadow },
        { "name.png", art::productName }, { "logo.png", art::makerLogo },
        { "icon/48/tarn480.png", [] { return art::appIcon (48); } },
        { "icon/128/tarn480.png", [] { return art::appIcon (128); } },
        { "icon/256/tarn480.png", [] { return art::appIcon (256); } },
    };
    for (const auto& [name, draw] : images)
    {
        const auto file = folder.getChildFile (name);
        const auto image = draw();
        if (! save (image, file))
        {
            std::cerr << "could not write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << name << ": " << image.getWidth() << " x " << image.getHeight() << ", " << file.getSize()
                  << " bytes\n";
    }
    return 0;
}
