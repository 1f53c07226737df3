/*
 * Carries a mail from the caller's thread to the mail program and its outcome back to the owner
 * window. StartMailThread packs the texts into a heap request and starts MailThreadProc, which
 * calls SendMapiMail and reports the result. The request has one owner at a time: first the
 * starter, then the thread. SendMapiMail can also be called directly and then blocks its caller;
 * it sends no completion message itself.
 */
#include "framework/MailSender.h"

#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/headless/Atom.h"
#include "platform/win32/headless/ErrorMessage.h"
#include "platform/win32/headless/Locale.h"
#include "platform/win32/headless/Mapi.h"
#include "platform/win32/headless/Module.h"
#include "platform/win32/headless/Resource.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/Thread.h"

#include <algorithm>
#include <memory>

namespace
{
constexpr FLAGS kSendFlags = MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_DIALOG;
constexpr ULONG kAnyPosition = 0xFFFFFFFF;
// SUBLANG_DEFAULT: with LANG_NEUTRAL the user's default language.
constexpr WORD kSubLanguageDefault = 0x01;

void ShowNoMailProgram(HWND owner, DWORD error)
{
    std::wstring text = L"Cannot launch your email client.";
    wchar_t system[512] = {};
    // System texts may hold inserts such as %1; with no arguments to fill them they have to be
    // ignored, or the call could fail.
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       MAKELANGID(LANG_NEUTRAL, kSubLanguageDefault), system, 512, nullptr))
        text += system;
    MessageBoxW(owner, text.c_str(), L"Error", MB_OK);
}
} // namespace

UINT GetSendingCompletedMessage()
{
    static const UINT message = RegisterWindowMessageW(L"WM_SENDING_COMPLETED");
    return message;
}

HANDLE StartMailThread(HWND owner, LPCSTR recipient, LPCSTR subject, LPCSTR body,
                       const MailAttachmentList* attachments)
{
    auto request = std::make_unique<MailRequest>();
    request->owner = owner;
    request->recipient = recipient ? recipient : "";
    request->subject = subject ? subject : "";
    request->body = body ? body : "";
    request->hasAttachments = attachments != nullptr;
    if (attachments)
        request->attachments = *attachments;
    // Registered before the thread runs, so the owner's handlers already know the number.
    GetSendingCompletedMessage();
    // The request is passed as a bare pointer and released only once the thread exists; if none
    // starts, the unique_ptr frees it here. After a successful start the thread may already have
    // freed it, so nothing below may read it.
    const HANDLE thread = CreateThread(nullptr, 0, &MailThreadProc, request.get(), 0, nullptr);
    if (thread)
        request.release();
    return thread;
}

DWORD MailThreadProc(LPVOID parameter)
{
    // Ownership is taken first, so the request is freed on every way out.
    std::unique_ptr<MailRequest> request(static_cast<MailRequest*>(parameter));
    if (!request)
        return 0;
    const MailAttachmentList* list = request->hasAttachments ? &request->attachments : nullptr;
    BOOL sent = FALSE;
    // An exception must not leave the thread routine: it would end the process, and the owner
    // would never get its message.
    try
    {
        sent = SendMapiMail(request->owner, request->recipient.c_str(), request->subject.c_str(),
                            request->body.c_str(), list ? list->size() : 0, list);
    }
    catch (...)
    {
        sent = FALSE;
    }
    if (request->owner)
        SendMessageW(request->owner, GetSendingCompletedMessage(), sent ? 1 : 0, 0);
    return 0;
}

BOOL SendMapiMail(HWND owner, LPCSTR recipient, LPCSTR subject, LPCSTR body, size_t count,
                  const MailAttachmentList* attachments)
{
    const HMODULE library = LoadLibraryA("MAPI32.DLL");
    const auto send = library ? reinterpret_cast<LPMAPISENDMAIL>(
                                    reinterpret_cast<void (*)()>(GetProcAddress(library, "MAPISendMail")))
                              : nullptr;
    if (!send)
    {
        // The error is read before FreeLibrary, which may overwrite it.
        const DWORD error = GetLastError();
        if (library)
            FreeLibrary(library);
        ShowNoMailProgram(owner, error);
        return FALSE;
    }
    std::string subjectText = subject ? subject : "";
    std::string bodyText = body ? body : "";
    std::string name = recipient ? recipient : "";
    std::string address = "SMTP:" + name;
    // The MAPI structures only point into the local strings and vectors, so these have to stay
    // alive and unchanged until the send call returns.
    MapiRecipDesc to{0, MAPI_TO, name.data(), address.data(), 0, nullptr};
    MapiMessage message{};
    // An empty subject or text is none: the mail program gets no empty field to fill.
    message.lpszSubject = subjectText.empty() ? nullptr : subjectText.data();
    message.lpszNoteText = bodyText.empty() ? nullptr : bodyText.data();
    if (!name.empty())
    {
        message.nRecipCount = 1;
        message.lpRecips = &to;
    }
    std::vector<std::string> paths;
    std::vector<MapiFileDesc> files;
    if (count && attachments)
    {
        // The smaller number wins: a count of 5 with a list of 3 attaches 3. The paths are
        // complete before any pointer into them is taken, because a growing vector would move the
        // strings.
        paths.assign(attachments->begin(), attachments->begin() + std::min(count, attachments->size()));
        for (std::string& path : paths)
            files.push_back(MapiFileDesc{0, 0, kAnyPosition, path.data(), nullptr, nullptr});
        message.nFileCount = static_cast<ULONG>(files.size());
        message.lpFiles = files.data();
    }
    const ULONG result = send(0, reinterpret_cast<ULONG_PTR>(owner), &message, kSendFlags, 0);
    FreeLibrary(library);
    return result == SUCCESS_SUCCESS ? TRUE : FALSE;
}
