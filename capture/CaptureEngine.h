// CCaptureEngine: the capture commands of the main program and their after-capture actions.
//
// Commands (CaptureFullScreenCommand, CaptureWindowCommand, CaptureRectangleCommand,
// CaptureTextCommand, CaptureColorCommand, ResizeApplicationCommand) run one at a time: the
// active-command word holds the running command's number (1 full screen, 2 window,
// 4 rectangle, 5 resize application, 9 colour pick, 11 text) and a command that finds it set
// returns TRUE at once and changes nothing, so that a hot key pressed again (or held down)
// while a selection window is open does nothing. A command hides the toolbar (OwnWindowsHider),
// waits for the screen to settle, takes the selection, adds the capture to the collection with
// its capture mode ("CaptureMode": 132 full screen, 133 window, 135 rectangle, 143 colour)
// and hands it to ImagePostProcessing; the toolbar comes back as it was. Each returns TRUE
// after which the toolbar refreshes its buttons; FALSE when nothing was captured: a cancelled
// or empty selection (a click without a drag is a cancel: no item, no file, no sound), an
// option value outside its table, a collection that refused the item.
//
// After-capture (ImagePostProcessing): the profile's "ColorDepth" (ReduceColorDepth), then
// "//ToolOptions/ProgramOptions/Action": "0" save, "1" save then edit, "2" copy, "3" save and
// copy, "4" copy, save, edit; the editor opens only after a successful save. Saving asks for
// the folder (or, with the prefix "<PromptWhenSaving>", the file) and writes the next free
// numbered name of the profile's prefix and type; a file that cannot be written names its
// path and "ErrorSaveToFile" in a warning box and the dialog comes again until a write
// succeeds or the user cancels. A written file's folder becomes
// "//ToolOptions/HidedSection/RecentPath".
//
// The shutter sound is the program's wave resource "TAKE_PHOTO_WAV", played without waiting
// when the program option "PlaySound" is exactly "1".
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
// Text capture (CaptureTextCommand, ExtractText, OpenTextInEditor): the rectangle command
// runs with "//ToolOptions/HidedSection/RectangleCapture" forced to 0 (the rubber band) and
// "//ToolOptions/ProgramOptions/Action" to "2" (copy); both are given back when the command
// ends, on every path, exceptions included. Only the item that this capture added is
// recognised: a cancelled, failed or refused capture delivers no text. The text of the new
// item goes where the saved action says ("2" clipboard, "3" clipboard and a text file, "0" a
// text file, "1" a text file opened in the ".txt" editor, "4" clipboard, file and editor).
// ExtractText recognises an item's image (the current item without one) with the OCR
// library (platform/ocr/Modi.h), keeps the full text as the item's caption and a summary of
// at most three lines of 70 characters (TextSummary) as its text; an item that has a text
// already is not recognised again, its text goes to the clipboard. The hot keys are
// unregistered meanwhile and registered again on every path; the image goes through a
// temporary ".bmp" file that is deleted on every path. Nothing recognised for the current
// item (no library, an engine that does not start, an unreadable image, no words) says
// "Unable to extract text from this image." in an information box. Text files are UTF-8
// without a byte-order mark, lines ending in a line feed (TextFileSaver.h).
//
// The options, the collection, the toolbar and the hot keys are those of the context
// (CaptureEngineContext.h) given to the constructor or to SetContext; the engine goes without
// what it was not given.
// Message boxes are owned by the toolbar window when there is one; the clipboard by the
// application's main window. Dialogs and boxes go through the layer's test seams
// (MessageBox.h, CommonDialog.h). GUI thread only; OpenInEditor may block for the DDE waits of
// DDEWrapper.h.
#pragma once

#include "capture/CaptureEngineContext.h"

#include "platform/com/ComUtil.h"
#include "platform/cximage/CxImage.h"
#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/WinTypes.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CCaptureToolOptions;
class CImageCache;
class IModi;
class CImageItem;
class IToolBarWindow;

class CCaptureEngine
{
public:
    // The active-command word's values.
    enum Command : LONG
    {
        kIdle = 0,
        kFullScreen = 1,
        kWindow = 2,
        kRectangle = 4,
        kResizeApplication = 5,
        kColor = 9,
        kText = 11,
    };

    CCaptureEngine() = default;
    explicit CCaptureEngine(CaptureEngineContext context) : m_context(std::move(context)) {}
    // A context of these, the toolbar made already.
    explicit CCaptureEngine(CCaptureToolOptions* options, CImageCache* collection = nullptr,
                            IToolBarWindow* toolbar = nullptr);
    void SetContext(CaptureEngineContext context) { m_context = std::move(context); }
    // The options come later than the rest: once they are read, and gone before the exit ends.
    void SetOptions(CCaptureToolOptions* options) { m_context.options = options; }

