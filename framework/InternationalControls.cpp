#include "framework/InternationalControls.h"

#include "framework/DialogFontDC.h"
#include "framework/DialogMeasure.h"
#include "framework/InternationalDialog.h"
#include "platform/mfc/Dialog.h"
#include "platform/win32/DialogTemplate.h"
#include "platform/win32/SystemMetrics.h"
#include "platform/win32/WinFormat.h"

#include <algorithm>
#include <cwchar>

namespace
{
constexpr DWORD kWsGroup = 0x00020000;
constexpr DWORD kWsVScroll = 0x00200000;
constexpr DWORD kWsHScroll = 0x00100000;
// GetSystemMetrics index of the menu check mark's width.
constexpr int kMenuCheckMetric = 71;

// Pixels to dialog units, rounded.
short RoundedUnits(int pixels, int scale)
{
    return static_cast<short>(DialogMulDiv(pixels, 1024, scale));
}

// Pixels to dialog units, truncated.
int TruncatedUnits(int pixels, int scale)
{
    return scale ? pixels * 1024 / scale : pixels;
}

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

std::wstring SelfName(const void* control)
{
    return snap::FormatWin(L"0x%08lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(control)));
}
} // namespace

// Static text.

CInternationalStatic::CInternationalStatic(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR text,
                                           int maxWidth, bool singleLine, int align, int size, COLORREF color,
                                           bool bold, bool italic, bool underline, int pointSize,
                                           LPCWSTR fontName)
    : CInternationalControl(widthPeer, heightPeer, maxWidth), m_singleLine(singleLine), m_color(color)
{
    m_classAtom = kDialogClassStatic;
    if (align == 1)
        m_style |= SS_CENTER;
    else if (align == 2)
        m_style |= SS_RIGHT;
    if (singleLine)
        m_maxWidth = 1024;
    else if (maxWidth == 0)
        m_maxWidth = GetDialogMeasurer().GetSystemMetrics(SM_CYSCREEN);
    const std::wstring given = name ? name : L"-1";
    SetName(given == L"-1" ? SelfName(this).c_str() : given.c_str());
    SetText(text, true);

    m_font = GuiFont();
    if (pointSize != 0)
        m_font.lfHeight = -DialogMulDiv(pointSize, GetDialogMeasurer().GetLogPixelsY(), 72);
    m_font.lfHeight = m_font.lfHeight * (size + 1) / 2;
    if (fontName && *fontName)
    {
        std::wcsncpy(m_font.lfFaceName, fontName, LF_FACESIZE - 1);
        m_font.lfFaceName[LF_FACESIZE - 1] = L'\0';
    }
    if (bold)
        m_font.lfWeight = FW_BOLD;
    m_font.lfItalic = italic ? 1 : 0;
    m_font.lfUnderline = underline ? 1 : 0;
}

CInternationalStatic::~CInternationalStatic()
{
    if (m_fontHandle)
        DeleteObject(m_fontHandle);
}

void CInternationalStatic::Measure(int scaleX, int scaleY, bool applyMinimum)
{
    CInternationalControl::Measure(scaleX, scaleY, applyMinimum);
    const UINT format = kMeasureWordBreak | (m_singleLine ? kMeasureSingleLine : 0);
    SIZE extent = GetDialogMeasurer().MeasureText(m_font, m_text, format, m_maxWidth);
    if (m_font.lfItalic)
        extent.cx += 3;
    m_cx = static_cast<short>(RoundedUnits(extent.cx, scaleX) + 2);
    m_cy = static_cast<short>(RoundedUnits(extent.cy, scaleY) + 2);
}

void CInternationalStatic::Attach(CInternationalDialog* dialog)
{
    CInternationalControl::Attach(dialog);
    if (!dialog)
        return;
    if (!m_fontHandle)
    {
        m_fontHandle = CreateFontIndirectW(&m_font);
        if (!m_fontHandle)
        {
            // A face that cannot be made falls back to the stock face.
            const LOGFONTW stock = GuiFont();
            std::wcsncpy(m_font.lfFaceName, stock.lfFaceName, LF_FACESIZE);
            m_fontHandle = CreateFontIndirectW(&m_font);
        }
    }
    dialog->SetItemFont(GetCommandId(), m_fontHandle, m_font);
}

// Push button.

CInternationalButton::CInternationalButton(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR text,
                                           bool def)
    : CInternationalControl(widthPeer, heightPeer, 1024)
{
    m_classAtom = kDialogClassButton;
    if (def)
        m_style |= BS_DEFPUSHBUTTON;
    SetName(name ? name : L"-1");
    SetText(text, true);
}

void CInternationalButton::Measure(int scaleX, int scaleY, bool applyMinimum)
{
    CInternationalControl::Measure(scaleX, scaleY, applyMinimum);
    const CDialogFontDC font(false, 1);
    const SIZE extent =
        GetDialogMeasurer().MeasureText(font.GetFont(), m_text, kMeasureWordBreak, m_maxWidth);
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
                                               bool checked, bool leftText)
    : CInternationalButton(widthPeer, heightPeer, name, text, false), m_checked(checked ? 1 : 0)
{
    m_style |= BS_AUTOCHECKBOX;
    if (leftText)
        m_style |= BS_LEFTTEXT;
}

void CInternationalCheckBox::Measure(int scaleX, int scaleY, bool applyMinimum)
{
    CInternationalControl::Measure(scaleX, scaleY, applyMinimum);
    const SIZE extent = GetDialogMeasurer().MeasureText(GuiFont(), m_text, kMeasureSingleLine, m_maxWidth);
    int cx = static_cast<int>((scaleX ? extent.cx * 1024.0 / scaleX : extent.cx) + 4.5);
    int cy = TruncatedUnits(extent.cy, scaleY) + 4;
    if (applyMinimum)
    {
        cx = std::max(cx, 50);
        cy = std::max(cy, 16);
    }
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
                                                     LPCWSTR text, int value, bool leftText)
    : CInternationalButton(widthPeer, heightPeer, name, text, false), m_value(value)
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
    int cx = TruncatedUnits(2 * measurer.GetSystemMetrics(kMenuCheckMetric) + extent.cx, scaleX) + 5;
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
    if (dx && (m_style & kWsGroup))
        DDX_Radio(dx, GetCommandId(), m_value);
}

// Text field.

CInternationalEdit::CInternationalEdit(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR value,
                                       int minWidth, int minHeight, bool readOnly)
    : CInternationalControl(widthPeer, heightPeer, 1024), m_minWidth(static_cast<short>(minWidth)),
      m_minHeight(static_cast<short>(minHeight))
{
    m_classAtom = kDialogClassEdit;
    m_style |= WS_BORDER | ES_AUTOHSCROLL;
    if (m_minHeight > 1)
        m_style |= kWsVScroll | kWsHScroll | ES_WANTRETURN | ES_AUTOVSCROLL | ES_MULTILINE;
    if (readOnly)
        m_style |= ES_READONLY;
    SetName(name ? name : L"-1");
    SetText(value, false);
}

void CInternationalEdit::Measure(int scaleX, int scaleY, bool applyMinimum)
{
    CInternationalControl::Measure(scaleX, scaleY, applyMinimum);
    const SIZE extent = GetDialogMeasurer().MeasureText(StockFont(DialogStockFont::System), L"MMMM",
                                                        kMeasureWordBreak, m_maxWidth);
    int cx = RoundedUnits(extent.cx, scaleX) + 2;
    const int line = RoundedUnits(extent.cy, scaleY) + 2;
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
