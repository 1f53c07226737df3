// CCaptureEngine's capture commands: the guard, the hidden toolbar, the capture routines,
// the border and the shutter sound, and the road of a capture into the collection.
#include "capture/CaptureEngine.h"

#include "capture/BgrxRows.h"
#include "capture/CaptureColor.h"
#include "capture/CaptureToolOptions.h"
#include "capture/CaptureWindow.h"
#include "capture/CaptureWindows.h"
#include "capture/ImageCache.h"
#include "capture/ReentryGuard.h"
#include "capture/ResizeWindow.h"
#include "capture/SnapcrestLocaleManager.h"
#include "capture/ToolBarShow.h"
#include "framework/ColorOrder.h"
#include "framework/LWApp.h"
#include "framework/MeasureTime.h"
#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/CaughtException.h"
#include "platform/win32/headless/Module.h"
#include "platform/win32/headless/Time.h"
#include "platform/win32/sound/Sound.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace
{

void RepaintScreen()
{
    RedrawWindow(GetDesktopWindow(), nullptr, nullptr, RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// Hides the toolbar (and its tool tips) for the time of a command and gives it back as it
// was; nested freely, each restores what it found.
class OwnWindowsHider
{
public:
    explicit OwnWindowsHider(IToolBarWindow* toolbar) : m_toolbar(toolbar)
    {
        if (m_toolbar)
        {
            m_wasVisible = snap::ShowToolBarWindow(*m_toolbar, false);
            m_toolbar->EnableToolTips(false);
        }
        Sleep(100);
        RepaintScreen();
    }
    ~OwnWindowsHider()
    {
        if (m_toolbar)
        {
            m_toolbar->EnableToolTips(true);
            snap::ShowToolBarWindow(*m_toolbar, m_wasVisible);
        }
    }
    OwnWindowsHider(const OwnWindowsHider&) = delete;
    OwnWindowsHider& operator=(const OwnWindowsHider&) = delete;

private:
    IToolBarWindow* m_toolbar;
    bool m_wasVisible = false;
};

} // namespace

void CCaptureEngine::SettleScreen()
{
    Sleep(100);
    RepaintScreen();
    Sleep(100);
}

void CCaptureEngine::PlayShutterSound()
{
    CCaptureToolOptions* options = Options();
    if (options && OptionText(options->GetProgramOption(L"PlaySound", false)) == L"1")
        PlaySoundW(L"TAKE_PHOTO_WAV", GetModuleHandleW(nullptr), SND_RESOURCE | SND_ASYNC);
}

CxImage CCaptureEngine::AddBorder(const CxImage& source, int weight, COLORREF colour)
{
    CxImage bordered;
    if (!source.IsValid() || weight <= 0)
    {
        bordered = source;
        return bordered;
    }
    const long width = static_cast<long>(source.GetWidth()) + 2 * weight;
    const long height = static_cast<long>(source.GetHeight()) + 2 * weight;
    if (!bordered.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), source.GetBpp()))
        return source;
    if (source.GetPalette())
        bordered.SetPalette(source.GetPalette(), source.GetNumColors());
    bordered.SetXDPI(source.GetXDPI());
    bordered.SetYDPI(source.GetYDPI());
    if (source.AlphaIsValid())
        bordered.AlphaCreate();
    const RGBQUAD band{GetBValue(colour), GetGValue(colour), GetRValue(colour), 255};
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
        {
            if (x < static_cast<long>(source.GetWidth()) && y < static_cast<long>(source.GetHeight()))
                bordered.SetPixelColor(x + weight, y + weight, source.GetPixelColor(x, y, true), true);
            if (x < weight || x >= width - weight || y < weight || y >= height - weight)
                bordered.SetPixelColor(x, y, band, true);
        }
    return bordered;
}

int CCaptureEngine::DrawBorder(CxImage& image)
{
    if (CCaptureToolOptions* options = Options())
    {
        const int weight = IntegerOption(options->GetProfileValueByPath(L"BorderWeight"), 0);
        if (weight > 0)
        {
            // Stored as a decimal COLORREF; a text that is not one gives black.
            COLORREF colour = 0;
            const std::wstring text = OptionText(options->GetProfileValueByPath(L"BorderColor")).str();
            try
            {
                size_t used = 0;
                const unsigned long value = std::stoul(text, &used, 10);
                colour = used == text.size() ? static_cast<COLORREF>(value) : 0;
            }
            catch (const std::exception&)
            {
            }
            image = AddBorder(image, weight, colour);
        }
    }
    PlayShutterSound();
    return 1;
}

