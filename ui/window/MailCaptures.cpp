/*
 * Turns a mail job into files on disk and passes their paths to the mail thread. Each known action
 * fills the same attachment list, with reduced pictures, with a page that refers to such pictures,
 * or with a PDF. A capture that fails is noted by name in a second list and does not stop the
 * rest, while a failed page or PDF ends the call with a box of its own. The common tail reports
 * the captures left out and then starts the mail if there is something to attach.
 */
#include "ui/window/MailCaptures.h"

#include "ui/window/DialogLayout.h"
#include "ui/window/EmailDlg.h"
#include "ui/window/ProgressDlg.h"

#include "ui/controls/OptionValue.h"

#include "capture/CxImageEx.h"
#include "capture/DataFolder.h"
#include "capture/ImageItem.h"
#include "capture/ReduceImage.h"
#include "capture/SnapcrestLocaleManager.h"

#include "framework/MailSender.h"
#include "framework/SystemInfo.h"

#include "platform/cximage/CxImage.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/AtomicFile.h"
#include "platform/win32/headless/TextConv.h"

#include <wx/string.h>

namespace
{
const wchar_t kReduceSize[] = L"//ToolOptions/HidedSection/ReduceImageSize";

// A copy of the item's full image, shrunk to the preset, written to path in the type its
// extension names. False when nothing usable was written.
bool WriteReducedCopy(CImageItem* item, const CString& path, int preset)
{
    // A negative format means the extension gave no usable type; nothing is saved then and the
    // result is false.
    const int format = GetImageTypeFromName(path);
    CxImage* full = item ? item->LoadImage() : nullptr;
    bool written = false;
    if (full && full->IsValid() && format >= 0)
    {
        // Shrinking changes the image in place, so it is done on a copy and the picture held by
        // the item keeps its full size.
        CxImage copy(*full);
        ReduceImageToPreset(copy, preset);
        // GIF holds at most 256 colours, so a deeper copy is brought down to 8 bits before saving.
        if (format == CXIMAGE_FORMAT_GIF && copy.GetBpp() > 8)
            copy.DecreaseBpp(8, true);
        written = copy.Save(path, static_cast<DWORD>(format));
    }
    // Pairs with LoadImage and also runs after a failed load or save, so full must not be used
    // below this point.
    if (item)
        item->ReleaseImage();
    return written;
}

bool WriteTextFile(const CString& path, const std::string& bytes)
{
    snap::CAtomicFile file;
    // The chain stops at the first failure, so Commit is reached only when all bytes were written.
    return file.Open(path.str(), snap::FileAccess::OwnerOnly) && file.Write(bytes.data(), bytes.size()) &&
           file.Commit();
}

// How the user knows a capture: its caption or text, else its place in the mail.
std::wstring CaptureName(CImageItem* item, size_t index)
{
    std::wstring name = item ? std::wstring(item->GetDescription().GetString()) : std::wstring();
    // index counts from 0 and the user from 1, so a capture without a description at index 2
    // becomes "Capture 3". A translation has to keep the %d, since the number is formatted into
    // it.
    if (name.empty())
        name = wxString::Format(wxString(VarnelGetTranslation(L"Capture %d")), int(index + 1)).ToStdWstring();
    return name;
}

void Tell(HWND owner, const std::wstring& text)
{
    MessageBoxW(owner, text.c_str(), snap::ProductDisplayName().wc_str(), MB_OK | MB_ICONEXCLAMATION);
}

void TellLeftOut(HWND owner, const std::vector<std::wstring>& names, bool nothingLeft)
{
    std::wstring text =
        VarnelGetTranslation(nothingLeft ? L"No capture could be written to the temporary folder, so no "
                                           L"e-mail was started. Captures not written:"
                                         : L"These captures could not be written to the temporary folder "
                                           L"and are not attached:");
    for (const std::wstring& name : names)
        text += L"\n" + name;
    Tell(owner, text);
}

// Makes text fit inside a double-quoted attribute; a single quote may stay as it is there. One
// pass over the input means that the ampersands it writes are not escaped again. Bytes of
// multi-byte UTF-8 characters never equal these ASCII characters and pass through whole.
std::string EscapeAttribute(const std::string& text)
{
    std::string out;
    for (const char c : text)
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    return out;
}
} // namespace

