// The factory presets as hosts apply them from their own preset menus: each VST3 preset file through
// the framework's VST3 hosting, and each LV2 preset of the bundle through its LV2 hosting, which lists
// them as the plug-in's programs and restores one with lilv as LV2 hosts do. Either must sound exactly
// like choosing the preset in the plug-in (the offline renderer's --preset does that) and leave the
// preset's name in the state that the editor shows. Damaged or foreign preset data changes nothing.
#include "FactoryPresets.h"
#include "HostedLoader.h"
#include "support/UniqueTemp.h"

#include <unistd.h>
#include <sys/wait.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

using Channels = std::array<std::vector<float>, 2>;

// A noise burst from the first sample (the renderer starts its render at the first sound), silence,
// and a click: the start of each program's sound and of its tail.
Channels testInput()
{
    Channels x;
    juce::Random random (480);
    for (auto& channel : x)
    {
        channel.assign (static_cast<size_t> (kRate * 0.4), 0.0f);
        for (size_t i = 0; i < static_cast<size_t> (kRate * 0.1); ++i)
            channel[i] = random.nextFloat() * 1.2f - 0.6f;
        channel[static_cast<size_t> (kRate * 0.25)] = 0.8f;
    }
    return x;
}

// 32-bit float WAV, the renderer's --float output and its input here.
void writeFloatWav (const juce::File& file, const Channels& x)
{
    juce::MemoryOutputStream out;
    const auto frames = static_cast<juce::uint32> (x[0].size());
    const juce::uint32 dataBytes = frames * 2 * 4;
    out.write ("RIFF", 4);
    out.writeInt (static_cast<int> (4 + 8 + 16 + 8 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3);   // IEEE float
    out.writeShort (2);
    out.writeInt (static_cast<int> (kRate));
    out.writeInt (static_cast<int> (kRate) * 8);
    out.writeShort (8);
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt (static_cast<int> (dataBytes));
    for (juce::uint32 i = 0; i < frames; ++i)
        for (const auto& channel : x)
            out.writeFloat (channel[i]);
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}

Channels readFloatWav (const juce::File& file)
{
    Channels x;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 12)
        return x;
    juce::MemoryInputStream in (bytes, false);
    in.skipNextBytes (12);
    int channels = 0, bits = 0;
    while (in.getNumBytesRemaining() >= 8)
    {
        char id[4];
        in.read (id, 4);
        const auto size = static_cast<juce::int64> (static_cast<juce::uint32> (in.readInt()));
        const auto next = in.getPosition() + size + (size & 1);
        if (std::memcmp (id, "fmt ", 4) == 0)
        {
            in.readShort();
            channels = in.readShort();
            in.skipNextBytes (8);
            in.readShort();
            bits = in.readShort();
        }
        else if (std::memcmp (id, "data", 4) == 0 && channels == 2 && bits == 32)
        {
            for (juce::int64 i = 0; i < size / 8; ++i)
                for (auto& channel : x)
                    channel.push_back (in.readFloat());
            return x;
        }
        in.setPosition (next);
    }
    return x;
}

// What the plug-in gives after its preset menu chose the preset: the offline renderer, which chooses it
// the same way, over the input.
Channels chosen (const juce::File& input, const juce::String& preset)
{
    const auto output = input.getSiblingFile ("chosen.wav");
    const pid_t pid = fork();
    if (pid == 0)
    {
        execl (TARN_RENDER_EXE, TARN_RENDER_EXE, input.getFullPathName().toRawUTF8(), output.getFullPathName().toRawUTF8(),
               "--preset", preset.toRawUTF8(), "--tail", "0", "--float", "--block", "256", "--quiet", static_cast<char*> (nullptr));
        _exit (127);
    }
    int status = 0;
    waitpid (pid, &status, 0);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "tarn480-render --preset \"" << preset << "\"";
    auto x = readFloatWav (output);
    output.deleteFile();
    return x;
}

// The plug-in hosted as an offline render, like the renderer's: prepared after the preset is applied,
// the input fed in blocks and the output taken from the host's latency on.
Channels renderHosted (juce::AudioPluginInstance& plugin, const Channels& input, int latency)
{
    plugin.setNonRealtime (true);
    plugin.setPlayConfigDetails (2, 2, kRate, kBlock);
    plugin.prepareToPlay (kRate, kBlock);
    Channels out;
    const auto length = input[0].size();
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < length + static_cast<size_t> (latency); start += kBlock)
    {
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = start; i < std::min (start + kBlock, length); ++i)
                buffer.setSample (ch, static_cast<int> (i - start), input[static_cast<size_t> (ch)][i]);
        plugin.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kBlock; ++i)
                if (const auto at = start + static_cast<size_t> (i); at >= static_cast<size_t> (latency) && at < length + static_cast<size_t> (latency))
                    out[static_cast<size_t> (ch)].push_back (buffer.getSample (ch, i));
    }
    plugin.releaseResources();
    return out;
}

