// The VST3 built for Windows against the one built for Linux, each loaded through the framework's hosting
// on its own system: every program renders the same output sample for sample at 44.1 and 48 kHz, and each
// side's state blocks and factory preset files restore, on the other side, what they restore on their own.
// The Windows tests run this program on both sides through a folder they share (TARN_EXCHANGE_DIR): each
// side first writes its renders and state blocks there (Vst3Exchange.WritesThisSide), then reads the
// other side's (Vst3Exchange.MatchesOtherSide). Run without that folder, the tests skip.
#include "HostedLoader.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <vector>

namespace
{
#if JUCE_WINDOWS
constexpr const char* kThisSide = "windows";
constexpr const char* kOtherSide = "linux";
#else
constexpr const char* kThisSide = "linux";
constexpr const char* kOtherSide = "windows";
#endif
constexpr int kBlock = 256;
constexpr int kPrograms = 6;
constexpr double kRates[] { 44100.0, 48000.0 };
constexpr double kStateRate = 48000.0;
constexpr float kTolerance = 1.0e-6f;

juce::File exchangeFolder()
{
    const char* given = std::getenv ("TARN_EXCHANGE_DIR");
    return given != nullptr && *given != 0 ? juce::File (given) : juce::File();
}

juce::File sideFolder (const char* side)
{
    return exchangeFolder().getChildFile (side);
}

// A noise burst, silence and a click, the same on both sides (the framework's generator is seeded).
std::vector<float> testInput (double rate)
{
    std::vector<float> x (static_cast<size_t> (rate * 0.6), 0.0f);
    juce::Random random (480);
    for (size_t i = 0; i < static_cast<size_t> (rate * 0.1); ++i)
        x[i] = random.nextFloat() * 1.2f - 0.6f;
    x[static_cast<size_t> (rate * 0.3)] = 0.8f;
    return x;
}

std::unique_ptr<juce::AudioPluginInstance> prepared (double rate)
{
    auto plugin = load (Format::vst3, rate, kBlock);
    if (plugin == nullptr)
        return nullptr;
    plugin->setPlayConfigDetails (2, 2, rate, kBlock);
    plugin->prepareToPlay (rate, kBlock);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    return plugin;
}

// The sound of one case: a program, with the mix and the first machine's decay away from their defaults.
void setCase (juce::AudioPluginInstance& plugin, int program)
{
    const std::pair<const char*, float> values[] {
        { "Program", static_cast<float> (program) / (kPrograms - 1) },
        { "Mix", 0.7f },
        { "Decay", 0.3f + 0.1f * static_cast<float> (program) },
    };
    for (const auto& [name, value] : values)
    {
        auto* p = findParameter (plugin, name);
        ASSERT_NE (p, nullptr) << name;
        p->setValueNotifyingHost (value);
    }
}

// Stereo output of the input on both channels, interleaved.
std::vector<float> render (juce::AudioPluginInstance& plugin, double rate)
{
    const auto input = testInput (rate);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < input.size(); start += kBlock)
    {
        buffer.clear();
        const auto n = std::min<size_t> (kBlock, input.size() - start);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, static_cast<int> (n));
        plugin.processBlock (buffer, midi);
        for (size_t i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                out.push_back (buffer.getSample (ch, static_cast<int> (i)));
    }
    return out;
}

std::vector<float> readFloats (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    std::vector<float> x (bytes.getSize() / sizeof (float));
    std::memcpy (x.data(), bytes.getData(), x.size() * sizeof (float));
    return x;
}

// The largest difference, or infinity when the lengths differ.
float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return std::numeric_limits<float>::infinity();
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

juce::String renderName (int program, double rate)
{
    return "render-" + juce::String (program) + "-" + juce::String (static_cast<int> (rate)) + ".f32";
}

// Every parameter's normalised value, one line each.
juce::String parameterValues (juce::AudioPluginInstance& plugin)
{
    juce::String text;
    for (auto* p : plugin.getParameters())
        text << p->getName (64) << "=" << juce::String (p->getValue(), 7) << "\n";
    return text;
}

// The plug-in's own state block inside what the VST3 host keeps for it.
juce::MemoryBlock componentState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState, block;
    plugin.getStateInformation (hostState);
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
        if (const auto* component = xml->getChildByName ("IComponent"))
            block.fromBase64Encoding (component->getAllSubText());
    return block;
}