namespace snap
{
std::string BuildMailPage(const std::vector<std::string>& pngPaths)
{
    std::string page = "<HTML>\n<HEAD>\n<meta http-equiv=\"content-type\" content=\"text/html; "
                       "charset=UTF-8\">\n</HEAD>\n<BODY>";
    // A path is ours (the data folder and a made name), but the folder may hold any
    // character: the attribute stays one attribute.
    for (const std::string& path : pngPaths)
        page += "\n<br><img src=\"" + EscapeAttribute(path) + "\"/>";
    page += "\n<br></BODY></HTML>";
    return page;
}
} // namespace snap

HANDLE MailCaptures(const MailJob& job)
{
    const int preset = snap::ReadOptionInt(job.options, kReduceSize, 0);
    MailAttachmentList attachments;
    std::vector<std::wstring> leftOut;
    switch (job.action)
    {
    case kMailAttachFiles:
        for (size_t i = 0; i < job.images.size(); ++i)
        {
            CImageItem* item = job.images[i];
            // A null item gives an empty path and so lands among the captures left out, under its
            // number.
            const CString path = item ? MakeTempPathOfKind(item->GetFileExtension()) : CString();
            if (!path.IsEmpty() && WriteReducedCopy(item, path, preset))
                attachments.push_back(snap::Utf8FromWide(path.str()));
            else
                leftOut.push_back(CaptureName(item, i));
        }
        break;
    case kMailHtmlPage:
    {
        std::vector<std::string> pictures;
        for (size_t i = 0; i < job.images.size(); ++i)
        {
            const CString path = MakeTempPathOfKind(L".png");
            if (!path.IsEmpty() && WriteReducedCopy(job.images[i], path, preset))
                pictures.push_back(snap::Utf8FromWide(path.str()));
            else
                leftOut.push_back(CaptureName(job.images[i], i));
        }
        // Leaves the switch instead of returning, so that the tail still names the captures left
        // out.
        if (pictures.empty())
            break;
        const CString page = MakeTempHtmlPath();
        if (page.IsEmpty() || !WriteTextFile(page, snap::BuildMailPage(pictures)))
        {
            Tell(job.owner, VarnelGetTranslation(L"The page of the e-mail could not be written to the "
                                                 L"temporary folder, so no e-mail was started."));
            return nullptr;
        }
        attachments.push_back(snap::Utf8FromWide(page.str()));
        break;
    }
    case kMailPdf:
    {
        const CString pdf = MakeTempPdfPath();
        // Starts as cancelled, so an empty path ends in the same failure box as a cancelled run.
        int result = wxID_CANCEL;
        if (!pdf.IsEmpty())
        {
            // The dialog takes a pointer to pages it may change, while the job is const; hence the
            // copy.
            LayoutPages pages = job.pages;
            wxProgressDlg progress(nullptr, pdf.str(), &pages);
            result = progress.ShowModal();
        }
        if (result != wxID_OK || !FileExists(pdf))
        {
            Tell(job.owner, VarnelGetTranslation(L"The PDF could not be made, so no e-mail was started."));
            return nullptr;
        }
        attachments.push_back(snap::Utf8FromWide(pdf.str()));
        break;
    }
    default:
        return nullptr;
    }
    // Must come before the empty check, as the box is due in both cases. With three captures of
    // which the second fails, the box names that one and the mail starts with two files.
    if (!leftOut.empty())
        TellLeftOut(job.owner, leftOut, attachments.empty());
    if (attachments.empty())
        return nullptr;
    return StartMailThread(job.owner, "", "", nullptr, &attachments);
}