    // The commands of the hot keys and the toolbar's buttons.
    BOOL CaptureFullScreenCommand();
    BOOL CaptureWindowCommand();
    BOOL CaptureRectangleCommand();
    BOOL CaptureTextCommand();
    BOOL CaptureColorCommand();
    BOOL ResizeApplicationCommand();
    LONG GetActiveCommand() const { return m_activeCommand; }
    // The warning of a scrolling capture whose window did not scroll.
    static constexpr const wchar_t* kDidNotScrollText =
        L"The window did not scroll: only the part it shows was captured.";
    // The warning of a scrolling capture that stopped before the window's content did.
    static constexpr const wchar_t* kEndedShortText =
        L"The window was still scrolling when the capture stopped: the end of its content may be missing.";

    // The capture routines: 1 when the user accepted a selection (out holds it), else 0.
    // "//ToolOptions/HidedSection/MultipleMonitorCapture": 0 a chosen monitor, 1 the whole
    // virtual screen, 2 the monitor under the cursor.
    int CaptureFullScreen(CxImage& out);
    // The full-screen mode 0: the window picker with the monitors for windows; the clicked
    // monitor's image, 1; 0 when the choice was cancelled.
    int ChooseMonitor(CxImage& out);
    // The window picker (CaptureWindow.h) over the snapshot, in the mode of
    // "//ToolOptions/HidedSection/CaptureScrollWindow": the picked windows' image; in text
    // mode the text goes to the clipboard and out stays empty; in scrolling mode the stitched
    // content of the scrolled window (CCaptureWindow::CaptureScrolling), and where the window
    // did not scroll, its visible part, which the window command adds with a warning that
    // says so.
    int CaptureWindow(CxImage& out);
    // The rubber band; an empty rectangle is no selection.
    int CaptureRegion(CxImage& out);
    int CaptureColor(DWORD& out);
    // The rectangle road with the frame selection, all of it (capture, border, collection,
    // post-processing) under the rectangle mode; 1 when an item was added.
    int CaptureWithFrame();

    // The rectangle (x, y, width, height) of the snapshot (whose (0, 0) is the virtual
    // screen's top-left) with the snapshot's resolution, 24 bits per pixel; what lies outside
    // the snapshot is black (selections never reach there). 1; 0 for an empty rectangle, an
    // empty snapshot or when memory gives out.
    static int CropFromSnapshot(int x, int y, int width, int height, const CxImage& snapshot, CxImage& out);
    // The profile's border ("BorderWeight" above 0 pixels in "BorderColor"), then the shutter
    // sound. 1.
    int DrawBorder(CxImage& image);
    // source with a band of weight pixels in colour (a COLORREF) on every side.
    static CxImage AddBorder(const CxImage& source, int weight, COLORREF colour);
    void PlayShutterSound();
    // 100 ms, a repaint of the whole screen, 100 ms: what was just hidden is gone from it.
    static void SettleScreen();

    // The after-capture steps; 1. bytesMadeBy: the item whose source file the collection's
    // worker encodes from this very picture, so that a save or a copy can take the bytes
    // already made rather than encode it again; null for any other picture.
    int ImagePostProcessing(CxImage& image, CImageItem* bytesMadeBy = nullptr);
    void ReduceColorDepth(CxImage& image);
    // TRUE when a file was written; path holds it (or the last path tried).
    BOOL SaveCapture(CxImage& image, CString& path, CImageItem* bytesMadeBy = nullptr);
    // The path for a new capture (after the folder or file dialog), or empty.
    CString BuildTargetPath();
    // The chosen folder with a trailing "/", or empty. The dialog starts in start, or in the
    // pictures folder (GetMyPicturesFolder) when start is empty.
    CString AskForFolder(const CString& start);
    // The chosen path, or empty; an empty filter is "Source_File_Type_Filter" in the user's
    // own interface language.
    CString PromptForFileName(const CString& defaultPath, const CString& filter);
    // Writes image (GIF: at most 8 bits per pixel; with applyPreset reduced to
    // "ReduceImageSize" first) in the format of the path's name. FALSE after the warning box.
    // With bytesMadeBy (as for ImagePostProcessing), the bytes that the collection's worker
    // encoded for that item's source file are written when nothing changes the picture on the
    // way.
    BOOL WriteImageFile(const CxImage& image, const CString& path, BOOL applyPreset,
                        CImageItem* bytesMadeBy = nullptr);
    // The toolbar's save of chosen items into one folder; TRUE when every item was written.
    BOOL SaveItem(const std::vector<CImageItem*>& items, CString& path);
    // The file-name base (prefix, "Untitled" for none or "<PromptWhenSaving>") and, when
    // extension is empty, the profile's type.
    void BuildFileName(CString& name, CString& extension);

