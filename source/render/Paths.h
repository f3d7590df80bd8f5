#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace render
{
// A file that the command names, with the name it goes by in messages ("IN", "OUT", "--ir").
struct NamedFile
{
    std::string role;
    juce::File file;   // juce::File() for one that is not given
};

// Throws Failure when two of the files are one (by the same path, through a symbolic link or "..", or as
// two hard links to one file; a file not there yet is placed by its folder): writing either would
// destroy the other.
void refuseClashes (const std::vector<NamedFile>& files);
} // namespace render
