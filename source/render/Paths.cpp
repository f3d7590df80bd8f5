#include "Paths.h"

#include "Failure.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace render
{
namespace
{
std::string realPath (const juce::File& file)
{
    char resolved[PATH_MAX];
    if (::realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return resolved;
    // Not there yet: its folder's real path and its own name.
    const auto folder = file.getParentDirectory();
    if (folder != file && ::realpath (folder.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return std::string (resolved) + "/" + file.getFileName().toStdString();
    return file.getFullPathName().toStdString();
}
} // namespace

bool sameFile (const juce::File& a, const juce::File& b)
{
    struct stat sa {}, sb {};
    if (::stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return realPath (a) == realPath (b);
}

void refuseClashes (const std::vector<NamedFile>& files)
{
    for (size_t i = 0; i < files.size(); ++i)
        for (size_t j = i + 1; j < files.size(); ++j)
            if (files[i].file != juce::File() && files[j].file != juce::File() && sameFile (files[i].file, files[j].file))
                throw Failure (files[i].role + " and " + files[j].role + " are the same file ("
                               + files[j].file.getFullPathName().toStdString() + "): writing one would destroy the other");
}
} // namespace render
