// The block renderer on its own: handed the parameter snapshot and transport that the processor would
// hand it, it renders exactly what the plug-in renders, with no processor around it.
#include "engine/BlockRenderer.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
constexpr double kRate = 44100.0;
constexpr int kBlock = 300;

BlockParams snapshotOf (ProcessorRig& rig, bool on)
{
    BlockParams block;
    for (size_t i = 0; i < params::kIds.size(); ++i)
        block.values[i] = rig.get (params::kIds[i]);
    block.on = on;
    return block;
}

TEST (BlockRenderer, RendersAloneAsThePluginDoes)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        bool on;
    };
    const Case cases[] = {
        { "defaults", {}, true },
        { "Dual in series, Echo behind Chorus, every extra", { { "program", 3 }, { "dual", 1 }, { "routing", 1 },
          { "balance", 0.6f }, { "program2", 4 }, { "duck", 0.4f }, { "lowcut", 200 }, { "highcut", 6000 },
          { "preplus", 120 }, { "width", 1.5f }, { "noise", 1 } }, true },
        { "power off", { { "program", 1 } }, false },
    };

    const auto input = noise (static_cast<int> (kRate), 0.3f);
    std::vector<float> silence (input.size(), 0.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorRig rig;
        for (const auto& [id, value] : c.settings)
            rig.set (id, value);
        rig.set ("bypass", c.on ? 0.0f : 1.0f);
        rig.prepare (kRate, kBlock);
        // Silence after the burst, so that the comparison covers the tails too.
        const auto expected = rig.render ({ input, input }, kBlock);
        const auto expectedTail = rig.render ({ silence, silence }, kBlock);

        BlockRenderer renderer;
        const auto params = snapshotOf (rig, c.on);
        EXPECT_EQ (renderer.prepare (kRate, 2, 2, params, {}), rig->getLatencySamples());
        auto renderAlone = [&] (const std::vector<float>& x) {
            std::vector<std::vector<float>> out (2, std::vector<float> (x.size()));
            juce::AudioBuffer<float> buffer (2, kBlock);
            for (size_t start = 0; start < x.size(); start += kBlock)
            {
                const int n = static_cast<int> (std::min<size_t> (kBlock, x.size() - start));
                buffer.setSize (2, n, false, false, true);
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, x.data() + start, n);
                renderer.process (buffer, params, {}, false);
                for (int ch = 0; ch < 2; ++ch)
                    std::copy_n (buffer.getReadPointer (ch), n, out[static_cast<size_t> (ch)].begin() + static_cast<long> (start));
            }
            return out;
        };
        EXPECT_EQ (renderAlone (input), expected);
        EXPECT_EQ (renderAlone (silence), expectedTail);
        EXPECT_GT (renderer.meters().outputPeak.load(), 0.0f);
    }
}

// In Dual in parallel the second machine takes the first one's input stage whenever the two stand
// alike; the sound must be what it is without that, bit for bit: outputs and meters, with hiss and
// clipping, through a spell in series, Dual off and on again while the input plays, and a reset.
TEST (BlockRenderer, SharingTheInputStageInDualChangesNothing)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        ProcessorRig rig;
        rig.set ("dual", 1);
        rig.set ("noise", 1);
        rig.set ("program2", 3);
        rig.set ("mix", 0.7f);
        const auto parallel = snapshotOf (rig, true);
        rig.set ("routing", 1);
        const auto series = snapshotOf (rig, true);
        rig.set ("routing", 0);
        rig.set ("dual", 0);
        const auto single = snapshotOf (rig, true);

        BlockRenderer shared, separate;
        separate.shareInputStages = false;
        shared.prepare (rate, 2, 2, parallel, {});
        separate.prepare (rate, 2, 2, parallel, {});

        const auto input = noise (kBlock * 60, 0.3f);
        juce::AudioBuffer<float> a (2, kBlock), b (2, kBlock);
        bool same = true;
        for (int block = 0; block < 60; ++block)
        {
            const auto& params = block >= 10 && block < 18 ? series : block >= 30 && block < 36 ? single : parallel;
            if (block == 45)
            {
                shared.requestReset();
                separate.requestReset();
            }
            // Loud enough in places for the input converter to clip.
            const float gain = block % 7 == 3 ? 4.0f : 1.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < kBlock; ++i)
                    a.setSample (ch, i, gain * input[static_cast<size_t> (block * kBlock + i)]);
            b.makeCopyOf (a);
            shared.process (a, params, {}, false);
            separate.process (b, params, {}, false);
            for (int ch = 0; ch < 2; ++ch)
                same = same && std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * kBlock) == 0;
        }
        EXPECT_TRUE (same);
        EXPECT_EQ (shared.meters().inputLevel.load(), separate.meters().inputLevel.load());
        EXPECT_EQ (shared.meters().clipCount.load(), separate.meters().clipCount.load());
        EXPECT_GT (separate.meters().clipCount.load(), 0);
    }
}
} // namespace
