#include "capture/CaptureEngine.h"

#include "capture/CaptureToolOptions.h"
#include "capture/CaptureWindows.h"
#include "capture/CxImageEx.h"
#include "capture/DataFolder.h"
#include "capture/ImageCache.h"
#include "framework/DDEWrapper.h"
#include "framework/IndexedText.h"
#include "framework/LanguageManager.h"
#include "framework/OpenWithCommand.h"
#include "framework/OpenWithList.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/display/Clipboard.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/AtomicFile.h"
#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/Shell.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/Time.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
constexpr const char* kHtmlTemplateHead =
    "Version:1.0\n"
    "StartHTML:cccccccc\n"
    "EndHTML:dddddddd\n"
    "StartFragment:aaaaaaaa\n"
    "EndFragment:bbbbbbbb\n"
    "<html><head><meta http-equiv=\"content-type\" "
    "content=\"text/html;charset=utf-8\"></head><body><!--StartFragment-->"
    "<div><img src=\"file:///";

// Unreserved characters and "/" stay; every other byte of the UTF-8 path is escaped, so
// that no quote, blank or "#" of a path can end or change the URL.
std::string PercentEncodedPath(const std::string& utf8)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : utf8)
    {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~' || c == '/')
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void OverwriteMarker(std::string& text, const char* marker, size_t offset)
{
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08lu", static_cast<unsigned long>(offset));
    text.replace(at, 8, digits, 8);
}

HWND MainWindow()
{
    CWinApp* app = AfxGetApp();
    return app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
}

} // namespace

namespace snap
{
std::string BuildHtmlClipboardText(const CString& imagePath, long width, long height)
{
    std::string path = PercentEncodedPath(Utf8FromWide(imagePath.str()));
    // The template's "file:///" already holds the root of an absolute path.
    if (!path.empty() && path[0] == '/')
        path.erase(0, 1);
    // Built to the size it needs: no path is too long for the block.
    std::string text = kHtmlTemplateHead;
    text += path;
    text += "\" width=" + std::to_string(width) + " height=" + std::to_string(height) +
            "></div><!--EndFragment-->\n</body></html>";
    // The markers and their digits are both eight bytes, so the offsets stay true as they
    // are written.
    const size_t div = text.find("<div>");
    const size_t divEnd = text.find("</div>");
    const size_t html = text.find("<html>");
    const size_t htmlEnd = text.find("</html>");
    OverwriteMarker(text, "aaaaaaaa", div);
    OverwriteMarker(text, "bbbbbbbb", divEnd + 6);
    OverwriteMarker(text, "cccccccc", html);
    OverwriteMarker(text, "dddddddd", htmlEnd + 7);
    return text;
}

CString EditorKeyForPath(const CString& path)
{
    switch (GetImageTypeFromName(path))
    {
    case CXIMAGE_FORMAT_BMP:
        return L".bmp";
    case CXIMAGE_FORMAT_GIF:
        return L".gif";
    case CXIMAGE_FORMAT_JPG:
        return L".jpg";
    case CXIMAGE_FORMAT_PNG:
        return L".png";
    case CXIMAGE_FORMAT_TIF:
        return L".tif";
    default:
        break;
    }
    const std::wstring& text = path.str();
    const size_t dot = text.rfind(L'.');
    const size_t slash = text.rfind(L'/');
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash) &&
        text.substr(dot) == L".txt")
        return L".txt";
    return CString();
}
} // namespace snap

CCaptureEngine::CCaptureEngine(CCaptureToolOptions* options, CImageCache* collection, IToolBarWindow* toolbar)
{
    m_context.options = options;
    m_context.collection = collection;
    if (toolbar)
        m_context.toolbar = [toolbar] { return toolbar; };
}

CCaptureToolOptions* CCaptureEngine::Options() const
{
    return m_context.options;
}

CImageCache* CCaptureEngine::Collection() const
{
    return m_context.collection;
}

IToolBarWindow* CCaptureEngine::ToolBar() const
{
    return m_context.toolbar ? m_context.toolbar() : nullptr;
}

CLanguageManager* CCaptureEngine::Languages() const
{
    return m_context.languages ? m_context.languages() : nullptr;
}

CString CCaptureEngine::Translate(LPCWSTR item) const
{
    CLanguageManager* languages = Languages();
    return languages ? languages->Translate(item) : CString(item);
}

HWND CCaptureEngine::BoxOwner() const
{
    IToolBarWindow* toolbar = ToolBar();
    return toolbar ? toolbar->GetHandle() : nullptr;
}

void CCaptureEngine::ShowWarning(const CString& text) const
{
    MessageBoxW(BoxOwner(), text, ProductName(), MB_OK | MB_ICONWARNING);
}

void CCaptureEngine::SetCaptureMode(int mode)
{
    if (CCaptureToolOptions* options = Options())
        options->SetRuntimeValue(L"CaptureMode", _variant_t(mode, VT_I4));
}

int CCaptureEngine::GetCaptureMode()
{
    CCaptureToolOptions* options = Options();
    if (!options)
        return 0;
    _variant_t mode;
    options->GetRuntimeValue(L"CaptureMode", &mode);
    return mode.vt == VT_I4 ? static_cast<int>(mode.lVal) : IntegerOption(mode, 0);
}

