/*
 * Runs the client side of a DDE conversation: the constructor sets up the instance and two string
 * handles, Execute connects, sends one command and disconnects, and the destructor frees what is
 * left. The handles belong to the instance, so they are used and freed before it is uninitialised.
 * The static Connect needs no object; it opens and closes an instance of its own to see whether a
 * server answers.
 */
#include "framework/DDEWrapper.h"

#include "platform/win32/headless/Process.h"
#include "platform/win32/headless/TextConv.h"

#include <vector>

HDDEDATA DDEWrapper::Callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    return nullptr;
}

DDEWrapper::DDEWrapper(const CString& service, const CString& topic, HANDLE process) : m_process(process)
{
    m_initResult = DdeInitializeW(&m_instance, &DDEWrapper::Callback, 0, 0);
    if (m_initResult == DMLERR_NO_ERROR)
    {
        m_service = DdeCreateStringHandleW(m_instance, service, CP_WINUNICODE);
        m_topic = DdeCreateStringHandleW(m_instance, topic, CP_WINUNICODE);
    }
}

DDEWrapper::~DDEWrapper()
{
    // Conversation, then string handles, then instance: the instance must outlive the rest. After
    // a failed initialisation the handles are still null and are passed over.
    if (m_conversation)
        DdeDisconnect(m_conversation);
    if (m_service)
        DdeFreeStringHandle(m_instance, m_service);
    if (m_topic)
        DdeFreeStringHandle(m_instance, m_topic);
    if (m_instance)
        DdeUninitialize(m_instance);
}

BOOL DDEWrapper::ConnectWithRetry()
{
    // Without a process there is a single try. With one, the wait doubles as the pause between
    // tries: a timeout means it still runs, any other result ends the loop at once.
    unsigned tries = 0;
    for (;;)
    {
        m_conversation = DdeConnect(m_instance, m_service, m_topic, nullptr);
        DdeGetLastError(m_instance);
        tries = (tries + 1) % 256;
        if (m_conversation)
            return TRUE;
        // Only a program that is still starting is worth another try.
        if (!m_process || WaitForSingleObject(m_process, 1000) != WAIT_TIMEOUT || tries >= 100)
            return FALSE;
    }
}

BOOL DDEWrapper::Execute(const CString& command, const CString& file)
{
    if (m_initResult != DMLERR_NO_ERROR || !ConnectWithRetry())
        return FALSE;
    CString text;
    if (command.Find(L"%1") >= 0)
    {
        text = command;
        text.Replace(L"%1", file);
    }
    std::vector<uint8_t> bytes = snap::Utf16LeBytesFromWide(text.str());
    // Two zero bytes end the UTF-16 text: "a" goes out as 61 00 00 00, an empty text as the two
    // zeros alone.
    bytes.push_back(0);
    bytes.push_back(0);
    const HDDEDATA result = DdeClientTransaction(bytes.data(), static_cast<DWORD>(bytes.size()),
                                                 m_conversation, nullptr, 0, XTYP_EXECUTE, 11000, nullptr);
    DdeGetLastError(m_instance);
    DdeDisconnect(m_conversation);
    m_conversation = nullptr;
    return result ? TRUE : FALSE;
}

int DDEWrapper::Connect(const CString& service, const CString& topic)
{
    int result = 1;
    DWORD instance = 0;
    if (DdeInitializeW(&instance, &DDEWrapper::Callback, APPCMD_CLIENTONLY | CBF_SKIP_CONNECT_CONFIRMS, 0) !=
        DMLERR_NO_ERROR)
        return result;
    const HSZ hszService = DdeCreateStringHandleW(instance, service, CP_WINUNICODE);
    const HSZ hszTopic = DdeCreateStringHandleW(instance, topic, CP_WINUNICODE);
    HCONV conversation = nullptr;
    if (hszService && hszTopic)
    {
        conversation = DdeConnect(instance, hszService, hszTopic, nullptr);
        if (conversation)
            result = 0;
    }
    if (hszService)
        DdeFreeStringHandle(instance, hszService);
    if (hszTopic)
        DdeFreeStringHandle(instance, hszTopic);
    if (conversation)
        DdeDisconnect(conversation);
    DdeUninitialize(instance);
    return result;
}