BOOL CCaptureEngine::AddCapture(int accepted, CxImage& image)
{
    if (accepted != 1)
        return FALSE;
    DrawBorder(image);
    CImageCache* collection = Collection();
    if (!collection)
        return FALSE;
    // The collection's worker reads the stored picture: a colour depth that changes it for
    // the after-capture steps works on a copy, and otherwise a save can take the bytes that
    // the worker encodes for the source file.
    auto stored = std::make_shared<CxImage>();
    stored->Transfer(image);
    CImageItem* item = collection->AddCapture(stored, L"");
    if (!item)
        return FALSE;
    item->SetCaptureMode(GetCaptureMode());
    CCaptureToolOptions* options = Options();
    const CString depth = options ? OptionText(options->GetProfileValue(L"ColorDepth", true)) : CString();
    if (snap::ChangesColorDepth(*stored, depth))
    {
        CxImage copy;
        copy.Copy(*stored);
        ImagePostProcessing(copy);
        return TRUE;
    }
    ImagePostProcessing(*stored, item);
    return TRUE;
}

BOOL CCaptureEngine::CaptureFullScreenCommand()
{
    CReentryGuard guard(&m_activeCommand);
    if (!guard.TryAcquire(kFullScreen))
        return TRUE;
    OwnWindowsHider hider(ToolBar());
    CxImage image;
    return AddCapture(CaptureFullScreen(image), image);
}

BOOL CCaptureEngine::CaptureWindowCommand()
{
    CReentryGuard guard(&m_activeCommand);
    if (!guard.TryAcquire(kWindow))
        return TRUE;
    OwnWindowsHider hider(ToolBar());
    CxImage image;
    const int accepted = CaptureWindow(image);
    // The text mode's result went to the clipboard: there is no image to add.
    if (accepted == 1 && !image.IsValid())
        return TRUE;
    const BOOL added = AddCapture(accepted, image);
    // What was captured is not what was asked for: said once it is in the collection.
    if (std::exchange(m_didNotScroll, false))
        ShowWarning(VarnelGetTranslation(kDidNotScrollText));
    if (std::exchange(m_scrollEndedShort, false))
        ShowWarning(VarnelGetTranslation(kEndedShortText));
    return added;
}

BOOL CCaptureEngine::CaptureRectangleCommand()
{
    CReentryGuard guard(&m_activeCommand);
    if (!guard.TryAcquire(kRectangle))
        return TRUE;
    OwnWindowsHider hider(ToolBar());
    CCaptureToolOptions* options = Options();
    const int mode =
        options ? IntegerOption(options->GetValue(L"//ToolOptions/HidedSection/RectangleCapture", false), -1)
                : 0;
    if (mode == 0)
    {
        CxImage image;
        return AddCapture(CaptureRegion(image), image);
    }
    if (mode == 1)
        return CaptureWithFrame() == 1;
    return FALSE;
}

BOOL CCaptureEngine::CaptureTextCommand()
{
    OwnWindowsHider hider(ToolBar());
    return RunTextCapture([this] { return CaptureRectangleCommand(); });
}

BOOL CCaptureEngine::CaptureColorCommand()
{
    CCaptureToolOptions* options = Options();
    const int mode =
        options ? IntegerOption(options->GetValue(L"//ToolOptions/HidedSection/ColorCapture", false), -1)
                : -1;
    DWORD colour = 0;
    if (mode == 0)
    {
        CReentryGuard guard(&m_activeCommand);
        if (!guard.TryAcquire(kColor))
            return TRUE;
        OwnWindowsHider hider(ToolBar());
        if (CaptureColor(colour) != 1)
            return FALSE;
        PlayShutterSound();
    }
    else if (mode == 1)
    {
        CImageCache* collection = Collection();
        CImageItem* current = collection ? collection->GetCurrentItem() : nullptr;
        const auto* colourItem = dynamic_cast<CColorItem*>(current);
        COLORREF chosen = colourItem ? colourItem->GetColor() : RGB(0, 0, 255);
        IToolBarWindow* toolbar = ToolBar();
        if (!toolbar || toolbar->ShowColourDialog(chosen) != 5100)
            return FALSE;
        colour = ColorRefToRgb(chosen);
    }
    else
        return FALSE;
    CImageCache* collection = Collection();
    CImageItem* item = collection ? collection->AddColor(colour) : nullptr;
    if (!item)
        return FALSE;
    item->SetCaptureMode(GetCaptureMode());
    return TRUE;
}

BOOL CCaptureEngine::ResizeApplicationCommand()
{
    CReentryGuard guard(&m_activeCommand);
    if (!guard.TryAcquire(kResizeApplication))
        return TRUE;
    OwnWindowsHider hider(ToolBar());
    SettleScreen();
    HWND chosen = nullptr;
    int result = 0;
    {
        CResizeWindow window(Options());
        window.EnumTopLevelWindows(TRUE);
        // Without a compositor a window cannot be seen through: the picker shows the desktop as
        // it was when the picker opened, and frames the windows over that picture.
        if (!window.CaptureDesktop())
            return TRUE;
        if (!window.CreateOverScreen())
            return TRUE;
        window.RunModalLoop();
        result = window.GetResult();
        chosen = window.GetChosenWindow();
        window.DestroyWindow();
    }
    return ResizePickedWindow(chosen, result);
}

