// CStitchedRows: the picture of a scrolling capture while it is stitched. Rows are put one
// below the other straight into the memory of the final picture (a 32-bit top-down image,
// CxImage::CreateOver), which is set aside at the start for the tallest picture that can be
// composed at that width (kMaxComposedRows, and the image limits); no strip is kept apart and
// nothing is copied again at the end.
//
// Memory that a process touches for the first time costs far more than the copy into it (the
// system finds and clears a page for each), and a tall capture touches a hundred megabytes: a
// helper thread touches the pages a few megabytes ahead of the rows written, so that this cost
// falls on another processor while the capturing thread waits for the window's next step.
// Pages the helper touched beyond the last row are given back when the picture is taken.
//
// One thread uses an object; the helper is its own and ends with Take or the destructor.
#pragma once

#include "platform/cximage/CxImage.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class CStitchedRows
{
public:
    // Pictures width pixels wide; nothing is set aside for a width of 0 or below.
    explicit CStitchedRows(int width);
    ~CStitchedRows();
    CStitchedRows(const CStitchedRows&) = delete;
    CStitchedRows& operator=(const CStitchedRows&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Adds rows rows below the picture: those of image from its row sourceTop (counted from
    // the top), its first columns up to the picture's width. Rows and columns that the image
    // does not have (an invalid image or one of another depth has none) are black; rows past
    // the tallest picture are dropped.
    void Append(const CxImage* image, int sourceTop, int rows);
    // In rows fromRow .. fromRow + rows - 1 of the picture stitched so far, each column x that
    // columns marks takes the pixel colours[x] (0x00RRGGBB).
    void FillColumns(int fromRow, int rows, const std::vector<bool>& columns,
                     const std::vector<uint32_t>& colours);
    // Rows fromRow .. fromRow + rows - 1 of the picture stitched so far are taken again from
    // image (32 bits), from its row sourceTop counted from the top: rows read while the window
    // was still drawing them, as a later picture shows them. In row i of them where keep[i] is
    // true, column keptColumn stays as it was (the later picture shows something else there).
    // Rows that the picture or the image does not have are left as they are.
    void Retake(int fromRow, const CxImage& image, int sourceTop, int rows, int keptColumn,
                const std::vector<bool>& keep);
    // Lowers the picture's height to rows (0 or more); a larger value changes nothing.
    void Cut(int rows);
    // out becomes the picture stitched so far, and this object is left empty. False, out
    // untouched, when no row was stitched.
    bool Take(CxImage& out);

private:
    BYTE* Row(int y) const { return m_block + kHeader + size_t(y) * m_rowBytes; }
    // Waits until the pages up to end (bytes from the block's start) are touched, and asks
    // the helper to go on ahead of it.
    void Reach(size_t end);
    void TouchAhead();
    void StopHelper();

    static constexpr size_t kHeader = sizeof(BITMAPINFOHEADER);
    int m_width = 0;
    int m_height = 0;
    int m_maxRows = 0;
    size_t m_rowBytes = 0;
    size_t m_bytes = 0; // the block's size
    BYTE* m_block = nullptr;
    std::mutex m_lock;
    std::condition_variable m_changed;
    size_t m_touched = 0; // the helper has touched every page below this
    size_t m_wanted = 0;  // how far it is asked to go
    bool m_stop = false;
    std::thread m_helper;
};
