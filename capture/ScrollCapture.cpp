/*
 * Scrolls another window step by step and joins what it shows into one tall image. SetWindow and
 * ChooseWrapper come first and pick the wrapper that knows how to scroll the window; Run then goes
 * to the start, tries CaptureByStepDetection and falls back on CaptureByGeometry when that returns
 * 0. Screen pixels go from a GDI bitmap into a CxImage, and the geometry path collects these in
 * m_frames and stacks them. An EscapeWatcher thread lets the user end the scrolling early, and
 * what was captured until then is still composed.
 */
#include "capture/ScrollCapture.h"

#include "capture/CaptureToolOptions.h"
#include "capture/VScrollStepDetector.h"
#include "capture/WindowWithNetBrowserWrapper.h"
#include "capture/WindowWithScrollStyleWrapper.h"
#include "framework/ProgramOptions.h"
#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/ForeignScrolling.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/ScrollBar.h"
#include "platform/win32/display/SimulatedInput.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/headless/CaughtException.h"
#include "platform/win32/headless/Keyboard.h"
#include "platform/win32/headless/Time.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cwctype>
#include <string>

namespace
{
// The option as an integer: false when it is absent or no number.
bool OptionNumber(CProgramOptions* options, LPCWSTR path, long long& number)
{
    if (!options)
        return false;
    const std::wstring text = OptionText(options->GetValue(path, false)).str();
    if (text.empty())
        return false;
    try
    {
        size_t used = 0;
        number = std::stoll(text, &used);
        // Text after the digits, as in "12a", makes the result false although number was already
        // set to 12, so callers must go by the result. No digits at all, or a value out of range,
        // throws and ends in false as well.
        return used == text.size();
    }
    catch (const std::exception&)
    {
        return false;
    }
}

int Width(const RECT& r)
{
    return r.right - r.left;
}
int Height(const RECT& r)
{
    return r.bottom - r.top;
}

// Whether the scroll bar that the wrapper drives says that content lies below the view: read
// as it stands, not probed. False where no bar can be read (most other programs' windows).
bool BarShowsMoreBelow(const IWindowWithScrollBarWrapper& wrapper)
{
    const auto* control = dynamic_cast<const CWindowWithScrollBarWrapper*>(&wrapper);
    // A scroll bar that is a control is asked by its own handle with SB_CTL; otherwise the target
    // window is asked for its built-in vertical bar.
    const HWND owner = control ? control->GetBar() : wrapper.GetTarget();
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    if (!owner || !GetScrollInfo(owner, control ? SB_CTL : SB_VERT, &info))
        return false;
    const int page = std::max(int(info.nPage), 1);
    // nMax is inclusive, so at the bottom nPos + page is nMax + 1. With nMax 99 and a page of 20,
    // position 80 gives 100 and nothing is below, while 79 gives 99 and there is more. A page of 0
    // counts as 1 for the same reason.
    return info.nPos + page <= info.nMax;
}
} // namespace

ScreenCompatibleDC::ScreenCompatibleDC() : m_dc(CreateCompatibleDC(nullptr)) {}

ScreenCompatibleDC::~ScreenCompatibleDC()
{
    if (m_dc)
        DeleteDC(m_dc);
}

// Makes the tallest bitmap it can get, up to kMaxComposedRows, and reports its real height through
// height. Each failure takes off one percent, or one row below 200: 5000, 4950, 4901 and so on.
// The caller owns the bitmap; null comes back when the width or height is not positive or no
// height worked.
HBITMAP CreateScreenBitmap(HDC screen, int width, int& height)
{
    height = std::min(height, kMaxComposedRows);
    while (width > 0 && height > 0)
    {
        if (HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height))
            return bitmap;
        height -= std::max(1, height / 100);
    }
    height = std::max(height, 0);
    return nullptr;
}

