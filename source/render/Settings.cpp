#include "Settings.h"

#include "Failure.h"
#include "Text.h"
#include "OutsideFile.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "state/UserPresetFiles.h"

#include <algorithm>

namespace render
{
namespace
{
std::string validIds()
{
    juce::StringArray ids;
    for (const char* id : params::kIds)
        ids.add (id);
    return ids.joinIntoString (", ").toStdString();
}

int findPreset (const juce::String& name)
{
    if (const int exact = k_presets::indexOf (name); exact >= 0)
        return exact;
    // Typed on a command line, "big hall 4.5" means the same preset.
    for (int i = 0; i < k_presets::kCount; ++i)
        if (name.equalsIgnoreCase (k_presets::kPresets[static_cast<size_t> (i)].name))
            return i;

    juce::StringArray names;
    for (const auto& p : k_presets::kPresets)
        names.add (quoted (p.name));
    throw Failure ("unknown preset " + quoted (name) + "; valid presets: " + names.joinIntoString (", ").toStdString());
}

// A preset file by its path, or by its name in the user preset folder, with or without the extension.
// Whatever is there by that name counts, so that a folder or a device is named as such below rather than
// reported missing.
juce::File findPresetFile (const juce::String& name)
{
    const auto folder = user_presets::folder();
    for (const auto& candidate : { juce::File::getCurrentWorkingDirectory().getChildFile (name), folder.getChildFile (name),
                                   folder.getChildFile (name + ".oapreset") })
        if (candidate.exists())
            return candidate;
    throw Failure (quoted (name) + ": no such preset file, here or in " + folder.getFullPathName().toStdString());
}

void loadPresetFile (KestrelProcessor& processor, const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    juce::MemoryBlock data;
    const auto problem = outside_file::read (file, data);
    if (problem != outside_file::Problem::none)
        throw Failure (path + ": " + outside_file::describe (problem));
    // A file that the plug-in cannot use changes nothing; one that it loads becomes the current preset.
    processor.presets().applyUserFile (file);
    if (processor.presets().presetFile() != file)
        throw Failure (path + ": not a Tarn 480 preset file");
}

void loadState (KestrelProcessor& processor, const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    juce::MemoryBlock data;
    const auto problem = outside_file::read (file, data);
    if (problem == outside_file::Problem::missing)
        throw Failure (path + ": no such state file");
    if (problem != outside_file::Problem::none)
        throw Failure (path + ": " + outside_file::describe (problem));
    // A restore that does not take the block changes nothing and says nothing; one that does marks the
    // history for reset, which is how an accepted block shows.
    processor.compare().consumeHistoryReset();
    processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    if (! processor.compare().consumeHistoryReset())
        throw Failure (path + ": not a saved Tarn 480 state");
}
} // namespace

k_presets::ValueMap parseSets (const juce::StringArray& tokens)
{
    for (const auto& token : tokens)
    {
        const int eq = token.indexOfChar ('=');
        if (eq <= 0)
            throw Failure ("--set: " + quoted (token) + " is not id=value");
        const auto id = token.substring (0, eq);
        if (std::find_if (params::kIds.begin(), params::kIds.end(), [&] (const char* k) { return id == k; })
            == params::kIds.end())
            throw Failure ("--set: unknown parameter " + quoted (id) + "; valid ids: " + validIds());
        double value = 0.0;
        if (! parseNumber (token.substring (eq + 1), value))
            throw Failure ("--set " + token.toStdString() + ": " + quoted (token.substring (eq + 1)) + " is not a number");
    }
    return k_presets::parseTokens (tokens.joinIntoString (" "));
}

juce::String applySettings (KestrelProcessor& processor, const Options& options)
{
    // Checked before anything changes, so that a bad token stops the run before any work.
    const auto sets = parseSets (options.sets);

    if (options.preset.isNotEmpty())
        processor.presets().applyFactory (findPreset (options.preset));
    else if (options.presetFile.isNotEmpty())
        loadPresetFile (processor, findPresetFile (options.presetFile));
    else if (options.stateFile.isNotEmpty())
        loadState (processor, juce::File::getCurrentWorkingDirectory().getChildFile (options.stateFile));

    for (const auto& [id, value] : sets)
    {
        auto* p = processor.tree.getParameter (id);
        const auto& range = p->getNormalisableRange();
        if (value < range.start || value > range.end)
            throw Failure ("--set " + id.toStdString() + "=" + juce::String (value).toStdString() + ": outside "
                           + juce::String (range.start).toStdString() + " to " + juce::String (range.end).toStdString());
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    if (options.bypass)
        if (auto* power = processor.tree.getParameter ("bypass"))
            power->setValueNotifyingHost (1.0f);

    auto name = processor.presets().presetName();
    if (! options.sets.isEmpty())
        name << " + " << options.sets.joinIntoString (" ");
    return name;
}
} // namespace render
