/*
 * Lets the framework parse outside XML only after a strict scan has accepted its text.
 * parseForeignXml checks size, then encoding, then calls isPlainDocument, which runs a PlainScan
 * over the bytes up to the first zero. The scan builds no tree: it moves one cursor forward and
 * keeps a stack of open element names, so nesting costs no recursion. A scan object serves for one
 * document, because its cursor and element count are not reset.
 */
#include "ForeignXml.h"

#include <string_view>
#include <vector>

namespace
{
// One pass over a document's text, as a cursor that fails for good on the first thing out of place.
class PlainScan
{
public:
    // Only a view is kept, so the caller's bytes must outlive the scan; the names on the stack
    // point into them too.
    explicit PlainScan (std::string_view document) : text (document) {}

    // For "<a><b/></a>", a is pushed, b is counted but not pushed because it closes itself, and
    // "</a>" pops a. The text then ends with a root seen and nothing open, which is success.
    bool document()
    {
        skipSpace();
        if (startsWith ("<?") && ! (startsWith ("<?xml") && skipPast ("?>")))
            return false;
        bool rootSeen = false;
        std::vector<std::string_view> open;
        while (at < text.size())
        {
            if (text[at] != '<')
            {
                // Character data belongs inside the root; around it, only white space.
                if (open.empty() && ! isSpace (text[at]))
                    return false;
                ++at;
                continue;
            }
            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                // CDATA is character data, so like other text it is refused outside the root.
                if (open.empty() || ! skipPast ("]]>"))
                    return false;
            }
            else if (startsWith ("<?") || startsWith ("<!"))
            {
                // Comments and CDATA were taken by the branches above, and these tests must stay
                // after them, since both also start with "<!". What arrives here is a document
                // type or a processing instruction past the start.
                return false;
            }
            else if (startsWith ("</"))
            {
                at += 2;
                const auto name = readName();
                skipSpace();
                // The name must equal the innermost open one: "<a><b></a>" fails because b is on
                // top of the stack.
                if (name.empty() || ! take ('>') || open.empty() || open.back() != name)
                    return false;
                open.pop_back();
            }
            else
            {
                ++at;
                const auto name = readName();
                // A start tag with nothing open after the root was seen would be a second root.
                // The count goes up before it is compared, so element 4096 passes and 4097 is
                // refused.
                if (name.empty() || (rootSeen && open.empty()) || ++elements > foreign_xml::kMaxElements)
                    return false;
                bool closed = false;
                if (! attributes (closed))
                    return false;
                rootSeen = true;
                if (! closed)
                {
                    // Tested before the push, so the stack holds at most 16 names.
                    if (static_cast<int> (open.size()) >= foreign_xml::kMaxDepth)
                        return false;
                    open.push_back (name);
                }
            }
        }
        // Elements still open here mean the text was cut off; no root at all means it was empty or
        // held only space and comments.
        return rootSeen && open.empty();
    }

private:
    static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool isNameStart (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
    static bool isNameChar (char c) { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

    // The cursor never passes the end of the text, so substr cannot throw; near the end it returns
    // a shorter piece, which does not match.
    bool startsWith (std::string_view s) const { return text.substr (at, s.size()) == s; }

    bool skipPast (std::string_view end)
    {
        const auto found = text.find (end, at);
        if (found == std::string_view::npos)
            return false;
        at = found + end.size();
        return true;
    }

    bool skipSpace()
    {
        const auto start = at;
        while (at < text.size() && isSpace (text[at]))
            ++at;
        return at != start;
    }

    bool take (char c)
    {
        if (at >= text.size() || text[at] != c)
            return false;
        ++at;
        return true;
    }

    std::string_view readName()
    {
        const auto start = at;
        if (at < text.size() && isNameStart (text[at]))
            while (at < text.size() && isNameChar (text[at]))
                ++at;
        return text.substr (start, at - start);
    }

    // The rest of a start tag after its name, up to its '>' or "/>" (closed: the element ends there).
    bool attributes (bool& closed)
    {
        for (;;)
        {
            const bool spaced = skipSpace();
            if (take ('>'))
                return true;
            // The assignment is intended: "/>" sets closed and succeeds, while a slash followed by
            // anything else fails the tag.
            if (take ('/'))
                return closed = take ('>');
            // Needs white space before each attribute, so a="1"b="2" is refused.
            if (! spaced || readName().empty())
                return false;
            skipSpace();
            if (! take ('='))
                return false;
            skipSpace();
            if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
                return false;
            const char quote = text[at++];
            // Stops at the matching quote or at the end of the text, and the take below tells the
            // two apart. The other kind of quote may appear inside, as in "it's".
            while (at < text.size() && text[at] != quote)
                if (text[at++] == '<')
                    return false;
            if (! take (quote))
                return false;
        }
    }

    std::string_view text;
    std::size_t at = 0;
    int elements = 0;
};
} // namespace

bool isPlainDocument (const char* text, std::size_t size)
{
    std::string_view view (text, size);
    view = view.substr (0, view.find ('\0'));
    return PlainScan (view).document();
}

std::unique_ptr<juce::XmlElement> parseForeignXml (const char* bytes, std::size_t size)
{
    // The size test comes first so that the two scans never run over an oversized block; it also
    // keeps the size within int for the cast below.
    if (size > foreign_xml::kMaxBytes || ! isStrictUtf8 (bytes, size) || ! isPlainDocument (bytes, size))
        return nullptr;
    return juce::parseXML (juce::String::fromUTF8 (bytes, static_cast<int> (size)));
}
