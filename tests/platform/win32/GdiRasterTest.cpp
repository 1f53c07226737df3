// The software GDI on memory DCs: raster operations to the bit, shapes, pens and brushes,
// regions and clipping, blits from DCs and DIBs, icons, and the handle rules.
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/gdi/GdiFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// A memory DC with a 32-bit top-down DIB section selected, its pixels reachable directly.
class Canvas
{
public:
    // Sets up a DC and a bitmap of its own for each canvas, so tests can change pens, modes and
    // clips without affecting another canvas.
    Canvas(int width, int height, uint32_t fill = 0) : m_width(width)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the first stored row the top one, which lets at() index rows
        // downwards from m_bits.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<uint32_t*>(bits);
        // The bitmap the DC came with is kept, since the section can only be deleted after it has
        // been selected out.
        m_old = SelectObject(m_dc, m_bitmap);
        // Written straight to memory, so the fill sets the unused top byte too and does not depend
        // on the drawing under test.
        for (int i = 0; i < width * height; ++i)
            m_bits[i] = fill;
    }
    ~Canvas()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    HDC dc() const { return m_dc; }
    // Rows of 32-bit pixels need no padding, so the width is also the stride. Coordinates are not
    // checked and must lie inside the bitmap.
    uint32_t& at(int x, int y) { return m_bits[y * m_width + x]; }
    // Rows of '#' (pixel equal to ink) and '.' (anything else).
    std::string Picture(uint32_t ink, int width, int height)
    {
        // The result has one line for each row, top first, so a failed comparison shows the shape
        // itself.
        std::string out;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
                out += at(x, y) == ink ? '#' : '.';
            out += '\n';
        }
        return out;
    }

private:
    int m_width;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    uint32_t* m_bits = nullptr;
};

// The three channels differ from each other and from the pen's, so swapped channels or operands
// change the result.
constexpr uint32_t kDest = 0x00A5C3E1;
// A COLORREF holds red in its lowest byte, here 0x00563412, while a pixel of the section holds
// blue there.
constexpr COLORREF kPenColor = RGB(0x12, 0x34, 0x56); // pixel 0x00123456

TEST(GdiRaster, Rop2TableIsExactToTheBit)
{
    // The expected values come from working on all 32 bits. For R2_XORPEN, 0x00123456 ^ 0x00A5C3E1
    // = 0x00B7F7B7; R2_NOTXORPEN is its complement 0xFF480848, where the top byte turns to FF as
    // well.
    struct Case
    {
        int rop2;
        uint32_t expected;
    } cases[] = {
        {R2_COPYPEN, 0x00123456},    {R2_XORPEN, 0x00B7F7B7}, {R2_NOTXORPEN, 0xFF480848},
        {R2_MERGEPEN, 0x00B7F7F7},   {R2_NOT, 0xFF5A3C1E},    {R2_MASKPEN, 0x00000040},
        {R2_BLACK, 0x00000000},      {R2_WHITE, 0xFFFFFFFF},  {R2_NOP, kDest},
        {R2_NOTCOPYPEN, 0xFFEDCBA9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rop2);
        Canvas canvas(5, 1, kDest);
        HPEN pen = CreatePen(PS_SOLID, 1, kPenColor);
        HGDIOBJ old = SelectObject(canvas.dc(), pen);
        // SetROP2 returns the previous mode, which also shows that a new DC starts with
        // R2_COPYPEN.
        EXPECT_EQ(R2_COPYPEN, SetROP2(canvas.dc(), c.rop2));
        MoveToEx(canvas.dc(), 0, 0, nullptr);
        // The line covers x = 0 to 3; the fifth pixel is there to show that the end point is left
        // out.
        LineTo(canvas.dc(), 4, 0);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(c.expected, canvas.at(x, 0)) << "x " << x;
        EXPECT_EQ(kDest, canvas.at(4, 0)) << "the end point stays undrawn";
        SelectObject(canvas.dc(), old);
        DeleteObject(pen);
    }
}

TEST(GdiRaster, Rop3TableIsExactToTheBit)
{
    // Pattern 0x00F0F0F0, source 0x00123456, destination 0x00A5C3E1.
    struct Case
    {
        DWORD rop;
        uint32_t expected;
    } cases[] = {
        {SRCCOPY, 0x00123456},   {SRCINVERT, 0x00B7F7B7},  {SRCAND, 0x00000040},    {PATCOPY, 0x00F0F0F0},
        {PATINVERT, 0x00553311}, {DSTINVERT, 0xFF5A3C1E},  {BLACKNESS, 0x00000000}, {WHITENESS, 0xFFFFFFFF},
        {SRCPAINT, 0x00B7F7F7},  {NOTSRCCOPY, 0xFFEDCBA9}, {MERGECOPY, 0x00103050}, {SRCERASE, 0x00123416},
    };
    // One source serves all cases, because the blits only read from it.
    Canvas source(3, 2, 0x00123456);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rop);
        Canvas dest(4, 3, kDest);
        HBRUSH brush = CreateSolidBrush(RGB(0xF0, 0xF0, 0xF0));
        HGDIOBJ old = SelectObject(dest.dc(), brush);
        // Two pixels in the middle of a 4 x 3 canvas leave a neighbour on each side, which the
        // checks below use to catch a blit that spills over.
        ASSERT_TRUE(BitBlt(dest.dc(), 1, 1, 2, 1, source.dc(), 0, 0, c.rop));
        EXPECT_EQ(c.expected, dest.at(1, 1));
        EXPECT_EQ(c.expected, dest.at(2, 1));
        EXPECT_EQ(kDest, dest.at(0, 1));
        EXPECT_EQ(kDest, dest.at(3, 1));
        EXPECT_EQ(kDest, dest.at(1, 0));
        EXPECT_EQ(kDest, dest.at(1, 2));
        SelectObject(dest.dc(), old);
        DeleteObject(brush);
    }
}

