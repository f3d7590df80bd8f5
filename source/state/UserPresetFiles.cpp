#include "UserPresetFiles.h"

#include "ForeignXml.h"
#include "OutsideFile.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::String kRootTag { "OrbisPreset" };
const juce::String kParamTag { "param" };
const juce::String kProduct { "Tarn 480" };
const juce::String kExtension { ".oapreset" };

// The "param" entries of a preset root (any letter case), id to value; a later duplicate wins. A value
// that is no finite float (not a number, infinite, or too large for a float) is left out: the parameter
// then takes its default, and the modified mark compares with that default too.
k_presets::ValueMap fileEntries (const juce::XmlElement& root)
{
    k_presets::ValueMap values;
    for (const auto* child : root.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase (kParamTag))
            continue;
        const auto value = static_cast<float> (child->getDoubleAttribute ("value", 0.0));
        if (std::isfinite (value))
            values[child->getStringAttribute ("id")] = value;
    }
    return values;
}

// The root of a file that parses, when its tag is the preset root in any letter case. The file must be
// UTF-8 (a byte order mark aside): the framework's parser, handed a file, walks a malformed sequence at
// its end past the buffer, and such a file is no preset anyway.
std::unique_ptr<juce::XmlElement> presetRoot (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (outside_file::read (file, bytes) != outside_file::Problem::none)
        return nullptr;
    const auto* text = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        size -= 3;
    }

    auto root = parseForeignXml (text, size);
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (kRootTag))
        return nullptr;
    return root;
}
} // namespace

namespace user_presets
{
juce::File folder()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
#if JUCE_MAC
    const auto base = home.getChildFile ("Library/Audio/Presets");
#elif JUCE_WINDOWS
    const auto base = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
#else
    const auto base = home.getChildFile (".local/share");
#endif
    return base.getChildFile ("ORBIS AUDIO").getChildFile ("Tarn 480");
}

juce::Array<juce::File> list()
{
    auto files = folder().findChildFiles (juce::File::findFiles, false, "*" + kExtension);
    // A FIFO or a device under a preset's name is no preset: the menu does not offer it.
    files.removeIf ([] (const juce::File& f) { return ! outside_file::isRegular (f); });
    // Names that differ only in letter case (possible on this system) still come out in a fixed order.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        const auto& pa = a.getFullPathName();
        const auto& pb = b.getFullPathName();
        const int order = pa.compareIgnoreCase (pb);
        return order != 0 ? order < 0 : pa.compare (pb) < 0;
    });
    return files;
}

bool storesParameter (const juce::String& id)
{
    return id != "bypass" && id != "wetonly";
}

std::optional<k_presets::ValueMap> load (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return std::nullopt;

    const auto root = presetRoot (file);
    if (root == nullptr || root->getStringAttribute ("product") != kProduct)
        return std::nullopt;

    auto values = fileEntries (*root);
    for (auto it = values.begin(); it != values.end();)
        it = storesParameter (it->first) ? std::next (it) : values.erase (it);
    return values;
}

k_presets::ValueMap entries (const juce::File& file)
{
    if (const auto root = presetRoot (file))
        return fileEntries (*root);
    return {};
}

namespace
{
// The part of a chosen file's name that names the preset: everything before its last dot.
juce::String stem (const juce::File& chosen)
{
    return chosen.getFileName().upToLastOccurrenceOf (".", false, false);
}
} // namespace

juce::File target (const juce::File& chosen)
{
    return chosen.getSiblingFile (stem (chosen) + kExtension);
}

juce::File named (const juce::String& name)
{
    return folder().getChildFile (name + kExtension);
}

namespace
{
bool blankOrDots (const juce::String& name)
{
    return name.removeCharacters (".").trim().isEmpty();
}
} // namespace

bool namesPreset (const juce::File& chosen)
{
    return ! blankOrDots (stem (chosen));
}

juce::String proposedName (const juce::String& name, const juce::String& fallback)
{
    auto proposed = name.trim();
    while (proposed.endsWithIgnoreCase (kExtension))
        proposed = proposed.dropLastCharacters (kExtension.length()).trimEnd();
    return blankOrDots (proposed) ? fallback : proposed;
}

std::optional<k_presets::ValueMap> write (const juce::File& file,
                                          const std::vector<std::pair<juce::String, float>>& values)
{
    juce::XmlElement root (kRootTag);
    root.setAttribute ("product", kProduct);
    root.setAttribute ("version", "1");
    k_presets::ValueMap written;
    for (const auto& [id, value] : values)
    {
        if (! storesParameter (id))
            continue;
        auto* child = root.createNewChildElement (kParamTag);
        child->setAttribute ("id", id);
        child->setAttribute ("value", static_cast<double> (value));
        written[id] = value;
    }

    file.getParentDirectory().createDirectory();
    // Written beside the target and moved over it, so a failed write never leaves half a preset behind.
    const juce::TemporaryFile temp (file);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return std::nullopt;
        root.writeTo (out, {});
        out.flush();
        if (out.getStatus().failed())
            return std::nullopt;
    }
    if (! temp.overwriteTargetFileWithTemporary())
        return std::nullopt;
    return written;
}
} // namespace user_presets
