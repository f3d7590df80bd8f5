#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <string>
#include <vector>

// The few file-system questions the framework does not answer the same way on every system: what a
// path names (a FIFO or a device is neither a file nor a folder), whether two paths name one file, and
// reading a file without waiting on it. One implementation per system: NativeFilesPosix.cpp and
// NativeFilesWindows.cpp.
namespace native_files
{
enum class Kind
{
    missing,
    regular,
    folder,
    other,   // a FIFO, socket or device
};

// What the path names, a link counting as what it points to.
Kind kindOf (const juce::File& file);

// True when the two paths name one file: the same file through links or other spellings, or, for a
// file not there yet, the same name in the same folder.
bool sameFile (const juce::File& a, const juce::File& b);

// A file opened for reading that never waits: opening a FIFO for reading otherwise waits for a writer.
class Reader
{
public:
    explicit Reader (const juce::File& file);
    ~Reader();
    Reader (const Reader&) = delete;
    Reader& operator= (const Reader&) = delete;

    bool missing() const { return ! opened() && notThere; }
    bool opened() const { return handle >= 0; }
    // What was opened (or, when it could not be opened, what the path names: Windows opens no folder),
    // and its size when it is a regular file.
    Kind kind() const { return openedKind; }
    unsigned long long size() const { return bytes; }
    // Up to count bytes; 0 at the end, -1 on an error.
    long long read (void* into, std::size_t count);

private:
    int handle = -1;
    bool notThere = false;
    Kind openedKind = Kind::missing;
    unsigned long long bytes = 0;
};

// A path in the characters the system's own calls take (UTF-8 here, UTF-16 on Windows), so that a
// signal handler can remove the file without converting or allocating.
#if JUCE_WINDOWS
using PathChar = wchar_t;
#else
using PathChar = char;
#endif
std::basic_string<PathChar> systemPath (const juce::File& file);
// Removes the file; safe in a signal handler.
void removeNow (const PathChar* path);

// The signals by which a program is asked to stop from outside (interrupt, terminate, hang-up).
std::vector<int> stopSignals();

// True when the stream writes to a terminal (where a progress bar may redraw itself).
bool isTerminal (std::FILE* stream);

// The program's arguments after its name, as the user typed them: on Windows the narrow argv holds only
// what the code page can spell, so they are read in UTF-16 from the system. Elsewhere they must be UTF-8:
// throws std::invalid_argument, naming the argument, for one that is not.
juce::StringArray arguments (int argc, char** argv);
} // namespace native_files
