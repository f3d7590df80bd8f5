// The editor on a processor that renders audio: after a loud block the window differs from before it
// in the two meters and nowhere else.
#include "PluginEditor.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

namespace
{
TEST (EditorLive, LoudBlockMovesTheMetersAndNothingElse)
{
    ProcessorRig rig;
    rig.prepare (48000.0, 512);
    rig.render ({ std::vector<float> (4096, 0.0f) }, 512);

    KestrelEditor e (*rig);
    e.refresh();
    ASSERT_EQ (e.meters.inputMeter.litSegment, -1);
    ASSERT_EQ (e.meters.outputMeter.litSegment, -1);
    const auto before = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);

    rig.render ({ sine (512, 48000.0, 440.0, 1.0f) }, 512);
    e.refresh();
    const auto after = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);

    int inInput = 0, inOutput = 0;
    juce::Array<juce::Point<int>> elsewhere;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
            {
                if (e.meters.inputMeter.getBounds().contains (x, y))
                    ++inInput;
                else if (e.meters.outputMeter.getBounds().contains (x, y))
                    ++inOutput;
                else
                    elsewhere.add ({ x, y });
            }

    EXPECT_GT (e.meters.inputMeter.litSegment, 12);
    EXPECT_GT (e.meters.outputMeter.litSegment, 12);
    // Each lit segment is a 6 by 14 block of new colour.
    EXPECT_GT (inInput, 13 * 6 * 14);
    EXPECT_GT (inOutput, 13 * 6 * 14);
    EXPECT_TRUE (elsewhere.isEmpty()) << elsewhere.size() << " pixels outside the meters, the first at "
                                      << elsewhere.getFirst().toString();
}
} // namespace
