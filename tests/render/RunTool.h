#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// Runs the built tarn480-render as a user would, and collects what it prints.
namespace rendertest
{
struct ToolResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

enum class ErrStream
{
    file,       // stderr is a plain file, as in a pipe or a log
    terminal    // stderr is a terminal
};

inline std::string readAll (int fd)
{
    std::string text;
    char buffer[4096];
    for (;;)
    {
        const auto n = ::read (fd, buffer, sizeof (buffer));
        if (n <= 0)
            break;
        text.append (buffer, static_cast<size_t> (n));
    }
    return text;
}

inline ToolResult runTool (const std::vector<std::string>& args, ErrStream errStream = ErrStream::file)
{
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tarn-run", "");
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
        execv (raw[0], raw.data());
        _exit (127);
    }

    ToolResult result;
    if (errStream == ErrStream::terminal)
    {
        ::close (slave);
        // The terminal's reading end reports an error once the child has gone: that ends the loop.
        result.err = readAll (master);
        ::close (master);
    }
    int status = 0;
    waitpid (pid, &status, 0);
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    result.out = juce::File (outPath).loadFileAsString().toStdString();
    if (errStream == ErrStream::file)
        result.err = juce::File (errPath).loadFileAsString().toStdString();
    scratch.deleteRecursively();
    return result;
}
} // namespace rendertest