bool BlitScreenRect(HBITMAP bitmap, int x, int& y, const RECT& screen)
{
    InvalidateRect(GetDesktopWindow(), nullptr, TRUE);
    // The window DC of a null handle covers the entire screen, so screen coordinates serve
    // directly as the source position.
    HDC desktop = GetWindowDC(nullptr);
    if (!desktop)
        return false;
    HDC memory = CreateCompatibleDC(desktop);
    bool copied = false;
    if (memory)
    {
        HGDIOBJ old = SelectObject(memory, bitmap);
        copied =
            BitBlt(memory, x, y, Width(screen), Height(screen), desktop, screen.left, screen.top, SRCCOPY);
        // Takes the bitmap out of the DC again, because GetDIBits in ImageFromBitmap needs one
        // that is not selected anywhere.
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    ReleaseDC(nullptr, desktop);
    // Moves y past this strip even when the copy failed, so the next strip keeps its place.
    y += Height(screen);
    return copied;
}

bool ImageFromBitmap(HBITMAP bitmap, CxImage& image)
{
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0)
        return false;
    // Everything is built in a local image and handed over at the end, so a failure leaves the
    // caller's image as it was.
    CxImage made;
    if (!made.CreateForOverwrite(DWORD(info.bmWidth), DWORD(info.bmHeight), 32))
        return false;
    BITMAPINFO header{};
    // Using the new image's own header makes GetDIBits write rows in exactly the layout that
    // CxImage expects.
    header.bmiHeader = static_cast<const BITMAPINFO*>(made.GetDIB())->bmiHeader;
    HDC dc = CreateCompatibleDC(nullptr);
    const int rows = GetDIBits(dc, bitmap, 0, UINT(info.bmHeight), made.GetBits(), &header, DIB_RGB_COLORS);
    if (dc)
        DeleteDC(dc);
    if (rows != info.bmHeight)
        return false;
    // A screen pixel has no alpha: its fourth byte is whatever the X server kept there (what a
    // program drew with an alpha channel), and must not tell equal rows apart.
    const size_t bytes = size_t(made.GetEffWidth()) * size_t(info.bmHeight);
    BYTE* bits = made.GetBits();
    for (size_t i = 3; i < bytes; i += 4)
        bits[i] = 0;
    made.SetXDPI(96);
    made.SetYDPI(96);
    image.Transfer(made);
    return true;
}

// Captures the rectangle and trims it to the height that a bitmap could be made for. False means
// that no bitmap could be made; when the copy fails the result is still true, but the image is
// empty.
bool GrabScreenRect(CxImage& image, RECT& screen)
{
    int height = Height(screen);
    const int width = Width(screen);
    HBITMAP bitmap = CreateScreenBitmap(ScreenCompatibleDC(), width, height);
    if (!bitmap)
        return false;
    screen.right = screen.left + width;
    screen.bottom = screen.top + height;
    int y = 0;
    const bool ok = BlitScreenRect(bitmap, 0, y, screen) && ImageFromBitmap(bitmap, image);
    DeleteObject(bitmap);
    if (!ok)
        image.Destroy();
    return true;
}

// Stacks the parts from top to bottom in one 32-bit image of the given width. Parts narrower than
// that are filled up with black, wider ones are cut, and rows that a part's image does not have
// become black. A failure returns false and leaves out untouched.
bool StackImages(const std::vector<StackedPart>& parts, int width, CxImage& out)
{
    // Summed in 64 bits, so that many tall parts cannot overflow before the cap is applied.
    long long total = 0;
    for (const StackedPart& part : parts)
        total += std::max(part.rows, 0);
    int height = int(std::min<long long>(total, kMaxComposedRows));
    // The rows are copied straight into the result; what no part covers is black.
    CxImage made;
    while (width > 0 && height > 0 && !made.CreateForOverwrite(DWORD(width), DWORD(height), 32))
        height -= std::max(1, height / 100);
    if (!made.IsValid())
        return false;
    const size_t rowBytes = size_t(width) * 4;
    int y = 0;
    for (const StackedPart& part : parts)
    {
        const CxImage* image = part.image;
        const bool drawn = image && image->IsValid() && image->GetBpp() == 32;
        const int imageH = drawn ? int(image->GetHeight()) : 0;
        const size_t bytes =
            drawn ? size_t(std::clamp(std::min(part.width, int(image->GetWidth())), 0, width)) * 4 : 0;
        for (int row = 0; row < part.rows && y + row < height; ++row)
        {
            // Row 0 of a CxImage is the bottom one, so rows counted from the top are mirrored:
            // with a height of 100 the first goes to row 99. The source rows are read the same
            // way.
            BYTE* to = made.GetBits(DWORD(height - 1 - (y + row)));
            const int from = part.sourceTop + row;
            size_t copied = 0;
            if (from >= 0 && from < imageH)
            {
                std::memcpy(to, image->GetBits(DWORD(imageH - 1 - from)), bytes);
                copied = bytes;
            }
            std::memset(to + copied, 0, rowBytes - copied);
        }
        y += std::max(part.rows, 0);
    }
    out.Transfer(made);
    return true;
}

