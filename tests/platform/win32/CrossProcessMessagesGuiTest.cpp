// Messages from our other processes, as frames through the window transport to a hidden
// window, at its title and at its own address: what carries an address of the sender's memory
// never reaches the window; what our programs send each other does, WM_COPYDATA with its block.
#include "platform/win32/display/ScrollBar.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/display/detail/WindowTable.h"
#include "platform/win32/headless/WindowTransport.h"

#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <vector>
#include <wx/app.h>
#include <wx/init.h>

namespace
{
constexpr UINT kMarker = WM_APP + 77;
constexpr UINT EM_GETLINE = 0x00C4;
constexpr UINT BFFM_SETSELECTIONW = WM_USER + 103;
// An address that is nothing of this process's.
constexpr LPARAM kForeignAddress = 0x7FFF12345678;

struct Received
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::vector<BYTE> block;
};

std::vector<Received> g_received;
bool g_markerSeen = false;

// Records every message; those that carry the frames' parameters are answered without the
// default handling, so that one that should never have come shows as a failure, not a crash.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kMarker)
    {
        g_markerSeen = true;
        return 0;
    }
    Received r{message, wParam, lParam, {}};
    if (message == WM_COPYDATA && lParam)
    {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const auto* bytes = static_cast<const BYTE*>(data->lpData);
        r.block.assign(bytes, bytes + data->cbData);
        r.lParam = 0;
    }
    g_received.push_back(r);
    if (message == WM_COPYDATA)
        return TRUE;
    if (lParam == kForeignAddress || message == EM_GETLINE || message == WM_COMMAND)
        return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Whether a message with these parameters was received.
bool Arrived(UINT message, WPARAM wParam, LPARAM lParam)
{
    for (const Received& r : g_received)
        if (r.message == message && r.wParam == wParam && r.lParam == lParam)
            return true;
    return false;
}

void PumpUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < end)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
}

class CrossProcessMessagesGui : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static char name[] = "test_platform_win32_gui";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv));
        ASSERT_TRUE(wxTheApp->CallOnInit());
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = L"SnapCrossProcessProbe";
        ASSERT_NE(0, RegisterClassExW(&wc));
    }
    static void TearDownTestSuite()
    {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
};

// How a frame reaches the window: by the title it serves, or at a window's own address.
struct Address
{
    const char* name;
    std::wstring title;
    unsigned long xid;

    BOOL Post(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return xid ? TransportPostToWindow(xid, title, message, wParam, lParam)
                   : TransportPostMessage(title, message, wParam, lParam);
    }
    // Sent from another thread while this one runs the loop that delivers it.
    BOOL Send(const TransportMessage& m, LRESULT* result) const
    {
        auto sent = std::async(std::launch::async,
                               [&]
                               {
                                   return xid ? TransportSendToWindow(xid, title, m, 10000, result)
                                              : TransportSendMessage(title, m, 10000, result);
                               });
        PumpUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        return sent.get();
    }
    // Every frame before the marker has been delivered (or dropped) once the marker arrives.
    bool Settle() const
    {
        g_markerSeen = false;
        if (!Post(kMarker, 0, 0))
            return false;
        PumpUntil([] { return g_markerSeen; });
        return g_markerSeen;
    }
};
} // namespace

