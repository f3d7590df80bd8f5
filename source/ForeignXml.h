#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <limits>
#include <memory>

// Reading XML that comes from outside the program (a host's project, a preset file), with two guards
// against the framework's own reader.

// True when the bytes are UTF-8 as the standard has it: no sequence cut off, no overlong form, no
// surrogate, nothing above U+10FFFF. The framework's test lets overlong forms through, and its strings
// later copy such bytes into storage sized for the shorter proper form.
inline bool isStrictUtf8 (const char* text, std::size_t size)
{
    const auto* s = reinterpret_cast<const unsigned char*> (text);
    auto continuation = [s, size] (std::size_t i, unsigned lo = 0x80, unsigned hi = 0xbf) {
        return i < size && s[i] >= lo && s[i] <= hi;
    };
    for (std::size_t i = 0; i < size;)
    {
        const unsigned c = s[i];
        if (c < 0x80)
            i += 1;
        else if (c >= 0xc2 && c <= 0xdf && continuation (i + 1))
            i += 2;
        else if (c == 0xe0 && continuation (i + 1, 0xa0) && continuation (i + 2))
            i += 3;
        else if (((c >= 0xe1 && c <= 0xec) || c == 0xee || c == 0xef) && continuation (i + 1) && continuation (i + 2))
            i += 3;
        else if (c == 0xed && continuation (i + 1, 0x80, 0x9f) && continuation (i + 2))
            i += 3;
        else if (c == 0xf0 && continuation (i + 1, 0x90) && continuation (i + 2) && continuation (i + 3))
            i += 4;
        else if (c >= 0xf1 && c <= 0xf3 && continuation (i + 1) && continuation (i + 2) && continuation (i + 3))
            i += 4;
        else if (c == 0xf4 && continuation (i + 1, 0x80, 0x8f) && continuation (i + 2) && continuation (i + 3))
            i += 4;
        else
            return false;
    }
    return true;
}

// The document in the bytes (the text ends at a zero byte), or nullptr. Besides strict UTF-8, the text
// may not hold a processing instruction anywhere but in its opening declaration: the framework's parser
// spins for ever on one inside an element that some text follows ("<r><??>0"), and no writer of ours puts
// one there.
inline std::unique_ptr<juce::XmlElement> parseForeignXml (const char* bytes, std::size_t size)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()) || ! isStrictUtf8 (bytes, size))
        return nullptr;
    const auto text = juce::String::fromUTF8 (bytes, static_cast<int> (size));
    const auto start = text.trimStart();
    const auto body = start.startsWith ("<?xml") ? start.fromFirstOccurrenceOf ("?>", false, false) : start;
    if (body.contains ("<?"))
        return nullptr;
    return juce::parseXML (text);
}
