/*
 * Sends a mail by running xdg-email with the message's fields as arguments. MAPISendMail finds the
 * program, builds the argument list with options first and addresses last, then waits for the exit
 * status. The helpers convert the narrow texts, taken as UTF-8, to the wide strings that the
 * process call expects.
 */
#include "platform/win32/headless/Mapi.h"

#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Process.h"
#include "platform/win32/headless/TextConv.h"

#include <string>
#include <vector>

namespace
{
std::wstring Wide(LPCSTR text)
{
    return snap::WideFromUtf8(text ? text : "");
}

// The recipient as xdg-email takes it: the address without its transport prefix, else the
// name.
std::wstring AddressOf(const MapiRecipDesc& recipient)
{
    std::string address = recipient.lpszAddress ? recipient.lpszAddress : "";
    static const char prefix[] = "smtp:";
    bool prefixed = address.size() >= 5;
    // Setting bit 0x20 turns an ASCII capital into its small letter and leaves ":" as it is, so
    // "SMTP:" and "Smtp:" both match.
    for (size_t i = 0; prefixed && i < 5; ++i)
        prefixed = (address[i] | 0x20) == prefix[i];
    if (prefixed)
        address.erase(0, 5);
    // Also reached when the address was nothing but the prefix.
    if (address.empty() && recipient.lpszName)
        address = recipient.lpszName;
    return snap::WideFromUtf8(address);
}
} // namespace

ULONG MAPISendMail(LHANDLE, ULONG_PTR, MapiMessage* message, FLAGS, ULONG)
{
    if (!message)
        return MAPI_E_FAILURE;
    // PathFindOnPathW takes the bare name and replaces it in the same buffer with the full path,
    // hence the MAX_PATH size.
    wchar_t program[MAX_PATH + 1] = L"xdg-email";
    if (!PathFindOnPathW(program, nullptr))
        return MAPI_E_FAILURE;
    std::vector<std::wstring> arguments{program, L"--utf8"};
    // Null leaves the option out, while an empty string is still passed.
    if (message->lpszSubject)
        arguments.insert(arguments.end(), {L"--subject", Wide(message->lpszSubject)});
    if (message->lpszNoteText)
        arguments.insert(arguments.end(), {L"--body", Wide(message->lpszNoteText)});
    for (ULONG i = 0; message->lpFiles && i < message->nFileCount; ++i)
        if (message->lpFiles[i].lpszPathName)
            arguments.insert(arguments.end(), {L"--attach", Wide(message->lpFiles[i].lpszPathName)});
    // Recipients of other classes, such as copies, are skipped.
    for (ULONG i = 0; message->lpRecips && i < message->nRecipCount; ++i)
        if (message->lpRecips[i].ulRecipClass == MAPI_TO)
        {
            const std::wstring address = AddressOf(message->lpRecips[i]);
            if (!address.empty())
                arguments.push_back(address);
        }
    // Every text reaches xdg-email as one argument, whatever it holds.
    DWORD status = 1;
    if (!snap::RunAndWait(arguments, nullptr, status))
        return MAPI_E_FAILURE;
    return status == 0 ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
}