TEST(GdiRaster, PatBltRefusesSourceRopsAndInvertsTwiceToNothing)
{
    Canvas canvas(8, 8, kDest);
    // PatBlt has no source DC, so an operation that needs source pixels cannot be carried out and
    // must fail.
    EXPECT_FALSE(PatBlt(canvas.dc(), 0, 0, 8, 8, SRCCOPY));
    // The halftone pattern of drag rectangles: a monochrome 8x8 checkerboard.
    const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH halftone = CreatePatternBrush(pattern);
    // A monochrome pattern takes its colours from the DC it is drawn on: clear bits the text
    // colour, set bits the background colour. Black leaves a pixel alone under PATINVERT and white
    // inverts it.
    SetTextColor(canvas.dc(), RGB(0, 0, 0));
    SetBkColor(canvas.dc(), RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(canvas.dc(), halftone);
    ASSERT_TRUE(PatBlt(canvas.dc(), 0, 0, 8, 8, PATINVERT));
    // Set bits (0x55: columns 1, 3, 5, 7 of even rows) take the background colour white.
    EXPECT_EQ(kDest, canvas.at(0, 0));
    // The brush colour has a zero top byte, so the inversion reaches the three colour channels
    // only.
    EXPECT_EQ(kDest ^ 0x00FFFFFF, canvas.at(1, 0));
    EXPECT_EQ(kDest ^ 0x00FFFFFF, canvas.at(0, 1));
    EXPECT_EQ(kDest, canvas.at(1, 1));
    // The same pattern at the same origin cancels itself; a pattern that shifted between two calls
    // would leave marks.
    ASSERT_TRUE(PatBlt(canvas.dc(), 0, 0, 8, 8, PATINVERT));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(kDest, canvas.at(x, y));
    SelectObject(canvas.dc(), old);
    DeleteObject(halftone);
    DeleteObject(pattern);
}

TEST(GdiRaster, DragRectInvertsAHalftoneFrameAndMovesByDifference)
{
    Canvas canvas(12, 10, kDest);
    // The rectangles overlap, so moving from one to the other has pixels that belong to both
    // frames.
    const RECT first{1, 1, 9, 8}, second{2, 2, 11, 9};
    // There is no earlier frame to take away, so the last rectangle is null and its size is not
    // needed.
    ASSERT_TRUE(snap::DrawDragRect(canvas.dc(), &first, SIZE{2, 2}, nullptr, SIZE{0, 0}));
    // Checkerboard over the two-pixel frame, the inside untouched.
    EXPECT_EQ(kDest, canvas.at(1, 1));
    EXPECT_EQ(kDest ^ 0x00FFFFFF, canvas.at(2, 1));
    EXPECT_EQ(kDest ^ 0x00FFFFFF, canvas.at(1, 2));
    // The frame is two pixels thick, so the inside of the first rectangle runs from 3 to 6 across
    // and from 3 to 5 down.
    EXPECT_EQ(kDest, canvas.at(4, 4));
    // Moving: the old frame goes and the new one comes, as if drawn on a clean picture.
    ASSERT_TRUE(snap::DrawDragRect(canvas.dc(), &second, SIZE{2, 2}, &first, SIZE{2, 2}));
    // A second canvas with only the second frame gives the expected picture, so the test needs no
    // list of the pixels that change.
    Canvas fresh(12, 10, kDest);
    snap::DrawDragRect(fresh.dc(), &second, SIZE{2, 2}, nullptr, SIZE{0, 0});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(fresh.at(x, y), canvas.at(x, y)) << x << "," << y;
    // A null new rectangle only removes the old frame. If the two calls before had left anything
    // behind, it would show here.
    ASSERT_TRUE(snap::DrawDragRect(canvas.dc(), nullptr, SIZE{0, 0}, &second, SIZE{2, 2}));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(kDest, canvas.at(x, y)) << x << "," << y;
}

TEST(GdiRaster, RectangleFrameAndFillAndNullPen)
{
    Canvas canvas(7, 6, 0);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldBrush = SelectObject(canvas.dc(), brush);
    HGDIOBJ oldPen = SelectObject(canvas.dc(), GetStockObject(WHITE_PEN));
    // The right and bottom edges are exclusive: the outline runs over columns 1 to 5 and rows 1 to
    // 4.
    ASSERT_TRUE(Rectangle(canvas.dc(), 1, 1, 6, 5));
    EXPECT_EQ(".......\n"
              ".#####.\n"
              ".#...#.\n"
              ".#...#.\n"
              ".#####.\n"
              ".......\n",
              canvas.Picture(0x00FFFFFF, 7, 6));
    EXPECT_EQ(0x000000FFu, canvas.at(2, 2)); // blue interior
    // Without an outline the fill stops one pixel short on the right and bottom.
    Canvas bare(7, 6, 0);
    // The fill now covers columns 1 to 4 and rows 1 to 3, since the space an outline would take on
    // the right and bottom is not given to the brush.
    SelectObject(bare.dc(), GetStockObject(NULL_PEN));
    SelectObject(bare.dc(), GetStockObject(WHITE_BRUSH));
    Rectangle(bare.dc(), 1, 1, 6, 5);
    EXPECT_EQ(".......\n"
              ".####..\n"
              ".####..\n"
              ".####..\n"
              ".......\n"
              ".......\n",
              bare.Picture(0x00FFFFFF, 7, 6));
    // Both old objects go back first, because the brush could not be deleted while selected.
    SelectObject(canvas.dc(), oldPen);
    SelectObject(canvas.dc(), oldBrush);
    DeleteObject(brush);
}

TEST(GdiRaster, FillFrameAndInvertRect)
{
    Canvas canvas(6, 5, 0x00000000);
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    SetROP2(canvas.dc(), R2_XORPEN); // brush fills ignore the ROP2
    RECT frame{0, 0, 6, 5};
    EXPECT_EQ(1, FrameRect(canvas.dc(), &frame, white));
    RECT inner{2, 2, 4, 3};
    EXPECT_EQ(1, FillRect(canvas.dc(), &inner, white));
    // The second fill is what proves the point about the ROP2: with XOR it would turn the white
    // rectangle black again.
    EXPECT_EQ(1, FillRect(canvas.dc(), &inner, white));
    EXPECT_EQ("######\n"
              "#....#\n"
              "#.##.#\n"
              "#....#\n"
              "######\n",
              canvas.Picture(0x00FFFFFF, 6, 5));
    RECT all{0, 0, 6, 5};
    // Inverting works on the whole 32-bit value: the white 0x00FFFFFF becomes 0xFF000000 and the
    // black 0 becomes 0xFFFFFFFF.
    ASSERT_TRUE(InvertRect(canvas.dc(), &all));
    EXPECT_EQ(0xFF000000u, canvas.at(0, 0));
    EXPECT_EQ(0xFFFFFFFFu, canvas.at(1, 1));
}

TEST(GdiRaster, PenStylesAndWidths)
{
    // The patterns repeat along the line: a dot is 3 on and 3 off, a dash 18 on and 6 off, and
    // dash-dot 9 on, 6 off, 3 on, 6 off, which adds up to the 24 pixels tested.
    struct Case
    {
        int style;
        int width;
        const char* row; // pixels of y = 1 along x 0..23
    } cases[] = {
        {PS_SOLID, 1, "########################"}, {PS_DOT, 1, "###...###...###...###..."},
        {PS_DASH, 1, "##################......"},  {PS_DASHDOT, 1, "#########......###......"},
        {PS_DASH, 3, "########################"}, // wide pens draw solid
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row);
        Canvas canvas(26, 4, 0);
        // In TRANSPARENT mode the gaps are not drawn at all, so they keep the canvas's 0 and read
        // as dots.
        SetBkMode(canvas.dc(), TRANSPARENT);
        HPEN pen = CreatePen(c.style, c.width, RGB(255, 255, 255));
        HGDIOBJ old = SelectObject(canvas.dc(), pen);
        MoveToEx(canvas.dc(), 0, 1, nullptr);
        // The end point is not drawn, so going to 24 covers exactly columns 0 to 23.
        LineTo(canvas.dc(), 24, 1);
        std::string row;
        for (int x = 0; x < 24; ++x)
            row += canvas.at(x, 1) == 0x00FFFFFF ? '#' : '.';
        EXPECT_EQ(c.row, row);
        // A pen of width 3 is centred on the line: at y = 1 it covers rows 0 to 2 and leaves row 3
        // alone.
        if (c.width == 3)
        {
            EXPECT_EQ(0x00FFFFFFu, canvas.at(5, 0));
            EXPECT_EQ(0x00FFFFFFu, canvas.at(5, 2));
            EXPECT_EQ(0u, canvas.at(5, 3));
        }
        else
            EXPECT_EQ(0u, canvas.at(5, 0));
        SelectObject(canvas.dc(), old);
        DeleteObject(pen);
    }
    // In OPAQUE mode the gaps of a dotted pen take the background colour.
    Canvas opaque(8, 1, 0);
    SetBkColor(opaque.dc(), RGB(255, 0, 0));
    HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 255));
    SelectObject(opaque.dc(), dot);
    MoveToEx(opaque.dc(), 0, 0, nullptr);
    LineTo(opaque.dc(), 6, 0);
    EXPECT_EQ(0x000000FFu, opaque.at(0, 0));
    // Column 3 is the first pixel of the gap after the three dots.
    EXPECT_EQ(0x00FF0000u, opaque.at(3, 0));
    // A stock pen takes the place of the dotted one, so no old pen has to be remembered before
    // deleting it.
    SelectObject(opaque.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(dot);
}

