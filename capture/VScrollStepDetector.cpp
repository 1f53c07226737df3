#include "capture/VScrollStepDetector.h"

#include "capture/ScrollCapture.h"
#include "framework/MeasureTime.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/ScreenPixels.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/CaughtException.h"
#include "platform/win32/headless/Time.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

namespace
{
// How long the rows that a step uncovers are waited for: briefly where nothing moved (the end
// of the document) or where the layer has waited for the window to settle, long where a
// program that answered the scroll message itself moved its content and the uncovered rows
// still show the old ones: it may paint them late (on a loaded machine, a fifth of a second
// and more after its answer).
constexpr int kNewRowsWaitMs = 50;
constexpr int kLateRowsWaitMs = 1500;
// How long a window must show the same before a probe step, and for how long at most it is
// waited for.
constexpr int kStillMs = 300;
constexpr int kStillWaitMs = 3000;
// The widest scroll bar drawn inside a view.
constexpr int kMaxBarColumns = 32;
// Rows of a bar's own colour that end a run of its thumb's.
constexpr int kThumbGapRows = 3;

int Height(const RECT& r)
{
    return r.bottom - r.top;
}

// Whether every segment that is not static lies inside the rows of rect.
bool ChangedOnlyIn(const StepSegments& segments, const RECT& rect, int viewBottom)
{
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const int end = i + 1 < segments.size() ? segments[i + 1].y : viewBottom;
        if (segments[i].shift != 0 && (segments[i].y < rect.top || end > rect.bottom))
            return false;
    }
    return true;
}

RECT ViewOnScreen(IWindowWithScrollBarWrapper& wrapper)
{
    RECT view{};
    wrapper.GetViewRect(view);
    POINT origin{};
    if (!ClientToScreen(wrapper.GetTarget(), &origin))
        return RECT{};
    OffsetRect(&view, origin.x, origin.y);
    return view;
}

COLORREF MarkerColour(int row)
{
    return COLORREF(row + 2);
}

// A 32-bit pixel (0x00RRGGBB) and a COLORREF (red lowest) of one colour.
uint32_t PixelOf(COLORREF c)
{
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}
COLORREF ColourOf(uint32_t pixel)
{
    return (pixel >> 16 & 0xFF) | (pixel & 0xFF00) | (pixel & 0xFF) << 16;
}

// The screen column x, rows top .. top + count - 1: written from pixels when write, then read
// back into pixels.
bool ScreenColumn(int x, int top, std::vector<uint32_t>& pixels, bool write)
{
    const RECT column{x, top, x + 1, top + int(pixels.size())};
    return write ? snap::PaintScreenPixels(column, pixels.data())
                 : snap::ReadScreenPixels(column, pixels.data());
}
// image becomes a copy of the screen rectangle, read straight into its rows (top row first, in
// memory that the X server writes where it can), which stay for the next read of that size.
bool ReadView(CxImage& image, const RECT& view)
{
    const int w = view.right - view.left, h = Height(view);
    if (w <= 0 || h <= 0)
        return false;
    if (!image.IsValid() || !image.IsTopDown() || image.GetBpp() != 32 || image.GetWidth() != DWORD(w) ||
        image.GetHeight() != DWORD(h))
    {
        const size_t bytes = CxImage::DibSizeOver(DWORD(w), DWORD(h));
        if (bytes == 0)
            return false;
        BYTE* shared = snap::AllocateScreenMemory(bytes);
        CxImageMemory memory = shared
                                   ? CxImageMemory{shared, bytes, snap::FreeScreenMemory}
                                   : CxImageMemory{new BYTE[bytes], bytes, [](BYTE* own) { delete[] own; }};
        if (!image.CreateOver(DWORD(w), DWORD(h), std::move(memory)))
            return false;
    }
    // The pixels have no alpha (0x00RRGGBB), which would tell equal rows apart.
    return snap::ReadScreenPixels(view, reinterpret_cast<uint32_t*>(image.GetDIBBits()));
}
} // namespace

CVScrollStepDetector::CVScrollStepDetector(IWindowWithScrollBarWrapper& wrapper, ScrollCapture& capture)
    : m_view(ViewOnScreen(wrapper)), m_wrapper(wrapper), m_capture(capture)
{
}

