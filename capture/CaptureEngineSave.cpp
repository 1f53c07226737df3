// CCaptureEngine's after-capture actions: the colour depth, the action table and saving.
#include "capture/CaptureEngine.h"

#include "capture/CaptureToolApp.h"
#include "capture/CaptureToolOptions.h"
#include "capture/CxImageEx.h"
#include "capture/DataFolder.h"
#include "capture/ErrorReason.h"
#include "capture/ImageItem.h"
#include "capture/ReduceImage.h"
#include "capture/SnapcrestLocaleManager.h"
#include "framework/FolderInfo.h"
#include "framework/LanguageManager.h"
#include "framework/MeasureTime.h"
#include "platform/win32/display/CommonDialog.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/AtomicFile.h"
#include "platform/win32/headless/Locale.h"
#include "platform/win32/headless/TextConv.h"

#include <cwctype>
#include <memory>
#include <vector>

namespace
{
// Takes a finished capture to its destination: it sets the colour depth, then saves, copies or
// opens the picture as the action option says. Profile settings are read afresh at each step and
// follow the current capture mode. A save goes from a target path, built from the folder, name and
// type settings and the user's answer in a dialog, to one routine that encodes, writes and reports
// failure. That routine also records the folder of a successful write, which later saves start
// from when the target folder is the recent one. An empty path or folder means that the user
// cancelled.
constexpr const wchar_t* kPromptWhenSaving = L"<PromptWhenSaving>";
constexpr const wchar_t* kRecentFolder = L"<RecentFolder>";
constexpr const wchar_t* kRecentPath = L"//ToolOptions/HidedSection/RecentPath";

// Quotes and blanks at either end are how a folder was typed, not part of it.
CString TrimFolder(CString folder)
{
    // Only the ends are stripped, whatever their mix of quotes and blanks; those inside the name
    // stay. Each loop tests for emptiness first, because front() and back() are undefined on an
    // empty string.
    std::wstring text = folder.str();
    const auto strip = [](wchar_t c) { return c == L'"' || std::iswspace(static_cast<wint_t>(c)); };
    while (!text.empty() && strip(text.front()))
        text.erase(text.begin());
    while (!text.empty() && strip(text.back()))
        text.pop_back();
    return CString(text.c_str());
}

CString WithTrailingSlash(const CString& folder)
{
    // An empty folder stays empty: a slash added to it would turn "no folder" into the root.
    if (folder.IsEmpty() || folder.str().back() == L'/')
        return folder;
    return folder + L"/";
}

CString FolderOf(const CString& path)
{
    const size_t slash = path.str().rfind(L'/');
    // The slash stays with the folder, so that a name can be appended directly: /data/a.png gives
    // /data/, and a bare a.png gives an empty folder.
    return slash == std::wstring::npos ? CString() : CString(path.str().substr(0, slash + 1).c_str());
}

CString FileNameOf(const CString& path)
{
    const size_t slash = path.str().rfind(L'/');
    return CString(slash == std::wstring::npos ? path.GetString() : path.str().substr(slash + 1).c_str());
}

CString Lower(const CString& text)
{
    std::wstring lower = text.str();
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return CString(lower.c_str());
}

CString Untitled()
{
    return CString(VarnelGetTranslation(L"Untitled"));
}
} // namespace