void EscapeWatcher::Start()
{
    // An earlier thread has to be joined first, because assigning to a std::thread that is still
    // joinable ends the program. The flags are reset between the two threads, when neither runs.
    Stop();
    m_stop = false;
    m_pressed = false;
    m_thread = std::thread(
        [this]
        {
            // The first look starts listening (the key's state now); every later one also sees
            // a tap since the look before.
            while (!m_stop.load())
            {
                if (GetAsyncKeyState(int(VK_ESCAPE)) != 0)
                {
                    m_pressed = true;
                    return;
                }
                // Waits about 100 ms between two looks at the key, in slices of 10 ms so that Stop
                // does not have to wait for the whole pause.
                for (int slice = 0; slice < 10 && !m_stop.load(); ++slice)
                    Sleep(10);
            }
        });
}

// Also works when no thread was started. m_pressed is kept, so Pressed() can still be asked
// afterwards.
void EscapeWatcher::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

// The order of the wrappers is their priority, since ChooseWrapper takes the first that accepts
// the window.
ScrollCapture::ScrollCapture(CProgramOptions* options) : m_options(options)
{
    m_wrappers.push_back(std::make_unique<CWindowWithScrollStyleWrapper>(*this));
    m_wrappers.push_back(std::make_unique<CWindowWithNetBrowserWrapper>(*this));
    m_wrappers.push_back(std::make_unique<CWindowWithScrollBarWrapper>(*this));
}

ScrollCapture::~ScrollCapture() = default;

CProgramOptions* ScrollCapture::Options() const
{
    return m_options;
}

int ScrollCapture::SetWindow(HWND window)
{
    m_window = window;
    return 0;
}

// Returns 1 when a wrapper was found and attached. m_chosen points into m_wrappers and owns
// nothing; it is cleared first, so a failed choice does not leave the previous wrapper in use.
int ScrollCapture::ChooseWrapper()
{
    m_chosen = nullptr;
    if (!m_window || !IsWindow(m_window))
        return 0;
    for (const auto& wrapper : m_wrappers)
        if (wrapper->Accepts(m_window) == 1)
        {
            m_chosen = wrapper.get();
            m_chosen->Attach(m_window);
            return 1;
        }
    return 0;
}

// Moves a rectangle by the screen position of the target's client origin. Without a wrapper, or
// when the target window is gone, it is empty, which GrabRect turns down.
RECT ScrollCapture::ToScreen(RECT client) const
{
    POINT origin{};
    if (!m_chosen || !ClientToScreen(m_chosen->GetTarget(), &origin))
        return RECT{};
    OffsetRect(&client, origin.x, origin.y);
    return client;
}

RECT ScrollCapture::GetScrollAreaRect()
{
    if (!m_chosen)
        return RECT{};
    RECT view{};
    try
    {
        m_chosen->GetViewRect(view);
    }
    catch (const std::exception&)
    {
        return RECT{};
    }
    return ToScreen(view);
}

// The delay in milliseconds. A missing, negative or non-numeric option, or one beyond 32 bits,
// means no delay; other values are capped at kMaxScrollDelayMs.
DWORD ScrollCapture::ScrollDelay() const
{
    long long number = 0;
    if (!OptionNumber(Options(), L"//ToolOptions/HidedSection/ScrollCaptureDelay", number) || number < 0 ||
        number > 0xFFFFFFFFll)
        return 0;
    return DWORD(std::min<long long>(number, kMaxScrollDelayMs));
}

