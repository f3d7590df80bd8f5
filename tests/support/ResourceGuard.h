#pragma once

// Bounds the time and the memory of a test that feeds hostile input: a regression that hangs or eats
// memory ends the test program (SIGALRM, or an allocation that fails) instead of holding up the run.
// On Windows it bounds nothing: the input that needs it there (a FIFO, an endless device under a
// preset's name) cannot be made, and ctest's time limit ends a program that hangs.
#include <cstddef>
#include <cstdio>

#if defined(_WIN32)
class ResourceGuard
{
public:
    ResourceGuard (unsigned, std::size_t) {}
    ResourceGuard (const ResourceGuard&) = delete;
    ResourceGuard& operator= (const ResourceGuard&) = delete;
};
#else
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TARN_SANITIZED 1
#endif
#endif

class ResourceGuard
{
public:
    ResourceGuard (unsigned seconds, std::size_t extraBytes)
    {
        alarm (seconds);
#ifndef TARN_SANITIZED
        // The sanitizers reserve terabytes of address space: there, only the time is bounded.
        if (getrlimit (RLIMIT_AS, &saved) == 0)
        {
            rlimit bounded = saved;
            const auto wanted = static_cast<rlim_t> (currentBytes() + extraBytes);
            if (saved.rlim_max == RLIM_INFINITY || wanted < saved.rlim_max)
            {
                bounded.rlim_cur = wanted;
                limited = setrlimit (RLIMIT_AS, &bounded) == 0;
            }
        }
#endif
    }

    ~ResourceGuard()
    {
        alarm (0);
        if (limited)
            setrlimit (RLIMIT_AS, &saved);
    }

    ResourceGuard (const ResourceGuard&) = delete;
    ResourceGuard& operator= (const ResourceGuard&) = delete;

private:
    // The process's address space now, from /proc (0 where it cannot be read).
    static std::size_t currentBytes()
    {
        long pages = 0;
        if (auto* f = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (f, "%ld", &pages) != 1)
                pages = 0;
            std::fclose (f);
        }
        return static_cast<std::size_t> (pages) * static_cast<std::size_t> (sysconf (_SC_PAGESIZE));
    }

    rlimit saved {};
    bool limited = false;
};
#endif
