/*
 * Builds the dialog controls that a description can name, sizes them and connects them to their
 * windows. A constructor records window class, style, name and text; Measure turns pixel extents
 * into the box m_cx by m_cy in dialog units, which has to be ready before the template is written.
 * Once the dialog's windows exist, Attach hands the item window to the wrapper object a control
 * may hold, and DataExchange moves values between members and windows. Overrides call their base
 * class first, so the operation is passed on through the tree before the control does its own
 * part.
 */
#include "framework/InternationalControls.h"

#include "framework/DialogFontDC.h"
#include "framework/DialogMeasure.h"
#include "framework/HotKeyText.h"
#include "framework/InternationalDialog.h"
#include "platform/mfc/Dialog.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/DialogTemplate.h"
#include "platform/win32/headless/Module.h"
#include "platform/win32/headless/WinFormat.h"

#include <algorithm>
#include <cwchar>

namespace
{
constexpr DWORD kWsGroup = 0x00020000;
constexpr DWORD kWsVScroll = 0x00200000;
constexpr DWORD kWsHScroll = 0x00100000;

// Pixels to dialog units, rounded.
short RoundedUnits(int pixels, int scale)
{
    // A scale is the pixels of 1024 units, so units are pixels * 1024 / scale: 100 pixels at scale
    // 1536 are 66.67, giving 67 here and 66 from TruncatedUnits.
    return static_cast<short>(DialogMulDiv(pixels, 1024, scale));
}

// Pixels to dialog units, truncated.
int TruncatedUnits(int pixels, int scale)
{
    // A zero scale would divide by zero; the pixel count is then returned unconverted.
    return scale ? pixels * 1024 / scale : pixels;
}

// Asks the measurer for the wanted stock font and falls back to the system font when it has none.
LOGFONTW StockFont(DialogStockFont which)
{
    LOGFONTW font{};
    IDialogMeasurer& measurer = GetDialogMeasurer();
    if (!measurer.GetStockFont(which, font))
        measurer.GetStockFont(DialogStockFont::System, font);
    return font;
}

LOGFONTW GuiFont()
{
    return StockFont(DialogStockFont::DefaultGui);
}

// Makes a name out of the control's address, so that controls without a given name can still be
// told apart: an object at 0x12ab40 is called "0x0012ab40".
std::wstring SelfName(const void* control)
{
    return snap::FormatWin(L"0x%08lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(control)));
}
} // namespace

// Static text.

CInternationalStatic::CInternationalStatic(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR text,
                                           int maxWidth, bool singleLine, int align, int size, COLORREF color,
                                           bool bold, bool italic, bool underline, int pointSize,
                                           LPCWSTR fontName, const snap::Translator& translate)
    : CInternationalControl(widthPeer, heightPeer, maxWidth, translate), m_singleLine(singleLine),
      m_color(color)
{
    m_classAtom = kDialogClassStatic;
    if (align == 1)
        m_style |= SS_CENTER;
    else if (align == 2)
        m_style |= SS_RIGHT;
    // m_maxWidth is the width limit handed to MeasureText. Single-line text ignores the caller's
    // limit and takes 1024; wrapping text without a limit takes the screen height in pixels;
    // another limit stays as given.
    if (singleLine)
        m_maxWidth = 1024;
    else if (maxWidth == 0)
        m_maxWidth = GetDialogMeasurer().GetSystemMetrics(SM_CYSCREEN);
    // A null name and "-1" both mean unnamed and lead to the address name. The temporary string
    // from SelfName lives until SetName has returned.
    const std::wstring given = name ? name : L"-1";
    SetName(given == L"-1" ? SelfName(this).c_str() : given.c_str());
    SetText(text, true);

    m_font = GuiFont();
    // Points to pixels; the minus sign makes lfHeight a character height instead of a cell height.
    // 9 points at 96 pixels per inch give -12.
    if (pointSize != 0)
        m_font.lfHeight = -DialogMulDiv(pointSize, GetDialogMeasurer().GetLogPixelsY(), 72);
    // size scales in half steps, after the point size, so both combine: size 1 keeps the height, 2
    // makes it one and a half times, 3 doubles it. A height of -12 with size 2 becomes -18.
    m_font.lfHeight = m_font.lfHeight * (size + 1) / 2;
    if (fontName && *fontName)
    {
        // wcsncpy writes no terminator when the name fills the count, hence the explicit one on
        // the next line. A null or empty name keeps the stock face.
        std::wcsncpy(m_font.lfFaceName, fontName, LF_FACESIZE - 1);
        m_font.lfFaceName[LF_FACESIZE - 1] = L'\0';
    }
    if (bold)
        m_font.lfWeight = FW_BOLD;
    // Italic and underline are written in both cases and so replace what the stock font had, while
    // the weight above stays as it was unless bold is asked for.
    m_font.lfItalic = italic ? 1 : 0;
    m_font.lfUnderline = underline ? 1 : 0;
}

CInternationalStatic::~CInternationalStatic()
{
    // The handle exists only if MakeFont ran. This object owns it, so it must outlive the window's
    // use of the font.
    if (m_fontHandle)
        DeleteObject(m_fontHandle);
}

// Measures with the control's own font, not the dialog's, since size, face and weight may differ.
// applyMinimum is only passed to the base class; the text alone decides the box.
void CInternationalStatic::Measure(int scaleX, int scaleY, bool applyMinimum)
{
    CInternationalControl::Measure(scaleX, scaleY, applyMinimum);
    const UINT format = kMeasureWordBreak | (m_singleLine ? kMeasureSingleLine : 0);
    SIZE extent = GetDialogMeasurer().MeasureText(m_font, m_text, format, m_maxWidth);
    // The extra for italics is in pixels, so it has to come before the conversion: 100 pixels
    // become 103, which at scale 1536 is 69 units, and with the border of 2 the width is 71.
    if (m_font.lfItalic)
        extent.cx += 3;
    m_cx = static_cast<short>(RoundedUnits(extent.cx, scaleX) + 2);
    m_cy = static_cast<short>(RoundedUnits(extent.cy, scaleY) + 2);
}

// Creates the font on first use and keeps the handle for later calls. If both attempts fail the
// handle stays null and the next call tries again.
HFONT CInternationalStatic::MakeFont()
{
    if (!m_fontHandle)
    {
        m_fontHandle = CreateFontIndirectW(&m_font);
        if (!m_fontHandle)
        {
            // A face that cannot be made falls back to the stock face.
            const LOGFONTW stock = GuiFont();
            // Only the face is replaced in m_font; height, weight and the other attributes chosen
            // in the constructor are kept.
            std::wcsncpy(m_font.lfFaceName, stock.lfFaceName, LF_FACESIZE);
            m_fontHandle = CreateFontIndirectW(&m_font);
        }
    }
    return m_fontHandle;
}

void CInternationalStatic::Attach(CInternationalDialog* dialog)
{
    CInternationalControl::Attach(dialog);
    if (!dialog)
        return;
    // The dialog is given the handle, but deleting it remains the task of this object's
    // destructor.
    dialog->SetItemFont(GetCommandId(), MakeFont(), m_font);
}

// Path message.

CInternationalFilePathForm::CInternationalFilePathForm(int widthPeer, int heightPeer, LPCWSTR name,
                                                       LPCWSTR text, int maxWidth, bool singleLine, int align,
                                                       int size, COLORREF color,
                                                       const snap::Translator& translate)
    : CInternationalStatic(widthPeer, heightPeer, name, text, maxWidth, singleLine, align, size, color, false,
                           false, false, 0, L"", translate)
{
    // Takes m_text rather than the argument, because the base constructor has already put the text
    // through SetText with translation on.
    m_window.SetTemplate(m_text.c_str());
}

// The base call passes the operation on and computes a size for wrapped text; that size is then
// replaced by one measured without word breaks.
void CInternationalFilePathForm::Measure(int scaleX, int scaleY, bool applyMinimum)
{
    CInternationalStatic::Measure(scaleX, scaleY, applyMinimum);
    SIZE extent =
        GetDialogMeasurer().MeasureText(m_font, m_text, m_singleLine ? kMeasureSingleLine : 0, m_maxWidth);
    // Without word breaks the text can exceed the limit, so the width is capped while still in
    // pixels. With a limit of 300, text of 450 pixels counts as 300, or 202 units at scale 1536.
    extent.cx = std::min<LONG>(extent.cx, m_maxWidth);
    m_cx = static_cast<short>(RoundedUnits(extent.cx, scaleX) + 2);
    m_cy = static_cast<short>(RoundedUnits(extent.cy, scaleY) + 2);
}

void CInternationalFilePathForm::Attach(CInternationalDialog* dialog)
{
    CInternationalStatic::Attach(dialog);
    // A wrapper that already holds a window is left alone, so a repeated Attach does not subclass
    // twice.
    if (dialog && !m_window.m_hWnd)
        m_window.SubclassWindow(GetItemWindow(dialog));
}

// Hyperlink.

CInternationalHyperLink::CInternationalHyperLink(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR text,
                                                 LPCWSTR link, int align, int size, COLORREF color, bool bold,
                                                 bool italic, bool underline, int pointSize, LPCWSTR fontName,
                                                 const snap::Translator& translate)
    : CInternationalStatic(widthPeer, heightPeer, name, text, 1024, true, align, size, color, bold, italic,
                           underline, pointSize, fontName, translate)
{
    m_window.SetURL(link);
}

void CInternationalHyperLink::Attach(CInternationalDialog* dialog)
{
    CInternationalStatic::Attach(dialog);
    if (!dialog || m_window.m_hWnd)
        return;
    // The underline is set only after subclassing has succeeded, when the wrapper has a window to
    // work on.
    if (m_window.SubclassWindow(GetItemWindow(dialog)))
        m_window.SetUnderline(1);
}

// Push button.

CInternationalButton::CInternationalButton(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR text,
                                           bool def, const snap::Translator& translate)
    : CInternationalControl(widthPeer, heightPeer, 1024, translate)
{
    m_classAtom = kDialogClassButton;
    if (def)
        m_style |= BS_DEFPUSHBUTTON;
    // Unlike static text, an unnamed button is passed on as "-1" and gets no address name.
    SetName(name ? name : L"-1");
    SetText(text, true);
}

void CInternationalButton::Attach(CInternationalDialog* dialog)
{
    CInternationalControl::Attach(dialog);
    // The order matters: subclassing is tried only with a dialog and a wrapper still without a
    // window, and the caption is touched only if it succeeded.
    if (!dialog || m_window.m_hWnd || !m_window.SubclassWindow(GetItemWindow(dialog)))
        return;
    // The caption the template gave goes through the shortening once the object holds it.
    CString caption;
    m_window.GetWindowText(caption);
    m_window.SetWindowText(caption);
}

void CInternationalButton::Measure(int scaleX, int scaleY, bool applyMinimum)
{
    CInternationalControl::Measure(scaleX, scaleY, applyMinimum);
    const CDialogFontDC font(false, 1);
    const SIZE extent =
        GetDialogMeasurer().MeasureText(font.GetFont(), m_text, kMeasureWordBreak, m_maxWidth);
    // The factor 1075 in place of 1024 makes buttons about five percent wider than their text
    // needs: 100 pixels at scale 1536 give 69 + 4 = 73 units, where 1024 would give 70. A zero
    // scale leaves pixels.
    int cx = scaleX ? extent.cx * 1075 / scaleX + 4 : extent.cx + 4;
    int cy = TruncatedUnits(extent.cy, scaleY) + 4;
    if (applyMinimum)
    {
        cx = std::max(cx, 60);
        cy = std::max(cy, 16);
    }
    m_cx = static_cast<short>(cx);
    m_cy = static_cast<short>(cy);
}

// Check box.

CInternationalCheckBox::CInternationalCheckBox(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR text,
                                               bool checked, bool leftText, const snap::Translator& translate)
    : CInternationalButton(widthPeer, heightPeer, name, text, false, translate), m_checked(checked ? 1 : 0)
{
    // The base constructor was given false for def, so BS_DEFPUSHBUTTON is not mixed into the
    // button type set here.
    m_style |= BS_AUTOCHECKBOX;
    if (leftText)
        m_style |= BS_LEFTTEXT;
}

void CInternationalCheckBox::Measure(int scaleX, int scaleY, bool applyMinimum)
{
    CInternationalControl::Measure(scaleX, scaleY, applyMinimum);
    const SIZE extent = GetDialogMeasurer().MeasureText(GuiFont(), m_text, kMeasureSingleLine, m_maxWidth);
    // The 4.5 is a margin of 4 plus one half, so that the cast rounds instead of truncating: 100
    // pixels at scale 1536 are 66.67 units, 71.17 with the margin, and 71 is kept.
    int cx = static_cast<int>((scaleX ? extent.cx * 1024.0 / scaleX : extent.cx) + 4.5);
    int cy = TruncatedUnits(extent.cy, scaleY) + 4;
    if (applyMinimum)
    {
        cx = std::max(cx, 50);
        cy = std::max(cy, 16);
    }
    // The 16 units for the box are added after the minimum was applied, so a check box with a
    // minimum is at least 66 wide, not 50.
    m_cx = static_cast<short>(cx + 16);
    m_cy = static_cast<short>(cy);
}

void CInternationalCheckBox::DataExchange(CDataExchange* dx)
{
    CInternationalButton::DataExchange(dx);
    if (dx)
        DDX_Check(dx, GetCommandId(), m_checked);
}

// Radio button.

CInternationalRadioButton::CInternationalRadioButton(int widthPeer, int heightPeer, LPCWSTR name,
                                                     LPCWSTR text, int value, bool leftText,
                                                     const snap::Translator& translate)
    : CInternationalButton(widthPeer, heightPeer, name, text, false, translate), m_value(value)
{
    m_style |= BS_AUTORADIOBUTTON;
    if (leftText)
        m_style |= BS_LEFTTEXT;
}

void CInternationalRadioButton::Measure(int scaleX, int scaleY, bool applyMinimum)
{
    CInternationalControl::Measure(scaleX, scaleY, applyMinimum);
    IDialogMeasurer& measurer = GetDialogMeasurer();
    const SIZE extent = measurer.MeasureText(GuiFont(), m_text, kMeasureSingleLine, m_maxWidth);
    // Two check mark widths are added in pixels, before the conversion. With a mark of 15 and text
    // of 100, 130 pixels at scale 1536 give 86 + 5 = 91 units.
    int cx = TruncatedUnits(2 * measurer.GetSystemMetrics(SM_CXMENUCHECK) + extent.cx, scaleX) + 5;
    int cy = TruncatedUnits(extent.cy, scaleY) + 4;
    if (applyMinimum)
    {
        cx = std::max(cx, 50);
        cy = std::max(cy, 16);
    }
    m_cx = static_cast<short>(cx);
    m_cy = static_cast<short>(cy);
}

void CInternationalRadioButton::DataExchange(CDataExchange* dx)
{
    CInternationalButton::DataExchange(dx);
    // DDX_Radio works on a whole group and expects the id of its first button, the one with the
    // group style. That button's m_value receives the index of the checked button, or -1 for none;
    // the others must not exchange, so they are skipped.
    if (dx && (m_style & kWsGroup))
        DDX_Radio(dx, GetCommandId(), m_value);
}

// Divider.

CInternationalDivider::CInternationalDivider(int widthPeer, int heightPeer, COLORREF color)
    : CInternationalButton(widthPeer, heightPeer, L"-1", L"", false), m_divider(color)
{
    // Replaces the "-1" given to the base constructor, so that several dividers do not share one
    // name.
    SetName(SelfName(this).c_str());
    m_style |= WS_DISABLED;
}

// Neither the scales nor the minimum affect a divider: its own size is 2 by 2 units.
void CInternationalDivider::Measure(int scaleX, int scaleY, bool applyMinimum)
{
    CInternationalControl::Measure(scaleX, scaleY, applyMinimum);
    m_cx = 2;
    m_cy = 2;
}

void CInternationalDivider::Attach(CInternationalDialog* dialog)
{
    // Skips the button's Attach on purpose of the code below: that one would subclass the item
    // with m_window, while here m_divider has to take it.
    CInternationalControl::Attach(dialog);
    if (dialog && !m_divider.m_hWnd)
        m_divider.SubclassWindow(GetItemWindow(dialog));
}

// Text field.

CInternationalEdit::CInternationalEdit(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR value,
                                       int minWidth, int minHeight, bool readOnly)
    : CInternationalControl(widthPeer, heightPeer, 1024), m_minWidth(static_cast<short>(minWidth)),
      m_minHeight(static_cast<short>(minHeight))
{
    m_classAtom = kDialogClassEdit;
    m_style |= WS_BORDER | ES_AUTOHSCROLL;
    // m_minHeight counts text lines. From two lines on the field is multi-line, and ES_WANTRETURN
    // makes Enter start a new line instead of pressing the default button.
    if (m_minHeight > 1)
        m_style |= kWsVScroll | kWsHScroll | ES_WANTRETURN | ES_AUTOVSCROLL | ES_MULTILINE;
    if (readOnly)
        m_style |= ES_READONLY;
    SetName(name ? name : L"-1");
    // The value is data, not a caption, so it is stored without translation.
    SetText(value, false);
}

void CInternationalEdit::Measure(int scaleX, int scaleY, bool applyMinimum)
{
    CInternationalControl::Measure(scaleX, scaleY, applyMinimum);
    // A fixed sample is measured instead of the content, so the size does not depend on the value
    // the field starts with.
    const SIZE extent = GetDialogMeasurer().MeasureText(StockFont(DialogStockFont::System), L"MMMM",
                                                        kMeasureWordBreak, m_maxWidth);
    int cx = RoundedUnits(extent.cx, scaleX) + 2;
    const int line = RoundedUnits(extent.cy, scaleY) + 2;
    // The border of 2 is counted once per line: 16 pixels at scale 2048 are 8 + 2 = 10 units, so
    // three lines take 30. A line count of 0 gives no height unless the minimum lifts it to 12.
    int cy = line * m_minHeight;
    cx = std::max<int>(cx, m_minWidth);
    if (applyMinimum)
    {
        cx = std::max(cx, 50);
        cy = std::max(cy, 12);
    }
    m_cx = static_cast<short>(cx);
    m_cy = static_cast<short>(cy);
}

void CInternationalEdit::DataExchange(CDataExchange* dx)
{
    CInternationalControl::DataExchange(dx);
    if (!dx)
        return;
    // DDX_Text needs a CString, so m_text goes through a temporary. When loading, the text goes to
    // the window; when saving, the window's text comes back into m_text.
    CString text(m_text.c_str());
    DDX_Text(dx, GetCommandId(), text);
    m_text = text.str();
}

CInternationalPassword::CInternationalPassword(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR value,
                                               int minWidth, int minHeight)
    : CInternationalEdit(widthPeer, heightPeer, name, value, minWidth, minHeight, false)
{
    m_style |= ES_PASSWORD;
}

// The fields measured on "MMMM".

CInternationalListLike::CInternationalListLike(int widthPeer, int heightPeer, LPCWSTR name, int minWidth,
                                               int minHeight)
    : CInternationalControl(widthPeer, heightPeer, 1024), m_minWidth(static_cast<short>(minWidth)),
      m_minHeight(static_cast<short>(minHeight))
{
    SetName(name ? name : L"-1");
}

// Size of one sample line, shared by the Measure methods of the derived fields. It truncates and
// adds 4, where the text field rounds and adds 2: 40 pixels at scale 1536 give 30 here and 29
// there.
SIZE CInternationalListLike::MeasureLine(int scaleX, int scaleY) const
{
    const SIZE extent = GetDialogMeasurer().MeasureText(StockFont(DialogStockFont::System), L"MMMM",
                                                        kMeasureWordBreak, m_maxWidth);
    return SIZE{TruncatedUnits(extent.cx, scaleX) + 4, TruncatedUnits(extent.cy, scaleY) + 4};
}

void CInternationalListLike::Measure(int scaleX, int scaleY, bool applyMinimum)
{
    CInternationalControl::Measure(scaleX, scaleY, applyMinimum);
    const SIZE line = MeasureLine(scaleX, scaleY);
    int cx = std::max<int>(line.cx, m_minWidth);
    // m_minHeight is a number of rows, and each row includes the border of 4: a row of 12 units
    // with five rows gives 60.
    int cy = line.cy * m_minHeight;
    if (applyMinimum)
    {
        cx = std::max(cx, 50);
        cy = std::max(cy, 16);
    }
    m_cx = static_cast<short>(cx);
    m_cy = static_cast<short>(cy);
}

// Not called by this class's own shown methods; derived classes whose window text is their value
// call it after the base DataExchange.
void CInternationalListLike::ExchangeText(CDataExchange* dx)
{
    if (!dx)
        return;
    CString text(m_text.c_str());
    DDX_Text(dx, GetCommandId(), text);
    m_text = text.str();
}

// Rich text field.

CInternationalRichEdit::CInternationalRichEdit(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR value,
                                               int minWidth, int minHeight, bool readOnly)
    : CInternationalListLike(widthPeer, heightPeer, name, minWidth, minHeight),
      m_library(LoadLibraryW(L"RICHED20.DLL"))
{
    // RICHED20.DLL registers this window class, which is why the constructor loads it: the class
    // must be known before the dialog creates its items.
    m_className = L"RICHEDIT20W";
    m_style |= WS_BORDER;
    if (m_minHeight > 1)
        m_style |= kWsVScroll | ES_AUTOVSCROLL | ES_MULTILINE;
    if (readOnly)
        m_style |= ES_READONLY;
    SetText(value, false);
}

CInternationalRichEdit::~CInternationalRichEdit()
{
    // Balances the one LoadLibraryW of the constructor. The window's code lives in that library,
    // so the window must be gone before this object is deleted.
    if (m_library)
        FreeLibrary(m_library);
}

void CInternationalRichEdit::DataExchange(CDataExchange* dx)
{
    CInternationalListLike::DataExchange(dx);
    ExchangeText(dx);
}

// Colour rectangle.

CInternationalColor::CInternationalColor(int widthPeer, int heightPeer, LPCWSTR name)
    : CInternationalControl(widthPeer, heightPeer, 1024)
{
    m_classAtom = kDialogClassStatic;
    m_style |= SS_BLACKFRAME;
    SetName(name ? name : L"-1");
}

void CInternationalColor::Measure(int scaleX, int scaleY, bool applyMinimum)
{
    CInternationalControl::Measure(scaleX, scaleY, applyMinimum);
    m_cx = 50;
    m_cy = 16;
}

void CInternationalColor::Paint(CInternationalDialog* dialog, HDC dc)
{
    CInternationalControl::Paint(dialog, dc);
    const HWND item = GetItemWindow(dialog);
    if (!item || !dc)
        return;
    RECT rect{};
    GetWindowRect(item, &rect);
    POINT topLeft{rect.left, rect.top};
    POINT bottomRight{rect.right, rect.bottom};
    // The rectangle is in screen coordinates, but the drawing goes to the dialog, so both corners
    // are converted to its client area.
    ScreenToClient(dialog->m_hWnd, &topLeft);
    ScreenToClient(dialog->m_hWnd, &bottomRight);
    // One pixel on each side is left for the black frame that the static control draws. An item
    // from 10, 20 to 85, 46 is filled from 11, 21 to 84, 45.
    RECT inside{topLeft.x + 1, topLeft.y + 1, bottomRight.x - 1, bottomRight.y - 1};
    const HBRUSH brush = CreateSolidBrush(m_color);
    FillRect(dc, &inside, brush);
    // The brush is made anew for each paint; without this call each one would leak a GDI object.
    DeleteObject(brush);
}

// Drop-down list.

CInternationalComboBox::CInternationalComboBox(int widthPeer, int heightPeer, LPCWSTR name, int minWidth,
                                               int minHeight)
    : CInternationalListLike(widthPeer, heightPeer, name, minWidth, minHeight)
{
    m_classAtom = kDialogClassComboBox;
    m_style |= 0x00A10083;
}

void CInternationalComboBox::Measure(int scaleX, int scaleY, bool applyMinimum)
{
    CInternationalControl::Measure(scaleX, scaleY, applyMinimum);
    const SIZE line = MeasureLine(scaleX, scaleY);
    int cx = std::max<int>(line.cx, m_minWidth);
    // Here m_minHeight is a height in units, not a number of rows as in the base class: a line of
    // 12 with a minimum of 5 stays 12 and does not become 60.
    int cy = std::max<int>(line.cy, m_minHeight);
    if (applyMinimum)
    {
        cx = std::max(cx, 50);
        cy = std::max(cy, 16);
    }
    m_cx = static_cast<short>(cx);
    m_cy = static_cast<short>(cy);
}

void CInternationalComboBox::Attach(CInternationalDialog* dialog)
{
    CInternationalListLike::Attach(dialog);
    const HWND item = GetItemWindow(dialog);
    if (!item)
        return;
    RECT size{0, 0, m_cx, m_cy};
    MapDialogRect(dialog->m_hWnd, &size);
    // A combo box's window height includes its drop-down list, so the height is five times the
    // measured one: 50 by 16 units mapping to 75 by 24 pixels give a window of 75 by 120. Needs
    // the size from Measure; SWP_NOMOVE makes the zero position ignored.
    SetWindowPos(item, nullptr, 0, 0, size.right, 5 * size.bottom, SWP_NOMOVE | SWP_SHOWWINDOW);
}

void CInternationalComboBox::DataExchange(CDataExchange* dx)
{
    CInternationalListLike::DataExchange(dx);
    ExchangeText(dx);
}

// List boxes.

CInternationalListBox::CInternationalListBox(int widthPeer, int heightPeer, LPCWSTR name, int minWidth,
                                             int minHeight)
    : CInternationalListLike(widthPeer, heightPeer, name, minWidth, minHeight)
{
    m_classAtom = kDialogClassListBox;
    m_style |= 0x00A10100;
}

void CInternationalListBox::DataExchange(CDataExchange* dx)
{
    CInternationalListLike::DataExchange(dx);
    ExchangeText(dx);
}

CInternationalCheckListBox::CInternationalCheckListBox(int widthPeer, int heightPeer, LPCWSTR name,
                                                       int minWidth, int minHeight)
    : CInternationalListBox(widthPeer, heightPeer, name, minWidth, minHeight)
{
    // Owner drawing alone would leave the box without item texts; LBS_HASSTRINGS makes it store
    // them.
    m_style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
}

void CInternationalCheckListBox::Attach(CInternationalDialog* dialog)
{
    CInternationalListBox::Attach(dialog);
    if (dialog && !m_window.m_hWnd)
        m_window.SubclassWindow(GetItemWindow(dialog));
}

// This and the two selection methods go straight to the wrapper, so they need the window that
// Attach gives it.
int CInternationalCheckListBox::AddString(LPCWSTR text)
{
    return m_window.AddString(text);
}

int CInternationalCheckListBox::SetCurSel(int index)
{
    return m_window.SetCurSel(index);
}

int CInternationalCheckListBox::GetCurSel()
{
    return m_window.GetCurSel();
}

// List view and tab strip.

CInternationalListCtrl::CInternationalListCtrl(int widthPeer, int heightPeer, LPCWSTR name, int minWidth,
                                               int minHeight)
    : CInternationalListLike(widthPeer, heightPeer, name, minWidth, minHeight)
{
    // The dialog template has atoms for a few basic classes only; common controls such as this one
    // are given by class name.
    m_className = L"SysListView32";
    m_style |= 0x0081010C;
}

CInternationalTabCtrl::CInternationalTabCtrl(int widthPeer, int heightPeer, LPCWSTR name, int minWidth,
                                             int minHeight)
    : CInternationalListLike(widthPeer, heightPeer, name, minWidth, minHeight)
{
    m_className = L"SysTabControl32";
    m_style |= 0x200; // TCS_MULTILINE
}

// Progress bar.

CInternationalProgress::CInternationalProgress(int widthPeer, int heightPeer, LPCWSTR name, int minWidth,
                                               int maxWidth, int minHeight, int maxHeight)
    : CInternationalControl(widthPeer, heightPeer, 1024), m_minWidth(static_cast<short>(minWidth)),
      m_minHeight(static_cast<short>(minHeight))
{
    m_className = L"msctls_progress32";
    SetName(name ? name : L"-1");
    // The size starts out as the given maximum, in dialog units; the minimums are only stored
    // here.
    m_cx = static_cast<short>(maxWidth);
    m_cy = static_cast<short>(maxHeight);
}

// Hot key.

CInternationalHotKey::CInternationalHotKey(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR value,
                                           int minWidth, const snap::Translator& translate)
    : CInternationalControl(widthPeer, heightPeer, 1024, translate), m_window(translate)
{
    SetName(name ? name : L"-1");
    m_className = HOTKEY_CLASSW;
    m_style |= WS_BORDER;
    ReadValue(value, m_virtualKey, m_modifiers);
    // The width is at least 50 and the height is fixed: a minWidth of 20 gives 50, one of 80 stays
    // 80.
    SetSize(static_cast<short>(std::max(minWidth, 50)), 14);
}

// Both results are cleared first, so text that cannot be parsed yields 0 and 0, which means no hot
// key.
void CInternationalHotKey::ReadValue(LPCWSTR text, WORD& virtualKey, WORD& flags)
{
    UINT modifiers = 0, key = 0;
    virtualKey = 0;
    flags = 0;
    if (!ParseHotKeyText(text, modifiers, key))
        return;
    virtualKey = static_cast<WORD>(key);
    // The hot key control numbers its modifier bits differently from the MOD_ flags: Alt is 1 as
    // MOD_ALT but 4 as HOTKEYF_ALT, so the bits must be converted.
    flags = CBaseHotKeyCtrl::ModToHotKeyFlags(modifiers);
}

void CInternationalHotKey::Attach(CInternationalDialog* dialog)
{
    CInternationalControl::Attach(dialog);
    if (!dialog || m_window.m_hWnd)
        return;
    if (m_window.SubclassWindow(GetItemWindow(dialog)))
        m_window.SetHotKeyChecked(m_virtualKey, m_modifiers);
}

void CInternationalHotKey::DataExchange(CDataExchange* dx)
{
    CInternationalControl::DataExchange(dx);
    // Works in the saving direction only; the starting value reaches the window in Attach.
    if (dx && dx->m_bSaveAndValidate && m_window.m_hWnd)
        m_window.GetHotKey(m_virtualKey, m_modifiers);
}

// Path.

CInternationalPath::CInternationalPath(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR value,
                                       int minWidth, const snap::Translator& translate)
    : CInternationalListLike(widthPeer, heightPeer, name, minWidth, 1), m_window(FALSE, translate)
{
    m_classAtom = kDialogClassEdit;
    m_style |= WS_BORDER | ES_AUTOHSCROLL;
    SetText(value, false);
}

void CInternationalPath::Measure(int scaleX, int scaleY, bool applyMinimum)
{
    CInternationalControl::Measure(scaleX, scaleY, applyMinimum);
    const SIZE line = MeasureLine(scaleX, scaleY);
    int cx = std::max<int>(line.cx, m_minWidth);
    int cy = line.cy;
    if (applyMinimum)
    {
        cx = std::max(cx, 50);
        cy = std::max(cy, 16);
    }
    m_cx = static_cast<short>(cx);
    m_cy = static_cast<short>(cy);
}

// Called after the flags are set in Attach and again after each exchange, which passes kFlags to
// the control anew. The browse settings are skipped when there is no browse structure, the button
// width is not.
void CInternationalPath::ApplySettings()
{
    if (BROWSEINFOW* info = m_window.GetBrowseInfo())
        info->ulFlags |= BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    m_window.SetButtonWidth(kButtonWidth);
}

void CInternationalPath::Attach(CInternationalDialog* dialog)
{
    CInternationalListLike::Attach(dialog);
    if (!dialog || m_window.m_hWnd)
        return;
    // The settings are applied only once the wrapper has its window and has accepted the flags.
    if (m_window.SubclassWindow(GetItemWindow(dialog)) && m_window.SetFlags(kFlags))
        ApplySettings();
}

void CInternationalPath::DataExchange(CDataExchange* dx)
{
    CInternationalListLike::DataExchange(dx);
    if (!dx)
        return;
    // The path is exchanged through the wrapper, not through ExchangeText as in the other fields
    // of this family.
    ExchangeFileEditCtrl(dx, static_cast<int>(GetCommandId()), m_window, kFlags);
    ApplySettings();
}
