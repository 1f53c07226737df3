// DDEWrapper: hands one execute command to a program that serves DDE, for a program that
// was just started and may take a while to accept the conversation. Main thread only;
// every call blocks (up to 100 connection tries of up to a second each while the program
// runs, up to 11 s for the execute). Never shows anything and never throws.
#pragma once

#include "platform/mfc/Wnd.h"
#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/Dde.h"

class DDEWrapper : public CWnd
{
public:
    // process: the started program (waited on, never closed); may be null.
    DDEWrapper(const CString& service, const CString& topic, HANDLE process);
    ~DDEWrapper() override;
    DDEWrapper(const DDEWrapper&) = delete;
    DDEWrapper& operator=(const DDEWrapper&) = delete;

    // TRUE when a conversation was made; retries while the process runs, up to 100 tries.
    BOOL ConnectWithRetry();
    // Sends the command with every "%1" replaced by file (a command without "%1" sends an
    // empty text); TRUE only when the conversation was made and the server acknowledged.
    BOOL Execute(const CString& command, const CString& file);

    // 0 when a server of the service answers on the topic, 1 when none answers or DDE could
    // not be set up. (2, some top-level window not answering a DDE broadcast, does not arise:
    // conversations are not found through windows here.)
    static int Connect(const CString& service, const CString& topic);

    static HDDEDATA Callback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                             ULONG_PTR data1, ULONG_PTR data2);

private:
    DWORD m_instance = 0;
    HSZ m_service = nullptr;
    HSZ m_topic = nullptr;
    HCONV m_conversation = nullptr;
    HANDLE m_process = nullptr;
    UINT m_initResult = 0;
};