    // With bytesMadeBy (as for ImagePostProcessing), the clipboard's PNG is offered to that
    // item as its source file's bytes.
    BOOL CopyToClipboard(CxImage& image, CImageItem* bytesMadeBy = nullptr);
    BOOL OpenInEditor(const CString& path, HANDLE* process = nullptr);

    // The integer of an option value (all of its text, decimal); fallback when it is not one.
    static int IntegerOption(const _variant_t& value, int fallback);
    // Recognition of item (null: the current item). TRUE when there was an item, also when
    // nothing was recognised; FALSE without one; TRUE at once while another command runs.
    BOOL ExtractText(CImageItem* item = nullptr);
    // The words of the image file, each followed by one blank, a line feed before each word
    // that starts below the line before (the first line starts with one unless its word
    // touches the top edge). Empty on any failure. modi must be initialised.
    static CString RecognizeText(IModi& modi, const CString& path, int language);
    // The item's text (recognised first when it has none) in a new temporary ".txt" file,
    // opened with the ".txt" editor; TRUE when it was written and handed over.
    BOOL OpenTextInEditor(CImageItem* item);
    // The resize command's step after the picker: window (null: nothing picked) with the
    // picker's result (1 accepted). A window of the program itself, or one without a sizing
    // border, gets the translated "_CannotResized" in a warning box; otherwise, after OK in
    // CResizeAppDlg, the window is restored and given the chosen size in its place. TRUE.
    BOOL ResizePickedWindow(HWND window, int pickResult);
    // The text command around captureRectangle, which stands for the rectangle command (the
    // options forced meanwhile) and returns as it does: CaptureTextCommand passes
    // CaptureRectangleCommand; tests pass a capture of their own.
    BOOL RunTextCapture(const std::function<BOOL()>& captureRectangle);

private:
    CCaptureToolOptions* Options() const;
    CImageCache* Collection() const;
    IToolBarWindow* ToolBar() const;
    CLanguageManager* Languages() const;
    // The translation of a text item, the item itself without a translator.
    CString Translate(LPCWSTR item) const;
    // The owner of the engine's boxes and folder dialogs: the toolbar window, or none.
    HWND BoxOwner() const;
    const CString& ProductName() const { return m_context.productName; }
    // A warning box of the product, owned by the toolbar.
    void ShowWarning(const CString& text) const;
    // Steps 3 to 7 of the image commands: the routine's image into the collection.
    BOOL AddCapture(int accepted, CxImage& image);
    void SetCaptureMode(int mode);
    int GetCaptureMode();
    CString ProfileText(LPCWSTR item);
    CString TargetFolder();

    LONG m_activeCommand = 0;
    // Set by CaptureWindow when the window to scroll did not scroll.
    bool m_didNotScroll = false;
    // Set by CaptureWindow when the scrolling capture stopped before the content did.
    bool m_scrollEndedShort = false;
    CaptureEngineContext m_context;
};

namespace snap
{
// The dialog's filter index for a default path: -1 when the extension does not occur in the
// filter, or when an odd number of "|" comes before it (it is not in a pattern).
int FilterIndexForPath(const CString& filter, const CString& path);
// The conversion of one "ColorDepth" text; any other text changes nothing.
void ApplyColorDepth(CxImage& image, const CString& depth);
// Whether ApplyColorDepth would change image.
bool ChangesColorDepth(const CxImage& image, const CString& depth);
} // namespace snap

namespace snap
{
// The UTF-8 text of the "HTML Format" block for an image file and its size: the header with
// its four eight-digit byte offsets (StartHTML at "<html>", EndHTML the text's length,
// StartFragment at "<div>", EndFragment just past "</div>") and the fragment whose img
// refers to "file://" and the path, percent-encoded as a URL path. Without the zero byte.
std::string BuildHtmlClipboardText(const CString& imagePath, long width, long height);
// The summary of a recognised text: up to three lines (the text before each line feed), each
// cut to 70 characters and followed by "...\n"; what follows the last line feed taken, when
// fewer than three lines were taken, is appended as it is; the rest after three lines is
// dropped. A text without a line feed is its own summary.
CString TextSummary(const CString& text);
// The option key of the editor for a file: ".bmp", ".gif", ".jpg", ".png", ".tif" by the
// image format its name gives, ".txt" for other files named exactly so, else empty.
CString EditorKeyForPath(const CString& path);
} // namespace snap
