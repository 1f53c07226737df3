// SButton: the small owner-drawn push button of the capture windows (the capture frame's
// close button, the screen ruler's buttons).
//
// It draws itself either themed (a part of the visual-style class "Window": 13 the system
// menu button, 18 the close button; states normal, hot while the pointer is over it, pushed
// while it is held down) or classic: its image (and text, the image left of the text with
// layout 3, above it otherwise) centred, one pixel right and down while pressed, on the
// button face (or m_backgroundColour when that is not white), with a border that a flat
// button shows only while hovered or pressed. The themed look comes from the layer's visual
// styles (the desktop's GTK theme); where they are off, a themed button turns classic for
// good at its first paint and repaints so (IsThemed then answers false, GetThemePart 13).
//
// Images come from the program's icon resources: SetImage(id, 0, true, 1) keeps the icon and
// a grey copy of it (CreateGrayscaleBitmap), which is shown while the pointer is not over
// the button, unless it is a pressed toggle button. A toggle button (SetToggleMode) flips its
// check on every left-button press and draws pressed while checked. The pointer's leaving is
// tracked with TrackMouseEvent. The button has no tooltip.
//
// Create with CButton::Create: the owner-draw style is added before the control is made (the
// layer chooses a control's kind from its creation style). The window that creates the button
// deletes it; the destructor frees both images. GUI thread only.
#pragma once

#include "platform/mfc/Button.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/BitmapTypes.h"

class SButton : public CButton
{
public:
    SButton();
    ~SButton() override;

    // Replaces both images by the resource id (type 1 an icon, 0 a bitmap) and, with
    // makeInactive, the inactive image: the resource inactiveId, or a grey copy when that is
    // 0. Id 0 removes the images: true. false when an image cannot be loaded (the button then
    // has none) or no inactive image results (the main image stays).
    bool SetImage(UINT id, UINT inactiveId, bool makeInactive, int type);
    void SetDrawOptions(bool themed, int themePart);
    // Clears the check.
    void SetToggleMode(bool toggle);
    // Repaints (without erasing) only when the state changes.
    void SetCheck(bool checked);
    bool GetCheck() const { return m_checked; }
    bool IsThemed() const { return m_themed; }
    int GetThemePart() const { return m_themePart; }
    bool IsHovered() const { return m_hover; }

    // A new bitmap of the same size whose pixels are the grey values (green x 59 + red x 30 +
    // blue x 11) / 100 of bitmap's, read with header's format: 1, 4 and 8 bits per pixel
    // change the non-zero colour-table entries, 16 bits each 5-5-5 pixel, 24 and 32 bits the
    // blue, green and red bytes (32: the fourth byte stays). Other bit counts return bitmap
    // itself; nullptr when the pixels cannot be read or made. The caller owns a new bitmap.
    static HBITMAP CreateGrayscaleBitmap(HBITMAP bitmap, const BITMAPINFOHEADER* header);
    // The grey conversion of pixels in place: bits of width x height at bitCount bits per
    // pixel (rows padded to 4 bytes), or the colour table of 2^bitCount entries for 1, 4 and
    // 8 bits. false for other bit counts.
    static bool GrayPixels(int bitCount, BYTE* bits, int width, int height, RGBQUAD* colours);

    void DrawItem(DRAWITEMSTRUCT* item) override;

    // Painted behind the picture; white stands for the button face.
    COLORREF m_backgroundColour = 0xFFFFFF;

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& create) override;

    LRESULT OnMouseMove(WPARAM flags, LPARAM point);
    LRESULT OnLButtonDown(WPARAM flags, LPARAM point);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return TRUE; }

    DECLARE_MESSAGE_MAP()

private:
    void FreeImages();
    void DrawClassic(HDC dc, const RECT& r, UINT state);
    void Repaint();

    bool m_checked = false;
    int m_borderStyle = 1;
    bool m_flat = true;
    bool m_toggle = false;
    bool m_showFocus = false;
    bool m_hoverTextBlue = false;
    HANDLE m_image = nullptr;
    HANDLE m_inactiveImage = nullptr;
    int m_imageKind = 0;
    int m_layout = 3;
    int m_iconHeight = 0;
    int m_iconWidth = 0;
    bool m_hover = false;
    bool m_themed = false;
    int m_themePart = 13;
};
