/*
 * Loads a file into memory under a size cap and names what went wrong if it cannot. read asks the
 * native reader about existence, kind, opening and size, in that order, before it allocates a
 * buffer. The data reaches the caller's block only after a complete read.
 */
#include "OutsideFile.h"

#include "platform/NativeFiles.h"

#include <algorithm>

namespace outside_file
{
bool isRegular (const juce::File& file)
{
    return native_files::kindOf (file) == native_files::Kind::regular;
}

Problem read (const juce::File& file, juce::MemoryBlock& bytes, std::size_t maxBytes)
{
    bytes.reset();
    native_files::Reader reader (file);
    if (reader.missing())
        return Problem::missing;
    if (reader.kind() != native_files::Kind::regular && reader.kind() != native_files::Kind::missing)
        return Problem::notRegular;
    if (! reader.opened())
        return Problem::unreadable;
    if (reader.size() > maxBytes)
        return Problem::tooLarge;

    // The file may grow while it is read: read at most one byte past the cap to see that.
    juce::MemoryBlock data (static_cast<size_t> (reader.size()) + 1);
    size_t got = 0;
    for (;;)
    {
        if (got == data.getSize())
        {
            // A full buffer above the cap proves the file is too large; a full buffer within it
            // only means there may be more to read.
            if (got > maxBytes)
                return Problem::tooLarge;
            // Roughly doubles, but never beyond one byte past the cap. With a cap of 10 and a
            // reported size of 3, the buffer goes 4, 9, 11.
            data.setSize (std::min (maxBytes + 1, got * 2 + 1));
        }
        const auto n = reader.read (static_cast<char*> (data.getData()) + got, data.getSize() - got);
        if (n < 0)
            return Problem::unreadable;
        if (n == 0)
            break;
        got += static_cast<size_t> (n);
    }
    if (got > maxBytes)
        return Problem::tooLarge;
    data.setSize (got);
    bytes.swapWith (data);
    return Problem::none;
}

const char* describe (Problem problem)
{
    switch (problem)
    {
        case Problem::none: return "was read";
        case Problem::missing: return "does not exist";
        case Problem::notRegular: return "is not a regular file";
        case Problem::tooLarge: return "is too large";
        case Problem::unreadable: return "cannot be read";
    }
    return "cannot be read";
}
} // namespace outside_file