namespace snap
{
// Finds the filter entry that fits the path's extension, counted from 0, or -1 when there is none.
// The filter is a list of label|pattern pairs, so an even number of bars before the match means
// that it lies in a label. With "BMP (*.bmp)|*.bmp|PNG (*.png)|*.png" and a.png, the first "png"
// follows two bars, which gives 2 / 2 = 1.
int FilterIndexForPath(const CString& filter, const CString& path)
{
    const std::wstring name = FileNameOf(path).str();
    const size_t dot = name.rfind(L'.');
    const std::wstring extension =
        dot == std::wstring::npos ? std::wstring() : Lower(name.substr(dot + 1).c_str()).str();
    if (extension.empty())
        return -1;
    const std::wstring lower = Lower(filter).str();
    const size_t at = lower.find(extension);
    if (at == std::wstring::npos)
        return -1;
    int bars = 0;
    for (size_t i = 1; i < at; ++i)
        if (lower[i] == L'|')
            ++bars;
    // An odd count means that the extension first turned up in a pattern, not in its label, and no
    // entry is chosen.
    return bars % 2 == 0 ? bars / 2 : -1;
}

namespace
{
// The bits per pixel of a "ColorDepth" text that only sets a depth; 0 for the others.
DWORD DepthOf(const CString& depth)
{
    if (depth == L"8 bits per pixel Color")
        return 8;
    if (depth == L"16 bits per pixel Color")
        return 16;
    if (depth == L"24 bits per pixel Color")
        return 24;
    return 0;
}

bool IsConversion(const CString& depth)
{
    return depth == L"1 bit per pixel Monochrome" || depth == L"8 bits per pixel Grayscale";
}
} // namespace

bool ChangesColorDepth(const CxImage& image, const CString& depth)
{
    if (!image.IsValid())
        return false;
    const DWORD target = DepthOf(depth);
    // The two conversions count as a change whatever the present depth: an 8-bit picture may still
    // hold colours that the grayscale setting has to remove. A plain depth counts only when it
    // differs from the picture's.
    return IsConversion(depth) || (target != 0 && image.GetBpp() != target);
}

void ApplyColorDepth(CxImage& image, const CString& depth)
{
    if (!ChangesColorDepth(image, depth))
        return;
    if (depth == L"1 bit per pixel Monochrome")
    {
        image.DecreaseBpp(1, true);
        return;
    }
    if (depth == L"8 bits per pixel Grayscale")
    {
        image.GrayScale();
        return;
    }
    // The target cannot be 0 here: the check at the top lets through only the two conversions,
    // handled above, and a known depth that differs from the picture's. A 24-bit picture with a
    // target of 8 is decreased, an 8-bit one with a target of 24 is increased.
    const DWORD target = DepthOf(depth);
    if (image.GetBpp() > target)
        image.DecreaseBpp(target, true);
    else if (image.GetBpp() < target)
        image.IncreaseBpp(target);
}
} // namespace snap

// Reads an option as a whole number, or gives the fallback when the text is anything else.
int CCaptureEngine::IntegerOption(const _variant_t& value, int fallback)
{
    const std::wstring text = OptionText(value).str();
    try
    {
        size_t used = 0;
        const int number = std::stoi(text, &used);
        // stoi stops quietly at the first character that is no digit, so the count of characters
        // used is compared with the length: "12" gives 12, but "12px" uses 2 of 4 and gives the
        // fallback. Empty text and numbers too large for an int throw, and end in the handler
        // below.
        return used == text.size() ? number : fallback;
    }
    catch (const std::exception&)
    {
        return fallback;
    }
}

CString CCaptureEngine::ProfileText(LPCWSTR item)
{
    CCaptureToolOptions* options = Options();
    return options ? OptionText(options->GetProfileValue(item, false)) : CString();
}

CString CCaptureEngine::TargetFolder()
{
    CString folder = ProfileText(L"TargetFolder");
    // The setting may hold a marker instead of a folder; the real one is then the folder that
    // WriteImageFile recorded last. The result can be empty, and AskForFolder then starts from its
    // default.
    if (folder == kRecentFolder)
    {
        CCaptureToolOptions* options = Options();
        folder = options ? OptionText(options->GetValue(kRecentPath, false)) : CString();
    }
    return TrimFolder(folder);
}

int CCaptureEngine::ImagePostProcessing(CxImage& image, CImageItem* bytesMadeBy)
{
    CMeasureTime timer(L"CCaptureEngine::ImagePostProcessing");
    // This comes before the action is looked up, so the picture handed to the file and to the
    // clipboard already has the chosen depth.
    ReduceColorDepth(image);
    CCaptureToolOptions* options = Options();
    if (!options)
        return 1;
    const _variant_t action = options->GetAttribute(L"//ToolOptions/ProgramOptions/Action", L"Value");
    if (action.vt != VT_BSTR)
        return 1;
    const CString text = OptionText(action);
    CString path;
    if (text == L"0")
        SaveCapture(image, path, bytesMadeBy);
    else if (text == L"1")
    {
        if (SaveCapture(image, path, bytesMadeBy))
            OpenInEditor(path);
    }
    else if (text == L"2")
        CopyToClipboard(image, bytesMadeBy);
    else if (text == L"3")
    {
        // The result of the save is not looked at: the picture is copied even when the user
        // cancels the dialog.
        SaveCapture(image, path, bytesMadeBy);
        CopyToClipboard(image, bytesMadeBy);
    }
    else if (text == L"4")
    {
        // Copying first fills the clipboard even if the save is then cancelled; the editor opens
        // only a file that was really written.
        CopyToClipboard(image, bytesMadeBy);
        if (SaveCapture(image, path, bytesMadeBy))
            OpenInEditor(path);
    }
    return 1;
}

