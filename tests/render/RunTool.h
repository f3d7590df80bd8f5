#pragma once

#include "support/UniqueTemp.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <fcntl.h>
 #include <poll.h>
 #include <pty.h>
 #include <signal.h>
 #include <sys/resource.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

#include <chrono>
#include <string>
#include <vector>

#if ! JUCE_WINDOWS
// Present only when the program is built with a sanitizer, whose runtime defines them.
extern "C" void __asan_init() __attribute__ ((weak));
extern "C" void __tsan_init() __attribute__ ((weak));
#endif

// Runs the built tarn480-render as a user would, and collects what it prints.
namespace rendertest
{
struct ToolResult
{
    int exitCode = -1;   // -1 when it did not exit by itself
    std::string out;
    std::string err;
    bool timedOut = false;
};

// What a run may take before it counts as a failure: a regression that hangs is killed at the time
// limit, and one that eats memory fails its allocations at the address-space limit.
struct Limits
{
    std::chrono::milliseconds time { std::chrono::minutes (10) };
    std::size_t addressSpace = 0;   // bytes; 0 for none
};

// Hostile input: a normal run needs a few hundred megabytes of address space and well under a second.
inline Limits hostileLimits()
{
    return { std::chrono::seconds (60), std::size_t { 1 } << 30 };
}

enum class ErrStream
{
    file,       // stderr is a plain file, as in a pipe or a log
    terminal    // stderr is a terminal (not on Windows, which has consoles instead)
};

#if JUCE_WINDOWS
inline constexpr bool kTerminals = false;

// One argument as the program's command line quotes it (the rules CommandLineToArgvW reads back).
inline std::wstring quoted (const std::string& utf8)
{
    const auto arg = juce::String::fromUTF8 (utf8.c_str());
    std::wstring out = L"\"";
    int backslashes = 0;
    for (const auto c : arg)
    {
        if (c == '\\')
        {
            ++backslashes;
            continue;
        }
        out.append (static_cast<size_t> (c == '"' ? backslashes * 2 + 1 : backslashes), L'\\');
        backslashes = 0;
        out.push_back (static_cast<wchar_t> (c));
    }
    out.append (static_cast<size_t> (backslashes * 2), L'\\');
    out.push_back (L'"');
    return out;
}

inline ToolResult runTool (const std::vector<std::string>& args, ErrStream = ErrStream::file, Limits limits = {})
{
    const auto scratch = uniqueTempFolder ("tarn-run");
    scratch.createDirectory();
    const auto outFile = scratch.getChildFile ("out"), errFile = scratch.getChildFile ("err");
    SECURITY_ATTRIBUTES inherit { sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE };
    const auto create = [&] (const juce::File& f) {
        return CreateFileW (f.getFullPathName().toWideCharPointer(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const HANDLE out = create (outFile), err = create (errFile);

    std::wstring commandLine = quoted (juce::File (TARN_RENDER_EXE).getFullPathName().toStdString());
    for (const auto& a : args)
        commandLine += L" " + quoted (a);
    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle (STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process {};

    // The address-space bound of the other systems is a bound on the process's committed memory here.
    const HANDLE job = CreateJobObjectW (nullptr, nullptr);
    if (limits.addressSpace > 0)
    {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION bound {};
        bound.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        bound.ProcessMemoryLimit = limits.addressSpace;
        SetInformationJobObject (job, JobObjectExtendedLimitInformation, &bound, sizeof (bound));
    }

    ToolResult result;
    if (CreateProcessW (nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process))
    {
        AssignProcessToJobObject (job, process.hProcess);
        ResumeThread (process.hThread);
        const auto ms = static_cast<DWORD> (limits.time.count());
        if (WaitForSingleObject (process.hProcess, ms) == WAIT_TIMEOUT)
        {
            TerminateProcess (process.hProcess, 1);
            WaitForSingleObject (process.hProcess, INFINITE);
            result.timedOut = true;
        }
        DWORD code = 0;
        GetExitCodeProcess (process.hProcess, &code);
        result.exitCode = result.timedOut ? -1 : static_cast<int> (code);
        CloseHandle (process.hThread);
        CloseHandle (process.hProcess);
    }
    CloseHandle (job);
    CloseHandle (out);
    CloseHandle (err);
    result.out = outFile.loadFileAsString().toStdString();
    result.err = errFile.loadFileAsString().toStdString();
    scratch.deleteRecursively();
    return result;
}
#else
inline constexpr bool kTerminals = true;

// The sanitizers reserve terabytes of address space up front: under them only the time is bounded.
inline bool sanitized()
{
    return __asan_init != nullptr || __tsan_init != nullptr;
}

inline ToolResult runTool (const std::vector<std::string>& args, ErrStream errStream = ErrStream::file,
                           Limits limits = {})
{
    const auto scratch = uniqueTempFolder ("tarn-run");
    scratch.createDirectory();
    const auto outPath = scratch.getChildFile ("out").getFullPathName().toStdString();
    const auto errPath = scratch.getChildFile ("err").getFullPathName().toStdString();

    int master = -1, slave = -1;
    if (errStream == ErrStream::terminal && openpty (&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {};

    std::vector<std::string> argv { TARN_RENDER_EXE };
    argv.insert (argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv)
        raw.push_back (a.data());
    raw.push_back (nullptr);

    const pid_t pid = fork();
    if (pid == 0)
    {
        const int out = ::open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = errStream == ErrStream::terminal ? slave : ::open (errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2 (out, STDOUT_FILENO);
        dup2 (err, STDERR_FILENO);
        if (master >= 0)
            ::close (master);
        if (limits.addressSpace > 0 && ! sanitized())
        {
            const rlimit bound { limits.addressSpace, limits.addressSpace };
            setrlimit (RLIMIT_AS, &bound);
        }
        execv (raw[0], raw.data());
        _exit (127);
    }

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limits.time;
    const auto msLeft = [deadline] {
        return static_cast<int> (std::max<long long> (
            0, std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count()));
    };
    ToolResult result;
    if (errStream == ErrStream::terminal)
    {
        ::close (slave);
        // The terminal's reading end reports an error once the child has gone: that ends the loop.
        char buffer[4096];
        for (pollfd p { master, POLLIN, 0 }; ::poll (&p, 1, msLeft()) > 0;)
        {
            const auto n = ::read (master, buffer, sizeof (buffer));
            if (n <= 0)
                break;
            result.err.append (buffer, static_cast<size_t> (n));
        }
        ::close (master);
    }
    int status = 0;
    while (waitpid (pid, &status, WNOHANG) == 0)
    {
        if (msLeft() == 0)
        {
            ::kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
            result.timedOut = true;
            break;
        }
        ::usleep (5000);
    }
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    result.out = juce::File (outPath).loadFileAsString().toStdString();
    if (errStream == ErrStream::file)
        result.err = juce::File (errPath).loadFileAsString().toStdString();
    scratch.deleteRecursively();
    return result;
}
#endif
} // namespace rendertest
