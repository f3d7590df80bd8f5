#pragma once

#include "Audio.h"
#include "AudioStream.h"

class KestrelProcessor;

namespace render
{
class Progress;

// The automatic tail ends at the last sample at or above -90 dBFS (or the floor the settings give)...
inline constexpr float kTailFloor = 3.1622777e-5f;
// ...once nothing has reached that level for this long (longer than any silent gap that the delays can
// leave: Pre+, predelay, delay and echo of both machines in series)...
inline constexpr double kTailHold = 2.0;
// ...and never goes on for longer than the tail the plug-in reports to hosts.
inline constexpr double kMaxTail = 40.0;

struct RenderSettings
{
    int block = 512;
    double tailSeconds = -1.0;   // below 0: until the output stays below tailFloor, at most kMaxTail
    bool monoOut = false;
    float tailFloor = kTailFloor;
};

struct RenderResult
{
    int latency = 0;            // host samples removed from the start
    long long length = 0;       // samples written
    long long tailLength = 0;   // samples after the end of the input
};

// Runs the processor as a host would, over the whole input and then silence, in blocks of the given
// size, and writes the output moved earlier by the reported latency, so that it starts in time with
// the input. A mono input gives a stereo output unless monoOut asks for one channel; with monoOut a
// stereo input is mixed to mono first (the processor has no stereo-in, mono-out layout).
// The processor is prepared here: its parameters should already hold the sound. The input is read and
// the output written a block at a time; what the automatic tail may still cut is held back (at most
// kTailHold and a block), so memory does not grow with the length.
RenderResult renderThrough (KestrelProcessor& processor, AudioSource& input, const RenderSettings& settings,
                            AudioSink& output, Progress& progress);

struct Rendered
{
    Audio audio;
    int latency = 0;
    int tailLength = 0;
};

// The same, from a signal in memory into memory.
Rendered renderThrough (KestrelProcessor& processor, const Audio& input, const RenderSettings& settings,
                        Progress& progress);
} // namespace render
