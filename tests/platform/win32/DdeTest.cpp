#include "platform/win32/Dde.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Process.h"
#include "platform/win32/TextConv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
HDDEDATA Client(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    return nullptr;
}

// A server in another process: the client retries while it starts up, then executes.
TEST(Dde, ExecuteReachesAServerInAnotherProcess)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path out = std::filesystem::path(tmp ? tmp : "/tmp") / "dde-received.txt";
    std::filesystem::remove(out);
    std::wstring command = snap::WideFromUtf8(std::string("\"") + SNAP_PLATFORM_HELPER +
                                              "\" dde \"Pic Edit\" \"" + out.string() + "\"");
    STARTUPINFOW si{sizeof(si), 0, 0};
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);

    DWORD instance = 0;
    ASSERT_EQ(DdeInitializeW(&instance, Client, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    const HSZ service = DdeCreateStringHandleW(instance, L"pic edit", CP_WINUNICODE);
    const HSZ topic = DdeCreateStringHandleW(instance, L"System", CP_WINUNICODE);
    EXPECT_EQ(DdeNameService(instance, service, nullptr, DNS_REGISTER), nullptr)
        << "a client-only instance serves nothing";
    HCONV conversation = nullptr;
    for (int i = 0; i < 100 && !conversation; ++i)
    {
        conversation = DdeConnect(instance, service, topic, nullptr);
        if (!conversation)
        {
            EXPECT_EQ(DdeGetLastError(instance), DMLERR_NO_CONV_ESTABLISHED);
            if (WaitForSingleObject(pi.hProcess, 100) != WAIT_TIMEOUT)
                break;
        }
    }
    ASSERT_NE(conversation, nullptr);
    std::vector<uint8_t> text = snap::Utf16LeBytesFromWide(L"[open(\"/tmp/ä b.png\")]");
    text.push_back(0);
    text.push_back(0);
    DWORD result = 0;
    EXPECT_NE(DdeClientTransaction(text.data(), static_cast<DWORD>(text.size()), conversation, nullptr, 0,
                                   XTYP_EXECUTE, 11000, &result),
              nullptr);
    EXPECT_EQ(result, DDE_FACK);
    EXPECT_TRUE(DdeDisconnect(conversation));
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
    CloseHandle(pi.hProcess);
    std::ifstream in(out, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "[open(\"/tmp/\xC3\xA4 b.png\")]");

    // The server has gone: its socket no longer answers.
    EXPECT_EQ(DdeConnect(instance, service, topic, nullptr), nullptr);
    DdeFreeStringHandle(instance, service);
    DdeFreeStringHandle(instance, topic);
    EXPECT_TRUE(DdeUninitialize(instance));
    std::filesystem::remove(out);
}
} // namespace
