// The mail sender: hands a message with optional attachments to the user's mail program
// through Simple MAPI (platform/win32/headless/Mapi.h) on a thread of its own, and tells the owner
// window how it went with the registered message "WM_SENDING_COMPLETED".
//
// Contract for callers (the support page, the toolbar's mail command):
// - Texts are in the ANSI code page, which is UTF-8 here; attachments are paths in it. An
//   empty (or null) subject or message text is left out of the message.
//   StartMailThread copies everything it is given into the request that the thread owns and
//   frees, so the caller may free or change its texts and list as soon as it returns, and
//   two mails never share anything.
// - When owner is not null it is sent (SendMessage, so the thread waits for the handler)
//   "WM_SENDING_COMPLETED" with wParam 1 when the mail program took the message, else 0,
//   and lParam 0, exactly once per started thread. The handler runs on the GUI thread, also
//   while a modal loop runs there. When the owner is gone by then, nothing is delivered and
//   the thread ends all the same. A window that starts a mail keeps itself from starting
//   another (disabled) until the message arrives.
// - No mail program (no xdg-email): the thread shows "Cannot launch your email client."
//   followed by the system's text of the error in a box captioned "Error" owned by the
//   owner, then reports 0. A mail program that refuses, or a user who cancels, is a quiet 0.
// The mail program's process carries on whatever becomes of the window or the program.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>
#include <vector>

using MailAttachmentList = std::vector<std::string>;

// RegisterWindowMessageW("WM_SENDING_COMPLETED"): the same number in every part of the
// process.
UINT GetSendingCompletedMessage();

// What one mail thread sends; allocated by StartMailThread, freed by MailThreadProc.
struct MailRequest
{
    HWND owner = nullptr;
    std::string recipient;
    std::string subject;
    std::string body;
    // Whether the caller gave a list at all (an empty list and none both attach nothing).
    bool hasAttachments = false;
    MailAttachmentList attachments;
};

// recipient, subject and body may be null (a null or empty recipient leaves the addressee to
// the mail program); attachments may be null. The thread's handle (the caller closes it;
// WaitForSingleObject on it waits for the whole send, the report included), or nullptr when
// no thread could start: then nothing is sent and no message comes.
HANDLE StartMailThread(HWND owner, LPCSTR recipient, LPCSTR subject, LPCSTR body,
                       const MailAttachmentList* attachments);

// The thread's routine: takes a MailRequest made with new, sends it, reports, frees it. An
// exception inside the send counts as a failure. 0.
DWORD MailThreadProc(LPVOID request);

// Sends on the calling thread and waits for the mail program: TRUE when it took the
// message. count attachments of the list are attached (none when count is 0 or the list is
// null), each with the position -1.
BOOL SendMapiMail(HWND owner, LPCSTR recipient, LPCSTR subject, LPCSTR body, size_t count,
                  const MailAttachmentList* attachments);
