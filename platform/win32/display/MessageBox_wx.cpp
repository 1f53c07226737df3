/*
 * Gets the answer to a message box from the first of three takers: the installed handler, the
 * process log, then a real wx dialog, and only the last needs wxTheApp. The Win32 type is mapped
 * to wx buttons on the way in and the wx id back to a Win32 id on the way out, so both mappings
 * must change together. The dialog is built on the GUI thread alone; a call from another thread
 * queues it there and blocks on a future.
 */
#include "platform/win32/display/MessageBox.h"

#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/display/detail/ProcessDialogSeams.h"
#include "platform/win32/headless/TextConv.h"

#include <future>
#include <mutex>
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/toplevel.h>

namespace
{
// Guards g_handler, which one thread may replace while another is about to show a box.
std::mutex g_handlerLock;
snap::MessageBoxHandler g_handler;

int ShowOnGuiThread(const snap::MessageBoxRequest& request)
{
    long style = 0;
    const UINT buttons = request.type & MB_TYPEMASK;
    switch (buttons)
    {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
        style = wxOK | wxCANCEL;
        break;
    case MB_YESNO:
        style = wxYES_NO;
        break;
    case MB_YESNOCANCEL:
    // Abort, Retry and Ignore ride on Yes, No and Cancel in that order; the labels and the result
    // switch below rely on the same pairing.
    case MB_ABORTRETRYIGNORE:
        style = wxYES_NO | wxCANCEL;
        break;
    default:
        style = wxOK;
    }
    switch (request.type & MB_ICONMASK)
    {
    case MB_ICONERROR:
        style |= wxICON_ERROR;
        break;
    case MB_ICONQUESTION:
        style |= wxICON_QUESTION;
        break;
    case MB_ICONWARNING:
        style |= wxICON_WARNING;
        break;
    case MB_ICONINFORMATION:
        style |= wxICON_INFORMATION;
        break;
    default:
        style |= wxICON_NONE;
    }
    if ((request.type & MB_DEFMASK) != MB_DEFBUTTON1)
        style |= (style & wxYES_NO) ? wxNO_DEFAULT : wxCANCEL_DEFAULT;
    if (request.type & (MB_TOPMOST | MB_SYSTEMMODAL))
        style |= wxSTAY_ON_TOP;

    wxWindow* owner = snap::GetWxWindow(request.owner);
    wxMessageDialog dialog(owner ? wxGetTopLevelParent(owner) : nullptr, wxString(request.text),
                           wxString(request.caption), style);
    // Only the labels change, not the ids: a click on Retry in an MB_RETRYCANCEL box still comes
    // back as wxID_OK and is turned into IDRETRY below.
    if (buttons == MB_RETRYCANCEL)
        dialog.SetOKCancelLabels(_("&Retry"), _("Cancel"));
    else if (buttons == MB_ABORTRETRYIGNORE)
        dialog.SetYesNoCancelLabels(_("&Abort"), _("&Retry"), _("&Ignore"));

    switch (dialog.ShowModal())
    {
    case wxID_OK:
        return buttons == MB_RETRYCANCEL ? IDRETRY : IDOK;
    case wxID_YES:
        return buttons == MB_ABORTRETRYIGNORE ? IDABORT : IDYES;
    case wxID_NO:
        return buttons == MB_ABORTRETRYIGNORE ? IDRETRY : IDNO;
    case wxID_CANCEL:
        return buttons == MB_ABORTRETRYIGNORE ? IDIGNORE : IDCANCEL;
    default:
        // Closed by the window manager: the answer a box without Cancel gives to Esc.
        return buttons == MB_OK ? IDOK : (buttons == MB_YESNO ? IDNO : IDCANCEL);
    }
}
// The answer of the default button, for boxes that the log takes.
int DefaultAnswer(UINT type)
{
    // For example, MB_YESNO with MB_DEFBUTTON2 answers IDNO, and without it IDYES.
    const bool second = (type & MB_DEFMASK) == MB_DEFBUTTON2;
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return second ? IDCANCEL : IDOK;
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return second ? IDNO : IDYES;
    case MB_RETRYCANCEL:
        return second ? IDCANCEL : IDRETRY;
    case MB_ABORTRETRYIGNORE:
        return second ? IDRETRY : IDABORT;
    default:
        return IDOK;
    }
}

} // namespace

namespace snap
{
void SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard<std::mutex> lock(g_handlerLock);
    g_handler = std::move(handler);
}
} // namespace snap

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    const snap::MessageBoxRequest request{owner, text ? text : L"", caption ? caption : L"Error", type};
    // Copied under the lock but called after its release, so that a handler may itself call
    // MessageBoxW or SetMessageBoxHandler without deadlocking on the mutex.
    snap::MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_handlerLock);
        handler = g_handler;
    }
    if (handler)
        return handler(request);
    if (snap::detail::LogMessageBoxInstead(request))
        return DefaultAnswer(type);
    if (!wxTheApp)
    {
        SetLastError(ERROR_NOT_READY);
        return 0;
    }
    // The GUI thread must show the box directly: waiting on the future here would block the very
    // loop that has to run the queued call.
    if (wxThread::IsMain())
        return ShowOnGuiThread(request);
    // Shared because the queued lambda has to be copyable and a promise can only be moved.
    auto answer = std::make_shared<std::promise<int>>();
    std::future<int> result = answer->get_future();
    wxTheApp->CallAfter([request, answer] { answer->set_value(ShowOnGuiThread(request)); });
    return result.get();
}