BOOL CCaptureEngine::CopyToClipboard(CxImage& image, CImageItem* bytesMadeBy)
{
    if (!OpenClipboard(MainWindow()))
        return FALSE;
    if (!EmptyClipboard())
    {
        CloseClipboard();
        return FALSE;
    }
    BOOL result = TRUE;
    HANDLE dib = image.CopyToHandle();
    if (!dib || !SetClipboardData(CF_DIB, dib))
    {
        if (dib)
            GlobalFree(dib);
        result = FALSE;
    }

    CString extension = L".png";
    if (CCaptureToolOptions* options = Options())
    {
        const _variant_t type = options->GetProfileValue(L"TargetType", false);
        if (type.vt == VT_BSTR && !OptionText(type).IsEmpty())
            extension = L"." + OptionText(type);
    }
    const UINT htmlFormat = RegisterClipboardFormatW(L"HTML Format");
    const CString path = MakeTempPathOfKind(extension);

    const std::string text = snap::BuildHtmlClipboardText(path, static_cast<long>(image.GetWidth()),
                                                          static_cast<long>(image.GetHeight()));
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (block)
    {
        std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
        GlobalUnlock(block);
    }
    if (!block || !SetClipboardData(htmlFormat, block))
    {
        if (block)
            GlobalFree(block);
        result = FALSE;
    }
    if (!CloseClipboard())
        result = FALSE;
    // The picture of the HTML form is written once the clipboard is out, so that a paste of
    // the bitmap is served while it is being encoded. Its name exists from the start (empty)
    // and the save replaces it whole. A file that cannot be written leaves a fragment that
    // shows no picture; the bitmap is on the clipboard all the same. The collection's worker
    // writes it: a PNG is the bytes that the clipboard encodes for "image/png", another type
    // is encoded there from a copy, so that the copy never waits for an encoder.
    if (path.IsEmpty())
        return result;
    const int type = GetImageTypeFromName(path);
    const auto png = snap::OwnedClipboardPng();
    // A new capture's PNG for the collection is these bytes too (the clipboard's DIB has no
    // alpha plane).
    if (png.valid() && bytesMadeBy && !image.AlphaIsValid() &&
        GetImageTypeFromName(bytesMadeBy->GetSourceFilePath()) == CXIMAGE_FORMAT_PNG)
        bytesMadeBy->OfferEncodedSourceFile(png);
    CImageCache* collection = Collection();
    if (!collection)
        image.Save(path, static_cast<DWORD>(type));
    else if (type == CXIMAGE_FORMAT_PNG && png.valid())
        collection->Worker().Post(
            [png, file = path.str()]
            {
                if (const std::shared_ptr<const std::vector<BYTE>> bytes = png.get())
                    snap::ReplaceFileContent(file, bytes->data(), bytes->size());
            });
    else
        collection->Worker().Post([copy = std::make_shared<CxImage>(image), file = path.str(), type]
                                  { copy->Save(file.c_str(), static_cast<DWORD>(type)); });
    return result;
}

BOOL CCaptureEngine::OpenInEditor(const CString& path, HANDLE* process)
{
    if (process)
        *process = nullptr;
    if (path.IsEmpty())
        return FALSE;
    const CString key = snap::EditorKeyForPath(path);
    CString className;
    if (CCaptureToolOptions* options = Options(); options && !key.IsEmpty())
    {
        const _variant_t value = options->GetProgramOption(key, false);
        if (value.vt == VT_BSTR)
            className = OptionText(value);
    }

    CString program;
    CString parameters;
    if (!className.IsEmpty())
        BuildCommandLine(className, path, program, parameters);
    CString ddeCommand;
    CString service;
    CString topic;
    const BOOL hasDde =
        !className.IsEmpty() && COpenWithList::ReadShellCommand(className, ddeCommand, service, topic);

    if (program.IsEmpty())
    {
        CString text = Translate(L"NoImageEditingApp");
        if (text.Find(L"{1}") >= 0)
            ReplaceIndexedString(text, 1, key);
        ShowWarning(text);
        return FALSE;
    }

    const int answer = hasDde ? DDEWrapper::Connect(service, topic) : 1;
    BOOL result = TRUE;
    HANDLE started = nullptr;
    if (answer == 1)
    {
        CString file = program;
        file.Trim(L'"');
        SHELLEXECUTEINFOW info{};
        info.cbSize = 60;
        info.fMask = 0x340; // no-close-process, DDE wait, environment substitution
        info.nShow = 1;     // SW_SHOWNORMAL
        info.lpFile = file;
        info.lpParameters = parameters;
        result = ShellExecuteExW(&info);
        if (result)
            started = info.hProcess;
    }
    if (process)
        *process = started;
    // A program that could not be started is not told anything either.
    if (answer == 1 && !result)
        return FALSE;
    if (answer != 2 && hasDde)
    {
        Sleep(1000);
        DDEWrapper wrapper(service, topic, started);
        wrapper.Execute(ddeCommand, path);
        result = TRUE;
    }
    else if (answer == 2 && hasDde)
    {
        ShowWarning(Translate(L"DDEConversationFailed"));
        result = FALSE;
    }
    // Without a caller to take it, the handle is ours to let go.
    if (!process && started)
        CloseHandle(started);
    return result;
}
