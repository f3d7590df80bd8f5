#include "KestrelArt.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
struct Resource
{
    const char* name;
    const char* file;
    int width, height;
};

// The editor's geometry is written for these pixel sizes.
const Resource kResources[] = {
    { "panel_bg_jpg", "panel_bg.jpg", 2000, 1300 },   { "knob_big_png", "knob_big.png", 608, 608 },
    { "knob_shadow_png", "knob_shadow.png", 1109, 1119 }, { "name_png", "name.png", 887, 115 },
    { "logo_png", "logo.png", 727, 253 },
};

TEST (Artwork, EveryResourceIsItsFileAtItsPixelSize)
{
    ASSERT_EQ (KestrelArt::namedResourceListSize, 5);
    for (const auto& r : kResources)
    {
        SCOPED_TRACE (r.name);
        int size = -1;
        const auto* data = KestrelArt::getNamedResource (r.name, size);
        ASSERT_NE (data, nullptr);

        const auto file = juce::File (TARN_RESOURCES_DIR).getChildFile (r.file);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        EXPECT_EQ (juce::MemoryBlock (data, static_cast<size_t> (size)), bytes);
        EXPECT_STREQ (KestrelArt::getNamedResourceOriginalFilename (r.name), r.file);

        const auto image = juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
        EXPECT_EQ (image.getWidth(), r.width);
        EXPECT_EQ (image.getHeight(), r.height);
        // Everything but the panel lies on transparency.
        EXPECT_EQ (image.hasAlphaChannel(), juce::String (r.file).endsWith (".png"));
    }
}

TEST (Artwork, UnknownNamesFindNothing)
{
    for (const char* name : { "", "logo", "logo_png ", "LOGO_PNG", "panel_bg.jpg", "knob_big_pnh" })
    {
        int size = 123;
        EXPECT_EQ (KestrelArt::getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
        EXPECT_EQ (KestrelArt::getNamedResourceOriginalFilename (name), nullptr) << name;
    }
}

TEST (Artwork, LookupGoesByTheNamesHash)
{
    // The hash is h = 31 h + c over the name's bytes: raising one byte by 1 and lowering the next by 31
    // keeps it, so such a name finds the same resource.
    int size = 0;
    const auto* logo = KestrelArt::getNamedResource ("logo_png", size);
    int sameHashSize = 0;
    EXPECT_EQ (KestrelArt::getNamedResource ("mPgo_png", sameHashSize), logo);
    EXPECT_EQ (sameHashSize, size);
}
} // namespace
