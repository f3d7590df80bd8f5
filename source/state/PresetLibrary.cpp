#include "PresetLibrary.h"

#include "UserPresetFiles.h"

#include <cmath>
#include <limits>

namespace
{
const juce::Identifier kPreset { "preset" };
const juce::Identifier kPresetFile { "presetFile" };
const juce::Identifier kMixLock { "mixlock" };

// A load leaves a parameter alone when it is already this close, so loading twice changes nothing.
constexpr float kApplyTolerance = 1e-6f;
// The modified mark tolerates the rounding of a value that went through the host or a text field.
constexpr float kModifiedTolerance = 1e-4f;

// Wet only is a property of the routing, not of the sound: no preset touches it, and a locked mix stays.
bool presetSkips (const juce::String& id, bool mixLocked)
{
    return id == "bypass" || id == "wetonly" || (mixLocked && id == "mix");
}

// Normalised value a reference asks of p: its own, or the default when the reference does not name p.
float expectedValue (const juce::RangedAudioParameter& p, const k_presets::ValueMap& reference)
{
    const auto it = reference.find (p.paramID);
    return it == reference.end() ? p.getDefaultValue() : p.convertTo0to1 (it->second);
}
} // namespace

Sound PresetLibrary::sound() const
{
    Sound s;
    s.values.reserve (static_cast<size_t> (soundParams.size()));
    for (const auto* p : soundParams)
        s.values.push_back (p->getValue());
    // Settings never given a name are the Default preset's: a snapshot of them says so.
    s.preset = presetName();
    s.presetFile = tree.get (kPresetFile).toString();
    return s;
}

void PresetLibrary::applyValues (const k_presets::ValueMap& values, const juce::String& name, const juce::String& file)
{
    const bool locked = mixLock();
    for (auto* p : soundParams)
    {
        if (presetSkips (p->paramID, locked))
            continue;
        // An infinite value (from a damaged file) counts as absent rather than as the end of the range.
        const auto it = values.find (p->paramID);
        const bool usable = it != values.end() && std::abs (it->second) <= std::numeric_limits<float>::max();
        const float target = usable ? p->convertTo0to1 (it->second) : p->getDefaultValue();
        if (std::abs (p->getValue() - target) <= kApplyTolerance)
            continue;
        p->beginChangeGesture();
        p->setValueNotifyingHost (target);
        p->endChangeGesture();
    }
    setIdentity (name, file);
}

void PresetLibrary::setIdentity (const juce::String& name, const juce::String& file)
{
    tree.set (kPreset, name);
    tree.set (kPresetFile, file);
}

void PresetLibrary::applyFactory (int index)
{
    const auto* preset = k_presets::row (index);
    if (preset == nullptr)
        return;
    reference.clear();
    applyValues (k_presets::parseFactory (index), preset->name, {});
}

int PresetLibrary::factoryIndex() const
{
    if (tree.get (kPresetFile).toString().isNotEmpty())
        return -1;
    return k_presets::indexOf (presetName());
}

juce::String PresetLibrary::presetName() const
{
    const auto name = tree.get (kPreset);
    return name.isVoid() ? juce::String (k_presets::kPresets[0].name) : name.toString();
}

juce::File PresetLibrary::presetFile() const
{
    // Only a full path names a file; anything else in a damaged project names none.
    const auto path = tree.get (kPresetFile).toString();
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

bool PresetLibrary::mixLock() const
{
    return static_cast<bool> (tree.get (kMixLock));
}

int PresetLibrary::stepTarget (int delta, const juce::Array<juce::File>& files) const
{
    const int count = k_presets::kCount + files.size();
    int current = factoryIndex();
    if (current < 0)
    {
        const auto path = presetFile().getFullPathName();
        for (int j = 0; j < files.size(); ++j)
            if (path.isNotEmpty() && files[j].getFullPathName().equalsIgnoreCase (path))
            {
                current = k_presets::kCount + j;
                break;
            }
    }

    // A preset that is in neither list (a deleted file, a renamed preset) steps to either end.
    if (current < 0)
        return delta > 0 ? 0 : count - 1;
    return ((count + delta + current) % count + count) % count;
}

void PresetLibrary::stepPreset (int delta)
{
    // Files that would not load are stepped over: the arrows always reach the next preset.
    const auto files = user_presets::usable (user_presets::list());
    const int target = stepTarget (delta, files);
    if (target < k_presets::kCount)
        applyFactory (target);
    else
        applyUserFile (files[target - k_presets::kCount]);
}

bool PresetLibrary::presetModified() const
{
    const int index = factoryIndex();
    if (index < 0 && reference.empty())
        return false;

    const auto expected = index >= 0 ? k_presets::parseFactory (index) : reference;
    const bool locked = mixLock();
    for (const auto* p : soundParams)
        if (! presetSkips (p->paramID, locked)
            && std::abs (p->getValue() - expectedValue (*p, expected)) > kModifiedTolerance)
            return true;
    return false;
}

void PresetLibrary::applyUserFile (const juce::File& file)
{
    const auto values = user_presets::load (file);
    if (! values)
        return;
    reference = *values;
    applyValues (*values, file.getFileNameWithoutExtension(), file.getFullPathName());
}

juce::File PresetLibrary::proposedUserFile() const
{
    const juce::String fallback ("My Preset");
    return user_presets::named (factoryIndex() == 0 ? fallback : user_presets::proposedName (presetName(), fallback));
}

bool PresetLibrary::saveUserFile (const juce::File& chosen)
{
    const auto save = user_presets::saveTarget (chosen);
    if (! save)
        return false;
    const auto& target = save->file;
    std::vector<std::pair<juce::String, float>> values;
    for (const auto* p : soundParams)
        values.emplace_back (p->paramID, p->convertFrom0to1 (p->getValue()));
    const auto written = user_presets::write (target, values);
    if (! written)
        return false;

    reference = *written;
    setIdentity (target.getFileNameWithoutExtension(), target.getFullPathName());
    return true;
}

juce::File PresetLibrary::currentUserFile() const
{
    const auto file = presetFile();
    return factoryIndex() < 0 && file.existsAsFile() ? file : juce::File();
}

PresetLibrary::FileChange PresetLibrary::renameUserFile (const juce::String& typed, bool replace)
{
    const auto file = currentUserFile();
    const auto name = user_presets::legalName (typed.trim());
    if (file == juce::File() || user_presets::nameless (name))
        return FileChange::refused;
    const auto target = file.getSiblingFile (name + file.getFileExtension());
    // Only the letter case changing is no other preset, on a system that ignores case too.
    const bool sameFile = target.getFullPathName().equalsIgnoreCase (file.getFullPathName());
    if (target.getFullPathName() == file.getFullPathName())
        return FileChange::done;
    if (target.exists() && ! sameFile && ! replace)
        return FileChange::exists;
    if (target.isDirectory() || ! file.moveFileTo (target))
        return FileChange::failed;
    setIdentity (target.getFileNameWithoutExtension(), target.getFullPathName());
    return FileChange::done;
}

PresetLibrary::FileChange PresetLibrary::deleteUserFile()
{
    const auto file = currentUserFile();
    if (file == juce::File())
        return FileChange::refused;
    // To the trash where the system has one, so that a slip can still be undone there.
    if (! file.moveToTrash() && ! file.deleteFile())
        return FileChange::failed;
    return FileChange::done;
}

void PresetLibrary::refreshFileValues (const juce::String& path)
{
    // Only a full path names a file; a damaged project may hold anything else.
    reference = juce::File::isAbsolutePath (path) ? user_presets::entries (juce::File (path)) : k_presets::ValueMap {};
}
