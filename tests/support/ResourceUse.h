// What a piece of work costs, measured in a child process: the work runs in a fork of the
// test, so that its peak memory is the child's own and a runaway cannot take the test down.
// Peak memory is the growth of the resident set over what the test held at the fork, which
// counts every page an allocation touches (a cleared or written buffer), with or without
// the sanitisers; processor time is user plus system time of the child. An allocation that
// is never touched does not show there, so the child's address space is also held to
// limitMb beyond what it starts with (not under AddressSanitizer, whose shadow memory is
// address space of its own): such an allocation then fails inside the work.
#pragma once

#include <cerrno>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace snaptest
{
struct ResourceUse
{
    bool finished = false; // the work returned (no crash, no signal)
    int result = -1;       // what it returned, 0 to 255
    double cpuSeconds = 0;
    long peakGrowthMb = 0;
};

inline long ResidentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

#if defined(__SANITIZE_ADDRESS__)
#define SNAPTEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SNAPTEST_ASAN 1
#endif
#endif

inline ResourceUse MeasureInChild(const std::function<int()>& work, long limitMb = 0)
{
    ResourceUse use;
    std::fflush(nullptr);
    const long before = ResidentKb();
    const pid_t pid = fork();
    if (pid < 0)
        return use;
    if (pid == 0)
    {
#ifndef SNAPTEST_ASAN
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r"))
        {
            if (std::fscanf(f, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        if (limitMb > 0 && pages > 0)
        {
            const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(limitMb) * 1024 * 1024;
            const rlimit lim{cap, cap};
            setrlimit(RLIMIT_AS, &lim);
        }
#else
        (void)limitMb;
#endif
        _exit(work() & 0xFF);
    }
    int status = 0;
    rusage ru{};
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR)
    {
    }
    use.finished = WIFEXITED(status);
    use.result = use.finished ? WEXITSTATUS(status) : -1;
    use.cpuSeconds = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                     double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    use.peakGrowthMb = (ru.ru_maxrss - before) / 1024;
    return use;
}
} // namespace snaptest
