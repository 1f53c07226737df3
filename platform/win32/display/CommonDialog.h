// The save-file and folder dialogs of the common-dialog library, as the program asks for
// them: a modal wxFileDialog / wxDirDialog on the GUI thread. Both return 5100 (OK) with
// the answer written, or 5101 (Cancel) with the answer left as it was. Without a running
// wxWidgets application no dialog can be shown: 5101 with ERROR_NOT_READY.
//
// A save dialog's filter is wx's form "text|pattern|text|pattern..."; its index picks the
// pair shown first (-1: the first). The folder of a save dialog's answer exists; the file
// may exist only when the user confirmed the overwrite prompt (when it was asked for).
// A folder answer has no trailing "/" (the root alone is "/"). A folder dialog's message is
// its caption; without one the caption is "Select Folder" and the OK button "Select", each
// in the toolkit's translation.
//
// An open dialog answers one existing file, or with multiple set any number of them (all
// of the selection: no buffer size cuts it). In every filter the pattern "*.*" stands for
// every file, names without a dot too, as it does on Windows.
//
// Test seam, of the message boxes' shape (MessageBox.h): SetFileDialogHandler takes every
// dialog instead of showing it (nullptr shows them again); the handler's result is the
// dialog's, and the answer it writes is the dialog's answer (an open dialog's files one a
// line, "\n" between them). For tests that run the program as a process, in builds with
// the test seams (detail/ProcessDialogSeams.h): with SNAPCREST_FILE_DIALOG_ANSWERS naming a file, each dialog
// that no handler takes consumes its next line as the answer (an empty line or the end of the file: Cancel)
// instead of being shown, and is appended to SNAPCREST_FILE_DIALOG_LOG when that names a file ("save
// <folder>/<file name>" or "folder <folder>", one line each).
//
// GUI thread only.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

namespace snap
{
constexpr int kDialogOk = 5100;
constexpr int kDialogCancel = 5101;

enum class FileDialogKind
{
    Save,
    Folder,
    Open,
};

struct FileDialogRequest
{
    FileDialogKind kind;
    HWND owner;          // null: no owner
    std::wstring title;  // the caption of a save dialog, the message of a folder dialog
    std::wstring folder; // the folder shown first
    std::wstring file;   // the file name shown first (save dialogs)
    std::wstring filter; // save dialogs
    int filterIndex;     // save dialogs
    bool overwritePrompt;
    std::wstring name;     // the dialog window's name (folder dialogs)
    bool multiple = false; // open dialogs: several files may be chosen
    // Save dialogs: the extension a typed name without one gets when the filter chosen names
    // none (empty: the one of the filter opened on).
    std::wstring defaultExtension = L"";
};

// The toolkit's dialog answers as Windows' does with a default extension: a name typed
// without one gets the extension of the filter chosen (WithDefaultExtension), and a name
// so made that exists is asked about when overwritePrompt is set (No shows the dialog again).
int ShowSaveFileDialog(const FileDialogRequest& request, std::wstring& path);
int ShowFolderDialog(const FileDialogRequest& request, std::wstring& folder);
// The chosen files, in the order the dialog gives them (one unless request.multiple).
int ShowOpenFileDialog(const FileDialogRequest& request, std::vector<std::wstring>& files);
// path with the default extension of a save dialog added when its file name has none (no
// dot after its first character): the extension of the first pattern of the filter chosen
// (index into filter's pairs) when that is one "*.ext", else fallback when given, else the
// one of the filter opened on (-1: the first); path as it is when none names one.
std::wstring WithDefaultExtension(const std::wstring& path, const std::wstring& filter, int chosen,
                                  int opened, const std::wstring& fallback = L"");
// A filter with every "*.*" pattern made "*" (what the toolkit needs for "every file").
std::wstring FilterForToolkit(const std::wstring& filter);
// ShowFolderDialog with a dialog of the caller's in place of wx's: the seam answers first;
// otherwise show runs the caller's dialog, writes the folder and returns 5100 or 5101.
int ShowFolderDialogWith(const FileDialogRequest& request, std::wstring& folder,
                         const std::function<int(std::wstring& folder)>& show);

using FileDialogHandler = std::function<int(const FileDialogRequest&, std::wstring& answer)>;
void SetFileDialogHandler(FileDialogHandler handler);
} // namespace snap
