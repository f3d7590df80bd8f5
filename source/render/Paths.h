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

// True when the two reach the same file: by the same path, through a symbolic link or "..", or as two
// hard links to one file. A file that does not exist yet is placed by its folder's real path.
bool sameFile (const juce::File& a, const juce::File& b);

// Throws Failure when two of the files are one: writing either would destroy the other.
void refuseClashes (const std::vector<NamedFile>& files);
} // namespace render
