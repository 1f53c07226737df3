// Messages between our own processes, addressed by window title: a Unix-domain socket per
// title, user and display in the runtime folder. A listener serves one title; the peer's
// user id is checked, messages are framed and their copied data is length-limited.
//
// Interim version: only what the window layer needs until the full transport lands.
// deliver runs on a transport thread; for a sent message the client waits for its result.
#pragma once

#include "platform/win32/WinTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TransportMessage
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool hasCopyData;
    ULONG_PTR dwData;
    std::vector<BYTE> copyData;
};

class CWindowTransportListener
{
public:
    // nullptr when the socket cannot be made (the last error says why).
    static std::unique_ptr<CWindowTransportListener>
    Listen(const std::wstring& title, std::function<LRESULT(const TransportMessage&)> deliver);
    // Stops serving; returns after the transport thread has ended.
    ~CWindowTransportListener();
    CWindowTransportListener(const CWindowTransportListener&) = delete;
    CWindowTransportListener& operator=(const CWindowTransportListener&) = delete;

    struct Impl;

private:
    explicit CWindowTransportListener(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// Whether a listener of this user serves the title.
bool TransportWindowExists(const std::wstring& title);
// Delivers without waiting for the answer.
BOOL TransportPostMessage(const std::wstring& title, UINT msg, WPARAM wParam, LPARAM lParam);
// Delivers and waits at most timeoutMs for deliver's result; FALSE with ERROR_TIMEOUT when
// it does not come in time.
BOOL TransportSendMessage(const std::wstring& title, const TransportMessage& m, DWORD timeoutMs,
                          LRESULT* result);
