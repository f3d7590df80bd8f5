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

// The plug-in as a render drives it, whatever hosts it: parameters set by their IDs in plain values,
// prepared for a rate and block size, then blocks processed in place.
struct PluginDriver
{
    virtual ~PluginDriver() = default;
    virtual void set (const char* id, float plain) = 0;
    virtual void prepare (double rate, int block) = 0;
    virtual void process (float* left, float* right, int frames) = 0;
};

// The plug-in's cases of the output set, each rendered through the driver given (interleaved frames).
struct PluginCase
{
    std::string name;
    std::string label;
    std::function<std::vector<float> (PluginDriver&)> render;
};
std::vector<PluginCase> pluginCases();

// Where a render of `frames` frames is compared against its reference: windows of kWindow frames
// spread evenly from its start to its end (first frame of each).
constexpr int kWindow = 512;
constexpr int kWindows = 12;
std::vector<int> windowStarts (int frames);

// The frames of a render inside its windows, one window after another.
std::vector<float> windowed (const std::vector<float>& interleaved);

// The largest difference between a render's windows and a kept render's (infinity where either is not a
// number, or the sizes differ), and the sample of the windows where it is.
struct Difference
{
    double largest = 0.0;
    size_t at = 0;
};
Difference largestDifference (const std::vector<float>& windows, const std::vector<float>& kept);

// Runs a render with denormals flushed, as a host's audio thread does.
std::vector<float> flushingDenormals (const std::function<std::vector<float>()>& render);

// A case's name as an identifier (dashes become underscores), for test names.
std::string identifierOf (std::string name);

// A kept render: the float32 samples of a file, in the machine's byte order (empty if it cannot be read).
std::vector<float> readRender (const std::string& path);
} // namespace cases