int CCaptureEngine::CaptureWindow(CxImage& out)
{
    SetCaptureMode(CaptureModeWindow);
    SettleScreen();
    int result = 0;
    try
    {
        CCaptureWindow window(Options());
        if (!window.CaptureDesktop())
            return 0;
        window.EnumTopLevelWindows(FALSE);
        if (!window.CreateOverScreen())
            return 0;
        window.RunModalLoop();
        if (window.GetResult() != 1)
            return 0;
        window.DestroyWindow();
        CxImage image;
        if (window.CaptureSelection(image) != TRUE)
            return 0;
        m_didNotScroll = window.DidNotScroll();
        m_scrollEndedShort = window.EndedShort();
        // A selection over no window gives no picture: nothing was captured.
        if (window.GetMode() != CCaptureWindow::kTextMode && !image.IsValid())
            return 0;
        out.Transfer(image);
        result = 1;
    }
    catch (...)
    {
        // A command's top, run from a hot key or the toolbar: a capture that fails captures nothing.
        snap::LogCaughtException(L"Window capture");
    }
    return result;
}

int CCaptureEngine::CaptureColor(DWORD& out)
{
    SettleScreen();
    CMeasureTime timer(L"CCaptureEngine::CaptureColor");
    SetCaptureMode(CaptureModeColor);
    CCaptureToolOptions* options = Options();
    auto option = [options](const wchar_t* name, int fallback)
    { return options ? IntegerOption(options->GetProgramOption(name, false), fallback) : fallback; };
    const int showZoom = option(L"ShowZoomWindow", 1), borderShape = option(L"BorderShape", 1),
              format = option(L"ColorFormat", 0), scale = option(L"ScaleValue", 0);
    CCaptureColor window(options);
    window.EnumTopLevelWindows(FALSE);
    if (!window.CaptureDesktop())
        return 0;
    if (!window.CreateOverScreen())
        return 0;
    // The lens is a child of the picker's window, so it comes once that exists.
    window.Show(showZoom, borderShape, format, scale);
    timer.Report(L"Before Modal Loop");
    window.RunModalLoop();
    if (window.GetResult() != 1)
        return 0;
    // The colour that the click put on the clipboard, also when the pointer has moved since.
    out = window.GetPickedColor();
    window.DestroyWindow();
    return 1;
}

int CCaptureEngine::CropFromSnapshot(int x, int y, int width, int height, const CxImage& snapshot,
                                     CxImage& out)
{
    if (width <= 0 || height <= 0 || !snapshot.IsValid())
        return 0;
    const long sw = static_cast<long>(snapshot.GetWidth());
    const long sh = static_cast<long>(snapshot.GetHeight());
    // Inside the snapshot every pixel is copied, so only a cut that reaches beyond it needs
    // its rest cleared first.
    const bool inside =
        x >= 0 && y >= 0 && static_cast<long>(x) + width <= sw && static_cast<long>(y) + height <= sh;
    CxImage cut;
    if (inside ? !cut.CreateForOverwrite(static_cast<DWORD>(width), static_cast<DWORD>(height), 24)
               : !cut.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 24))
        return 0;
    cut.SetXDPI(snapshot.GetXDPI());
    cut.SetYDPI(snapshot.GetYDPI());
    const long left = std::max<long>(x, 0);
    const long right = std::min<long>(static_cast<long>(x) + width, sw);
    const DWORD bpp = snapshot.GetBpp();
    for (long row = 0; row < height && left < right; ++row)
    {
        const long sy = y + row;
        if (sy < 0 || sy >= sh)
            continue;
        // Rows are stored bottom-up in both images.
        BYTE* target = cut.GetBits(static_cast<DWORD>(height - 1 - row)) + 3 * (left - x);
        if (bpp == 24 || bpp == 32)
        {
            const BYTE* source = snapshot.GetBits(static_cast<DWORD>(sh - 1 - sy)) + (bpp / 8) * left;
            if (bpp == 24)
                std::memcpy(target, source, static_cast<size_t>(3 * (right - left)));
            else
                snap::CopyBgrxToBgr(source, target, static_cast<size_t>(right - left));
        }
        else
            for (long sx = left; sx < right; ++sx, target += 3)
            {
                const RGBQUAD c = snapshot.GetPixelColor(sx, sh - 1 - sy, false);
                target[0] = c.rgbBlue;
                target[1] = c.rgbGreen;
                target[2] = c.rgbRed;
            }
    }
    out.Transfer(cut);
    return 1;
}