TEST_F(CrossProcessMessagesGui, AddressesOfTheSendersMemoryNeverReachTheWindow)
{
    const HWND hidden = CreateWindowExW(0, L"SnapCrossProcessProbe", L"SnapCrossProcessHidden", 0, 0, 0, 0, 0,
                                        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hidden, nullptr);
    struct Destroy
    {
        HWND window;
        ~Destroy() { DestroyWindow(window); }
    } destroy{hidden};
    const unsigned long xid = snap::detail::XWindowOf(hidden);
    ASSERT_NE(xid, 0u);
    const Address addresses[] = {{"title", L"SnapCrossProcessHidden", 0},
                                 {"own address", L"SnapCrossProcessHidden", xid}};

    struct Refused
    {
        const char* name;
        bool send;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool buffer;
    } const refused[] = {
        {"posted WM_SETTEXT", false, WM_SETTEXT, 0, kForeignAddress, false},
        {"sent WM_SETTEXT", true, WM_SETTEXT, 0, kForeignAddress, false},
        {"sent WM_GETTEXT", true, WM_GETTEXT, 64, kForeignAddress, false},
        {"posted WM_GETTEXT", false, WM_GETTEXT, 64, kForeignAddress, false},
        {"WM_GETMINMAXINFO", true, WM_GETMINMAXINFO, 0, kForeignAddress, false},
        {"WM_WINDOWPOSCHANGED", false, WM_WINDOWPOSCHANGED, 0, kForeignAddress, false},
        {"WM_NOTIFY", false, WM_NOTIFY, 7, kForeignAddress, false},
        {"WM_SETICON", false, WM_SETICON, 0, kForeignAddress, false},
        {"WM_COMMAND from a control", false, WM_COMMAND, 139, kForeignAddress, false},
        {"a control's private message", false, BFFM_SETSELECTIONW, TRUE, kForeignAddress, false},
        {"a registered message", false, 0xC123, 0, kForeignAddress, false},
        {"EM_GETLINE with its buffer", true, EM_GETLINE, 0, 0, true},
        // Last: dispatched, it would call the address.
        {"WM_TIMER naming a procedure", false, WM_TIMER, 1, kForeignAddress, false},
    };
    for (const Address& address : addresses)
        for (const Refused& c : refused)
        {
            g_received.clear();
            if (c.send)
            {
                TransportMessage m{c.message, c.wParam, c.lParam, false, 0, {}, c.buffer, {}};
                if (c.buffer)
                    m.buffer = {8, 0, 0, 0};
                LRESULT result = 1;
                EXPECT_TRUE(address.Send(m, &result)) << c.name << " to the " << address.name;
                EXPECT_EQ(result, 0) << c.name << " to the " << address.name;
            }
            else
                EXPECT_TRUE(address.Post(c.message, c.wParam, c.lParam))
                    << c.name << " to the " << address.name;
            ASSERT_TRUE(address.Settle()) << address.name;
            EXPECT_FALSE(Arrived(c.message, c.wParam, c.lParam))
                << c.name << " to the " << address.name << " reached the window";
        }

    // What our programs send each other: the tray callback of a second start, a command of
    // the menu, scroll and key messages, and the hand-over block.
    for (const Address& address : addresses)
    {
        g_received.clear();
        EXPECT_TRUE(address.Post(WM_APP + 1, 128, WM_LBUTTONDBLCLK));
        EXPECT_TRUE(address.Post(WM_COMMAND, 139, 0));
        EXPECT_TRUE(address.Post(WM_VSCROLL, SB_LINEDOWN, 0));
        EXPECT_TRUE(address.Post(WM_KEYDOWN, 0x22, 1));
        TransportMessage block{WM_COPYDATA, 0x8002, 0, true, 0, {'a', 0, ',', 0, 0, 0}, false, {}};
        LRESULT result = 0;
        EXPECT_TRUE(address.Send(block, &result)) << address.name;
        EXPECT_EQ(result, TRUE) << address.name;
        ASSERT_TRUE(address.Settle()) << address.name;
        const struct
        {
            UINT message;
            WPARAM wParam;
            LPARAM lParam;
        } expected[] = {{WM_APP + 1, 128, WM_LBUTTONDBLCLK},
                        {WM_COMMAND, 139, 0},
                        {WM_VSCROLL, SB_LINEDOWN, 0},
                        {WM_KEYDOWN, 0x22, 1},
                        {WM_COPYDATA, 0x8002, 0}};
        for (const auto& e : expected)
            EXPECT_TRUE(Arrived(e.message, e.wParam, e.lParam)) << address.name << " " << e.message;
        for (const Received& r : g_received)
            if (r.message == WM_COPYDATA)
            {
                EXPECT_EQ(r.block, block.copyData) << address.name;
            }
    }
}
