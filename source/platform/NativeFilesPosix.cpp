/*
 * Answers questions about paths with POSIX calls, opens files for reading without blocking, and
 * checks the program's arguments. The mode bits that stat or fstat reports become a Kind through
 * one shared function, so kindOf and Reader classify alike. Two paths are compared by file
 * identity where both exist, and by resolved spelling otherwise.
 */
#include "NativeFiles.h"

#include "StrictUtf8.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace native_files
{
namespace
{
Kind kindOfMode (mode_t mode)
{
    if (S_ISREG (mode))
        return Kind::regular;
    if (S_ISDIR (mode))
        return Kind::folder;
    return Kind::other;
}

std::string realPath (const juce::File& file)
{
    char resolved[PATH_MAX];
    // realpath resolves links and dots but fails when the last component does not exist, which is
    // normal for an output about to be made.
    if (::realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return resolved;
    // Not there yet: its folder's real path and its own name.
    const auto folder = file.getParentDirectory();
    // The first test stops at the root, which is its own parent. With /tmp/link pointing to /data,
    // a new /tmp/link/a.wav becomes /data/a.wav.
    if (folder != file && ::realpath (folder.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return std::string (resolved) + "/" + file.getFileName().toStdString();
    return file.getFullPathName().toStdString();
}
} // namespace

Kind kindOf (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return Kind::missing;
    return kindOfMode (info.st_mode);
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    struct stat sa {}, sb {};
    // An inode number is unique only within its device, so both must match.
    if (::stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return realPath (a) == realPath (b);
}

Reader::Reader (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
    {
        notThere = true;
        return;
    }
    // O_NONBLOCK lets the open of a FIFO without a writer return at once; O_CLOEXEC keeps the
    // descriptor out of programs started by exec.
    handle = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
    {
        // errno is read before kindOf, whose own stat may overwrite it. ENOTDIR means that a
        // parent in the path is not a folder, so nothing can exist there.
        notThere = errno == ENOENT || errno == ENOTDIR;
        openedKind = kindOf (file);
        return;
    }
    struct stat info {};
    // Asking the descriptor, not the path, describes the file really opened even if the path is
    // renamed meanwhile.
    if (::fstat (handle, &info) != 0)
    {
        ::close (handle);
        handle = -1;
        return;
    }
    openedKind = kindOfMode (info.st_mode);
    bytes = openedKind == Kind::regular ? static_cast<unsigned long long> (info.st_size) : 0;
}

Reader::~Reader()
{
    if (handle >= 0)
        ::close (handle);
}

long long Reader::read (void* into, std::size_t count)
{
    for (;;)
    {
        // A signal that interrupts the call before any data arrives is no read error, so the call
        // is repeated.
        const auto n = ::read (handle, into, count);
        if (n < 0 && errno == EINTR)
            continue;
        return static_cast<long long> (n);
    }
}

std::basic_string<PathChar> systemPath (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

void removeNow (const PathChar* path)
{
    ::unlink (path);
}

std::vector<int> stopSignals()
{
    return { SIGINT, SIGTERM, SIGHUP };
}

bool isTerminal (std::FILE* stream)
{
    return ::isatty (::fileno (stream)) != 0;
}

juce::StringArray arguments (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view arg (argv[i]);
        if (! isStrictUtf8 (arg.data(), arg.size()))
        {
            // Shown with its bytes outside ASCII spelt out, so that the message itself is text.
            std::string shown;
            for (const char c : arg)
            {
                // Plain char may be signed; without the cast byte 0xe9 could turn negative and
                // print as more than two digits. As it is, it shows as \xe9, four characters and
                // the terminator in hex.
                const auto byte = static_cast<unsigned char> (c);
                if (byte >= 0x20 && byte < 0x7f)
                {
                    shown += c;
                    continue;
                }
                char hex[5];
                std::snprintf (hex, sizeof (hex), "\\x%02x", byte);
                shown += hex;
            }
            throw std::invalid_argument ("the argument \"" + shown + "\" is not UTF-8 text");
        }
        args.add (juce::String::fromUTF8 (arg.data(), static_cast<int> (arg.size())));
    }
    return args;
}
} // namespace native_files
