// Writes the factory presets as VST3 preset files, which hosts list in their own preset menus. Each
// carries the state block that a fresh instance gives its host after the preset is chosen, marked with
// the preset's name, so a host that applies one makes exactly that choice.
//
//   factory-presets --vst3 DIR       one NAME.vstpreset per factory preset
//   factory-presets --states DIR     the bare state blocks, as setStateInformation takes them
//
// The options combine; each folder is emptied of what an earlier run wrote there.
#include "FactoryPresets.h"
#include "PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#if JUCE_VST3_CAN_REPLACE_VST2
 #error "the VST3 component's class ID and state chunk below are those of a plug-in that replaces no VST2"
#endif

namespace
{
struct Preset
{
    juce::String name;
    juce::String slug;        // lower-case letters, digits and dashes, unique
    juce::MemoryBlock state;  // what getStateInformation writes
};

[[noreturn]] void fail (const juce::String& what)
{
    throw std::runtime_error (what.toStdString());
}

// Each preset is chosen on an instance of its own, so that nothing of another preset (the compare
// slot, the preset name) reaches its state.
std::vector<Preset> collectPresets()
{
    std::vector<Preset> presets;
    std::set<juce::String> slugs;
    for (int i = 0; i < k_presets::kCount; ++i)
    {
        KestrelProcessor processor;
        // Without a bypass parameter the VST3 wrapper keeps the bypass in a private section of its
        // state, which the preset files below leave empty.
        if (processor.getBypassParameter() == nullptr)
            fail ("the processor has no bypass parameter, which the VST3 state written here assumes");
        processor.presets().applyFactory (i);
        Preset p;
        p.name = k_presets::kPresets[static_cast<size_t> (i)].name;
        if (processor.presets().presetName() != p.name)
            fail ("choosing \"" + p.name + "\" left the preset \"" + processor.presets().presetName() + "\"");
        p.slug = k_presets::slugOf (p.name);
        if (p.slug.isEmpty() || ! slugs.insert (p.slug).second)
            fail ("\"" + p.name + "\" gives no name of its own for a file or URI");
        processor.getStateInformation (p.state);
        // Marked, the block chooses the preset in a running instance as its preset box would, rather
        // than replacing the whole state (wet only, a locked mix, the other compare slot, undo).
        if (! StateBlock::markAsFactoryPreset (p.state, p.name))
            fail ("the state written for \"" + p.name + "\" is no state block");
        presets.push_back (std::move (p));
    }
    return presets;
}

void write (const juce::File& file, const void* data, size_t size)
{
    if (! file.replaceWithData (data, size))
        fail ("cannot write " + file.getFullPathName());
}

void write (const juce::File& file, const juce::String& text)
{
    if (! file.replaceWithText (text, false, false, "\n"))
        fail ("cannot write " + file.getFullPathName());
}

juce::File emptiedFolder (const juce::String& path, const juce::String& pattern)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    if (! folder.createDirectory())
        fail ("cannot create " + folder.getFullPathName());
    for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, pattern))
        old.deleteFile();
    return folder;
}

// VST3 -----------------------------------------------------------------------------------------------

// The class ID of the framework's VST3 component, which a preset file names: the framework builds it
// from two constants of its own and the manufacturer and plug-in codes. In a file it is written as the
// hexadecimal text of its 16 bytes.
juce::String vst3ClassId()
{
    const auto hex = [] (juce::uint32 n) { return juce::String::toHexString (static_cast<juce::int64> (n)).paddedLeft ('0', 8); };
    return ("ABCDEF01" "9182FAEB" + hex (JucePlugin_ManufacturerCode) + hex (JucePlugin_PluginCode)).toUpperCase();
}

// The component state as the framework's VST3 wrapper writes it for a processor with a bypass
// parameter: the state block, then an empty private section (a zero, its size, which is zero too, and
// the wrapper's mark).
juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& state)
{
    juce::MemoryOutputStream out;
    out.write (state.getData(), state.getSize());
    out.writeInt64 (0);
    out.writeInt64 (0);
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

// A preset file: the header ("VST3", format version 1, the class ID, where the chunk list starts), the
// component state as the one chunk, and the chunk list. Numbers are little-endian.
juce::MemoryBlock vst3PresetFile (const juce::MemoryBlock& state)
{
    const auto classId = vst3ClassId();
    jassert (classId.length() == 32);
    const auto component = vst3ComponentState (state);
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (classId.toRawUTF8(), 32);
    out.writeInt64 (headerSize + static_cast<juce::int64> (component.getSize()));
    out.write (component.getData(), component.getSize());
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerSize);
    out.writeInt64 (static_cast<juce::int64> (component.getSize()));
    return out.getMemoryBlock();
}

// The characters that preset locations must not have in a name.
juce::String fileNameOf (const juce::String& name)
{
    return name.replaceCharacters ("\\*?/:<>|\"", "_________");
}

void writeVst3 (const juce::String& path, const std::vector<Preset>& presets)
{
    const auto folder = emptiedFolder (path, "*.vstpreset");
    std::set<juce::String> names;
    for (const auto& p : presets)
    {
        const auto fileName = fileNameOf (p.name) + ".vstpreset";
        if (! names.insert (fileName.toLowerCase()).second)
            fail ("two presets make the file name " + fileName);
        const auto bytes = vst3PresetFile (p.state);
        write (folder.getChildFile (fileName), bytes.getData(), bytes.getSize());
    }
    std::cout << "factory-presets: " << presets.size() << " VST3 preset files in " << folder.getFullPathName() << "\n";
}

void writeStates (const juce::String& path, const std::vector<Preset>& presets)
{
    const auto folder = emptiedFolder (path, "factory-*");
    for (size_t i = 0; i < presets.size(); ++i)
        write (folder.getChildFile ("factory-" + juce::String (static_cast<int> (i)).paddedLeft ('0', 2) + "-" + presets[i].slug),
               presets[i].state.getData(), presets[i].state.getSize());
}
} // namespace

int main (int argc, char** argv)
{
    juce::String vst3, states;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String option (argv[i]);
        auto* target = option == "--vst3" ? &vst3 : option == "--states" ? &states : nullptr;
        if (target == nullptr || i + 1 >= argc)
        {
            std::cerr << "usage: factory-presets [--vst3 DIR] [--states DIR]\n";
            return 2;
        }
        *target = argv[++i];
    }

    // The processor posts its undo marks to the message thread.
    const juce::ScopedJuceInitialiser_GUI framework;
    try
    {
        const auto presets = collectPresets();
        if (vst3.isNotEmpty())
            writeVst3 (vst3, presets);
        if (states.isNotEmpty())
            writeStates (states, presets);
    }
    catch (const std::exception& e)
    {
        std::cerr << "factory-presets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