TEST(GdiRaster, XorPolylineTwiceLeavesNoTrace)
{
    Canvas canvas(20, 20, kDest);
    // With the black pen of a new DC this mode gives NOT (0 XOR destination), that is, it inverts
    // each pixel drawn.
    SetROP2(canvas.dc(), R2_NOTXORPEN);
    // The first point is repeated as the last, which closes the rectangle.
    const POINT path[] = {{1, 1}, {15, 1}, {15, 12}, {1, 12}, {1, 1}};
    Polyline(canvas.dc(), path, 5);
    // A corner drawn by both of its lines would be inverted twice and look untouched. It is drawn
    // once because each line leaves its end point to the next one.
    EXPECT_EQ(~kDest, canvas.at(15, 1)); // each corner is drawn once
    EXPECT_EQ(~kDest, canvas.at(1, 1));
    // Drawing the same path again must undo the first pass, which is how a rubber band is removed.
    Polyline(canvas.dc(), path, 5);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(kDest, canvas.at(x, y)) << x << "," << y;
}

TEST(GdiRaster, EllipseAndRoundRectStayInTheirBoxes)
{
    for (bool round : {false, true})
    {
        SCOPED_TRACE(round);
        Canvas canvas(24, 18, 0);
        SelectObject(canvas.dc(), GetStockObject(WHITE_PEN));
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        HGDIOBJ old = SelectObject(canvas.dc(), red);
        if (round)
            RoundRect(canvas.dc(), 2, 2, 22, 16, 8, 8);
        else
            Ellipse(canvas.dc(), 2, 2, 22, 16);
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 24; ++x)
            {
                // The box excludes column 22 and row 16, as the drawing calls do.
                const bool inBox = x >= 2 && x < 22 && y >= 2 && y < 16;
                if (!inBox)
                {
                    ASSERT_EQ(0u, canvas.at(x, y)) << x << "," << y;
                }
                // Symmetric about the box's centre lines.
                ASSERT_EQ(canvas.at(x, y) != 0, canvas.at(23 - x, y) != 0) << x << "," << y;
                // The box spans columns 2 to 21 and rows 2 to 15, so mirrored coordinates add up
                // to 23 across and 17 down.
                ASSERT_EQ(canvas.at(x, y) != 0, canvas.at(x, 17 - y) != 0) << x << "," << y;
            }
        // With a corner left square the symmetry checks would still pass, so the rounding needs a
        // check of its own.
        EXPECT_EQ(0u, canvas.at(2, 2)) << "the corner is cut";
        EXPECT_EQ(0x00FFFFFFu, canvas.at(12, 2)) << "outline at the top middle";
        EXPECT_EQ(0x00FFFFFFu, canvas.at(2, 9)) << "outline at the left middle";
        EXPECT_EQ(0x00FF0000u, canvas.at(12, 9)) << "brush inside";
        SelectObject(canvas.dc(), old);
        DeleteObject(red);
    }
}

