/*
 * Reads a user preset's XML into parameter values by id, after telling apart a missing file,
 * unparsable XML and a wrong root tag or product, in that order, each thrown as a Failure that
 * starts with the path.
 */
#include "PresetFile.h"

#include "Failure.h"

#include <cmath>

namespace render
{
k_presets::ValueMap readPresetFile (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    if (! file.existsAsFile())
        throw Failure (path + ": no such preset file");
    const auto xml = juce::XmlDocument::parse (file);
    if (xml == nullptr)
        throw Failure (path + ": not a preset file (no XML in it)");
    if (! xml->getTagName().equalsIgnoreCase ("OrbisPreset") || xml->getStringAttribute ("product") != "Tarn 480")
        throw Failure (path + ": not a Tarn 480 preset file");

    k_presets::ValueMap values;
    for (const auto* child : xml->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("param"))
            continue;
        const double value = child->getDoubleAttribute ("value", 0.0);
        const auto id = child->getStringAttribute ("id");
        // Power and send use belong to the session, not to the sound: a preset never moves them.
        if (! std::isfinite (value) || id == "bypass" || id == "wetonly")
            continue;
        // Assignment overwrites, so when an id occurs twice the later entry wins.
        values[id] = static_cast<float> (value);
    }
    return values;
}
} // namespace render
