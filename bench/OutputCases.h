#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The renders that fingerprint the sound: the machine (each program at 44.1, 48 and 96 kHz, with lever,
// output pair, mix and program changes along the way) and the whole plug-in (one machine at its
// defaults; Dual with every extra and hiss on, its routing and balance moving; power switched off into
// the pass-through; blocks of 256 and 100). `output_hash` hashes them; the reference-render test holds
// them to the renders kept in tests/reference.
namespace cases
{
struct Case
{
    std::string name;                            // also the reference file's name, without ".f32"
    std::string label;                           // as output_hash prints it
    std::function<std::vector<float>()> render;  // interleaved left/right frames
};

std::vector<Case> outputCases();

// Where a render of `frames` frames is compared against its reference: windows of kWindow frames
// spread evenly from its start to its end (first frame of each).
constexpr int kWindow = 512;
constexpr int kWindows = 12;
std::vector<int> windowStarts (int frames);

// The frames of a render inside its windows, one window after another.
std::vector<float> windowed (const std::vector<float>& interleaved);

// A kept render: the float32 samples of a file, in the machine's byte order (empty if it cannot be read).
std::vector<float> readRender (const std::string& path);
} // namespace cases