// The first frame where the two differ, or -1.
long firstDifference (const Channels& a, const Channels& b)
{
    for (size_t ch = 0; ch < 2; ++ch)
        if (a[ch].size() != b[ch].size())
            return 0;
    for (size_t i = 0; i < a[0].size(); ++i)
        if (a[0][i] != b[0][i] || a[1][i] != b[1][i])
            return static_cast<long> (i);
    return -1;
}

// The plug-in's own state block inside what the host keeps for it: the VST3 host keeps the component's
// state in base 64 inside its XML; the LV2 host keeps lilv's text of the state, in which the plug-in's
// property holds the block as a chunk of bytes, in base 64.
juce::MemoryBlock pluginState (Format format, const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock block;
    if (format == Format::vst3)
    {
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
            if (const auto* component = xml->getChildByName ("IComponent"))
                block.fromBase64Encoding (component->getAllSubText());
        return block;
    }
    const auto text = hostState.toString();
    // In quotes, long ones (three) when the text runs over several lines.
    const auto quoted = text.fromFirstOccurrenceOf ("#state>", false, false).trimStart();
    const auto value = quoted.trimCharactersAtStart ("\"").upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryOutputStream decoded (block, false);
    juce::Base64::convertFromBase64 (decoded, value.removeCharacters (" \t\r\n"));
    return block;
}

