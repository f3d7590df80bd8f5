// Audio through the built bundles: the latency a host compensates, the dry impulse exactly there with
// the reverb's tail behind it, and the bypass passing the input delayed by the same amount.
#include "HostedLoader.h"

#include <cmath>
#include <vector>

namespace
{
struct Rendered
{
    int latency = 0;
    std::vector<float> left, right;
};

// Renders the input (on both channels) through a prepared plug-in in blocks of the given size.
Rendered renderBlocks (juce::AudioPluginInstance& plugin, const std::vector<float>& input, int block)
{
    Rendered out;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < input.size(); start += static_cast<size_t> (block))
    {
        buffer.clear();
        const auto n = std::min<size_t> (static_cast<size_t> (block), input.size() - start);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, static_cast<int> (n));
        plugin.processBlock (buffer, midi);
        out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
    }
    return out;
}

// Prepares at the rate, sets parameters by name (after preparing: the LV2 host rebuilds the instance
// there), and renders the input in blocks of 256.
Rendered renderHosted (Format format, double rate, const std::vector<float>& input,
                       std::initializer_list<std::pair<const char*, float>> normalisedValues)
{
    constexpr int block = 256;
    Rendered out;
    auto plugin = load (format, rate, block);
    if (plugin == nullptr)
    {
        ADD_FAILURE() << "could not load the " << formatName (format) << " bundle";
        return out;
    }
    plugin->setPlayConfigDetails (2, 2, rate, block);
    plugin->prepareToPlay (rate, block);
    // A VST3 plug-in announces its new latency through the host's message loop, as in a DAW.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    for (const auto& [name, value] : normalisedValues)
    {
        auto* p = findParameter (*plugin, name);
        if (p == nullptr)
        {
            ADD_FAILURE() << "no parameter " << name;
            return out;
        }
        p->setValueNotifyingHost (value);
    }

    out = renderBlocks (*plugin, input, block);
    out.latency = plugin->getLatencySamples();
    plugin->releaseResources();
    return out;
}

class HostedAudio : public ::testing::TestWithParam<Format>
{
};

TEST_P (HostedAudio, ReportedLatencyAtEachRate)
{
    // The machine's resampling latency plus the renderer's 4 samples at 48 kHz, scaled to the rate.
    struct Case { double rate; int latency; };
    for (const auto& c : { Case { 44100.0, 29 + 4 }, Case { 48000.0, 0 + 4 }, Case { 96000.0, 52 + 8 } })
    {
        const auto out = renderHosted (GetParam(), c.rate, std::vector<float> (1024, 0.0f), {});
        EXPECT_EQ (out.latency, c.latency) << c.rate;
    }
}

TEST_P (HostedAudio, ImpulseGivesTheDryImpulseAtTheLatencyAndAReverbTail)
{
    constexpr double rate = 44100.0;
    std::vector<float> input (static_cast<size_t> (rate * 2), 0.0f);
    input[100] = 1.0f;
    const auto out = renderHosted (GetParam(), rate, input, {});
    ASSERT_EQ (out.left.size(), input.size());

    // The left channel's first reverb tap comes hundreds of samples later: up to there it is the dry
    // impulse alone, at the default mix's dry gain.
    const auto dryAt = static_cast<size_t> (100 + out.latency);
    for (size_t i = 0; i < dryAt + 200; ++i)
        if (i != dryAt)
            ASSERT_EQ (out.left[i], 0.0f) << i;
    EXPECT_NEAR (out.left[dryAt], 0.8685256f, 1e-6f);

    // Then the tail: present on both sides, and decaying.
    auto energy = [&] (const std::vector<float>& x, double from, double to) {
        double e = 0.0;
        for (auto i = static_cast<size_t> (from * rate); i < static_cast<size_t> (to * rate); ++i)
            e += x[i] * x[i];
        return e;
    };
    EXPECT_GT (energy (out.left, 0.05, 0.5), 1e-4);
    EXPECT_GT (energy (out.right, 0.05, 0.5), 1e-4);
    EXPECT_LT (energy (out.left, 1.5, 2.0), energy (out.left, 0.05, 0.55));
}

TEST_P (HostedAudio, BypassPassesTheInputDelayedByTheLatency)
{
    constexpr double rate = 48000.0;
    std::vector<float> input (static_cast<size_t> (rate * 0.5));
    juce::Random random (3);
    for (auto& v : input)
        v = random.nextFloat() - 0.5f;
    const auto out = renderHosted (GetParam(), rate, input, { { "Bypass", 1.0f } });
    ASSERT_EQ (out.left.size(), input.size());
    ASSERT_GT (out.latency, 0);

    // After the 50 ms fade, the output is the input, delayed.
    for (auto i = static_cast<size_t> (rate * 0.1); i < input.size(); ++i)
    {
        ASSERT_EQ (out.left[i], input[i - static_cast<size_t> (out.latency)]) << i;
        ASSERT_EQ (out.right[i], input[i - static_cast<size_t> (out.latency)]) << i;
    }
}

// A VST3 host that deactivates and re-activates the plug-in (setActive, here through the framework's
// host) hears nothing of the audio before. The LV2 case needs a host that keeps the instance across
// deactivate and activate: Lv2ActivationTest.
TEST (HostedVst3, ReactivationCarriesNothingOfTheAudioBefore)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    auto used = load (Format::vst3, rate, block);
    auto fresh = load (Format::vst3, rate, block);
    ASSERT_TRUE (used != nullptr && fresh != nullptr);
    for (auto* plugin : { used.get(), fresh.get() })
    {
        plugin->setPlayConfigDetails (2, 2, rate, block);
        plugin->prepareToPlay (rate, block);
    }

    std::vector<float> loud (static_cast<size_t> (rate));
    juce::Random random (5);
    for (auto& v : loud)
        v = 1.8f * (random.nextFloat() - 0.5f);
    renderBlocks (*used, loud, block);
    used->releaseResources();
    used->prepareToPlay (rate, block);

    std::vector<float> probe (static_cast<size_t> (rate), 0.0f);
    probe[100] = 0.8f;
    const auto a = renderBlocks (*used, probe, block);
    const auto b = renderBlocks (*fresh, probe, block);
    for (size_t i = 0; i < probe.size(); ++i)
    {
        ASSERT_EQ (a.left[i], b.left[i]) << i;
        ASSERT_EQ (a.right[i], b.right[i]) << i;
    }
    used->releaseResources();
    fresh->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedAudio, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& info) { return std::string (formatName (info.param)); });
} // namespace
