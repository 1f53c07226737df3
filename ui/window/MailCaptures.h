// MailCaptures: writes the chosen captures into new files of the temporary data folder
// (DataFolder.h) as the mail job's action asks, and hands those files to the mail program on
// the framework's mail thread (MailSender.h), with no recipient, subject or text: the user
// completes the message in the mail program.
//
// - kMailAttachFiles: each image as a file with its item's own extension ("SnapcrestImage"
//   prefix), in the image's order, shrunk to "//ToolOptions/HidedSection/ReduceImageSize"
//   (ReduceImage.h) and written in the type the extension names.
// - kMailHtmlPage: each image, shrunk the same way, as a ".png" file, and one ".html" page
//   ("SnapcrestHTML") showing them in order (BuildMailPage); only the page is attached.
// - kMailPdf: one ".pdf" ("SnapcrestPDF") written by the PDF progress dialog (ProgressDlg.h,
//   run modally without parent) from the job's pages; attached only when the dialog ended
//   with wxID_OK and the file exists, else a box says the PDF could not be made.
// A capture whose file could not be written (a full disk) is left out, and one box owned by
// the job's owner names the captures left out. When nothing is left to attach no mail
// starts. The files stay in the folder (the daily clean-up removes them).
//
// The attachment paths go to StartMailThread as UTF-8; it copies them, so nothing of one
// call is shared with the mail thread or with the next call. The owner (when not null)
// receives "WM_SENDING_COMPLETED" when the mail program has taken the message or failed.
// GUI thread only; the images must stay valid for the call.
#pragma once

#include "ui/window/LayoutPages.h"

#include "platform/win32/headless/WinTypes.h"

#include <string>
#include <vector>

class CImageItem;
class CProgramOptions;

struct MailJob
{
    std::vector<CImageItem*> images;
    LayoutPages pages;
    int action = 0;
    HWND owner = nullptr;
    // Where the size preset is read (none: the default).
    CProgramOptions* options = nullptr;
};

// The mail thread's handle (the caller closes it), or nullptr when no mail was started
// (nothing to attach, an unknown action, or no thread).
HANDLE MailCaptures(const MailJob& job);

namespace snap
{
// The HTML page of kMailHtmlPage for these PNG files (UTF-8 paths), as its UTF-8 bytes.
std::string BuildMailPage(const std::vector<std::string>& pngPaths);
} // namespace snap
