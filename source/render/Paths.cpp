/*
 * Compares each pair of named files once and throws Failure at the first pair that
 * native_files::sameFile reports as one file; entries holding an empty juce::File are passed over.
 */
#include "Paths.h"

#include "Failure.h"
#include "platform/NativeFiles.h"

namespace render
{
void refuseClashes (const std::vector<NamedFile>& files)
{
    for (size_t i = 0; i < files.size(); ++i)
        for (size_t j = i + 1; j < files.size(); ++j)
            if (files[i].file != juce::File() && files[j].file != juce::File() && native_files::sameFile (files[i].file, files[j].file))
                throw Failure (files[i].role + " and " + files[j].role + " are the same file ("
                               + files[j].file.getFullPathName().toStdString() + "): writing one would destroy the other");
}
} // namespace render
