// CCaptureEngine: the capture commands of the main program and their after-capture actions.
// This part holds the two actions that hand a capture to something outside the program:
//
// CopyToClipboard puts the image on the clipboard twice: as CF_DIB, and as "HTML Format"
// whose picture is a copy of the image in a new temporary file (the extension of the
// profile's "TargetType", ".png" when that is not set). TRUE when both formats were set; a
// refused format makes it FALSE and the other is still put. Nothing is put when the
// clipboard cannot be opened or emptied.
//
// OpenInEditor opens a file with the image editor that the options name for its type (the
// program options ".bmp", ".gif", ".jpg", ".png", ".tif", ".txt" hold a registry class): the
// class's open command is started with the file as exactly one argument, never through a
// shell; when the class declares DDE and a server answers, the running program is told
// instead. TRUE when the editor was started or told. Without an editor for the type the
// translated "NoImageEditingApp" (with "{1}" the type) is shown in a warning box and the
// result is FALSE; a program that cannot be started gives FALSE. With process, the started
// program's handle goes there (null when nothing was started); the caller closes it.
//
// The options are those given to the constructor, else the application's. Message boxes are
// owned by the toolbar window when there is one; the clipboard by the application's main
// window. GUI thread only; OpenInEditor may block for the DDE waits of DDEWrapper.h.
#pragma once

#include "platform/cximage/CxImage.h"
#include "platform/win32/CString.h"
#include "platform/win32/WinTypes.h"

#include <string>

class CCaptureToolOptions;

class CCaptureEngine
{
public:
    explicit CCaptureEngine(CCaptureToolOptions* options = nullptr) : m_options(options) {}

    BOOL CopyToClipboard(CxImage& image);
    BOOL OpenInEditor(const CString& path, HANDLE* process = nullptr);

private:
    CCaptureToolOptions* Options() const;

    CCaptureToolOptions* m_options;
};

namespace snap
{
// The UTF-8 text of the "HTML Format" block for an image file and its size: the header with
// its four eight-digit byte offsets (StartHTML at "<html>", EndHTML the text's length,
// StartFragment at "<div>", EndFragment just past "</div>") and the fragment whose img
// refers to "file://" and the path, percent-encoded as a URL path. Without the zero byte.
std::string BuildHtmlClipboardText(const CString& imagePath, long width, long height);
// The option key of the editor for a file: ".bmp", ".gif", ".jpg", ".png", ".tif" by the
// image format its name gives, ".txt" for other files named exactly so, else empty.
CString EditorKeyForPath(const CString& path);
} // namespace snap