TEST(GdiRaster, HatchBrushFollowsBackgroundMode)
{
    Canvas canvas(8, 8, kDest);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
    SetBkColor(canvas.dc(), RGB(255, 255, 255));
    // Only the strokes of the hatch are drawn in this mode, and the pixels between them keep the
    // canvas's colour.
    SetBkMode(canvas.dc(), TRANSPARENT);
    RECT r{0, 0, 8, 8};
    FillRect(canvas.dc(), &r, hatch);
    EXPECT_EQ(0u, canvas.at(4, 0)); // the vertical stroke of the cross
    EXPECT_EQ(0u, canvas.at(0, 4)); // the horizontal one
    EXPECT_EQ(kDest, canvas.at(1, 1));
    SetBkMode(canvas.dc(), OPAQUE);
    // The same brush is used again: the mode is read from the DC when filling, not fixed when the
    // brush is made.
    FillRect(canvas.dc(), &r, hatch);
    EXPECT_EQ(0x00FFFFFFu, canvas.at(1, 1));
    DeleteObject(hatch);
}

TEST(GdiRaster, RegionsCombineAsSets)
{
    // Each mode comes with the kind of region expected and the same rule as a function of two
    // memberships. The squares overlap in one 2 x 2 square, so AND gives a single rectangle, while
    // what DIFF leaves is L-shaped and needs more than one.
    struct Case
    {
        int mode;
        int complexity;
        bool (*inside)(bool a, bool b);
    } cases[] = {
        {RGN_AND, SIMPLEREGION, [](bool a, bool b) { return a && b; }},
        {RGN_OR, COMPLEXREGION, [](bool a, bool b) { return a || b; }},
        {RGN_XOR, COMPLEXREGION, [](bool a, bool b) { return a != b; }},
        {RGN_DIFF, COMPLEXREGION, [](bool a, bool b) { return a && !b; }},
        {RGN_COPY, SIMPLEREGION, [](bool a, bool) { return a; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        HRGN a = CreateRectRgn(0, 0, 4, 4);
        HRGN b = CreateRectRgn(2, 2, 6, 6);
        // CombineRgn writes into an existing region, so an empty one has to be made first.
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(c.complexity, CombineRgn(out, a, b, c.mode));
        // The loop goes one step beyond both squares on each side, so points that belong to
        // neither are tested too.
        for (int y = -1; y < 7; ++y)
            for (int x = -1; x < 7; ++x)
            {
                const bool inA = x >= 0 && x < 4 && y >= 0 && y < 4, inB = x >= 2 && x < 6 && y >= 2 && y < 6;
                // PtInRegion answers with a BOOL, which is turned into a bool before it is
                // compared with the rule's answer.
                EXPECT_EQ(c.inside(inA, inB), PtInRegion(out, x, y) != FALSE) << x << "," << y;
            }
        DeleteObject(a);
        DeleteObject(b);
        DeleteObject(out);
    }
    // The left and right edges are both 3, so the region holds no point in spite of its height.
    HRGN empty = CreateRectRgn(3, 3, 3, 9);
    RECT box{};
    EXPECT_EQ(NULLREGION, GetRgnBox(empty, &box));
    HRGN ellipse = CreateEllipticRgn(0, 0, 10, 6);
    EXPECT_TRUE(PtInRegion(ellipse, 5, 3));
    // The corner of the bounding box lies outside the curve, although the box reported below
    // includes it.
    EXPECT_FALSE(PtInRegion(ellipse, 0, 0));
    EXPECT_EQ(COMPLEXREGION, GetRgnBox(ellipse, &box));
    EXPECT_EQ(0, box.left);
    EXPECT_EQ(10, box.right);
    EXPECT_EQ(0, box.top);
    EXPECT_EQ(6, box.bottom);
    // The destination may be a source.
    EXPECT_EQ(NULLREGION, CombineRgn(ellipse, ellipse, ellipse, RGN_DIFF));
    DeleteObject(ellipse);
    DeleteObject(empty);
}

TEST(GdiRaster, ClipRegionLimitsDrawingAndIsSavedWithTheState)
{
    Canvas canvas(6, 1, 0);
    HRGN clip = CreateRectRgn(1, 0, 3, 1);
    // Saved before the clip is set, so the saved state has no clip and restoring it lifts the
    // limit.
    const int saved = SaveDC(canvas.dc());
    EXPECT_EQ(SIMPLEREGION, SelectClipRgn(canvas.dc(), clip));
    DeleteObject(clip); // the DC keeps its own copy
    RECT all{0, 0, 6, 1};
    FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The clip spans columns 1 and 2, and the fill over the full width is cut to them.
    EXPECT_EQ(".##...\n", canvas.Picture(0x00FFFFFF, 6, 1));
    // Column 4 lies outside the clip, so nothing is set and the call reports that instead of a
    // colour.
    EXPECT_EQ(CLR_INVALID, SetPixel(canvas.dc(), 4, 0, RGB(1, 2, 3)));
    ASSERT_TRUE(RestoreDC(canvas.dc(), saved));
    FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ("######\n", canvas.Picture(0x00FFFFFF, 6, 1));
    // Restoring removes the state from the DC's stack, so its number is no longer valid.
    EXPECT_FALSE(RestoreDC(canvas.dc(), saved)) << "a state restores once";
}

TEST(GdiRaster, StretchAndMirror)
{
    // The values 1 to 4 serve as labels that show where each source pixel ends up.
    Canvas source(2, 2);
    source.at(0, 0) = 1;
    source.at(1, 0) = 2;
    source.at(0, 1) = 3;
    source.at(1, 1) = 4;
    Canvas dest(4, 4);
    // Doubling both sides turns each source pixel into a 2 x 2 block without mixing neighbours.
    ASSERT_TRUE(StretchBlt(dest.dc(), 0, 0, 4, 4, source.dc(), 0, 0, 2, 2, SRCCOPY));
    const uint32_t doubled[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(doubled[y][x], dest.at(x, y)) << x << "," << y;
    Canvas mirrored(2, 2);
    // A negative width runs to the left from x = 1, so source column 0 lands in column 1 and
    // source column 1 in column 0. The rows keep their order.
    ASSERT_TRUE(StretchBlt(mirrored.dc(), 1, 0, -2, 2, source.dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(2u, mirrored.at(0, 0));
    EXPECT_EQ(1u, mirrored.at(1, 0));
    EXPECT_EQ(4u, mirrored.at(0, 1));
}

TEST(GdiRaster, StretchDIBitsReadsBottomUpRows)
{
    // Bottom-up 24-bit DIB, 2x2: the first stored row is the bottom of the picture.
    const BYTE bits[] = {
        0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0, // bottom row: pixels 0x030201, 0x060504
        0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0, 0, // top row: 0x131211, 0x161514
    };
    BITMAPINFO info{};
    // A positive height of 2 makes the DIB bottom-up. A row is 2 x 3 = 6 bytes of pixels, padded
    // to 8.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    Canvas dest(2, 2);
    // The return value is the number of rows copied, not a plain success flag.
    EXPECT_EQ(2, StretchDIBits(dest.dc(), 0, 0, 2, 2, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY));
    EXPECT_EQ(0x131211u, dest.at(0, 0));
    EXPECT_EQ(0x161514u, dest.at(1, 0));
    EXPECT_EQ(0x030201u, dest.at(0, 1));
    // A source rectangle of a bottom-up DIB counts from the bottom row.
    Canvas one(1, 1);
    // The rectangle starts at (1, 0), which is the second pixel of the bottom row, with the bytes
    // 04 05 06. Counted from the top it would be 0x161514.
    StretchDIBits(one.dc(), 0, 0, 1, 1, 1, 0, 1, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(0x060504u, one.at(0, 0));
    // The header now names a depth that is not supported, which is answered with 0 rows.
    info.bmiHeader.biBitCount = 16;
    EXPECT_EQ(0, StretchDIBits(dest.dc(), 0, 0, 2, 2, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY));
}

TEST(GdiRaster, DibSectionOf24BitsGetsExactBytes)
{
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(dib);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    // 24 bits hold the colour without rounding, so the value returned is exactly the one asked
    // for.
    EXPECT_EQ(RGB(0xAA, 0xBB, 0xCC), SetPixel(dc, 1, 0, RGB(0xAA, 0xBB, 0xCC)));
    // Row 0 of the picture is the last stored row; rows are padded to 4 bytes (12 bytes).
    const BYTE* b = static_cast<const BYTE*>(bits);
    // Pixel 1 takes bytes 3 to 5 of its row, in the order blue, green, red.
    const BYTE expected[] = {0, 0, 0, 0xCC, 0xBB, 0xAA, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(b + 12, expected, sizeof expected));
    EXPECT_EQ(RGB(0xAA, 0xBB, 0xCC), GetPixel(dc, 1, 0));
    DIBSECTION ds{};
    // Asking with the size of a DIBSECTION gives the headers of the section as well as the plain
    // BITMAP.
    EXPECT_EQ(int(sizeof ds), GetObjectW(dib, sizeof ds, &ds));
    EXPECT_EQ(12, ds.dsBm.bmWidthBytes);
    // The address reported must be the one that CreateDIBSection handed out, since both name the
    // same pixels.
    EXPECT_EQ(bits, ds.dsBm.bmBits);
    EXPECT_EQ(2, ds.dsBmih.biHeight);
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
}

// A bitmap over the caller's bottom-up rows is drawn on in place, and the rows outlive it.
// Blits into it go straight from the source's rows: the destination's clip is kept, and a
// source rectangle that reaches outside its surface leaves the pixels it lacks as they were.
TEST(GdiRaster, DibSectionOnCallerBitsTakesBlitsInPlace)
{
    constexpr int kW = 5, kH = 3;
    // A value that no source pixel has, so an untouched destination pixel can be recognised.
    constexpr uint32_t kOld = 0xDEADBEEF;
    Canvas source(kW, kH);
    // Row and column can be read from the value: row 1, column 2 is 0x10 * 2 + 2 = 0x22. All
    // pixels differ, so a shift in either direction shows.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            source.at(x, y) = uint32_t(0x10 * (y + 1) + x);
    // In the last case the source starts at (2, 1). Columns 0 to 2 and rows 0 and 1 of the picture
    // find a source pixel there, and the rest would read beyond its 5 x 3.
    const struct
    {
        const char* what;
        int sx, sy;
        bool clipped;
        // Picture rows from the top: 'S' the source pixel at the same place (shifted by
        // sx, sy), '.' the old pixel.
        const char* expected;
    } cases[] = {
        {"whole", 0, 0, false, "SSSSS\nSSSSS\nSSSSS\n"},
        {"clip of two rectangles", 0, 0, true, "SS...\n.....\n...SS\n"},
        {"source partly outside", 2, 1, false, "SSS..\nSSS..\n.....\n"},
    };
    for (const auto& c : cases)
    {
        // Made anew for each case and declared before the bitmap, because the bitmap draws into
        // this memory and must not outlive it.
        std::vector<uint32_t> rows(size_t(kW) * kH, kOld);
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kW, kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        HBITMAP bitmap = snap::CreateDIBSectionOnBits(&info, rows.data());
        ASSERT_TRUE(bitmap) << c.what;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        if (c.clipped)
        {
            HRGN clip = CreateRectRgn(0, 0, 2, 1);
            HRGN second = CreateRectRgn(3, 2, 5, 3);
            // The union of two separate rectangles is not a rectangle itself, so a blit that only
            // honoured the clip's bounding box would fail here.
            CombineRgn(clip, clip, second, RGN_OR);
            SelectClipRgn(dc, clip);
            // Both regions can go at once, because the DC works with its own copy of the clip.
            DeleteObject(second);
            DeleteObject(clip);
        }
        EXPECT_TRUE(BitBlt(dc, 0, 0, kW, kH, source.dc(), c.sx, c.sy, SRCCOPY)) << c.what;
        SelectObject(dc, old);
        DeleteDC(dc);
        // The bitmap is gone before the rows are looked at, which shows that the pixels were in
        // the caller's memory and that deleting it did not free them.
        EXPECT_TRUE(DeleteObject(bitmap));
        std::string picture;
        for (int y = 0; y < kH; ++y)
        {
            for (int x = 0; x < kW; ++x)
            {
                // Row y of the picture is stored row kH - 1 - y.
                const uint32_t pixel = rows[size_t(kH - 1 - y) * kW + x];
                // The bounds are tested before at() is called, as it does not check them. A pixel
                // that is neither the source's nor the old one becomes a question mark and fails
                // the comparison.
                const bool fromSource =
                    x + c.sx < kW && y + c.sy < kH && pixel == source.at(x + c.sx, y + c.sy);
                picture += fromSource ? 'S' : (pixel == kOld ? '.' : '?');
            }
            picture += '\n';
        }
        EXPECT_EQ(c.expected, picture) << c.what;
    }
    // Cleared so that the code read below can only come from the refused call.
    SetLastError(0);
    BITMAPINFO sixteen{};
    sixteen.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
    uint32_t bits[4] = {};
    EXPECT_EQ(nullptr, snap::CreateDIBSectionOnBits(&sixteen, bits))
        << "the headers of CreateDIBSection only";
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError());
    EXPECT_EQ(nullptr, snap::CreateDIBSectionOnBits(&sixteen, nullptr));
}

TEST(GdiRaster, MonochromeSourceTakesTextAndBackgroundColours)
{
    // 0x40 is 0100 0000 in binary, and the leftmost pixel is the highest bit, so only the middle
    // one is set.
    const BYTE rows[2] = {0x40, 0x00}; // 0 1 0, padded to a WORD
    HBITMAP mono = CreateBitmap(3, 1, 1, 1, rows);
    HDC monoDc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(monoDc, mono);
    Canvas dest(3, 1);
    // The colours are set on the destination, not on the monochrome DC. Clear bits become the text
    // colour red and the set bit the background colour blue.
    SetTextColor(dest.dc(), RGB(255, 0, 0));
    SetBkColor(dest.dc(), RGB(0, 0, 255));
    BitBlt(dest.dc(), 0, 0, 3, 1, monoDc, 0, 0, SRCCOPY);
    EXPECT_EQ(0x00FF0000u, dest.at(0, 0));
    EXPECT_EQ(0x000000FFu, dest.at(1, 0));
    SelectObject(monoDc, old);
    DeleteObject(mono);
    DeleteDC(monoDc);
}

// Rows are given top first, without padding, so pixels must hold w * h values. CreateBitmap copies
// them, and the caller deletes the bitmap.
HBITMAP Bitmap32(int w, int h, const std::vector<uint32_t>& pixels)
{
    return CreateBitmap(w, h, 1, 32, pixels.data());
}

TEST(GdiRaster, IconsBlendAlphaOrMaskAndXor)
{
    const BYTE maskRows[4] = {0x40, 0, 0, 0}; // pixel (1,0) shows the screen through
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskRows);
    // The top byte of each pixel is 0. Without any alpha the icon is drawn by its mask and XOR
    // instead of being blended.
    HBITMAP color = Bitmap32(2, 2, {0x00FF0000, 0x000000FF, 0x0000FF00, 0x00000000});
    ICONINFO info{TRUE, 0, 0, mask, color};
    HICON masked = CreateIconIndirect(&info);
    ASSERT_TRUE(masked);
    Canvas canvas(4, 2, 0x00101010);
    // Drawn at x = 1, the icon's pixel (1, 0) falls on canvas pixel (2, 0), and column 0 stays as
    // it was.
    ASSERT_TRUE(DrawIcon(canvas.dc(), 1, 0, masked));
    EXPECT_EQ(0x00FF0000u, canvas.at(1, 0));
    EXPECT_EQ(0x00101010u ^ 0x000000FFu, canvas.at(2, 0)); // screen AND 1 XOR colour
    EXPECT_EQ(0x0000FF00u, canvas.at(1, 1));
    EXPECT_EQ(0x00101010u, canvas.at(0, 0));

    // An alpha of 0x80 = 128 is enough to make this icon blend; its mask is clear throughout.
    HBITMAP alpha = Bitmap32(1, 1, {0x80FFFFFF});
    const BYTE none[2] = {0, 0};
    HBITMAP alphaMask = CreateBitmap(1, 1, 1, 1, none);
    ICONINFO ai{TRUE, 0, 0, alphaMask, alpha};
    HICON blended = CreateIconIndirect(&ai);
    Canvas under(2, 2, 0x00000000);
    // The 1 x 1 icon is drawn at 2 x 2, so the corner checks cover both scaling and blending.
    ASSERT_TRUE(DrawIconEx(under.dc(), 0, 0, blended, 2, 2, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(0x00808080u, under.at(0, 0)); // 255 * 128 / 255
    EXPECT_EQ(0x00808080u, under.at(1, 1)); // scaled to 2x2
    ICONINFO back{};
    // GetIconInfo makes new bitmaps for the caller, which is why they are deleted below apart from
    // the icon.
    ASSERT_TRUE(GetIconInfo(blended, &back));
    BITMAP bm{};
    GetObjectW(back.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(1, bm.bmWidth);
    DeleteObject(back.hbmColor);
    DeleteObject(back.hbmMask);
    EXPECT_TRUE(DestroyIcon(blended));
    EXPECT_FALSE(DestroyIcon(blended));
    EXPECT_FALSE(DeleteObject(masked)) << "icons go with DestroyIcon";
    DestroyIcon(masked);
    // The icons were made from copies, so the bitmaps passed in still belong to the test.
    for (HBITMAP b : {mask, color, alpha, alphaMask})
        DeleteObject(b);
}

TEST(GdiRaster, HandleRules)
{
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(a);
    HBITMAP bitmap = CreateCompatibleBitmap(a, 4, 4);
    ASSERT_TRUE(a && b && bitmap);
    // A new memory DC comes with a stock bitmap, which is what the first selection returns.
    HGDIOBJ stock = SelectObject(a, bitmap);
    ASSERT_TRUE(stock);
    EXPECT_EQ(OBJ_BITMAP, GetObjectType(stock));
    EXPECT_EQ(nullptr, SelectObject(b, bitmap)) << "a bitmap is in one DC at a time";
    EXPECT_FALSE(DeleteObject(bitmap)) << "selected objects stay";
    // The refused selection and the refused deletion must have left the bitmap selected in the
    // first DC.
    EXPECT_EQ(bitmap, SelectObject(a, stock));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap)) << "freed handles are refused";
    EXPECT_EQ(nullptr, SelectObject(a, bitmap));
    // Deleting a stock object reports success but has no effect, and the next check finds the
    // brush still there.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(OBJ_BRUSH, GetObjectType(GetStockObject(WHITE_BRUSH)));

    // A pen kept by SaveDC is held until the state is gone.
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(1, 2, 3));
    HGDIOBJ oldPen = SelectObject(a, pen);
    // The saved state refers to the pen, so taking the pen out of the DC afterwards is not enough
    // to free it.
    SaveDC(a);
    SelectObject(a, oldPen);
    EXPECT_FALSE(DeleteObject(pen));
    // A negative number counts back from the newest state, so -1 is the one just saved. Restoring
    // it selects the pen again.
    EXPECT_TRUE(RestoreDC(a, -1));
    EXPECT_EQ(pen, GetCurrentObject(a, OBJ_PEN));
    LOGPEN lp{};
    EXPECT_EQ(int(sizeof lp), GetObjectW(pen, sizeof lp, &lp));
    // A LOGPEN keeps the width in the x of a POINT.
    EXPECT_EQ(2, lp.lopnWidth.x);
    EXPECT_EQ(RGB(1, 2, 3), lp.lopnColor);
    SelectObject(a, oldPen);
    EXPECT_TRUE(DeleteObject(pen));

    EXPECT_EQ(OBJ_MEMDC, GetObjectType(a));
    EXPECT_TRUE(DeleteDC(b));
    EXPECT_FALSE(DeleteDC(b));
    // The model DC is checked before use, although passing none at all is allowed.
    EXPECT_EQ(nullptr, CreateCompatibleDC(b)) << "a freed DC is not a model";
    EXPECT_EQ(nullptr, CreateCompatibleBitmap(a, 0, 4));
    // One pixel above the limit on a side is refused, even when the other side is only 1.
    EXPECT_EQ(nullptr, CreateCompatibleBitmap(a, kGdiMaxBitmapSide + 1, 1));
    EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    DeleteDC(a);
}

TEST(GdiRaster, InjectedCreationFailure)
{
    snap::FailNextGdiCreation(snap::GdiCreation::CompatibleDC);
    // Cleared first so that the error code checked below must have been set by the injected
    // failure.
    SetLastError(0);
    EXPECT_EQ(nullptr, CreateCompatibleDC(nullptr));
    EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(dc) << "one failure only";
    // The count says how many creations in a row fail, so the third bitmap is made normally. The
    // DC made above is not affected.
    snap::FailNextGdiCreation(snap::GdiCreation::CompatibleBitmap, 2);
    EXPECT_EQ(nullptr, CreateCompatibleBitmap(dc, 2, 2));
    EXPECT_EQ(nullptr, CreateCompatibleBitmap(dc, 2, 2));
    HBITMAP ok = CreateCompatibleBitmap(dc, 2, 2);
    EXPECT_TRUE(ok);
    DeleteObject(ok);
    DeleteDC(dc);
}

TEST(GdiRaster, DeviceCapsOfAMemoryDc)
{
    // The two sides differ, so exchanged HORZRES and VERTRES would be noticed. Both follow the
    // selected bitmap, not a screen.
    Canvas canvas(30, 20);
    EXPECT_EQ(96, GetDeviceCaps(canvas.dc(), LOGPIXELSX));
    EXPECT_EQ(96, GetDeviceCaps(canvas.dc(), LOGPIXELSY));
    EXPECT_EQ(32, GetDeviceCaps(canvas.dc(), BITSPIXEL));
    EXPECT_EQ(30, GetDeviceCaps(canvas.dc(), HORZRES));
    EXPECT_EQ(20, GetDeviceCaps(canvas.dc(), VERTRES));
    // Without a DC the answer is 0, which a caller must not mistake for a real size.
    EXPECT_EQ(0, GetDeviceCaps(nullptr, HORZRES));
}
} // namespace