CVScrollStepDetector::~CVScrollStepDetector()
{
    if (m_markersShown)
        EraseMarkers();
}

bool CVScrollStepDetector::Grab(CxImage& image, RECT& rect)
{
    return GrabScreenRect(image, rect);
}

// Read as every step reads the view, into memory that stays for the steps, else grabbed.
void CVScrollStepDetector::ReadViewOrGrab(CxImage& image, RECT& rect)
{
    if (!ReadView(image, rect))
        Grab(image, rect);
}

void CVScrollStepDetector::PaintMarkers()
{
    m_markers.clear();
    const int rows = Height(m_view);
    if (rows <= 0)
        return;
    std::vector<uint32_t> column(size_t(rows), 0);
    for (int i = 0; i < rows; ++i)
        column[size_t(i)] = PixelOf(MarkerColour(i));
    const int x = m_view.left + (m_view.right - m_view.left) / 2;
    if (!ScreenColumn(x, m_view.top, column, true))
        return;
    m_markersShown = true;
    // What the screen really took, which differs from what was asked on displays of fewer
    // colours.
    for (uint32_t pixel : column)
        m_markers.push_back(ColourOf(pixel));
}

void CVScrollStepDetector::EraseMarkers()
{
    try
    {
        m_markersShown = false;
        RedrawWindow(GetDesktopWindow(), &m_view, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        WaitForRepaint();
        m_unmarked.Destroy();
        m_capture.WaitAfterScroll();
    }
    catch (...)
    {
        // Also run by the destructor: nothing may leave it.
        snap::LogCaughtException(L"Scroll markers");
    }
}

// The windows below repaint on their own time, and the server may have filled them with their
// background first (xterm's), which hides the markers long before the content is back. No
// marker may show at its row, and where the view's picture is known and the window is where it
// was then, that picture is waited for too, but for the markers' column, whose pixels under
// the markers the picture may not hold. A second at most: a window that changed meanwhile, or
// shows one of the markers' colours itself. The view is read into the picture before the last
// step, which nothing wants once the markers go, so that no new picture memory is made and
// faulted in for it.
void CVScrollStepDetector::WaitForRepaint()
{
    const int rows = Height(m_view);
    if (rows <= 0 || (m_markers.empty() && !m_unmarked.IsValid()))
        return;
    const int x = m_view.left + (m_view.right - m_view.left) / 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    scrollstep::BlackenMiddleColumn(m_unmarked);
    std::vector<uint32_t> column(size_t(rows), 0);
    CxImage& now = m_before;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (!ScreenColumn(x, m_view.top, column, false))
            return;
        int still = 0;
        for (size_t i = 0; i < column.size() && i < m_markers.size(); ++i)
            still += ColourOf(column[i]) == m_markers[i] ? 1 : 0;
        if (still == 0)
        {
            if (!m_unmarked.IsValid() || !ReadView(now, m_view))
                return;
            scrollstep::BlackenMiddleColumn(now);
            if (scrollstep::RowsEqual(m_unmarked, now, RowsOfView(), m_view.top, m_view.bottom))
                return;
        }
        Sleep(2);
    }
}

// A window that copies its pixels and draws the uncovered rows a moment later shows the old
// rows there meanwhile: the view is read again until the new ones have come, for a while (the
// end may have been reached, or they truly repeat the old), and for longer once the content is
// seen to have moved where no settle of the layer waited for the drawing. The last read starts
// after the wait: on a loaded machine one measure can take longer than the whole wait. A
// window that the scroll was seen to leave unchanged for longer (the end of another program's
// document) has uncovered nothing to draw.
StepSegments CVScrollStepDetector::MeasureStep(bool awaitNewRows)
{
    const auto start = std::chrono::steady_clock::now();
    const bool settled = snap::ScreenSettledAfterScroll(m_view);
    for (;;)
    {
        const auto waited = std::chrono::steady_clock::now() - start;
        bool newRows = false;
        StepSegments result = MeasureOnce(newRows);
        const bool late = m_movedBy > 0 && !settled;
        const bool last = waited >= std::chrono::milliseconds(late ? kLateRowsWaitMs : kNewRowsWaitMs);
        if (newRows || !awaitNewRows || last || snap::ScreenStillAfterScroll(m_view))
            return result;
        Sleep(1);
    }
}

