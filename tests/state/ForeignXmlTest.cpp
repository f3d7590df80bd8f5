#include "ForeignXml.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Strict UTF-8 at every boundary of the standard's table of well-formed sequences.
TEST (ForeignXml, StrictUtf8)
{
    struct Case { std::string bytes; bool valid; };
    const Case cases[] = {
        { "plain <a b=\"c\"/>", true },     { "", true },
        { "\xc2\x80", true },               { "\xdf\xbf", true },             { "\xc1\x87", false },
        { "\xc0\x80", false },              { "\xc2", false },                { "\xc2\x41", false },
        { "\xe0\xa0\x80", true },           { "\xe0\x9f\xbf", false },        { "\xed\x9f\xbf", true },
        { "\xed\xa0\x80", false },          { "\xef\xbf\xbf", true },         { "\xe1\x80", false },
        { "\xf0\x90\x80\x80", true },       { "\xf0\x8f\xbf\xbf", false },    { "\xf4\x8f\xbf\xbf", true },
        { "\xf4\x90\x80\x80", false },      { "\xf5\x80\x80\x80", false },    { "\xff", false },
        { "\x80", false },                  { std::string ("a\0b", 3), true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isStrictUtf8 (c.bytes.data(), c.bytes.size()), c.valid) << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
}

TEST (ForeignXml, DocumentsAndWhatIsRefused)
{
    auto parse = [] (const std::string& text) { return parseForeignXml (text.data(), text.size()); };
    const auto good = parse ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r a=\"\xc3\xa9\"><c/></r>");
    ASSERT_NE (good, nullptr);
    EXPECT_EQ (good->getStringAttribute ("a"), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")));
    EXPECT_NE (parse ("<r/>"), nullptr);
    EXPECT_EQ (parse ("<r a=\"\xc1\x87\"/>"), nullptr);
    EXPECT_EQ (parse ("<r><?pi?>0</r>"), nullptr);
    EXPECT_EQ (parse ("<?xml version=\"1.0\"?><r><?pi x?></r>"), nullptr);
    EXPECT_EQ (parse (""), nullptr);
}
} // namespace
