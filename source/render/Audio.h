#pragma once

#include <vector>

namespace render
{
// A whole signal in memory: one vector per channel, all of the same length.
struct Audio
{
    std::vector<std::vector<float>> channels;
    double rate = 48000.0;
    bool floatingPoint = false;   // read from a float file: a WAV copy keeps float samples

    int numChannels() const { return static_cast<int> (channels.size()); }
    int length() const { return channels.empty() ? 0 : static_cast<int> (channels[0].size()); }
};
} // namespace render
