// The second process of the multi-process tests of the stand-in layer.
//   platform_helper mutex <name>       creates the named mutex, prints "new" or "exists" (or
//                                      "failed <error>"), keeps it until its input closes
//   platform_helper args <file> ...    writes its working folder and then every argument,
//                                      one per line, to file
//   platform_helper flock <file>       holds an exclusive flock on file, prints "locked",
//                                      until its input closes
#include "platform/win32/Mutex.h"
#include "platform/win32/TextConv.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "mutex") == 0)
    {
        HANDLE h = CreateMutexW(nullptr, FALSE, snap::WideFromUtf8(argv[2]).c_str());
        if (!h)
            std::printf("failed %u\n", GetLastError());
        else
            std::printf("%s\n", GetLastError() == ERROR_ALREADY_EXISTS ? "exists" : "new");
        std::fflush(stdout);
        char c;
        while (read(0, &c, 1) > 0)
        {
        }
        if (h)
            CloseHandle(h);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "args") == 0)
    {
        std::ofstream out(argv[2], std::ios::binary);
        char cwd[4096];
        out << (getcwd(cwd, sizeof cwd) ? cwd : "?") << '\n';
        for (int i = 0; i < argc; ++i)
            out << argv[i] << '\n';
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "flock") == 0)
    {
        const int fd = open(argv[2], O_RDONLY | O_CLOEXEC);
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            return 1;
        std::printf("locked\n");
        std::fflush(stdout);
        char c;
        while (read(0, &c, 1) > 0)
        {
        }
        return 0;
    }
    return 2;
}