StepSegments CVScrollStepDetector::MeasureOnce(bool& newRows)
{
    if (!ReadView(m_after, m_view))
        m_after.Destroy();
    m_column = scrollstep::MiddleColumn(m_after);
    // After is put back as the screen shows it once measured, for the new rows and the next
    // step's before: the screen stays so until the next scroll but for the markers, which take
    // no part.
    std::vector<bool> middle(m_after.GetWidth(), false);
    if (!middle.empty())
        middle[middle.size() / 2] = true;
    const std::vector<BYTE> keptMiddle = scrollstep::KeepColumns(m_after, middle);
    scrollstep::BlackenMiddleColumn(m_before);
    scrollstep::BlackenMiddleColumn(m_after);
    // A scroll bar inside the view (another program's) moves against the content: found on
    // the first step, it takes no part in the comparisons from then on.
    if (!m_offContentKnown)
    {
        m_offContent = scrollstep::ColumnsOffTheContent(m_before, m_after);
        m_offContentKnown = true;
    }
    const std::vector<BYTE> keptOff = scrollstep::KeepColumns(m_after, m_offContent);
    scrollstep::BlackenColumns(m_before, m_offContent);
    scrollstep::BlackenColumns(m_after, m_offContent);
    HCURSOR previous = nullptr;
    HCURSOR wait = nullptr;
    // The row search is slow: the wait cursor shows meanwhile.
    m_line = DoTestLineCompare();
    StepSegments line = m_line;
    // The window may have gone on drawing the last strip's rows after they were read, over the
    // markers there: those rows moved with the rest.
    if (!IsRectEmpty(&m_lastStrip))
        line = scrollstep::WithRedrawnRowsMoved(std::move(line), m_lastStrip.top, m_lastStrip.bottom,
                                                m_view.bottom);
    if (DominantShift(line, m_view.bottom) == -1 || !IsConsistentStep(line, m_view.bottom))
    {
        wait = LoadCursorW(nullptr, IDC_WAIT);
        previous = SetCursor(wait);
    }
    StepSegments result =
        scrollstep::MeasureFrom(line, m_before, m_after, RowsOfView(), &m_rowSearched, &m_movedBy);
    if (wait)
        SetCursor(previous);
    newRows = !scrollstep::ShowsNoNewRows(result, m_before, m_after, RowsOfView());
    scrollstep::RestoreColumns(m_after, m_offContent, keptOff);
    scrollstep::RestoreColumns(m_after, middle, keptMiddle);
    return result;
}

StepSegments CVScrollStepDetector::DoTestLineCompare()
{
    CMeasureTime timer(L"CVScrollStepDetector::DoTestLineCompare");
    return scrollstep::LineCompare(m_markers, m_column, m_before, m_after, RowsOfView());
}

int CVScrollStepDetector::Calibrate()
{
    m_wrapper.ScrollDown();
    m_wrapper.ScrollUp();
    // Scrolled down and up again, the window shows this once the markers are erased.
    if (!ReadView(m_unmarked, m_view))
        m_unmarked.Destroy();
    PaintMarkers();
    RECT view = m_view;
    ReadViewOrGrab(m_before, view);
    m_wrapper.ScrollDown();
    const StepSegments a = MeasureStep();
    const StepSegments b = DoTestLineCompare();
    int result = 0;
    if (b.size() == 1 && b[0].shift == 0)
        result = 2;
    else if (std::any_of(a.begin(), a.end(), [](const StepSegment& s) { return s.shift != 0; }))
        result = 1;
    m_wrapper.ScrollUp();
    EraseMarkers();
    return result;
}

