// CVScrollStepDetector: the step detection of scrolling capture (ScrollCapture). After each
// scroll it finds out how many rows the window's content moved and which rows are new, and
// puts only those below the picture stitched so far (StitchedRows.h), which ComposeImage hands
// over at the end.
//
// Its main device is a marker column painted straight onto the screen: before a scroll every
// row of the view's middle column gets a colour of its own (row i: COLORREF i + 2, as the
// screen takes it); a window that scrolls by copying its pixels carries the markers along, so
// reading the column again tells for each row which old row lies there. Where the markers
// are gone (a window that repaints) whole pixel rows of the pictures before and after are
// compared instead; columns that the first step finds changing against the content (a scroll
// bar drawn inside the view) take no part in those comparisons. ScrollSegments.h has the
// measurements.
//
// Driven by ScrollCapture: Calibrate, Begin, then Step after each scroll, Finish and
// ComposeImage. The markers stay on the screen from painting until EraseMarkers (end of
// Calibrate, Finish, destruction), which makes the windows under the view repaint it. The
// view and everything else are screen coordinates. The wrapper is not owned. GUI thread;
// painting and grabbing race with the window's own painting, which the settle delay after
// each scroll guards, and the erasure waits until the window shows again what the markers
// covered.
#pragma once

#include "capture/ScrollSegments.h"
#include "capture/StitchedRows.h"
#include "capture/WindowWithScrollBarWrapper.h"
#include "platform/cximage/CxImage.h"

#include <memory>
#include <vector>

class ScrollCapture;

class CVScrollStepDetector
{
public:
    CVScrollStepDetector(IWindowWithScrollBarWrapper& wrapper, ScrollCapture& capture);
    ~CVScrollStepDetector();
    CVScrollStepDetector(const CVScrollStepDetector&) = delete;
    CVScrollStepDetector& operator=(const CVScrollStepDetector&) = delete;

    // 1 scrolling works and can be measured; 2 the window does not move; 0 nothing usable.
    int Calibrate();
    // Whether one step moves the content by a consistent shift, for a window of which nothing
    // else tells whether it scrolls. The window is left as it was: a step up, and the step
    // down back measured; where the step up moved nothing, a step down measured and taken
    // back where it moved anything.
    bool Probe();
    int Begin();
    // True when this scroll added a frame. The rows that the last one added are taken again
    // from this scroll's picture, where the window has had a step's time to finish drawing
    // them (a loaded machine lets a window pause in the middle of a line).
    bool Step();
    bool Finish();
    int ComposeImage(CxImage& out);

    const RECT& GetView() const { return m_view; }
    const RECT& GetBand() const { return m_band; }
    // Whether the last measurement fell back to comparing rows.
    bool RowSearched() const { return m_rowSearched; }

private:
    // awaitNewRows: a step that shows no new rows is read again for a while.
    StepSegments MeasureStep(bool awaitNewRows = false);
    StepSegments MeasureOnce(bool& newRows);
    StepSegments DoTestLineCompare();
    void PaintMarkers();
    void EraseMarkers();
    void WaitForRepaint();
    bool Grab(CxImage& image, RECT& rect);
    void ReadViewOrGrab(CxImage& image, RECT& rect);
    // The rows of the strip (screen coordinates) as the last measurement read them go below
    // the picture.
    void AppendFrame(RECT strip);
    // The last strip's rows are taken again from the last measurement's picture, in which the
    // content has moved up by shift since they were read.
    void RetakeLastStrip(int shift);
    // The bar's columns and their colours along the band, as the last measurement read them.
    void FindOffContentFill();
    scrollstep::View RowsOfView() const { return scrollstep::View{m_view.top, m_view.bottom}; }

    RECT m_view{};
    RECT m_band{};
    // The frames, each as much of its picture as goes into the result, one below the other.
    std::unique_ptr<CStitchedRows> m_frames;
    CxImage m_before;
    CxImage m_after;
    CxImage m_unmarked; // the view as the window shows it again once the markers are erased
    IWindowWithScrollBarWrapper& m_wrapper;
    ScrollCapture& m_capture;
    std::vector<COLORREF> m_markers;
    std::vector<COLORREF> m_column; // the marker column as the last measurement read it
    StepSegments m_line;            // what the markers told of the last measurement
    int m_movedBy = 0;              // how far the content moved in it (MovedBy), 0 for nothing
    // The last strip added (screen rows as they were when it was read; empty for none) and its
    // first row in the picture.
    RECT m_lastStrip{};
    int m_lastStripRow = 0;
    std::vector<bool> m_offContent; // columns that do not move with the content
    // Of those, the ones of a scroll bar drawn inside the view (a narrow run along its left or
    // right edge, xterm's), and what each shows most along the band: the bar's trough, which
    // the strips below the first frame show instead of the pieces of its thumb.
    std::vector<bool> m_barColumns;
    std::vector<uint32_t> m_offFill;
    bool m_offContentKnown = false;
    bool m_markersShown = false;
    bool m_rowSearched = false;
};