void CCaptureEngine::ReduceColorDepth(CxImage& image)
{
    CCaptureToolOptions* options = Options();
    if (options)
        snap::ApplyColorDepth(image, OptionText(options->GetProfileValue(L"ColorDepth", true)));
}

BOOL CCaptureEngine::SaveCapture(CxImage& image, CString& path, CImageItem* bytesMadeBy)
{
    BOOL written = FALSE;
    for (;;)
    {
        CCaptureToolOptions* options = Options();
        // Without a file name template in text form there is nothing to build a path from, and the
        // caller's path is used as it stands.
        if (options && options->GetProfileValue(L"FileNameTemplatePrefix", false).vt == VT_BSTR)
            path = BuildTargetPath();
        if (path.IsEmpty())
            return written;
        written = WriteImageFile(image, path, TRUE, bytesMadeBy);
        if (written)
            return TRUE;
        // The box has named the path; the loop asks again so that the user can pick another
        // name or folder, or cancel. Without a dialog to ask, the same path would only fail again.
        if (!options || options->GetProfileValue(L"FileNameTemplatePrefix", false).vt != VT_BSTR)
            return FALSE;
    }
}

CString CCaptureEngine::BuildTargetPath()
{
    const CString prefix = ProfileText(L"FileNameTemplatePrefix");
    const CString type = ProfileText(L"TargetType");
    const CString folder = TargetFolder();
    // The marker in place of a prefix asks for a complete file name in a save dialog. With a real
    // prefix the user picks only the folder, and the name is numbered within it.
    const bool ask = prefix == kPromptWhenSaving;
    CString base = ask ? Untitled() : prefix;
    if (base.IsEmpty())
        base = Untitled();
    if (ask)
    {
        const CString defaultPath = MakeNumberedFileName(WithTrailingSlash(folder) + base, type);
        return PromptForFileName(defaultPath, CString());
    }
    const CString chosen = AskForFolder(folder);
    if (chosen.IsEmpty())
        return CString();
    return MakeNumberedFileName(chosen + base, type);
}

