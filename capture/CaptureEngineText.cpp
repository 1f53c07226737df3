// CCaptureEngine's text capture: the text command, the recognition of an item and the
// deliveries of its text.
#include "capture/CaptureEngine.h"

#include "capture/CaptureToolOptions.h"
#include "capture/ClipboardText.h"
#include "capture/DataFolder.h"
#include "capture/ImageCache.h"
#include "capture/ReentryGuard.h"
#include "capture/SnapcrestLocaleManager.h"
#include "capture/TextFileSaver.h"
#include "framework/ProgramInfo.h"
#include "framework/SystemInfo.h"
#include "platform/ocr/Modi.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/headless/FileOps.h"

#include <functional>
#include <memory>
#include <utility>

namespace
{
// Turns pictures into text. The text command runs a rectangle capture under forced options,
// watches which item the collection gains, has that item recognised and delivers the text by the
// action the user had set. Recognition writes the picture to a temporary bitmap, hands it to MODI
// and stores the result as the item's caption, which later calls reuse instead of recognising
// again. Small scope objects hold each temporary state, such as options, hot keys, cursor, file
// and OCR session, so that every early return undoes it.
constexpr const wchar_t* kRectangleCapture = L"//ToolOptions/HidedSection/RectangleCapture";
constexpr const wchar_t* kAction = L"//ToolOptions/ProgramOptions/Action";
constexpr const wchar_t* kRecentPath = L"//ToolOptions/HidedSection/RecentPath";
constexpr int kEnglish = 9;

// The rubber band and the copy action for the time of the text command; what the user had
// comes back however the command ends.
class ForcedCaptureOptions
{
public:
    explicit ForcedCaptureOptions(CCaptureToolOptions* options) : m_options(options)
    {
        if (!m_options)
            return;
        // The old values are kept as variants, not as text, so that they go back with the type
        // they had.
        m_rectangle = m_options->GetAttribute(kRectangleCapture, L"Value");
        m_action = m_options->GetAttribute(kAction, L"Value");
        m_options->SetAttribute(kRectangleCapture, L"Value", _variant_t(0L));
        // Action "2" makes ImagePostProcessing only copy the picture, so the capture itself asks
        // for no file name and opens no editor.
        m_options->SetAttribute(kAction, L"Value", _variant_t(L"2"));
    }
    ~ForcedCaptureOptions()
    {
        if (!m_options)
            return;
        m_options->SetAttribute(kRectangleCapture, L"Value", m_rectangle);
        m_options->SetAttribute(kAction, L"Value", m_action);
    }
    ForcedCaptureOptions(const ForcedCaptureOptions&) = delete;
    ForcedCaptureOptions& operator=(const ForcedCaptureOptions&) = delete;

    // The action the user had, when it was a text.
    CString SavedAction() const { return m_action.vt == VT_BSTR ? OptionText(m_action) : CString(); }

private:
    CCaptureToolOptions* m_options;
    _variant_t m_rectangle;
    _variant_t m_action;
};

// The item that the collection gained while the watch lasted, forgotten when it goes again.
class AddedItemWatch : public IImageCacheEventListener
{
public:
    explicit AddedItemWatch(CImageCache* collection) : m_collection(collection)
    {
        if (m_collection)
            m_collection->AddListener(this);
    }
    ~AddedItemWatch()
    {
        if (m_collection)
            m_collection->RemoveListener(this);
    }
    AddedItemWatch(const AddedItemWatch&) = delete;
    AddedItemWatch& operator=(const AddedItemWatch&) = delete;

    CImageItem* Added() const { return m_added; }

