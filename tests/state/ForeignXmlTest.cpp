/*
 * Feeds tables of inputs to the two checks that outside text has to pass: isStrictUtf8 on raw
 * bytes and parseForeignXml on whole documents. A row pairs an input with the verdict expected,
 * and a loop runs the rows and labels a failure with the row's bytes or description. Two small
 * builders make the documents that sit exactly at a limit or just past it; they work from the
 * constants in foreign_xml, so those rows move along when a limit is changed.
 */
#include "ForeignXml.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Strict UTF-8 at every boundary of the standard's table of well-formed sequences.
TEST (ForeignXml, StrictUtf8)
{
    struct Case { std::string bytes; bool valid; };
    // Many rows come in pairs on either side of a boundary. After lead byte e0 the second byte
    // starts at a0: e0 a0 80 is U+0800 and passes, while e0 9f bf would be U+07FF in three bytes,
    // an overlong form, and fails.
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

std::string repeated (const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// The innermost element is empty: a depth of 2 gives <a><a></a></a>.
std::string nested (int depth) { return repeated ("<a>", depth) + repeated ("</a>", depth); }

TEST (ForeignXml, DocumentsAndWhatIsRefused)
{
    // The size travels with the pointer, so rows holding a zero byte are handed over whole.
    auto parse = [] (const std::string& text) { return parseForeignXml (text.data(), text.size()); };
    const auto good = parse ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r a=\"\xc3\xa9\"><c/></r>");
    ASSERT_NE (good, nullptr);
    EXPECT_EQ (good->getStringAttribute ("a"), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")));

    // The root counts towards both limits. nested (depth - 1) inside <r> is therefore exactly
    // kMaxDepth levels, and nested (depth) is one too many; likewise elements - 1 children plus
    // the root make kMaxElements.
    const int depth = foreign_xml::kMaxDepth;
    const int elements = foreign_xml::kMaxElements;
    struct Case { const char* what; std::string text; bool parses; };
    const Case cases[] = {
        { "empty element", "<r/>", true },
        { "everything our writers and editors put in", "<?xml version=\"1.0\"?>\n<!-- a < b --><r a=\"1\" b='&lt;x&gt;' c=\"/>\">"
                                                      "<c\n d=\"2\" /><![CDATA[<x>]]>text &amp; more<e></e></r>\n<!-- end -->", true },
        { "nested as deep as allowed", "<r>" + nested (depth - 1) + "</r>", true },
        { "as many elements as allowed", "<r>" + repeated ("<p/>", elements - 1) + "</r>", true },
        { "ends at a zero byte", std::string ("<r/>\0<", 6), true },
        { "empty", "", false },
        { "malformed UTF-8", "<r a=\"\xc1\x87\"/>", false },
        { "too deep", "<r>" + nested (depth) + "</r>", false },
        { "30,000 levels", nested (30000), false },
        { "too many elements", "<r>" + repeated ("<p/>", elements) + "</r>", false },
        { "instruction inside", "<r><?pi?>0</r>", false },
        { "instruction after the declaration", "<?xml version=\"1.0\"?><r><?pi x?></r>", false },
        { "instruction first that is no declaration", "<?pi?><r/>", false },
        { "document type", "<!DOCTYPE r><r/>", false },
        { "start tag cut off", "<r", false },
        { "start tag cut after an attribute", "<r a=\"1\"", false },
        { "value cut off", "<r a=\"1", false },
        { "root not closed", "<r><c/>", false },
        { "closed by another name", "<r></s>", false },
        { "closing tag cut off", "<r></r", false },
        { "two roots", "<r/><s/>", false },
        { "text outside the root", "x<r/>", false },
        { "comment not closed", "<r/><!-- x", false },
        { "character data outside the root", "<![CDATA[x]]><r/>", false },
        { "quote where a name belongs", "<r \"<a><a>\"/>", false },
        { "'<' in a value", "<r a=\"<\"/>", false },
        { "value without quotes", "<r a=1/>", false },
        { "attributes without a space", "<r a=\"1\"b=\"2\"/>", false },
        { "name beyond ASCII", "<r\xc3\xa9/>", false },
        { "zero byte inside", std::string ("<r>\0</r>", 8), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parse (c.text) != nullptr, c.parses) << c.what;

    // The spaces alone fill kMaxBytes, so the seven characters of the tags take it over. One
    // well-formed element breaks no other limit, which leaves size as the reason for the refusal.
    std::string large = "<r>" + repeated (" ", static_cast<int> (foreign_xml::kMaxBytes)) + "</r>";
    EXPECT_EQ (parse (large), nullptr) << "over the size limit";
}
} // namespace
