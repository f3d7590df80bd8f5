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

// A file read as a preset: its root when it parses with the preset root's tag in any letter case, and
// otherwise why not. The file must be UTF-8 (a byte order mark aside): the framework's parser, handed a
// file, walks a malformed sequence at its end past the buffer, and such a file is no preset anyway.
struct Reading
{
    std::unique_ptr<juce::XmlElement> root;
    user_presets::Fitness fitness;
};

Reading readPreset (const juce::File& file)
{
    using user_presets::Fitness;
    juce::MemoryBlock bytes;
    switch (outside_file::read (file, bytes))
    {
        case outside_file::Problem::none: break;
        // Far larger than any preset: someone else's file.
        case outside_file::Problem::tooLarge: return { nullptr, Fitness::foreign };
        default: return { nullptr, Fitness::unreadable };
    }
    const auto* text = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        size -= 3;
    }

    auto root = parseForeignXml (text, size);
    if (root == nullptr)
        return { nullptr, Fitness::damaged };
    if (! root->getTagName().equalsIgnoreCase (kRootTag))
        return { nullptr, Fitness::foreign };
    const auto fitness = root->getStringAttribute ("product") == kProduct ? Fitness::usable : Fitness::foreign;
    return { std::move (root), fitness };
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

Fitness check (const juce::File& file)
{
    return readPreset (file).fitness;
}

juce::String describe (Fitness fitness)
{
    switch (fitness)
    {
        case Fitness::usable: return "a Tarn 480 preset";
        case Fitness::foreign: return "not a Tarn 480 preset";
        case Fitness::damaged: return "damaged";
        case Fitness::unreadable: return "unreadable";
    }
    return {};
}

juce::Array<juce::File> usable (const juce::Array<juce::File>& files)
{
    juce::Array<juce::File> fit;
    for (const auto& f : files)
        if (check (f) == Fitness::usable)
            fit.add (f);
    return fit;
}

std::optional<k_presets::ValueMap> load (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return std::nullopt;

    const auto reading = readPreset (file);
    if (reading.fitness != Fitness::usable)
        return std::nullopt;

    auto values = fileEntries (*reading.root);
    for (auto it = values.begin(); it != values.end();)
        it = storesParameter (it->first) ? std::next (it) : values.erase (it);
    return values;
}

k_presets::ValueMap entries (const juce::File& file)
{
    if (const auto reading = readPreset (file); reading.root != nullptr)
        return fileEntries (*reading.root);
    return {};
}

bool nameless (const juce::String& name)
{
    return name.removeCharacters (".").trim().isEmpty();
}

namespace
{
// A name without what follows its last dot.
juce::String stem (const juce::String& name)
{
    return name.upToLastOccurrenceOf (".", false, false);
}
} // namespace

juce::String illegalCharacters()
{
#if JUCE_WINDOWS
    return "\\/:*?\"<>|";
#elif JUCE_MAC
    return "/:";
#else
    return "/";
#endif
}

juce::String legalName (const juce::String& name)
{
    auto legal = name;
    for (const auto c : illegalCharacters())
        legal = legal.replaceCharacter (c, '-');
    return legal;
}

std::optional<SaveTarget> saveTarget (const juce::File& chosen)
{
    // The folder the name was typed in: the user folder for anything inside it, otherwise the deepest
    // folder of the path that exists (the dialog only shows folders that do).
    const auto presets = folder();
    auto base = chosen.getParentDirectory();
    if (chosen.isAChildOf (presets))
        base = presets;
    else
        while (! base.isDirectory() && base != base.getParentDirectory())
            base = base.getParentDirectory();

    // Only the last part of a typed path can carry an extension.
    const auto path = chosen.getRelativePathFrom (base);
    const int last = path.lastIndexOfChar (juce::File::getSeparatorChar()) + 1;
    const auto typed = path.substring (0, last) + stem (path.substring (last));
    const auto name = legalName (typed);
    if (nameless (name))
        return std::nullopt;
    return SaveTarget { base.getChildFile (name + kExtension), typed, name != typed };
}

juce::File named (const juce::String& name)
{
    return folder().getChildFile (name + kExtension);
}

juce::String proposedName (const juce::String& name, const juce::String& fallback)
{
    auto proposed = name.trim();
    while (proposed.endsWithIgnoreCase (kExtension))
        proposed = proposed.dropLastCharacters (kExtension.length()).trimEnd();
    return nameless (proposed) ? fallback : proposed;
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

    // A folder under the preset's name is never replaced (not every system's replace refuses one).
    if (file.isDirectory())
        return std::nullopt;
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