bool CVScrollStepDetector::Probe()
{
    // Both pictures come without markers, or with the same markers that took no part.
    const auto same = [this](CxImage& a, CxImage& b)
    {
        scrollstep::BlackenMiddleColumn(a);
        scrollstep::BlackenMiddleColumn(b);
        return a.IsValid() && b.IsValid() && a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
               scrollstep::RowsEqual(a, b, RowsOfView(), m_view.top, m_view.bottom);
    };
    RECT view = m_view;
    CxImage start, up;
    // The window may still be changing from the picker's going (drawn active again, or in
    // the colours of an inactive window): a step would be measured across that change.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStillWaitMs);
    auto stillSince = std::chrono::steady_clock::now();
    ReadViewOrGrab(start, view);
    while (std::chrono::steady_clock::now() < deadline &&
           std::chrono::steady_clock::now() - stillSince < std::chrono::milliseconds(kStillMs))
    {
        Sleep(10);
        ReadViewOrGrab(up, view);
        if (!same(start, up))
        {
            start.Transfer(up);
            stillSince = std::chrono::steady_clock::now();
        }
    }
    m_wrapper.ScrollUp();
    ReadViewOrGrab(up, view);
    const bool wentUp = !same(start, up);
    PaintMarkers();
    ReadViewOrGrab(m_before, view);
    m_wrapper.ScrollDown();
    const StepSegments segments = MeasureStep(true);
    const bool scrolls =
        DominantShift(segments, m_view.bottom) > 0 && IsConsistentStep(segments, m_view.bottom);
    if (!wentUp)
    {
        CxImage down;
        ReadViewOrGrab(down, view);
        if (!same(up, down))
            m_wrapper.ScrollUp();
    }
    EraseMarkers();
    return scrolls;
}

int CVScrollStepDetector::Begin()
{
    ReadViewOrGrab(m_before, m_view);
    m_frames = std::make_unique<CStitchedRows>(m_view.right - m_view.left);
    m_frames->Append(&m_before, 0, Height(m_view));
    // Before is the view as the markers find it: the middle column, where they go, takes no
    // part in the comparisons.
    PaintMarkers();
    return 1;
}

void CVScrollStepDetector::AppendFrame(RECT strip)
{
    if (!m_frames)
        return;
    const int from = m_frames->Height();
    m_frames->Append(&m_after, strip.top - m_view.top, Height(strip));
    m_frames->FillColumns(from, Height(strip), m_barColumns, m_offFill);
    m_lastStrip = strip;
    m_lastStripRow = from;
}

void CVScrollStepDetector::RetakeLastStrip(int shift)
{
    if (!m_frames || IsRectEmpty(&m_lastStrip) || !m_after.IsValid())
        return;
    const int top = std::max(m_lastStrip.top - shift, m_band.top), bottom = m_lastStrip.bottom - shift;
    if (bottom <= top)
        return;
    // Where a marker painted after the strip was read is still there, the picture shows it
    // instead of the strip's pixel: the window drew nothing more at that row.
    std::vector<bool> marked(size_t(bottom - top), false);
    for (int y = top; y < bottom; ++y)
    {
        const size_t now = size_t(y - m_view.top), was = size_t(y + shift - m_view.top);
        marked[size_t(y - top)] =
            now < m_column.size() && was < m_markers.size() && m_column[now] == m_markers[was];
    }
    const int row = m_lastStripRow + (top + shift - m_lastStrip.top);
    m_frames->Retake(row, m_after, top - m_view.top, bottom - top, int(m_after.GetWidth()) / 2, marked);
    m_frames->FillColumns(row, bottom - top, m_barColumns, m_offFill);
}