CString CCaptureEngine::AskForFolder(const CString& start)
{
    // No folder recorded: where captures go by default.
    std::wstring folder = start.IsEmpty() ? GetMyPicturesFolder(nullptr, false).str() : start.str();
    // Trailing slashes go before the dialog gets the folder, but a lone "/" is kept because it is
    // the root: "/data//" becomes "/data".
    while (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    snap::FileDialogRequest request{
        snap::FileDialogKind::Folder, BoxOwner(), L"", folder, L"", L"", -1, false, L"wxDirCtrl"};
    std::wstring answer;
    if (snap::ShowFolderDialog(request, answer) != snap::kDialogOk || answer.empty())
        return CString();
    return WithTrailingSlash(CString(answer.c_str()));
}

CString CCaptureEngine::PromptForFileName(const CString& defaultPath, const CString& filter)
{
    CString dialogFilter = filter;
    if (dialogFilter.IsEmpty())
    {
        CLanguageManager* languages = Languages();
        if (languages)
            dialogFilter =
                languages->TranslateForLanguage(GetUserDefaultUILanguage(), L"Source_File_Type_Filter", true);
        if (dialogFilter.IsEmpty())
            dialogFilter = L"Source_File_Type_Filter";
    }
    std::wstring folder = FolderOf(defaultPath).str();
    if (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    std::wstring file = FileNameOf(defaultPath).str();
    // The dialog gets the name without its extension; the type is preselected through the filter
    // index instead, which is worked out from the full default path.
    const size_t dot = file.rfind(L'.');
    if (dot != std::wstring::npos)
        file.erase(dot);
    snap::FileDialogRequest request{snap::FileDialogKind::Save,
                                    nullptr,
                                    ProductName().str(),
                                    folder,
                                    file,
                                    dialogFilter.str(),
                                    snap::FilterIndexForPath(dialogFilter, defaultPath),
                                    true,
                                    L""};
    std::wstring answer;
    if (snap::ShowSaveFileDialog(request, answer) != snap::kDialogOk)
        return CString();
    return CString(answer.c_str());
}

// Writes the picture to the path in the format its extension names, warns the user on failure, and
// records the folder on success. When bytesMadeBy is given, its encoded file may be written in
// place of the source without any comparison of pixels, so a caller must pass only an item whose
// file shows this same picture.
BOOL CCaptureEngine::WriteImageFile(const CxImage& source, const CString& path, BOOL applyPreset,
                                    CImageItem* bytesMadeBy)
{
    const int format = GetImageTypeFromName(path);
    CCaptureToolOptions* options = Options();
    const int preset =
        applyPreset && options
            ? IntegerOption(options->GetAttribute(L"//ToolOptions/HidedSection/ReduceImageSize", L"Value"), 0)
            : 0;
    // A GIF holds at most 256 colours, so a deeper picture is brought down to 8 bits first.
    const bool toGif = format == CXIMAGE_FORMAT_GIF && source.GetBpp() > 8;
    std::shared_ptr<const std::vector<BYTE>> encoded;
    // The item's own bytes serve only if nothing would alter the picture on the way: no GIF
    // reduction, no size preset at work, and the same format at both ends. This spares a second
    // encoding, which would cost quality in a lossy format.
    if (bytesMadeBy && !toGif && !PresetReduces(source, preset) && format > 0 &&
        GetImageTypeFromName(bytesMadeBy->GetSourceFilePath()) == format)
        encoded = bytesMadeBy->EncodedSourceFile();
    bool written = false;
    // What the encoder said, when it failed before any write.
    CString encoderReason;
    // An error left over from earlier calls would otherwise be shown as the reason for this
    // failure.
    SetLastError(ERROR_SUCCESS);
    if (encoded)
        written = snap::ReplaceFileContent(path.str(), encoded->data(), encoded->size());
    else if (format >= 0)
    {
        CxImage image;
        // The reductions work on a copy, since the caller goes on using the source, for instance
        // for the clipboard after the file.
        image.Copy(source);
        if (toGif)
            image.DecreaseBpp(8, true);
        ReduceImageToPreset(image, preset);
        // Cleared once more, so that an error raised while the copy was prepared does not pass for
        // one of the save.
        SetLastError(ERROR_SUCCESS);
        written = image.Save(path, static_cast<DWORD>(format));
        if (!written)
            encoderReason = snap::WideFromUtf8(image.GetLastError()).c_str();
    }
    if (!written)
    {
        // The system's words when a write failed, else the encoder's.
        const DWORD error = GetLastError();
        CString text = path + L"\n" + Translate(L"ErrorSaveToFile");
        if (error != ERROR_SUCCESS)
            text += L"\n" + snap::ErrorReason(error);
        else if (!encoderReason.IsEmpty())
            text += L"\n" + encoderReason;
        ShowWarning(text);
        return FALSE;
    }
    if (options)
        options->SetValue(kRecentPath, _variant_t(FolderOf(path).GetString()));
    return TRUE;
}

// Saves the items into one folder, asked for once before the first. A failed item turns the result
// to FALSE but does not stop the others; path is left at the last name tried.
BOOL CCaptureEngine::SaveItem(const std::vector<CImageItem*>& items, CString& path)
{
    const CString folder = AskForFolder(TargetFolder());
    if (folder.IsEmpty())
        return FALSE;
    BOOL result = TRUE;
    for (CImageItem* item : items)
    {
        if (!item)
            continue;
        CxImage* image = item->LoadImage();
        CString extension = item->GetFileExtension();
        extension.Remove(L'.');
        const int previous = GetCaptureMode();
        // The profile follows the capture mode, so the item's own mode is set while its name is
        // built. It is put back before the check below, which can leave the function.
        SetCaptureMode(item->GetCaptureMode());
        CString name;
        BuildFileName(name, extension);
        SetCaptureMode(previous);
        if (name.IsEmpty() || extension.IsEmpty())
        {
            if (image)
                item->ReleaseImage();
            return FALSE;
        }
        path = MakeNumberedFileName(folder + name, extension);
        if (!image || !WriteImageFile(*image, path, TRUE))
            result = FALSE;
        // Each image loaded above is released again, here and on the early return.
        if (image)
            item->ReleaseImage();
    }
    return result;
}

void CCaptureEngine::BuildFileName(CString& name, CString& extension)
{
    const CString prefix = ProfileText(L"FileNameTemplatePrefix");
    // An extension that the caller already has wins over the profile's type, so a stored item
    // keeps its format.
    if (extension.IsEmpty())
        extension = ProfileText(L"TargetType");
    name = prefix == kPromptWhenSaving ? CString(L"Untitled") : prefix;
    if (name.IsEmpty())
        name = L"Untitled";
}
