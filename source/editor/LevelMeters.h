#pragma once

#include "PluginProcessor.h"
#include "editor/PanelLayout.h"
#include "widgets/Meter.h"

#include <functional>

namespace kedit
{
// The INPUT and OUTPUT meters and their ballistics: each refresh takes the peaks the audio thread
// gathered since the one before, lets the bars fall, holds the peaks for a while and keeps the clip
// lamp lit for a while after a clip.
class LevelMeters
{
public:
    LevelMeters (KestrelProcessor&, const PanelLayout&);

    void refresh();
    // Puts the two meters on the panel at the layout's current scale.
    void place();

    kui::Meter inputMeter, outputMeter;

    float inLevel = -100.0f, inHold = -100.0f, outLevel = -100.0f, outHold = -100.0f;
    double inHoldUntil = 0.0, outHoldUntil = 0.0, clipUntil = 0.0, lastTick = 0.0;
    int lastClipCount = 0;

    // The time base in milliseconds, replaceable so that the ballistics can be exercised without waiting.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

private:
    KestrelProcessor& processor;
    const PanelLayout& layout;
};
} // namespace kedit