void CVScrollStepDetector::FindOffContentFill()
{
    const int width = int(m_after.GetWidth()), height = int(m_after.GetHeight());
    m_offFill.assign(m_offContent.size(), 0);
    m_barColumns.assign(m_offContent.size(), false);
    if (!m_after.IsValid() || m_after.GetBpp() != 32 || size_t(width) != m_offContent.size())
        return;
    // Off the content are also parts that stay (a margin, a letter that every line starts
    // with): only a narrow run along an edge of the view is a bar, and only its columns that
    // show no more than a thumb.
    const auto edgeRun = [&](int from, int step)
    {
        int x = from;
        while (x >= 0 && x < width && m_offContent[size_t(x)])
            x += step;
        const int run = std::abs(x - from);
        if (run <= kMaxBarColumns)
            for (int i = 0; i < run; ++i)
                m_barColumns[size_t(from + i * step)] = true;
    };
    edgeRun(0, 1);
    edgeRun(width - 1, -1);
    const int top = std::max(0, int(m_band.top - m_view.top)),
              bottom = std::min(height, int(m_band.bottom - m_view.top));
    std::map<uint32_t, int> counts;
    for (int x = 0; x < width; ++x)
    {
        if (!m_barColumns[size_t(x)])
            continue;
        counts.clear();
        for (int y = top; y < bottom; ++y)
        {
            uint32_t pixel = 0;
            std::memcpy(&pixel, m_after.GetBits(DWORD(height - 1 - y)) + size_t(x) * 4, 4);
            ++counts[pixel];
        }
        const auto most = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        if (most == counts.end())
            continue;
        // A bar's column shows its thumb as one run of rows at most (xterm's in a stipple, whose
        // gaps are single rows); text repeats line by line, with the gaps between lines.
        int runs = 0, gap = kThumbGapRows;
        for (int y = top; y < bottom; ++y)
        {
            uint32_t pixel = 0;
            std::memcpy(&pixel, m_after.GetBits(DWORD(height - 1 - y)) + size_t(x) * 4, 4);
            if (pixel == most->first)
                ++gap;
            else
            {
                runs += gap >= kThumbGapRows ? 1 : 0;
                gap = 0;
            }
        }
        if (runs > 1)
            m_barColumns[size_t(x)] = false;
        else
            m_offFill[size_t(x)] = most->first;
    }
}

bool CVScrollStepDetector::Step()
{
    const StepSegments segments = MeasureStep(true);
    bool added = false;
    if (IsRectEmpty(&m_band))
    {
        const RECT band = FindMovingBand(m_view, segments);
        if (Height(band) > 0)
        {
            const RECT strip = FindNewContentStrip(band, segments);
            if (!IsRectEmpty(&strip))
            {
                m_band = band;
                FindOffContentFill();
                // Only the first frame is there: it loses what lies below the band.
                if (m_frames)
                    m_frames->Cut(strip.bottom - m_view.top);
                AppendFrame(strip);
                PaintMarkers();
                added = true;
            }
        }
    }
    else
    {
        const RECT strip = FindNewContentStrip(m_band, segments);
        if (!IsRectEmpty(&strip))
        {
            RetakeLastStrip(DominantShift(segments, m_view.bottom));
            AppendFrame(strip);
            PaintMarkers();
            added = true;
        }
        else if (m_movedBy == 0 && ChangedOnlyIn(m_line, m_lastStrip, m_view.bottom))
            RetakeLastStrip(0); // the end: what changed since is the last strip drawn in full
    }
    // The old before's rows take the next picture as it was grabbed.
    std::swap(m_before, m_after);
    return added;
}

bool CVScrollStepDetector::Finish()
{
    const StepSegments segments = MeasureStep();
    // The view as the window shows it now, but for the markers' column.
    m_unmarked.Transfer(m_after);
    EraseMarkers();
    if (Height(m_band) <= 0)
        return false;
    RECT strip = FindNewContentStrip(m_band, segments);
    if (!IsRectEmpty(&strip) && strip.bottom != m_band.bottom)
        return false;
    const RECT below{m_view.left, m_band.bottom, m_view.right, m_view.bottom};
    RECT rect = below;
    if (!IsRectEmpty(&strip))
        UnionRect(&rect, &strip, &below);
    if (IsRectEmpty(&rect))
        return false;
    CxImage last;
    Grab(last, rect);
    if (m_frames)
    {
        const int from = m_frames->Height();
        m_frames->Append(&last, 0, Height(rect));
        // The last strip's part of the bar, as the others'; what lies below the band is the
        // window's own.
        if (!IsRectEmpty(&strip))
            m_frames->FillColumns(from, Height(strip), m_barColumns, m_offFill);
    }
    return true;
}

int CVScrollStepDetector::ComposeImage(CxImage& out)
{
    if (m_frames)
        m_frames->Take(out);
    return 1;
}
