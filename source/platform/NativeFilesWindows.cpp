#include "NativeFiles.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace native_files
{
namespace
{
Kind kindOfMode (unsigned short mode)
{
    if ((mode & _S_IFMT) == _S_IFREG)
        return Kind::regular;
    if ((mode & _S_IFMT) == _S_IFDIR)
        return Kind::folder;
    return Kind::other;
}

// The volume and the file's index on it: one pair per file, whatever the path that reaches it.
struct Identity
{
    DWORD volume;
    DWORD high;
    DWORD low;
    bool operator== (const Identity& o) const { return volume == o.volume && high == o.high && low == o.low; }
};

bool identify (const juce::File& file, Identity& id)
{
    // Backup semantics open folders too; no access is asked, so a file open elsewhere is no obstacle.
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool ok = GetFileInformationByHandle (handle, &info) != 0;
    CloseHandle (handle);
    id = { info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow };
    return ok;
}
} // namespace

Kind kindOf (const juce::File& file)
{
    struct _stat64 info {};
    if (::_wstat64 (file.getFullPathName().toWideCharPointer(), &info) != 0)
        return Kind::missing;
    return kindOfMode (info.st_mode);
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    Identity ia {}, ib {};
    if (identify (a, ia) && identify (b, ib))
        return ia == ib;
    // Not there yet: the same name (Windows' names ignore letter case) in the same folder.
    const auto folderA = a.getParentDirectory(), folderB = b.getParentDirectory();
    if (! a.getFileName().equalsIgnoreCase (b.getFileName()))
        return false;
    if (folderA != a && folderB != b && identify (folderA, ia) && identify (folderB, ib))
        return ia == ib;
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}

Reader::Reader (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
    {
        notThere = true;
        return;
    }
    // Windows keeps pipes and devices out of the file system's folders: opening never waits here.
    handle = ::_wopen (path.toWideCharPointer(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (handle < 0)
    {
        notThere = errno == ENOENT;
        openedKind = kindOf (file);
        return;
    }
    struct _stat64 info {};
    if (::_fstat64 (handle, &info) != 0)
    {
        ::_close (handle);
        handle = -1;
        return;
    }
    openedKind = kindOfMode (info.st_mode);
    bytes = openedKind == Kind::regular ? static_cast<unsigned long long> (info.st_size) : 0;
}

Reader::~Reader()
{
    if (handle >= 0)
        ::_close (handle);
}

long long Reader::read (void* into, std::size_t count)
{
    const auto chunk = static_cast<unsigned> (std::min<std::size_t> (count, 1u << 30));
    return ::_read (handle, into, chunk);
}

std::basic_string<PathChar> systemPath (const juce::File& file)
{
    return file.getFullPathName().toWideCharPointer();
}

void removeNow (const PathChar* path)
{
    ::_wunlink (path);
}

std::vector<int> stopSignals()
{
    // Ctrl+C, Ctrl+Break and termination; Windows has no hang-up signal.
    return { SIGINT, SIGBREAK, SIGTERM };
}

bool isTerminal (std::FILE* stream)
{
    return ::_isatty (::_fileno (stream)) != 0;
}

juce::StringArray arguments (int, char**)
{
    juce::StringArray args;
    int count = 0;
    if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            args.add (juce::String (wide[i]));
        LocalFree (wide);
    }
    return args;
}
} // namespace native_files
