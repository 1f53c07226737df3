// CColourPopup: the colour popup of wxColourPicker. Below the picker (above it when it would
// reach below the screen) it shows an optional automatic cell, 40 named colour cells in
// rows as wide as the picker allows (at least one column), and an optional more-colours cell
// that runs the colour dialog. The pointer highlights cells; a click in the popup ends it with
// the highlighted choice, a press outside without one; Esc restores the initial colour;
// Enter and Space choose; the arrow keys move over the cells by the table in
// ColourPopupLayout::KeyTarget. With a choice the popup tells its picker the colour and, for
// a colour cell, its translated name; it destroys itself when it ends.
//
// It is an MFC window of the layer: a popup owned by the picker's window, with no frame of a
// window manager, that captures the pointer (SetCapture grabs it), so a press anywhere
// reaches it. An X window without the focus gets no keys: the picker keeps the focus and
// hands the popup its keys (HandleKey), as WM_KEYDOWN does. It paints with the system's
// colours and GUI font through its device context (no palette: every display here is true
// colour). It ends on a click, Esc, Enter or Space, and without a choice when the program
// loses the focus (WM_ACTIVATEAPP); its window's end deletes the object. It tells its owner's
// window WM_USER+1001 when the highlight moves, WM_USER+1004 or WM_USER+1005 when it ends
// with or without a choice (the colour in wParam). The geometry and the key table are
// ColourPopupLayout, pure.
#pragma once

#include "platform/mfc/Wnd.h"
#include "platform/win32/headless/WinTypes.h"

#include <functional>
#include <string>

class wxColourPicker;

namespace snap
{
struct PaletteColour
{
    const wchar_t* name; // a text item
    COLORREF colour;     // 0x00BBGGRR
};
constexpr int kPaletteSize = 40;
const PaletteColour* GetPalette();

// Cell values: 0 to 39 the colour cells, -1 none, -2 the more-colours cell, -3 the
// automatic cell (the last two only while their text is not empty).
constexpr int kNoCell = -1;
constexpr int kMoreCell = -2;
constexpr int kAutoCell = -3;

struct CellBox
{
    int left, top, right, bottom;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    int Height() const { return bottom - top; }
};

// The popup's geometry in client pixels, made from the picker's width, the edge width
// (margin) and the larger extent of the two texts.
struct ColourPopupLayout
{
    int box = 18;
    int margin = 2;
    int columns = 1;
    int rows = 40;
    bool hasAuto = false;
    bool hasMore = false;
    CellBox autoRect{};
    CellBox moreRect{};
    int width = 0, height = 0;

    static ColourPopupLayout Make(int parentWidth, int margin, int textWidth, int textHeight, bool hasAuto,
                                  bool hasMore);
    // A colour cell's box, the more-colours or automatic box for -2 and -3; false for others.
    bool CellRect(int cell, CellBox& rect) const;
    int CellAt(int row, int column) const;
    // The cell under a client point; -1 for none.
    int HitTest(int x, int y) const;
    // The cell an arrow key (WXK_UP, WXK_DOWN, WXK_LEFT, WXK_RIGHT) moves to from cell.
    int KeyTarget(int cell, int key) const;
    // The cell chosen on opening for a colour: a palette cell of exactly that colour, else
    // the more-colours cell when there is one, else none (CLR_DEFAULT: the automatic cell).
    int ChosenFor(COLORREF colour) const;
};

using ColorDialogHandler = std::function<int(COLORREF initial, COLORREF& chosen)>;
void SetColorDialogHandler(ColorDialogHandler handler);
} // namespace snap

constexpr COLORREF kColourDefault = 0xFF000000; // CLR_DEFAULT
constexpr COLORREF kColourNone = 0xFFFFFFFF;    // CLR_NONE

// The common colour dialog, fully open, any colour.
class wxWindow;

class CColorDialog
{
public:
    CColorDialog(COLORREF initial, DWORD flags, wxWindow* owner);
    // IDOK (1) with the colour chosen, IDCANCEL (2).
    int DoModal();
    COLORREF GetColor() const { return m_colour; }

private:
    COLORREF m_colour;
    wxWindow* m_owner;
};

class CColourPopup : public CWnd
{
public:
    static constexpr UINT kHighlightMessage = WM_USER + 1001;
    static constexpr UINT kChosenMessage = WM_USER + 1004;
    static constexpr UINT kCancelledMessage = WM_USER + 1005;

    CColourPopup();
    // Places and shows the popup for the picker; false when its window cannot be made (the
    // object is then the caller's to delete).
    bool Create(int x, int y, COLORREF colour, wxColourPicker* picker, const std::wstring& automaticText,
                const std::wstring& moreColoursText);
    // The arrow keys, Esc, Enter and Space as wx key codes; false for others.
    bool HandleKey(int keyCode);

    const snap::ColourPopupLayout& GetLayout() const { return m_layout; }
    int GetHighlighted() const { return m_highlighted; }
    int GetChosen() const { return m_chosen; }
    COLORREF GetColour() const { return m_colour; }
    // The tip shown over the popup: the highlighted colour's name.
    const std::wstring& GetTipText() const { return m_tip; }

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void PostNcDestroy() override { delete this; }

private:
    void Highlight(int cell);
    void EndSelection(bool choice);
    void Paint();
    void DrawCell(HDC dc, int cell);

    snap::ColourPopupLayout m_layout;
    int m_highlighted = snap::kNoCell;
    int m_chosen = snap::kNoCell;
    std::wstring m_automaticText, m_moreColoursText;
    COLORREF m_initialColour = 0, m_colour = 0;
    wxColourPicker* m_picker = nullptr;
    HWND m_owner = nullptr;
    std::wstring m_tip;
    bool m_childDialogVisible = false;
    bool m_automaticChosen = false;
    bool m_ended = false;
};
