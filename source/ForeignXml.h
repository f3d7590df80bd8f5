#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Parses XML that comes from outside the program (a host's project, a preset file). Such a text may not
// hold a processing instruction anywhere but in its opening declaration: the framework's parser spins
// for ever on one inside an element that some text follows ("<r><??>0"), and no writer of ours puts one
// there.
inline std::unique_ptr<juce::XmlElement> parseForeignXml (const juce::String& text)
{
    const auto body = text.trimStart().startsWith ("<?xml") ? text.trimStart().fromFirstOccurrenceOf ("?>", false, false)
                                                            : text;
    if (body.contains ("<?"))
        return nullptr;
    return juce::parseXML (text);
}
