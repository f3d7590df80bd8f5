#pragma once

#include "StrictUtf8.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// Reading XML that comes from outside the program (a host's project, a preset file), with guards
// against the framework's own reader.

// Limits that our own writers never approach (a state block holds about 70 elements three deep, a
// preset file about 35 two deep), and beyond which a document is refused unread.
namespace foreign_xml
{
inline constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;
inline constexpr int kMaxDepth = 16;
inline constexpr int kMaxElements = 4096;
} // namespace foreign_xml

// True when the text (up to its first zero byte) is one well-formed element in the plain form our
// writers produce, nested at most kMaxDepth deep with at most kMaxElements elements: ASCII names,
// attributes as name="value" or name='value' after white space, no '<' in a value, every element
// closed by its own name, comments and character data anywhere, an XML declaration only at the start,
// no other processing instruction and no document type. Anything else is refused before the framework's
// parser sees it: that parser recurses once per level (30,000 levels overflow a thread's stack), spins
// for ever on a processing instruction inside an element that some text follows ("<r><??>0"), and
// takes a start tag cut off at the end of the text as a whole element.
bool isPlainDocument (const char* text, std::size_t size);

// The document in the bytes, or nullptr when they are larger than kMaxBytes, not strict UTF-8 or not a
// plain document.
std::unique_ptr<juce::XmlElement> parseForeignXml (const char* bytes, std::size_t size);