juce::String presetIn (Format format, juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto block = pluginState (format, hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    return xml == nullptr ? "(no state)" : xml->getStringAttribute ("preset", "(no preset name)");
}

juce::String vst3Presets()
{
    return builtOrGiven ("TARN_VST3_PRESETS_DIR", TARN_VST3_PRESETS_DIR);
}

juce::File vst3PresetFile (const char* name)
{
    return juce::File (vst3Presets()).getChildFile (juce::String (name) + ".vstpreset");
}

// One plug-in type per format, found once: each test makes fresh instances of it.
class HostPresets : public ::testing::TestWithParam<Format>
{
protected:
    static void SetUpTestSuite()
    {
        folder = uniqueTempFolder ("tarn-host-presets");
        folder.createDirectory();
        input = testInput();
        writeFloatWav (inputFile(), input);
    }

    static void TearDownTestSuite()
    {
        folder.deleteRecursively();
        types.clear();
        references.clear();
    }

    static juce::File inputFile() { return folder.getChildFile ("input.wav"); }

    std::unique_ptr<juce::AudioPluginInstance> fresh()
    {
        auto& type = types[GetParam()];
        if (type.format == nullptr)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            if (GetParam() == Format::vst3)
            {
                type.format = std::make_unique<juce::VST3PluginFormat>();
                type.format->findAllTypesForFile (found, vst3Bundle());
            }
            else
            {
                type.format = std::make_unique<juce::LV2PluginFormat>();
                const juce::File bundle (lv2Bundle());
                type.format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false);
                type.format->findAllTypesForFile (found, TARN_LV2_URI);
            }
            if (found.isEmpty())
                return nullptr;
            type.description = *found[0];
        }
        juce::String error;
        auto plugin = type.format->createInstanceFromDescription (type.description, kRate, kBlock, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        if (plugin != nullptr && type.latency < 0)
        {
            // A VST3 plug-in announces its latency through the host's message loop, an LV2 plug-in on
            // its latency port when it runs.
            plugin->setPlayConfigDetails (2, 2, kRate, kBlock);
            plugin->prepareToPlay (kRate, kBlock);
            juce::AudioBuffer<float> silence (2, kBlock);
            silence.clear();
            juce::MidiBuffer midi;
            plugin->processBlock (silence, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
            type.latency = plugin->getLatencySamples();
            plugin->releaseResources();
            plugin = type.format->createInstanceFromDescription (type.description, kRate, kBlock, error);
        }
        return plugin;
    }

    int latency() { return types[GetParam()].latency; }

    // Applies factory row index as the host's preset menu does; false when the host refused it.
    bool applyHostPreset (juce::AudioPluginInstance& plugin, int index)
    {
        const auto* name = k_presets::kPresets[static_cast<size_t> (index)].name;
        if (GetParam() == Format::lv2)
        {
            // The host lists the presets in the order lilv gives them.
            for (int program = 0; program < plugin.getNumPrograms(); ++program)
                if (plugin.getProgramName (program) == name)
                {
                    plugin.setCurrentProgram (program);
                    return plugin.getCurrentProgram() == program;
                }
            return false;
        }
        juce::MemoryBlock file;
        if (! vst3PresetFile (name).loadFileAsData (file))
            return false;
        return applyVst3PresetFile (plugin, file);
    }

    struct Type
    {
        std::unique_ptr<juce::AudioPluginFormat> format;
        juce::PluginDescription description;
        int latency = -1;
    };

    static inline std::map<Format, Type> types;
    static inline juce::File folder;
    static inline Channels input;
    static inline std::map<juce::String, Channels> references;   // by preset, for both formats
};

TEST_P (HostPresets, EachFactoryPresetSoundsAsChosenAndNamesItself)
{
    for (int i = 0; i < k_presets::kCount; ++i)
    {
        const auto* name = k_presets::kPresets[static_cast<size_t> (i)].name;
        SCOPED_TRACE (name);
        auto plugin = fresh();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (applyHostPreset (*plugin, i));
        EXPECT_EQ (presetIn (GetParam(), *plugin), name);

        const auto hosted = renderHosted (*plugin, input, latency());
        auto& reference = references[name];
        if (reference[0].empty())
            reference = chosen (inputFile(), name);
        ASSERT_EQ (reference[0].size(), input[0].size());
        EXPECT_EQ (firstDifference (hosted, reference), -1);
    }
}

// Damaged or foreign preset data leaves the plug-in as it was, whatever the host makes of it.
TEST_P (HostPresets, DamagedOrForeignPresetDataChangesNothing)
{
    auto plugin = fresh();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (applyHostPreset (*plugin, 1));
    juce::MemoryBlock before;
    plugin->getStateInformation (before);
    ASSERT_EQ (presetIn (GetParam(), *plugin), k_presets::kPresets[1].name);

    // Another preset's data, damaged in the ways a file or a host's copy gets damaged.
    const int other = k_presets::kCount - 1;
    std::vector<std::pair<juce::String, juce::MemoryBlock>> damaged;
    if (GetParam() == Format::vst3)
    {
        juce::MemoryBlock file;
        ASSERT_TRUE (vst3PresetFile (k_presets::kPresets[static_cast<size_t> (other)].name).loadFileAsData (file));
        const auto at = [&file] (size_t offset) { return static_cast<char*> (file.getData()) + offset; };
        const auto listOffset = static_cast<size_t> (juce::ByteOrder::littleEndianInt64 (at (40)));
        const auto componentSize = static_cast<size_t> (juce::ByteOrder::littleEndianInt64 (at (listOffset + 8 + 12)));

        damaged.emplace_back ("cut short", juce::MemoryBlock (file.getData(), file.getSize() - 30));
        damaged.emplace_back ("cut in the header", juce::MemoryBlock (file.getData(), 20));
        damaged.emplace_back ("empty", juce::MemoryBlock());
        auto copy = file;
        static_cast<char*> (copy.getData())[8 + 31] ^= 1;   // the class ID's last hex digit
        damaged.emplace_back ("another plug-in's class", copy);
        copy = file;
        const juce::int64 half = static_cast<juce::int64> (componentSize / 2);
        std::memcpy (static_cast<char*> (copy.getData()) + listOffset + 8 + 12, &half, 8);
        damaged.emplace_back ("state chunk cut in half", copy);
        copy = file;
        std::memset (static_cast<char*> (copy.getData()) + 48, 'x', 4);
        damaged.emplace_back ("state chunk overwritten", copy);
        copy = file;
        const juce::int64 beyond = static_cast<juce::int64> (file.getSize());
        std::memcpy (static_cast<char*> (copy.getData()) + listOffset + 8 + 4, &beyond, 8);
        damaged.emplace_back ("state chunk beyond the end", copy);
        juce::MemoryBlock noise (file.getSize());
        juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());
        damaged.emplace_back ("noise", noise);
        for (const auto& [what, bytes] : damaged)
        {
            SCOPED_TRACE (what);
            applyVst3PresetFile (*plugin, bytes);
            juce::MemoryBlock after;
            plugin->getStateInformation (after);
            EXPECT_EQ (after, before);
        }
        return;
    }

    // LV2: the host's copy of the state, its port values as they are, with the plug-in's block damaged or
    // replaced (another preset's cut short among them).
    ASSERT_TRUE (applyHostPreset (*plugin, other));
    juce::MemoryBlock otherState;
    plugin->getStateInformation (otherState);
    plugin->setStateInformation (before.getData(), static_cast<int> (before.getSize()));
    juce::MemoryBlock check;
    plugin->getStateInformation (check);
    ASSERT_EQ (check, before);

    // The block's base 64, put on one line, as lilv reads it too.
    const auto base64 = [] (const juce::MemoryBlock& bytes) { return juce::Base64::toBase64 (bytes.getData(), bytes.getSize()); };
    const auto value = base64 (pluginState (Format::lv2, before));
    const auto written = before.toString().fromFirstOccurrenceOf ("#state>", false, false).trimStart()
                             .trimCharactersAtStart ("\"").upToFirstOccurrenceOf ("\"", false, false);
    const auto text = before.toString().replace (written, value);
    ASSERT_TRUE (text.contains (value));
    const auto otherValue = base64 (pluginState (Format::lv2, otherState));
    ASSERT_NE (otherValue, value);
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OtherPlugin"), foreign);
    const std::pair<const char*, juce::String> replacements[] = {
        { "cut short", otherValue.dropLastCharacters (otherValue.length() / 2) },
        { "not base 64", "not a state at all" },
        { "empty", "" },
        { "another plug-in's block", base64 (foreign) },
        { "a block of zeros", base64 (juce::MemoryBlock (2000, true)) },
    };
    for (const auto& [what, replacement] : replacements)
    {
        SCOPED_TRACE (what);
        const auto bad = text.replace (value, replacement);
        plugin->setStateInformation (bad.toRawUTF8(), static_cast<int> (bad.getNumBytesAsUTF8()));
        juce::MemoryBlock after;
        plugin->getStateInformation (after);
        EXPECT_EQ (after, before);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostPresets, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& info) { return std::string (formatName (info.param)); });

