// MagnificatorHelper: the colour picker's magnifier. It owns the lens (RatioAndColor), draws
// a magnified part of its owner's image and reads the colour under the cursor; the owner (a
// selection window) gives its window, the image and the image position of the window's
// origin through the pure virtual operations.
//
// Show (show zoom, border shape, format index, scale index) makes the lens at the cursor:
// zoom level = scale index + 1; without zoom a lens of the two text lines only (zoom size
// 0 x 0, flags 0x8F: their top-left at the cursor), with zoom a 101 x 101 one centred on the
// cursor with flags 0xFF for border shape 1 (circular, framed), 0xEF for 2 (square, framed)
// and 0xCF for any other (square, no frame picture). The format index is kept for the texts
// (GetColorFormatName and FormatColorText of ColorFormat.h; 0 to 12, others give empty
// texts).
//
// Colours are 0x00RRGGBB (blue in the lowest byte), the one form of colours inside the
// program; what the image holds beyond red, green and blue is not part of it.
// Cursor positions are taken from the screen (GetCursorPos) relative to the owner window's
// top-left. GUI thread only.
#pragma once

#include "capture/RatioAndColor.h"

#include "platform/cximage/CxImage.h"
#include "platform/win32/headless/CString.h"

class MagnificatorHelper
{
public:
    MagnificatorHelper();
    virtual ~MagnificatorHelper();
    MagnificatorHelper(const MagnificatorHelper&) = delete;
    MagnificatorHelper& operator=(const MagnificatorHelper&) = delete;

    // Stretches the image part around the cursor over (0, 0, w, h) of dc, magnified by the
    // factor of the zoom level: the source is (w / factor) x (h / factor) pixels from the
    // cursor moved by offset / factor (each truncated) plus the owner's origin, so that
    // offsets of -w / 2 and -h / 2 centre it on the cursor. Nothing without an image.
    virtual void DrawMagnified(HDC dc, int w, int h, int level, int offsetX, int offsetY);
    virtual CWnd* GetWindow() = 0;
    // The image to magnify; null for none.
    virtual const CxImage* GetImage() = 0;
    virtual void GetOrigin(int& x, int& y) = 0;

    // FALSE when the lens could not be made.
    BOOL Show(int showZoom, int borderShape, int formatIndex, int scaleIndex);
    // The image's pixel under the cursor; FALSE (colour 0, texts of black) where the cursor is
    // off the image.
    BOOL GetColorUnderCursor(DWORD& colour, CString& formatName, CString& text);
    // The owner's picture (the image from the owner's origin) under part of the lens (lens
    // client coordinates), as the owner's background shows there, drawn at at of dc and
    // clipped by dc's clip.
    void PaintOwnerPicture(HDC dc, POINT at, const RECT& part);

    RatioAndColor& GetLens() { return m_lens; }
    int GetColorFormat() const { return m_colorFormat; }

protected:
    // The cursor relative to the owner window's top-left.
    POINT CursorInOwner();

    RatioAndColor m_lens;
    int m_colorFormat = 0;
};
