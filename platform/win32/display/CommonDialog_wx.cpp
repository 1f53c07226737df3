/*
 * Runs the save, open and folder choosers through wx and turns their outcome into the 5100 / 5101
 * answers. The entry points share one order: TakenBySeam may answer first, then a missing wx
 * application ends the call with ERROR_NOT_READY, and only then is a dialog shown. Save and open
 * go through RunFileDialog, which passes the filter through FilterForToolkit; folders use
 * wxDirDialog or a function of the caller's. A save may loop, since WithDefaultExtension can turn
 * the typed name into that of an existing file. The one shared state is the replaceable handler,
 * kept under a lock.
 */
#include "platform/win32/display/CommonDialog.h"

#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/display/detail/ProcessDialogSeams.h"
#include "platform/win32/headless/FileFind.h"
#include "platform/win32/headless/TextConv.h"

#include <algorithm>
#include <mutex>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/toplevel.h>

namespace
{
std::mutex g_handlerLock;
snap::FileDialogHandler g_handler;
// The owner handle may be that of a control; the dialog is attached to the top-level window around
// it. A handle without a wx window gives null.
wxWindow* TopLevelOwner(HWND owner)
{
    wxWindow* window = snap::GetWxWindow(owner);
    return window ? wxGetTopLevelParent(window) : nullptr;
}

// The handler's or the file's answer; false when the dialog is to be shown.
bool TakenBySeam(const snap::FileDialogRequest& request, std::wstring& answer, int& result)
{
    // Copied under the lock and called outside it: a handler that calls SetFileDialogHandler or
    // opens another dialog would otherwise block on the mutex its own thread holds.
    snap::FileDialogHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_handlerLock);
        handler = g_handler;
    }
    // An installed handler goes before the answers file, which is not consulted while one is set.
    if (handler)
    {
        result = handler(request, answer);
        return true;
    }
    return snap::detail::AnswerFileDialogFromFile(request, answer, result);
}
// A modal file dialog of the toolkit; true with at least one path when the user chose, the
// filter chosen in *chosen when asked.
bool RunFileDialog(const snap::FileDialogRequest& request, long style, wxArrayString& paths,
                   int* chosen = nullptr)
{
    wxFileDialog dialog(TopLevelOwner(request.owner), wxString(request.title), wxString(request.folder),
                        wxString(request.file), wxString(snap::FilterForToolkit(request.filter)), style);
    // A negative index leaves the toolkit's own first choice in place.
    if (request.filterIndex >= 0)
        dialog.SetFilterIndex(request.filterIndex);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // In wx, GetPaths belongs to dialogs with wxFD_MULTIPLE and GetPath to those without it.
    if (style & wxFD_MULTIPLE)
        dialog.GetPaths(paths);
    else
        paths.Add(dialog.GetPath());
    // Written only after a confirmed choice; on Cancel the caller's value stays.
    if (chosen)
        *chosen = dialog.GetFilterIndex();
    return !paths.empty();
}
} // namespace

