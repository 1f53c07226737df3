// Start-to-ready and second-start hand-over times of the program, each beside the bare exec
// of /bin/true in the same run, as medians of a few runs with the fastest and slowest beside
// them, and as ratios of the medians.
// Ready: from the exec until the hidden window "SnapcrestShellIconWND" answers a message
// (a WM_COPYDATA that it hands to its default handling), seen from this process over the
// window transport, as a second start sees it. Hand-over: the exec of "snapcrest -i IMAGE"
// until it has exited, while the first instance runs.
// Usage: bench_program_start PROGRAM IMAGE [RUNS]; needs $DISPLAY and private XDG folders
// (bench/program-start.sh sets them up).
#include "bench/Stats.h"

#include "platform/win32/display/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

// The bare system calls, so that the reference is what an exec costs and nothing more.
pid_t Start(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Microseconds from the exec until the process has ended; -1 when it could not start.
long long TimeRun(const std::vector<std::string>& args)
{
    const auto start = Clock::now();
    const pid_t pid = Start(args);
    if (pid < 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

// Whether the process ended within milliseconds (reaping it).
bool Ended(pid_t pid, int milliseconds)
{
    for (int waited = 0;; waited += 5)
    {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        if (waited >= milliseconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool Answers(HWND window)
{
    COPYDATASTRUCT data{0, 0, nullptr};
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                               1000, &result) != 0;
}

long long Median(const std::vector<long long>& values)
{
    return static_cast<long long>(Spread(std::vector<double>(values.begin(), values.end())).median);
}

// "MIN-MAX" of the runs, in microseconds.
std::string Range(const std::vector<long long>& values)
{
    const RunSpread s = Spread(std::vector<double>(values.begin(), values.end()));
    return std::to_string(static_cast<long long>(s.min)) + "-" +
           std::to_string(static_cast<long long>(s.max));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s PROGRAM IMAGE [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1], image = argv[2];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const wchar_t* title = L"SnapcrestShellIconWND";

    std::vector<long long> reference, ready, handOver;
    for (int run = 0; run < runs; ++run)
    {
        reference.push_back(TimeRun({"/bin/true"}));

        const auto start = Clock::now();
        const pid_t first = Start({program});
        if (first < 0)
        {
            std::fprintf(stderr, "cannot start %s\n", argv[1]);
            return 1;
        }
        HWND window = nullptr;
        while (!(window = FindWindowW(nullptr, title)) || !Answers(window))
        {
            if (Clock::now() - start > std::chrono::seconds(30) || Ended(first, 0))
            {
                std::fprintf(stderr, "the program did not get ready\n");
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ready.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());

        handOver.push_back(TimeRun({program, "-i", image}));

        PostMessageW(window, WM_QUIT, 0, 0);
        if (!Ended(first, 30000))
        {
            std::fprintf(stderr, "the program did not end on WM_QUIT\n");
            return 1;
        }
    }

    const long long ref = std::max(1LL, Median(reference));
    std::printf("runs: %d (medians, min-max)\n", runs);
    std::printf("reference exec of /bin/true: %9lld us (%s)\n", ref, Range(reference).c_str());
    std::printf("start to ready:              %9lld us (%s)  (%.0f x reference)\n", Median(ready),
                Range(ready).c_str(), static_cast<double>(Median(ready)) / static_cast<double>(ref));
    std::printf("second-start hand-over:      %9lld us (%s)  (%.0f x reference)\n", Median(handOver),
                Range(handOver).c_str(), static_cast<double>(Median(handOver)) / static_cast<double>(ref));
    return 0;
}