bool applyPresetFile (juce::AudioPluginInstance& plugin, const juce::File& file)
{
    juce::MemoryBlock bytes;
    return file.loadFileAsData (bytes) && applyVst3PresetFile (plugin, bytes);
}

class Vst3Exchange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (exchangeFolder() == juce::File())
            GTEST_SKIP() << "run by the Windows tests, which give both sides a folder to share";
    }
};
} // namespace

TEST_F (Vst3Exchange, WritesThisSide)
{
    const auto folder = sideFolder (kThisSide);
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    for (const double rate : kRates)
        for (int program = 0; program < kPrograms; ++program)
        {
            auto plugin = prepared (rate);
            ASSERT_NE (plugin, nullptr) << "could not load " << vst3Bundle();
            setCase (*plugin, program);
            const auto out = render (*plugin, rate);
            ASSERT_TRUE (folder.getChildFile (renderName (program, rate)).replaceWithData (out.data(), out.size() * sizeof (float)));
            if (rate == kStateRate)
            {
                juce::MemoryBlock state;
                plugin->getStateInformation (state);
                const auto stem = "state-" + juce::String (program);
                ASSERT_TRUE (folder.getChildFile (stem + ".bin").replaceWithData (state.getData(), state.getSize()));
                // The parameters as the block restores them here (a choice's value falls on its step).
                auto restored = prepared (rate);
                ASSERT_NE (restored, nullptr);
                restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
                juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
                ASSERT_TRUE (folder.getChildFile (stem + ".txt").replaceWithText (parameterValues (*restored), false, false, "\n"));
            }
        }
}

TEST_F (Vst3Exchange, MatchesOtherSide)
{
    const auto other = sideFolder (kOtherSide);
    ASSERT_TRUE (other.isDirectory()) << "the " << kOtherSide << " side wrote nothing in " << other.getFullPathName();

    // The same output, sample for sample.
    for (const double rate : kRates)
        for (int program = 0; program < kPrograms; ++program)
        {
            const auto theirs = readFloats (other.getChildFile (renderName (program, rate)));
            const auto ours = readFloats (sideFolder (kThisSide).getChildFile (renderName (program, rate)));
            ASSERT_FALSE (ours.empty());
            const auto largest = largestDifference (ours, theirs);
            std::cout << "program " << program << " at " << rate << " Hz: " << ours.size() / 2
                      << " frames, largest difference from the " << kOtherSide << " VST3 " << largest << "\n";
            EXPECT_LE (largest, kTolerance) << "program " << program << " at " << rate << " Hz";
        }

    // The other side's state blocks restore the same parameters, and the sound this side makes for them.
    for (int program = 0; program < kPrograms; ++program)
    {
        SCOPED_TRACE ("state block of program " + std::to_string (program));
        const auto stem = "state-" + juce::String (program);
        juce::MemoryBlock state;
        ASSERT_TRUE (other.getChildFile (stem + ".bin").loadFileAsData (state));
        auto restored = prepared (kStateRate);
        ASSERT_NE (restored, nullptr);
        restored->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (parameterValues (*restored), other.getChildFile (stem + ".txt").loadFileAsString());
        const auto ours = readFloats (sideFolder (kThisSide).getChildFile (renderName (program, kStateRate)));
        EXPECT_LE (largestDifference (render (*restored, kStateRate), ours), kTolerance);
    }

    // The other side's factory preset files set what this side's own files set.
    const juce::File theirPresets (builtOrGiven ("TARN_OTHER_VST3_PRESETS_DIR", ""));
    const juce::File ourPresets (builtOrGiven ("TARN_VST3_PRESETS_DIR", TARN_VST3_PRESETS_DIR));
    const auto files = theirPresets.findChildFiles (juce::File::findFiles, false, "*.vstpreset");
    EXPECT_EQ (files.size(), 43) << theirPresets.getFullPathName();
    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        auto fromTheirs = prepared (kStateRate);
        auto fromOurs = prepared (kStateRate);
        ASSERT_TRUE (fromTheirs != nullptr && fromOurs != nullptr);
        ASSERT_TRUE (applyPresetFile (*fromTheirs, file));
        ASSERT_TRUE (applyPresetFile (*fromOurs, ourPresets.getChildFile (file.getFileName())));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (parameterValues (*fromTheirs), parameterValues (*fromOurs));
        const auto state = componentState (*fromTheirs);
        EXPECT_GT (state.getSize(), 0u);
        EXPECT_TRUE (state == componentState (*fromOurs));
    }
}