    void OnItemAdded(CImageItem* item) override { m_added = item; }
    void OnCurrentChanged(CImageItem*) override {}
    void OnItemRemoved(CImageItem*) override
    {
        // The listener looks the item up in the collection instead of comparing the argument, so
        // any removal that takes it out clears the pointer. m_collection cannot be null here, as
        // the watch is registered only with a real one.
        if (m_added && m_collection->IndexOf(m_added) < 0)
            m_added = nullptr;
    }
    void OnItemStateChanged(CImageItem*) override {}

private:
    CImageCache* m_collection;
    CImageItem* m_added = nullptr;
};

class WaitCursor
{
public:
    WaitCursor() : m_previous(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(m_previous); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR m_previous;
};

// The hot keys stay away while an item is recognised and come back however it ends.
class HotKeysAway
{
public:
    explicit HotKeysAway(std::function<void(bool)> hotKeys) : m_hotKeys(std::move(hotKeys))
    {
        // An empty std::function throws when it is called, so a context without a hot key switch
        // has to be tested for.
        if (m_hotKeys)
            m_hotKeys(false);
    }
    ~HotKeysAway()
    {
        if (m_hotKeys)
            m_hotKeys(true);
    }
    HotKeysAway(const HotKeysAway&) = delete;
    HotKeysAway& operator=(const HotKeysAway&) = delete;

private:
    std::function<void(bool)> m_hotKeys;
};

class TemporaryFile
{
public:
    // Takes over the file at this path and deletes it at the end of the scope; an empty path
    // stands for no file.
    explicit TemporaryFile(CString path) : m_path(std::move(path)) {}
    ~TemporaryFile()
    {
        if (!m_path.IsEmpty())
            DeleteFileW(m_path);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const CString& Path() const { return m_path; }

private:
    CString m_path;
};

class OcrSession
{
public:
    OcrSession() : m_ready(m_modi.InitializeMODI() != FALSE) {}
    ~OcrSession() { m_modi.TerminateMODI(); }
    OcrSession(const OcrSession&) = delete;
    OcrSession& operator=(const OcrSession&) = delete;
    bool Ready() const { return m_ready; }
    IModi& Modi() { return m_modi; }

private:
    // Must stay declared before m_ready: members are initialised in this order, and m_ready is set
    // by a call on m_modi.
    IModi m_modi;
    bool m_ready;
};
} // namespace

namespace snap
{
// Shortens a text to its first three lines, each cut to 70 characters and marked with dots. A text
// without a line feed comes back whole.
CString TextSummary(const CString& full)
{
    CString text = full;
    int feed = text.Find(L'\n');
    if (feed < 0)
        return text;
    CString summary;
    for (int lines = 0; feed >= 0 && lines < 3; ++lines)
    {
        summary += text.Left(feed).Left(70) + L"...\n";
        text = text.Mid(feed + 1);
        feed = text.Find(L'\n');
        // What follows the last line feed is added uncut, but only if it is reached within three
        // rounds: "a\nb" gives "a...\nb", while five lines give the first three with dots and
        // nothing of the rest.
        if (feed < 0)
            summary += text;
    }
    return summary;
}
} // namespace snap

CString CCaptureEngine::RecognizeText(IModi& modi, const CString& path, int language)
{
    if (!FileExists(path))
        return CString();
    // MODI images must go back through the object that made them, so the deleter calls its
    // Destroy. The image is gone when this function returns, before the caller's session ends.
    const auto destroy = [&modi](CModiOCRImage* image) { modi.Destroy(image); };
    std::unique_ptr<CModiOCRImage, decltype(destroy)> image(modi.Create(path), destroy);
    if (!image || image->OCR(language, TRUE, TRUE) != 0)
        return CString();
    CString text;
    tagMiRECT line{0, 0, 0, 0};
    const int count = image->GetWordCount();
    for (int i = 0; i < count; ++i)
    {
        const CModiOCRWord* word = image->GetWord(i);
        if (!word)
            continue;
        wchar_t buffer[200] = {};
        word->GetText(buffer, 200);
        for (int r = 0; r < word->GetRectCount(); ++r)
        {
            const tagMiRECT rect = word->GetRect(r);
            // A word opens a new line when it lies wholly below the first word of the current one.
            // With a line from 10 to 30, a word from 32 to 50 breaks it, but one from 12 to 34
            // does not. The break after a match limits a word to one line feed.
            if (rect.top > line.bottom && rect.bottom > line.bottom)
            {
                line = rect;
                text += L"\n";
                break;
            }
        }
        text += buffer;
        text += L" ";
    }
    return text;
}

// Recognises the given item, or the current one when none is given, and refreshes its caption and
// summary. TRUE does not promise a text: it is also returned when another command holds the guard
// or nothing was recognised, so callers look at the caption.
BOOL CCaptureEngine::ExtractText(CImageItem* given)
{
    CReentryGuard guard(&m_activeCommand);
    if (!guard.TryAcquire(kText))
        return TRUE;
    WaitCursor wait;
    CImageCache* collection = Collection();
    CImageItem* item = given ? given : (collection ? collection->GetCurrentItem() : nullptr);
    if (!item)
        return FALSE;
    HotKeysAway hotKeys(m_context.hotKeys);
    // A caption from an earlier run is copied to the clipboard at once; a freshly recognised one
    // is not, and is left to the caller to deliver.
    if (!item->GetCaption().IsEmpty())
        PutTextOnClipboard(item->GetCaption());
    else
    {
        TemporaryFile picture(MakeTempPathOfKind(L".bmp"));
        bool written = false;
        if (!picture.Path().IsEmpty())
        {
            // The temporary copy is no file of the user's: the folder of the last save stays.
            CCaptureToolOptions* options = Options();
            // WriteImageFile records the folder of each successful write, so the old value is read
            // before it and put back after.
            const _variant_t recent = options ? options->GetValue(kRecentPath, false) : _variant_t();
            if (const std::shared_ptr<const CxImage> image = item->ShareImage(); image->IsValid())
                written = WriteImageFile(*image, picture.Path(), FALSE) != FALSE;
            if (options)
                options->SetValue(kRecentPath, recent);
        }
        CString text;
        if (written && IsModiInstalled())
        {
            OcrSession ocr;
            if (ocr.Ready())
                text = RecognizeText(ocr.Modi(), picture.Path(), kEnglish);
        }
        if (!text.IsEmpty())
            item->SetCaption(text);
        else if (!given)
            MessageBoxW(BoxOwner(), VarnelGetTranslation(L"Unable to extract text from this image."),
                        ProductName(), MB_OK | MB_ICONINFORMATION);
    }
    item->SetText(snap::TextSummary(item->GetCaption()));
    return TRUE;
}

BOOL CCaptureEngine::RunTextCapture(const std::function<BOOL()>& captureRectangle)
{
    // Declared first, so the user's options come back last, after the text is delivered.
    ForcedCaptureOptions forced(Options());
    CImageCache* collection = Collection();
    CImageItem* added = nullptr;
    {
        AddedItemWatch watch(collection);
        if (captureRectangle() != TRUE)
            return FALSE;
        // Read while the watch still listens. Afterwards the pointer is only compared with the
        // current item, never followed, so an item that has gone meanwhile does no harm.
        added = watch.Added();
    }
    // A capture that added nothing (cancelled, refused, or another command was running) has
    // no text: an older item is not recognised again.
    if (!added || !collection || collection->GetCurrentItem() != added)
        return FALSE;
    const BOOL recognised = ExtractText();
    CImageItem* item = collection->GetCurrentItem();
    if (!recognised || !item)
        return recognised;
    const CString text = item->GetCaption();
    if (text.IsEmpty())
        return recognised;
    // The options still hold the forced "2" here, so the user's own action comes from the saved
    // copy. The codes mean for the text what they mean for pictures: "3" copies and saves, "4"
    // copies, saves and opens, "0" only saves, "1" saves and opens.
    const CString action = forced.SavedAction();
    TextFileSaver saver(this, Options());
    if (action == L"2" || action == L"3" || action == L"4")
        PutTextOnClipboard(text);
    if (action == L"3" || action == L"0")
        saver.Save(text);
    else if (action == L"1" || action == L"4")
        saver.SaveAndOpen(text);
    return recognised;
}

BOOL CCaptureEngine::OpenTextInEditor(CImageItem* item)
{
    if (!item)
        return FALSE;
    // The result is ignored because an empty caption, tested next, covers every way to end without
    // text.
    if (item->GetCaption().IsEmpty())
        ExtractText(item);
    const CString text = item->GetCaption();
    if (text.IsEmpty())
        return FALSE;
    const CString path = MakeTempTxtPath();
    if (path.IsEmpty() || !snap::WriteTextFile(path, text))
        return FALSE;
    // The text file is not deleted here, since the editor still has to read it.
    OpenInEditor(path);
    return TRUE;
}
