#include "editor/LevelMeters.h"

#include <cmath>

namespace kedit
{
namespace
{
// The bar falls at a fixed rate, the hold marker keeps a peak for a while, and the lamp stays lit for a
// while after the last clip.
constexpr float kFallDbPerSecond = 30.0f;
constexpr double kHoldMs = 1000.0;
constexpr double kClipLampMs = 1500.0;
// A late tick (after a blocked message thread) counts as at most this long: the bar then falls by 6 dB
// at most instead of dropping out.
constexpr double kLongestTickSeconds = 0.2;
constexpr float kSilenceDb = -120.0f;

float decibels (float peak)
{
    return peak > 1.0e-6f ? 20.0f * std::log10 (peak) : kSilenceDb;
}

// The bar jumps up to a new peak and otherwise falls; the hold marker takes a peak at least as high as
// itself, or the current peak once its time is up (so with silence it disappears).
void follow (float peakDb, double now, double dt, float& level, float& hold, double& holdUntil)
{
    level = std::max (peakDb, level - kFallDbPerSecond * static_cast<float> (dt));
    if (peakDb >= hold || now > holdUntil)
    {
        hold = peakDb;
        holdUntil = now + kHoldMs;
    }
}

int segmentOf (float level, const kui::Meter& meter)
{
    if (level <= meter.floorDb)
        return -1;
    const float position = (level - meter.floorDb) / (meter.topDb - meter.floorDb) * kui::Meter::kSegments;
    return juce::jlimit (0, kui::Meter::kSegments - 1, static_cast<int> (std::floor (position)));
}

// Puts a level, a hold level and the lamp on a meter, repainting it only when a segment or the lamp changes.
void showLevels (kui::Meter& meter, float level, float hold, bool clip)
{
    const int lit = segmentOf (level, meter);
    const int held = segmentOf (hold, meter);
    if (lit == meter.litSegment && held == meter.holdSegment && clip == meter.clipLit)
        return;
    meter.litSegment = lit;
    meter.holdSegment = held;
    meter.clipLit = clip;
    meter.repaint();
}
} // namespace

LevelMeters::LevelMeters (KestrelProcessor& p, const PanelLayout& panelLayout) : processor (p), layout (panelLayout)
{
    inputMeter.label = "INPUT";
    inputMeter.floorDb = -48.0f;
    inputMeter.topDb = 0.0f;
    inputMeter.hasClip = true;
    inputMeter.setTooltip ("Input level against the clip point of the machine's converter (0 dB = clip; CLIP lights "
                           "when it clips).");
    outputMeter.label = "OUTPUT";
    outputMeter.floorDb = -60.0f;
    outputMeter.topDb = 0.0f;
    outputMeter.setTooltip ("Output level, the peak of what leaves the plug-in (0 dB = full scale), from -60 dB up.");
    inputMeter.setTitle ("Input level");
    outputMeter.setTitle ("Output level");
}

void LevelMeters::refresh()
{
    const double now = clock();
    const double dt = lastTick == 0.0 ? 0.0 : juce::jlimit (0.0, kLongestTickSeconds, (now - lastTick) / 1000.0);
    lastTick = now;

    // Every peak since the last tick is seen exactly once.
    const float in = decibels (processor.meters().inputLevel.exchange (0.0f));
    const float out = decibels (processor.meters().outputPeak.exchange (0.0f));
    follow (in, now, dt, inLevel, inHold, inHoldUntil);
    follow (out, now, dt, outLevel, outHold, outHoldUntil);

    const int clips = processor.meters().clipCount.load();
    if (clips != lastClipCount)
    {
        lastClipCount = clips;
        clipUntil = now + kClipLampMs;
    }

    showLevels (inputMeter, inLevel, inHold, now < clipUntil);
    showLevels (outputMeter, outLevel, outHold, false);
}

void LevelMeters::place()
{
    layout.place (inputMeter, kui::layout::kInputMeter);
    layout.place (outputMeter, kui::layout::kOutputMeter);
}
} // namespace kedit
