// User preset files: the per-user folder, its listing, the file format, loading and saving.
#include "ForeignXml.h"
#include "OutsideFile.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::String kRootTag { "OrbisPreset" };
const juce::String kParamTag { "param" };
const juce::String kProduct { "Tarn 480" };
const juce::String kExtension { ".oapreset" };

// Power and send use belong to the session, not to the sound: a preset file neither stores nor sets them.
bool fileSkips (const juce::String& id)
{
    return id == "bypass" || id == "wetonly";
}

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

juce::File KestrelProcessor::userDir()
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

juce::Array<juce::File> KestrelProcessor::userFiles()
{
    auto files = userDir().findChildFiles (juce::File::findFiles, false, "*" + kExtension);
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

void KestrelProcessor::applyUserFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    const auto root = presetRoot (file);
    if (root == nullptr || root->getStringAttribute ("product") != kProduct)
        return;

    auto values = fileEntries (*root);
    for (auto it = values.begin(); it != values.end();)
        it = fileSkips (it->first) ? values.erase (it) : std::next (it);

    fileValues = values;
    applyValues (values, file.getFileNameWithoutExtension(), file.getFullPathName());
}

juce::File KestrelProcessor::proposedUserFile() const
{
    const auto name = factoryIndex() == 0 ? juce::String ("My Preset") : presetName();
    return userDir().getChildFile (name + kExtension);
}

bool KestrelProcessor::saveUserFile (const juce::File& chosen)
{
    // Whatever the user typed after the last dot is taken for an extension, and a name without one gets it.
    const auto target = chosen.getSiblingFile (chosen.getFileName().upToLastOccurrenceOf (".", false, false)
                                               + kExtension);

    juce::XmlElement root (kRootTag);
    root.setAttribute ("product", kProduct);
    root.setAttribute ("version", "1");
    k_presets::ValueMap written;
    for (const auto* p : soundParams)
    {
        if (fileSkips (p->paramID))
            continue;
        const float value = p->convertFrom0to1 (p->getValue());
        auto* child = root.createNewChildElement (kParamTag);
        child->setAttribute ("id", p->paramID);
        child->setAttribute ("value", static_cast<double> (value));
        written[p->paramID] = value;
    }

    target.getParentDirectory().createDirectory();
    // Written beside the target and moved over it, so a failed write never leaves half a preset behind.
    const juce::TemporaryFile temp (target);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return false;
        root.writeTo (out, {});
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    if (! temp.overwriteTargetFileWithTemporary())
        return false;

    fileValues = written;
    setPresetIdentity (target.getFileNameWithoutExtension(), target.getFullPathName());
    return true;
}

void KestrelProcessor::refreshFileValues (const juce::String& path)
{
    fileValues.clear();
    // Only a full path names a file; a damaged project may hold anything else.
    if (! juce::File::isAbsolutePath (path))
        return;

    if (const auto root = presetRoot (juce::File (path)))
        fileValues = fileEntries (*root);
}
