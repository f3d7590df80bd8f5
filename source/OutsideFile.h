#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Reading a whole file that comes from outside the program (a preset file, a saved state): only a
// regular file (a link counts as what it names), and only up to a size far above anything our writers
// produce, checked before anything is read. A FIFO would block the reader for ever and a device such as
// /dev/zero would fill memory; both are refused without reading.
namespace outside_file
{
// Far above any preset file or state block (a few kilobytes).
inline constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;

enum class Problem
{
    none,
    missing,      // nothing there
    notRegular,   // a folder, FIFO, socket or device
    tooLarge,     // over kMaxBytes
    unreadable,   // no permission, or open or read failed
};

// True for a regular file, or a link to one.
bool isRegular (const juce::File& file);

// Reads the file into bytes (replacing what they held); on a problem bytes is left empty.
Problem read (const juce::File& file, juce::MemoryBlock& bytes, std::size_t maxBytes = kMaxBytes);

// A short phrase for a message: "is not a regular file", ...
const char* describe (Problem problem);
} // namespace outside_file
