// The second process of the multi-process tests of the stand-in layer.
//   platform_helper mutex <name>       creates the named mutex, prints "new" or "exists" (or
//                                      "failed <error>"), keeps it until its input closes
//   platform_helper args <file> ...    writes its working folder and then every argument,
//                                      one per line, to file
//   platform_helper flock <file>       holds an exclusive flock on file, prints "locked",
//                                      until its input closes
//   platform_helper dde <service> <file>  serves DDE for service, writes the text of the first
//                                      execute (UTF-16LE as sent, up to its zero, as UTF-8)
//                                      to file and ends
//   platform_helper listen <title> <dir>  listens for window messages to title, prints
//                                      "listening" (or "failed <error>"), then one line per
//                                      message ("<message> <wParam> <lParam> <dwData> <bytes>",
//                                      decimal) and writes each block to <dir>/block-<n>.bin;
//                                      answers TRUE to WM_COPYDATA, else wParam * -3; ends
//                                      when its input closes
#include "platform/win32/headless/Dde.h"
#include "platform/win32/headless/Mutex.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WindowTransport.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
std::atomic<bool> g_executed{false};
std::string g_ddeFile;

HDDEDATA DdeServer(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR)
{
    if (type == XTYP_CONNECT)
        return reinterpret_cast<HDDEDATA>(uintptr_t(1));
    if (type != XTYP_EXECUTE)
        return nullptr;
    std::vector<uint8_t> bytes(DdeGetData(data, nullptr, 0, 0));
    DdeGetData(data, bytes.data(), static_cast<DWORD>(bytes.size()), 0);
    std::wstring text = snap::WideFromUtf16LeBytes(bytes.data(), bytes.size() & ~size_t(1));
    text = text.substr(0, text.find(L'\0'));
    std::ofstream(g_ddeFile, std::ios::binary) << snap::Utf8FromWide(text);
    g_executed = true;
    return reinterpret_cast<HDDEDATA>(DDE_FACK);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "listen") == 0)
    {
        const std::string dir = argv[3];
        int blocks = 0;
        auto listener = CWindowTransportListener::Listen(
            snap::WideFromUtf8(argv[2]),
            [&](const TransportMessage& m) -> LRESULT
            {
                std::printf("%u %llu %lld %llu %zu\n", m.message, static_cast<unsigned long long>(m.wParam),
                            static_cast<long long>(m.lParam), static_cast<unsigned long long>(m.dwData),
                            m.copyData.size());
                std::fflush(stdout);
                if (m.message == WM_COPYDATA)
                {
                    std::ofstream(dir + "/block-" + std::to_string(blocks++) + ".bin", std::ios::binary)
                        .write(reinterpret_cast<const char*>(m.copyData.data()),
                               static_cast<std::streamsize>(m.copyData.size()));
                    return TRUE;
                }
                return static_cast<LRESULT>(m.wParam) * -3;
            });
        if (!listener)
            std::printf("failed %u\n", GetLastError());
        else
            std::printf("listening\n");
        std::fflush(stdout);
        char c;
        while (read(0, &c, 1) > 0)
        {
        }
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "dde") == 0)
    {
        g_ddeFile = argv[3];
        // Starts up slowly, as a program being launched does.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        DWORD instance = 0;
        if (DdeInitializeW(&instance, DdeServer, 0, 0) != DMLERR_NO_ERROR)
            return 1;
        const HSZ service =
            DdeCreateStringHandleW(instance, snap::WideFromUtf8(argv[2]).c_str(), CP_WINUNICODE);
        if (!DdeNameService(instance, service, nullptr, DNS_REGISTER))
            return 1;
        for (int i = 0; i < 2000 && !g_executed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        DdeFreeStringHandle(instance, service);
        DdeUninitialize(instance);
        return g_executed ? 0 : 1;
    }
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
