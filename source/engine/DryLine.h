#pragma once

#include <vector>

// One channel's dry path: the input delayed by a whole number of samples, every sample that is not
// finite set to 0 on its way in. A block at a time, leaving the line as a sample-by-sample loop would:
// each sample is written to the line and reads the sample `length` before it.
class DryLine
{
public:
    // Allocates; the line starts silent.
    void prepare (int length);
    void clear() noexcept;

    // Output i is input i - length, older inputs coming from the line. `out` may be `in` or null (the
    // line alone). Returns the output's peak and raises inputPeak to the peak of the inputs the line
    // keeps (the block's last length + 1).
    float process (const float* in, float* out, int n, float& inputPeak) noexcept;
    // The same in place for inputs that are finite already (guarded on their way into the block),
    // without the peaks.
    void delay (float* samples, int n) noexcept;

private:
    // The line holds length + 1 samples: the place a sample is written is followed by the oldest one,
    // the sample it reads.
    std::vector<float> ring;
    // A block longer than the line replaces all of it: its last inputs go to the spare ring, and the
    // two trade places. Shorter blocks read the line's oldest samples through the scratch copy.
    std::vector<float> spare, scratch;
    int length = 0;
    int pos = 0;   // where the next sample is written
    // Whether the line lies from its start as a long block left it (or cleared), its samples after
    // the first all read next in order; then heldPeak is their peak.
    bool laidFromStart = true;
    float heldPeak = 0.0f;
};