namespace snap
{
void SetFileDialogHandler(FileDialogHandler handler)
{
    std::lock_guard<std::mutex> lock(g_handlerLock);
    g_handler = std::move(handler);
}

int ShowSaveFileDialog(const FileDialogRequest& request, std::wstring& path)
{
    int result = kDialogCancel;
    if (TakenBySeam(request, path, result))
        return result;
    // Checked after the seam, so handlers and scripted answers work without a wx application.
    if (!wxTheApp)
    {
        SetLastError(ERROR_NOT_READY);
        return kDialogCancel;
    }
    long style = wxFD_SAVE;
    if (request.overwritePrompt)
        style |= wxFD_OVERWRITE_PROMPT;
    // A copy, because a refused overwrite changes the folder, name and filter shown next, while
    // request keeps the filter first opened on for the default extension.
    FileDialogRequest shown = request;
    // Ends with Cancel in the file dialog or with an accepted name; path is written only for the
    // latter.
    for (;;)
    {
        wxArrayString paths;
        int chosen = -1;
        if (!RunFileDialog(shown, style, paths, &chosen))
            return kDialogCancel;
        const std::wstring typed = paths[0].ToStdWstring();
        // Typing /docs/report with "PDF|*.pdf" chosen gives /docs/report.pdf. The toolkit's
        // overwrite prompt saw only /docs/report, hence the check below.
        const std::wstring answer = WithDefaultExtension(typed, request.filter, chosen, request.filterIndex,
                                                         request.defaultExtension);
        // The toolkit asked about the name as typed; a name that the extension made is asked
        // about here, as Windows' dialog asks.
        if (answer == typed || !request.overwritePrompt ||
            GetFileAttributesW(answer.c_str()) == INVALID_FILE_ATTRIBUTES)
        {
            path = answer;
            return kDialogOk;
        }
        // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole answer is the
        // name.
        const std::wstring name = answer.substr(answer.find_last_of(L'/') + 1);
        const wxString text = wxString::Format(
            _("File '%s' already exists, do you really want to overwrite it?"), wxString(name));
        if (MessageBoxW(request.owner, text.wc_str(), request.title.c_str(), MB_YESNO | MB_ICONWARNING) ==
            IDYES)
        {
            path = answer;
            return kDialogOk;
        }
        // No: the dialog again, on the name with its extension.
        shown.folder = answer.substr(0, answer.find_last_of(L'/'));
        shown.file = name;
        // Keeps the user's filter for the next round, which would otherwise open on the initial
        // one.
        shown.filterIndex = chosen;
    }
}

std::wstring WithDefaultExtension(const std::wstring& path, const std::wstring& filter, int chosen,
                                  int opened, const std::wstring& fallback)
{
    const size_t slash = path.find_last_of(L'/');
    const std::wstring name = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    // The search starts at the second character, so ".profile" counts as having no extension,
    // while "a.txt" and "report." are left as they are.
    if (name.empty() || name.find(L'.', 1) != std::wstring::npos)
        return path;
    // The first pattern of a filter, when it names one extension ("*.pdf"): that extension.
    const auto extensionOf = [&filter](int index) -> std::wstring
    {
        size_t start = 0;
        // The pattern of filter n is field 2n + 1, so that many bars are skipped. In
        // "PDF|*.pdf|Images|*.png;*.jpg" index 1 skips three and reads "*.png", which gives "png".
        // A negative index reads the first filter, and one past the end gives an empty string.
        for (int field = 0; field < 2 * std::max(index, 0) + 1; ++field)
        {
            start = filter.find(L'|', start);
            if (start == std::wstring::npos)
                return L"";
            ++start;
        }
        const std::wstring pattern = filter.substr(start, filter.find_first_of(L"|;", start) - start);
        // Takes a plain "*.ext" alone: "*." is too short, "*.*" has a wildcard and "*.tar.gz" a
        // second dot.
        if (pattern.size() < 3 || pattern.compare(0, 2, L"*.") != 0 ||
            pattern.find_first_of(L"*?.", 2) != std::wstring::npos)
            return L"";
        return pattern.substr(2);
    };
    // The chosen filter goes first, then fallback, and the filter opened on only if fallback is
    // empty. With "*.*" chosen and fallback "txt", "report" becomes "report.txt".
    std::wstring extension = extensionOf(chosen);
    if (extension.empty())
        extension = fallback.empty() ? extensionOf(opened) : fallback;
    return extension.empty() ? path : path + L"." + extension;
}

// Rebuilds the filter field by field with its separators: "Text|*.txt;*.*|All|*.*" becomes
// "Text|*.txt;*|All|*".
std::wstring FilterForToolkit(const std::wstring& filter)
{
    // Patterns are the even fields of "text|pattern|..."; each may list several with ";".
    std::wstring out;
    size_t field = 0, start = 0;
    // The <= lets an empty last field through; start then becomes size + 1 and the loop ends.
    while (start <= filter.size())
    {
        size_t end = filter.find(L'|', start);
        if (end == std::wstring::npos)
            end = filter.size();
        std::wstring part = filter.substr(start, end - start);
        // field counts from 0, so patterns are the odd ones. Descriptions are copied as they are,
        // even when they contain "*.*".
        if (field % 2 == 1)
        {
            std::wstring patterns;
            size_t from = 0;
            while (from <= part.size())
            {
                size_t to = part.find(L';', from);
                if (to == std::wstring::npos)
                    to = part.size();
                const std::wstring pattern = part.substr(from, to - from);
                // Only a whole pattern is replaced; one such as "a*.*" stays.
                patterns += (pattern == L"*.*" ? std::wstring(L"*") : pattern);
                if (to < part.size())
                    patterns += L';';
                from = to + 1;
            }
            part = patterns;
        }
        out += part;
        if (end < filter.size())
            out += L'|';
        ++field;
        start = end + 1;
    }
    return out;
}

int ShowOpenFileDialog(const FileDialogRequest& request, std::vector<std::wstring>& files)
{
    int result = kDialogCancel;
    std::wstring answer;
    if (TakenBySeam(request, answer, result))
    {
        if (result == kDialogOk)
        {
            files.clear();
            size_t start = 0;
            while (start < answer.size())
            {
                // Splits the answer at line ends. Empty lines, a trailing one included, add no
                // file.
                size_t end = answer.find(L'\n', start);
                if (end == std::wstring::npos)
                    end = answer.size();
                if (end > start)
                    files.push_back(answer.substr(start, end - start));
                start = end + 1;
            }
            // Holds a scripted answer to what a single-choice dialog could give: the first file.
            if (!request.multiple && files.size() > 1)
                files.resize(1);
            // OK promises at least one file, so an answer without any becomes Cancel.
            if (files.empty())
                result = kDialogCancel;
        }
        return result;
    }
    if (!wxTheApp)
    {
        SetLastError(ERROR_NOT_READY);
        return kDialogCancel;
    }
    long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    if (request.multiple)
        style |= wxFD_MULTIPLE;
    wxArrayString paths;
    if (!RunFileDialog(request, style, paths))
        return kDialogCancel;
    // Cleared only after the user has chosen, so Cancel leaves the caller's list as it was.
    files.clear();
    for (const wxString& path : paths)
        files.push_back(path.ToStdWstring());
    return files.empty() ? kDialogCancel : kDialogOk;
}

int ShowFolderDialog(const FileDialogRequest& request, std::wstring& folder)
{
    int result = kDialogCancel;
    if (TakenBySeam(request, folder, result))
        return result;
    if (!wxTheApp)
    {
        SetLastError(ERROR_NOT_READY);
        return kDialogCancel;
    }
    // The message is the caption here (GTK's chooser has no line for it); without one the
    // caption and the button are the folder picker's own.
    const wxString title = request.title.empty() ? _("Select Folder") : wxString(request.title);
    wxDirDialog dialog(TopLevelOwner(request.owner), title, wxString(request.folder), wxDD_DEFAULT_STYLE,
                       wxDefaultPosition, wxDefaultSize, wxString(request.name));
    // The button is found through its GTK response and must be relabelled before ShowModal. The
    // label comes from GTK's own "gtk30" catalogue, where the underscore marks the mnemonic; if no
    // such button is found, the dialog keeps its labels.
    if (GtkWidget* accept =
            gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog.GetHandle()), GTK_RESPONSE_ACCEPT))
        gtk_button_set_label(GTK_BUTTON(accept), g_dgettext("gtk30", "_Select"));
    if (dialog.ShowModal() != wxID_OK)
        return kDialogCancel;
    folder = dialog.GetPath().ToStdWstring();
    return kDialogOk;
}

// show runs only when the seam gave no answer and a wx application exists; its result is passed on
// unchecked, so it must keep to 5100 and 5101 and write folder itself.
int ShowFolderDialogWith(const FileDialogRequest& request, std::wstring& folder,
                         const std::function<int(std::wstring& folder)>& show)
{
    int result = kDialogCancel;
    if (TakenBySeam(request, folder, result))
        return result;
    if (!wxTheApp)
    {
        SetLastError(ERROR_NOT_READY);
        return kDialogCancel;
    }
    return show(folder);
}
} // namespace snap
