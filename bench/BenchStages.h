#pragma once

#include <map>
#include <string>
#include <vector>

// The machine's stages and the extras chain timed on their own, in ns per host frame at 44.1, 48 and
// 96 kHz; and the heap that the rate-dependent buffers take.
namespace bench
{
struct Stage
{
    std::string name;
    std::map<double, double> nsPerFrame;   // by host rate
};

// The name of the extras chain's stage with every extra off.
inline const std::string kExtrasOff = "Extras chain at its defaults (all off)";

// One machine running the Reverb with its plug-in defaults (hiss off), fed noise. Each figure is the
// best of `repeats` runs.
std::vector<Stage> measureStages (int repeats);

struct BufferBytes
{
    double pre = 0.0;       // the extras chain (its Pre+ delay line)
    double machine = 0.0;   // one machine's delay lines, resampler rings and output queues
    double dry = 0.0;       // the renderer's two dry lines: latency + 1 samples each
};

BufferBytes bufferBytes (double rate);
} // namespace bench
