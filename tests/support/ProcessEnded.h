// Whether a process that is not our child has ended. Such a process (a restarted program, the
// child of an instance that has ended) is reaped by init, which may do so seconds later: until
// then it is a zombie, which kill(pid, 0) still finds.
#pragma once

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/types.h>

namespace snaptest
{
inline bool ProcessEnded(pid_t pid)
{
    if (kill(pid, 0) != 0)
        return true;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}
} // namespace snaptest