// The host's preset menus: the bundle's description lists exactly the factory presets, in the factory
// order, and the LV2 host offers each once (in the order lilv gives them); the VST3 preset folder holds
// one file per factory preset and nothing else.
TEST (HostPresetMenus, ListTheFactoryPresetsAndNothingElse)
{
    juce::StringArray factory;
    for (const auto& row : k_presets::kPresets)
        factory.add (row.name);

    // The labels of the statements that describe presets (the others name the plug-in, its window and the
    // presets' categories).
    juce::StringArray described;
    const juce::File bundle (lv2Bundle());
    bool inPreset = false;
    for (const auto& line : juce::StringArray::fromLines (bundle.getChildFile ("manifest.ttl").loadFileAsString()))
    {
        if (line.trim().isEmpty())
            inPreset = false;
        else if (line.trim() == "a pset:Preset ;")
            inPreset = true;
        else if (inPreset && line.trim().startsWith ("rdfs:label "))
            described.add (line.fromFirstOccurrenceOf ("\"", false, false).upToLastOccurrenceOf ("\"", false, false));
    }
    EXPECT_EQ (described.joinIntoString (" | "), factory.joinIntoString (" | "));

    juce::LV2PluginFormat lv2;
    lv2.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false);
    juce::OwnedArray<juce::PluginDescription> found;
    lv2.findAllTypesForFile (found, TARN_LV2_URI);
    ASSERT_EQ (found.size(), 1);
    juce::String error;
    const auto plugin = lv2.createInstanceFromDescription (*found[0], kRate, kBlock, error);
    ASSERT_NE (plugin, nullptr) << error;
    juce::StringArray listed;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        listed.add (plugin->getProgramName (i));
    listed.sort (false);
    auto sorted = factory;
    sorted.sort (false);
    EXPECT_EQ (listed.joinIntoString (" | "), sorted.joinIntoString (" | "));

    juce::StringArray files;
    for (const auto& file : juce::File (vst3Presets()).findChildFiles (juce::File::findFiles, false))
        files.add (file.getFileName());
    files.sort (false);
    juce::StringArray expected;
    for (const auto& name : sorted)
        expected.add (name + ".vstpreset");
    EXPECT_EQ (files.joinIntoString (" | "), expected.joinIntoString (" | "));
}
} // namespace
