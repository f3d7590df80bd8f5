#include "OutsideFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace outside_file
{
bool isRegular (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

Problem read (const juce::File& file, juce::MemoryBlock& bytes, std::size_t maxBytes)
{
    bytes.reset();
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return Problem::missing;

    // Not blocking on open: opening a FIFO for reading otherwise waits for a writer.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Problem::missing : Problem::unreadable;

    struct stat info {};
    Problem problem = Problem::none;
    if (::fstat (fd, &info) != 0)
        problem = Problem::unreadable;
    else if (! S_ISREG (info.st_mode))
        problem = Problem::notRegular;
    else if (static_cast<unsigned long long> (info.st_size) > maxBytes)
        problem = Problem::tooLarge;

    if (problem == Problem::none)
    {
        // The file may grow while it is read: read at most one byte past the cap to see that.
        juce::MemoryBlock data (static_cast<size_t> (info.st_size) + 1);
        size_t got = 0;
        for (;;)
        {
            if (got == data.getSize())
            {
                if (got > maxBytes)
                    break;
                data.setSize (std::min (maxBytes + 1, got * 2 + 1));
            }
            const auto n = ::read (fd, static_cast<char*> (data.getData()) + got, data.getSize() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                problem = Problem::unreadable;
                break;
            }
            if (n == 0)
                break;
            got += static_cast<size_t> (n);
        }
        if (problem == Problem::none && got > maxBytes)
            problem = Problem::tooLarge;
        if (problem == Problem::none)
        {
            data.setSize (got);
            bytes.swapWith (data);
        }
    }
    ::close (fd);
    return problem;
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