void ScrollCapture::WaitAfterScroll()
{
    try
    {
        if (const DWORD delay = ScrollDelay())
            Sleep(delay);
    }
    catch (const std::exception&)
    {
        // Options the DOM cannot read: no delay.
        snap::LogCaughtException(L"Scroll delay");
    }
}

// A missing or empty option and the number 0 both mean starting at the top; any other number or
// text leaves the window where it is. Returns 1 only when it scrolled.
int ScrollCapture::ScrollToStartIfAsked()
{
    if (!m_chosen)
        return 0;
    try
    {
        long long number = 0;
        const std::wstring text =
            Options()
                ? OptionText(Options()->GetValue(L"//ToolOptions/HidedSection/StartScrollCaptureFrom", false))
                      .str()
                : std::wstring();
        const bool isNumber =
            OptionNumber(Options(), L"//ToolOptions/HidedSection/StartScrollCaptureFrom", number);
        if (!text.empty() && !isNumber)
            return 0; // not a number: the window stays where it is
        if (isNumber && number != 0)
            return 0;
        m_chosen->ScrollToTop();
        // Gives the window time to redraw at its new position before the first picture is taken.
        WaitAfterScroll();
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

int ScrollCapture::Run(CxImage& out)
{
    int result = 0;
    try
    {
        if (!m_chosen)
            return 0;
        // Attaches again, because a previous Run ended with Detach.
        m_chosen->Attach(m_window);
        // Only scrolling a window that nothing else tells of shows whether it scrolls; one
        // that does not is left as it was and captured as it shows.
        if (POINT pointer{};
            GetCursorPos(&pointer) &&
            snap::GetForeignScrolling(m_window, pointer) == snap::ForeignScrolling::Unknown &&
            !CVScrollStepDetector(*m_chosen, *this).Probe())
        {
            m_chosen->Detach();
            return 0;
        }
        ScrollToStartIfAsked();
        SetForegroundWindow(GetDesktopWindow());
    }
    catch (...)
    {
        return 0;
    }
    // 1 means done and 0 means that the geometry method should be tried; another value, passed on
    // from Calibrate, ends the capture without a second attempt.
    const int r = CaptureByStepDetection(out);
    if (r == 1)
        result = 1;
    else if (r == 0)
        result = CaptureByGeometry(out) == 1 ? 1 : 0;
    m_chosen->Detach();
    return result;
}

int ScrollCapture::CaptureByStepDetection(CxImage& out)
{
    m_endedShort = false;
    if (!m_chosen)
        return 0;
    EscapeWatcher watcher;
    try
    {
        CVScrollStepDetector detector(*m_chosen, *this);
        watcher.Start();
        if (m_chosen->IsReady(0) == 0)
            return 0;
        // Calibration comes before Begin, and its result is returned unchanged, so that Run can
        // tell a fallback from a stop.
        const int calibrated = detector.Calibrate();
        if (calibrated != 1)
            return calibrated;
        detector.Begin();
        int step = 0;
        // Ends on Escape, on a step that adds nothing, or at the limit. Only the limit leaves step
        // equal to kMaxDetectionSteps, and the test after the loop uses that to tell that the
        // capture was cut short.
        for (; step < kMaxDetectionSteps; ++step)
        {
            if (watcher.Pressed())
                break;
            m_chosen->ScrollDown();
            if (!detector.Step())
                break;
        }
        // A step that added nothing is the end, unless the window's own bar says otherwise (it
        // had not drawn what the step uncovered in time).
        m_endedShort = !watcher.Pressed() && (step == kMaxDetectionSteps || BarShowsMoreBelow(*m_chosen));
        // Reached after Escape too, so the steps taken until then still give an image.
        detector.Finish();
        detector.ComposeImage(out);
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

// Waits for the window to settle, then adds a picture of the rectangle to m_frames. Returns 0 when
// the rectangle is empty or no bitmap could be made, and nothing is added then.
int ScrollCapture::GrabRect(const RECT& screen)
{
    WaitAfterScroll();
    if (Width(screen) <= 0 || Height(screen) <= 0)
        return 0;
    int height = Height(screen);
    HBITMAP bitmap = CreateScreenBitmap(ScreenCompatibleDC(), Width(screen), height);
    if (!bitmap)
        return 0;
    int y = 0;
    RECT part = screen;
    // Copies no more rows than the bitmap really has.
    part.bottom = part.top + height;
    CxImage frame;
    BlitScreenRect(bitmap, 0, y, part);
    ImageFromBitmap(bitmap, frame);
    DeleteObject(bitmap);
    m_frames.push_back(std::move(frame));
    return 1;
}

int ScrollCapture::CountGeometrySteps(int maxSteps)
{
    RECT document{}, strip{}, view{};
    m_chosen->GetDocumentRect(document);
    m_chosen->GetStepStrip(strip);
    m_chosen->GetViewRect(view);
    int height = Height(document);
    // This bitmap is made only to learn how tall an image is possible: height comes back trimmed,
    // which keeps the number of steps within what can be composed.
    if (HBITMAP probe = CreateScreenBitmap(ScreenCompatibleDC(), Width(document), height))
        DeleteObject(probe);
    if (Height(strip) == 0)
        return maxSteps;
    // The first picture shows a full view, so the strips have to cover the rest: a document of
    // 5000, a view of 800 and a strip of 400 give 4200 / 400 = 10 steps. A strip of height 0 was
    // caught above, as it would divide by zero.
    const int steps = (height - Height(view)) / Height(strip);
    return std::min(maxSteps, steps);
}

int ScrollCapture::ComposeFrames(CxImage& out)
{
    if (m_frames.empty())
        return 0;
    std::vector<StackedPart> parts;
    for (CxImage& frame : m_frames)
        parts.push_back(StackedPart{&frame, 0, int(frame.GetHeight()), int(frame.GetWidth())});
    // The last frame sets the width of the result. The parts point into m_frames, which must not
    // change until this call returns.
    return StackImages(parts, int(m_frames.back().GetWidth()), out) ? 1 : 0;
}

// Takes the full view once and then one strip per scroll, with sizes that the wrapper reports and
// no comparison of pictures. A wrapper that can deliver the image directly ends this early.
int ScrollCapture::CaptureByGeometry(CxImage& out)
{
    if (!m_chosen)
        return 0;
    EscapeWatcher watcher;
    try
    {
        if (m_chosen->IsReady(1) == 0)
            return 0;
        if (m_chosen->CaptureDirect(out) != 0)
            return 1;
        m_frames.clear();
        RECT view{}, strip{};
        view = ToScreen(m_chosen->GetViewRect(view));
        // Both rectangles are worked out once: the content moves beneath them, while their place
        // on the screen stays the same.
        strip = ToScreen(m_chosen->GetStepStrip(strip));
        GrabRect(view);
        const int steps = CountGeometrySteps(m_chosen->GetStepCount());
        watcher.Start();
        bool cancelled = false;
        for (int i = 0; i < steps; ++i)
        {
            if (watcher.Pressed())
            {
                cancelled = true;
                break;
            }
            m_chosen->ScrollDown();
            // Makes the target paint what the scroll uncovered before it is copied.
            UpdateWindow(m_chosen->GetTarget());
            if (!GrabRect(strip))
                break;
        }
        // The last strip belongs below a finished run of steps, so after Escape it is left out.
        if (!cancelled)
        {
            RECT last{};
            m_chosen->GetLastStrip(last);
            if (!IsRectEmpty(&last))
            {
                m_chosen->ScrollDown();
                GrabRect(ToScreen(last));
            }
        }
        // The frames collected so far are joined in either case, cancelled or not.
        const int composed = ComposeFrames(out);
        watcher.Stop();
        return composed ? 1 : 0;
    }
    catch (...)
    {
        return 0;
    }
}
