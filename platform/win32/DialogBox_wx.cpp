/*
 * Builds Win32 dialogs and their predefined controls out of wxWidgets windows on GTK. A dialog
 * template is parsed and checked, then becomes a frame with a panel and one wx widget per entry,
 * each registered under an HWND. From there DialogWndProc passes a dialog's messages to the
 * caller's procedure, ControlProc answers the control messages, and wx events come back to the
 * dialog as WM_COMMAND. Both sides meet in the maps g_dialogs and g_controls, keyed by HWND, which
 * are searched anew after calls that may run foreign code. Order matters in creation: font and
 * base units, then panel, then the dialog procedure, then background colour, controls, placement
 * and WM_INITDIALOG. A modal dialog adds a message loop on top, which EndDialog ends with the
 * result.
 */
#include "platform/win32/DialogBox.h"

#include "platform/win32/CString.h"
#include "platform/win32/Caret.h"
#include "platform/win32/CommonControls.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/EditLines.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/GdiFont.h"
#include "platform/win32/HotKeyField.h"
#include "platform/win32/Icon.h"
#include "platform/win32/Input.h"
#include "platform/win32/Keyboard.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/MessageLoop.h"
#include "platform/win32/Monitor.h"
#include "platform/win32/Mouse.h"
#include "platform/win32/Paint.h"
#include "platform/win32/Resource.h"
#include "platform/win32/SystemColors.h"
#include "platform/win32/SystemMetrics.h"
#include "platform/win32/TextExtent.h"
#include "platform/win32/WinFormat.h"
#include "platform/win32/WxWindowHandle.h"
#include "platform/win32/detail/DialogControls.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>
#include <map>
#include <memory>
#include <set>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/rawbmp.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

namespace
{
// KindOf picks the kind from the window class and, for buttons, from the type bits of the style:
// the one class Button yields five kinds here. MakeControl chooses the wx widget by it, and
// ControlProc uses it where two kinds share a message number.
enum class ControlKind
{
    PushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    Edit,
    Static,
    ListBox,
    ComboBox,
    ListView,
    TabStrip,
    Progress,
    OwnerButton,
    HotKey,
};

// Passed as the HDC of a WM_CTLCOLOR* message. It lives on the sender's stack and is listed in
// g_records just while the message is sent; SetControlColorText and SetControlColorTransparent
// write to it only when they find it there.
struct ColorRecord
{
    COLORREF text = 0;
    // Tells a text colour of 0, which is black, from no colour set at all.
    bool textSet = false;
    bool transparent = false;
};

// What a dialog procedure answers to WM_CTLCOLOR*, cast to HBRUSH. CreateSolidBrushOf makes it and
// g_brushes lists it until DeleteSolidBrush; an answer is dereferenced after it was found in that
// set, so 0 or TRUE as an answer does no harm.
struct Brush
{
    COLORREF color = 0;
};

// The layer's own record of a control, made by MakeControl once the window has its HWND. The
// entries of a dialog's items are erased when the dialog's frame is destroyed.
struct ControlState
{
    HWND dialog = nullptr;
    ControlKind kind = ControlKind::Static;
    // The style at creation. EM_SETREADONLY changes it together with GWL_STYLE; a style set
    // through SetWindowLongPtrW alone does not reach it, so code that must see later changes reads
    // GWL_STYLE.
    DWORD style = 0;
    wxWindow* wx = nullptr;
    LOGFONTW font{};
    // True for the controls of a dialog, which take its font, and after SetControlFont. While it
    // is false the hot-key field draws with the stock GUI font and GetControlFont answers false.
    bool hasFont = false;
    // The text last given by the program. What the user has typed or chosen since is in the
    // widget, where WM_GETTEXT looks first.
    std::wstring text;
    // The answer of the last WM_CTLCOLOR*: the text colour and the background to show.
    COLORREF textColor = 0;
    bool hasBackground = false;
    COLORREF background = 0;
    // The bitmap of an SS_BITMAP static (STM_SETIMAGE; the caller's).
    HBITMAP image = nullptr;
    // The picture of an SS_ICON static: the icon resource its text names, at the size of
    // an icon (SM_CXICON, 32 pixels).
    snap::ResourcePicture icon;
    // An owner-drawn button: the left button went down on it and is still held (tracking),
    // and the pointer is over it meanwhile (pressed).
    bool tracking = false;
    bool pressed = false;
    // A hot-key field's combination: the virtual key and its HOTKEYF_ flags.
    WORD hotKey = 0;
    WORD hotKeyFlags = 0;
};

// Made right after the dialog's window exists; the messages that CreateWindowExW itself sends find
// no entry and get the default handling.
struct DialogState
{
    // Null until the panel, font and base units are ready; until then DialogWndProc leaves the
    // messages to DefWindowProcW.
    DLGPROC proc = nullptr;
    LPARAM param = 0;
    LOGFONTW font{};
    // The pixels that 4 horizontal and 8 vertical dialog units take. With 8 x 16 a unit is 2
    // pixels wide and 2 high.
    SIZE base{8, 16};
    // Fills the frame's client area and is the wx parent of the controls; the frame owns it as its
    // child.
    wxPanel* panel = nullptr;
    // In the order of creation, which for a template is the order of its entries. Tab order and
    // the reach of radio groups follow from it.
    std::vector<HWND> items;
    // Set by RunDialogOfBytes after WM_INITDIALOG has run, so an EndDialog from within that
    // message finds it false and records just the result.
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    // From the brush answered to WM_CTLCOLORDLG. It colours the erased background and shows
    // through controls whose answer was transparent.
    bool hasBackground = false;
    COLORREF background = 0;
    // A child dialog: the dialog whose keys it takes. A dialog: its child dialogs, in the
    // order they were made.
    HWND host = nullptr;
    std::vector<HWND> pages;
    // The control of this dialog that had the focus last, for when the dialog is enabled again.
    HWND lastFocus = nullptr;
};

// A std::map keeps its elements in place while others come and go, so a reference to one entry
// stays good when a handler creates or destroys other controls.
std::map<HWND, ControlState> g_controls;
std::map<HWND, DialogState> g_dialogs;
// The addresses of the records that are out with a WM_CTLCOLOR* message at this moment; an HDC
// that is not among them is left alone.
std::set<ColorRecord*> g_records;
std::set<Brush*> g_brushes;
// The dialog being made: its controls are made before CreateWindowExW of the dialog has
// returned to CreateDialogIndirectParamW.
const wchar_t kDialogClass[] = L"#32770";

void Trace(const std::wstring& text)
{
    OutputDebugStringW((L"dialog: " + text + L"\n").c_str());
}

wxString Wx(const std::wstring& text)
{
    return wxString(text);
}

// wx reads "&" as the mnemonic mark and "&&" as one "&", as Windows does; without prefixes
// every "&" is doubled.
wxString Mnemonic(const std::wstring& text, bool noPrefix)
{
    if (!noPrefix)
        return Wx(text);
    // With prefixes off "A&B" turns into "A&&B", which wx shows as "A&B" again.
    std::wstring out;
    for (wchar_t c : text)
    {
        out.push_back(c);
        if (c == L'&')
            out.push_back(c);
    }
    return Wx(out);
}

// At 96 pixels per inch an lfHeight of -12 gives 12 * 72 / 96 = 9 points, and 0 counts as -13,
// which is 9.75 points. An lfHeight of 16 asks for a cell 16 pixels high instead.
wxFont WxFontOf(const LOGFONTW& font)
{
    // wx's pixel size is the cell height, which is what a positive lfHeight gives; a negative
    // one (or the default of 13) is the character height, which a point size at the screen's
    // resolution gives exactly, so that native labels are as wide as the text measure says.
    wxFontInfo info =
        font.lfHeight > 0
            ? wxFontInfo(wxSize(0, font.lfHeight))
            : wxFontInfo((font.lfHeight < 0 ? -font.lfHeight : 13) * 72.0 / snap::GetScreenLogPixelsY());
    info.FaceName(wxString(font.lfFaceName));
    // Weights below FW_BOLD (700) keep the normal weight: 600 is not shown bold.
    if (font.lfWeight >= FW_BOLD)
        info.Bold();
    if (font.lfItalic)
        info.Italic();
    if (font.lfUnderline)
        info.Underlined();
    return wxFont(info);
}

wxColour WxColour(COLORREF c)
{
    return wxColour(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The template's own font if it names one, else the desktop's GUI font. If that cannot be had
// either, the font comes back zeroed, and DialogBaseUnits falls back to units of its own.
LOGFONTW TemplateFont(const snap::DialogTemplateDescription& d)
{
    LOGFONTW font{};
    if (!d.hasFont || !snap::GetDesktopGuiFont(font))
    {
        if (!d.hasFont && snap::GetDesktopGuiFont(font))
            return font;
    }
    if (d.hasFont)
    {
        font = LOGFONTW{};
        const int dpi = snap::GetScreenLogPixelsY();
        // Points to pixels, rounded by the added 36, which is half of 72: 8 points at 96 pixels
        // per inch give (768 + 36) / 72 = 11, so lfHeight is -11. The minus sign marks a character
        // height, not a cell height.
        font.lfHeight = -static_cast<LONG>((d.pointSize * dpi + 36) / 72);
        font.lfWeight = d.weight ? d.weight : FW_NORMAL;
        font.lfItalic = d.italic;
        font.lfCharSet = d.charSet;
        // At most 31 characters are copied into the zeroed structure, so a long name is cut and
        // still ends in a null.
        std::wcsncpy(font.lfFaceName, d.faceName.c_str(), LF_FACESIZE - 1);
    }
    return font;
}

// GTK's own paddings and minimum heights exceed the small rectangles of dialog templates;
// the dialog's controls take a compact style so that they fit them.
void MakeCompact(wxWindow* window)
{
    // Built at the first call and then shared by the controls; it lives as long as the program.
    static GtkCssProvider* provider = []
    {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            css,
            "button, entry, combobox button, spinbutton { min-height: 0; "
            "min-width: 0; padding: 0px 2px; }"
            " checkbutton, radiobutton { min-height: 0; padding: 0; }"
            " check, radio { min-height: 12px; min-width: 12px; margin: 0 2px 0 0; }",
            -1, nullptr);
        return css;
    }();
    GtkWidget* widget = window->GetHandle();
    if (!widget)
        return;
    // A provider added to one style context applies to that widget alone, not to its children. So
    // the whole tree is walked: the button inside a combo box needs the style as much as the box.
    std::vector<GtkWidget*> pending{widget};
    while (!pending.empty())
    {
        GtkWidget* w = pending.back();
        pending.pop_back();
        // The application priority ranks above the theme's, which is what lets the smaller
        // paddings win.
        gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        if (GTK_IS_CONTAINER(w))
        {
            GList* children = gtk_container_get_children(GTK_CONTAINER(w));
            for (GList* c = children; c; c = c->next)
                pending.push_back(GTK_WIDGET(c->data));
            // The list belongs to the caller, the widgets in it do not.
            g_list_free(children);
        }
    }
}

// A Windows text field has no emoji chooser: GTK's (Ctrl+period, Ctrl+semicolon) is kept
// shut, so that those keys reach the field's procedure as plain keys.
void RefuseEmojiChooser(wxWindow* field)
{
    GtkWidget* widget = field->GetHandle();
    // A multi-line field is a scrolled window with the text view inside; the signal belongs to
    // that inner widget. A one-line field is the entry itself.
    if (widget && GTK_IS_SCROLLED_WINDOW(widget))
        widget = gtk_bin_get_child(GTK_BIN(widget));
    // The lookup gives 0 for a widget type without this signal, and connecting to it would then
    // fail with a warning.
    if (!widget || !g_signal_lookup("insert-emoji", G_OBJECT_TYPE(widget)))
        return;
    // The handler runs before GTK's default one, which opens the chooser, so stopping the emission
    // here keeps it shut.
    g_signal_connect(widget, "insert-emoji", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                         g_signal_stop_emission_by_name(w, "insert-emoji");
                     }),
                     nullptr);
}

// Asks the dialog for the control's colours (WM_CTLCOLOR*), as Windows does before drawing.
void AskColours(HWND control)
{
    // The answer goes into the control's state, and for most native widgets into the widget as
    // well. The dialog procedure runs inside this call, so callers look the control up again
    // afterwards.
    auto it = g_controls.find(control);
    if (it == g_controls.end())
        return;
    ControlState& state = it->second;
    UINT message = WM_CTLCOLORSTATIC;
    switch (state.kind)
    {
    case ControlKind::PushButton:
        message = WM_CTLCOLORBTN;
        break;
    case ControlKind::Edit:
        // As on Windows, a read-only edit asks with the message of a static.
        message = (state.style & ES_READONLY) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
        break;
    case ControlKind::ListBox:
    case ControlKind::ComboBox:
        message = WM_CTLCOLORLISTBOX;
        break;
    default:
        message = WM_CTLCOLORSTATIC;
    }
    // Listed before the message goes out and removed right after, since its address is good for no
    // longer than this call.
    ColorRecord record;
    g_records.insert(&record);
    const LRESULT answer = SendMessageW(state.dialog, message, reinterpret_cast<WPARAM>(&record),
                                        reinterpret_cast<LPARAM>(control));
    g_records.erase(&record);
    auto* brush = reinterpret_cast<Brush*>(answer);
    const auto dialog = g_dialogs.find(state.dialog);
    state.hasBackground = false;
    // The procedure may answer anything, so the pointer counts as a brush just when it is a listed
    // one. Its colour is copied, which lets the procedure delete the brush later.
    if (brush && g_brushes.count(brush))
    {
        state.hasBackground = true;
        state.background = brush->color;
    }
    // Transparent wins over the brush: if the procedure answers a white brush, but has set the
    // text background transparent on a dialog with a grey one, the control becomes grey.
    if (record.transparent && dialog != g_dialogs.end() && dialog->second.hasBackground)
    {
        state.hasBackground = true;
        state.background = dialog->second.background;
    }
    state.textColor = record.textSet ? record.text : RGB(0, 0, 0);
    // A static reads the colours from its state when it paints, and an edit keeps its native look;
    // the other widgets get them set here.
    if (state.kind != ControlKind::Static && state.kind != ControlKind::Edit && state.wx)
    {
        if (state.hasBackground)
            state.wx->SetBackgroundColour(WxColour(state.background));
        if (record.textSet)
            state.wx->SetForegroundColour(WxColour(state.textColor));
    }
}

// The bitmap's pixels into 32-bit pixels of width x height: at the top-left, or centred.
void DrawBitmap(HBITMAP bitmap, bool centred, uint8_t* pixels, int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // Without a buffer GetDIBits fills in the header alone, which gives the bitmap's size.
    if (!GetDIBits(nullptr, bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS))
        return;
    const int w = info.bmiHeader.biWidth;
    const int h = info.bmiHeader.biHeight < 0 ? -info.bmiHeader.biHeight : info.bmiHeader.biHeight;
    if (w <= 0 || h <= 0)
        return;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // A negative height asks for the rows from the top down, so that row 0 of the buffer is the
    // top row of the picture.
    info.bmiHeader.biHeight = -h;
    std::vector<uint8_t> bits(static_cast<size_t>(w) * h * 4);
    if (GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(h), bits.data(), &info, DIB_RGB_COLORS) != h)
        return;
    // A bitmap 32 wide in a static 100 wide starts at 34. One 100 wide in a static of 32 starts at
    // -34, and the bounds check below leaves its columns 34 to 65.
    const int left = centred ? (width - w) / 2 : 0;
    const int top = centred ? (height - h) / 2 : 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int tx = left + x, ty = top + y;
            if (tx < 0 || ty < 0 || tx >= width || ty >= height)
                continue;
            // Blue, green and red are copied and the fourth byte of the target stays: in a bitmap
            // it need not hold a usable alpha.
            std::memcpy(pixels + (static_cast<size_t>(ty) * width + tx) * 4,
                        &bits[(static_cast<size_t>(y) * w + x) * 4], 3);
        }
}

// The icon's pixels laid over 32-bit pixels of width x height by their alpha: at the
// top-left, or centred.
void DrawIconPicture(const snap::ResourcePicture& icon, bool centred, uint8_t* pixels, int width, int height)
{
    // An empty picture, or one whose bytes do not match its size, is not drawn; the loops below
    // index the bytes by width and height without further checks.
    if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() != size_t(icon.width) * icon.height * 4)
        return;
    const int left = centred ? (width - icon.width) / 2 : 0;
    const int top = centred ? (height - icon.height) / 2 : 0;
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x)
        {
            const int tx = left + x, ty = top + y;
            if (tx < 0 || ty < 0 || tx >= width || ty >= height)
                continue;
            const BYTE* from = &icon.rgba[(static_cast<size_t>(y) * icon.width + x) * 4];
            uint8_t* to = pixels + (static_cast<size_t>(ty) * width + tx) * 4;
            // The 127 added below rounds to the nearest value. White over black at alpha 128 gives
            // (255 * 128 + 127) / 255 = 128, and alpha 0 leaves the target as it was.
            const unsigned alpha = from[3];
            // The target is blue, green, red; the picture red, green, blue.
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<uint8_t>((from[2 - c] * alpha + to[c] * (255 - alpha) + 127) / 255);
        }
}

// An etched line: the shadow, and the highlight beside it (below a horizontal one, right of
// a vertical one), along the static's top or left edge.
void DrawEtchedLine(bool vertical, uint8_t* pixels, int width, int height)
{
    const COLORREF shades[] = {GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT)};
    for (int line = 0; line < 2; ++line)
    {
        const int length = vertical ? height : width;
        // A static one pixel thick has room for the shadow alone; going on would write past its
        // pixels.
        if (line >= (vertical ? width : height))
            break;
        for (int i = 0; i < length; ++i)
        {
            const int x = vertical ? line : i, y = vertical ? i : line;
            uint8_t* to = pixels + (static_cast<size_t>(y) * width + x) * 4;
            to[0] = GetBValue(shades[line]);
            to[1] = GetGValue(shades[line]);
            to[2] = GetRValue(shades[line]);
        }
    }
}

// SS_ETCHEDHORZ and SS_ETCHEDVERT are not among them: those are lines, drawn by DrawEtchedLine on
// the static's own background, while a frame shows the dialog beneath.
bool IsFrame(DWORD type)
{
    return type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME || type == SS_ETCHEDFRAME;
}

// A static drawn by the layer with the text measure of the dialogs.
class StaticText : public wxWindow
{
public:
    StaticText(wxWindow* parent, HWND* handle, const wxPoint& at, const wxSize& size)
        : wxWindow(parent, wxID_ANY, at, size, wxBORDER_NONE), m_handle(handle)
    {
        // Tells wx not to erase the background first. OnPaint covers the whole client area with
        // one bitmap, so nothing flickers.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &StaticText::OnPaint, this);
    }
    // Statics never take the focus, as on Windows.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

private:
    void OnPaint(wxPaintEvent& event)
    {
        // A subclass that paints the static itself has its WM_PAINT instead.
        if (snap::detail::HasPaintSurface(*m_handle))
        {
            // Skipped, the event goes on to the other handlers bound for this window.
            event.Skip();
            return;
        }
        wxPaintDC dc(this);
        const wxSize size = GetClientSize();
        if (size.x <= 0 || size.y <= 0)
            return;
        // Asked again at each paint, so a dialog that wants other colours just has to redraw the
        // static.
        AskColours(*m_handle);
        // Looked up after the colours were asked, because the dialog's procedure has run in
        // between and may have removed the control.
        const auto it = g_controls.find(*m_handle);
        if (it == g_controls.end())
            return;
        const ControlState& state = it->second;
        COLORREF back =
            RGB(GetParent()->GetBackgroundColour().Red(), GetParent()->GetBackgroundColour().Green(),
                GetParent()->GetBackgroundColour().Blue());
        if (state.hasBackground)
            back = state.background;
        // Four bytes a pixel in the order blue, green, red and 255, which the drawing helpers
        // expect.
        std::vector<uint8_t> pixels(static_cast<size_t>(size.x) * size.y * 4);
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            pixels[i] = GetBValue(back);
            pixels[i + 1] = GetGValue(back);
            pixels[i + 2] = GetRValue(back);
            pixels[i + 3] = 255;
        }
        const DWORD type = state.style & SS_TYPEMASK;
        // A frame draws only its outline: inside, what the dialog painted beneath shows.
        std::vector<uint32_t> beneath;
        const wxPoint at = GetPosition();
        if (IsFrame(type) && snap::detail::ReadBackingPixels(
                                 state.dialog, RECT{at.x, at.y, at.x + size.x, at.y + size.y}, beneath))
            for (size_t i = 0; i < beneath.size(); ++i)
            {
                pixels[4 * i] = static_cast<uint8_t>(beneath[i]);
                pixels[4 * i + 1] = static_cast<uint8_t>(beneath[i] >> 8);
                pixels[4 * i + 2] = static_cast<uint8_t>(beneath[i] >> 16);
            }
        // SS_LEFT, SS_CENTER and SS_RIGHT are 0, 1 and 2, so this one comparison picks the three
        // text types.
        if (type <= SS_RIGHT)
        {
            UINT format = kTextWordBreak;
            if (type == SS_CENTER)
                format |= kTextCenter;
            else if (type == SS_RIGHT)
                format |= kTextRight;
            if (state.style & SS_NOPREFIX)
                format |= kTextNoPrefix;
            snap::DrawTextLines(state.font, state.text, format, state.textColor, pixels.data(), size.x * 4,
                                size.x, size.y);
        }
        if (type == SS_BITMAP && state.image)
            DrawBitmap(state.image, (state.style & SS_CENTERIMAGE) != 0, pixels.data(), size.x, size.y);
        if (type == SS_ICON)
            DrawIconPicture(state.icon, (state.style & SS_CENTERIMAGE) != 0, pixels.data(), size.x, size.y);
        if (type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT)
            DrawEtchedLine(type == SS_ETCHEDVERT, pixels.data(), size.x, size.y);
        wxImage image(size.x, size.y, false);
        unsigned char* rgb = image.GetData();
        for (int i = 0; i < size.x * size.y; ++i)
        {
            // wxImage wants red, green, blue in three bytes, so the order is turned round and the
            // fourth byte dropped.
            rgb[3 * i] = pixels[4 * i + 2];
            rgb[3 * i + 1] = pixels[4 * i + 1];
            rgb[3 * i + 2] = pixels[4 * i];
        }
        dc.DrawBitmap(wxBitmap(image), 0, 0);
        // The outline goes on after the bitmap, which covers the whole area and would hide it.
        if (IsFrame(type))
        {
            dc.SetPen(
                wxPen(type == SS_BLACKFRAME ? *wxBLACK : (type == SS_WHITEFRAME ? *wxWHITE : *wxLIGHT_GREY)));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(0, 0, size.x, size.y);
        }
    }

    // Points at the cell that g_handleCells owns. It holds null until MakeControl has registered
    // the window, and a lookup with null finds no control.
    HWND* m_handle;
};

// Declared ahead because DrawThroughProcedure compares a window's current procedure with this
// address to see whether a subclass has replaced it.
LRESULT ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The hot-key field: painted by its procedure through the layer's window surface, keys
// delivered to its procedure; the keyboard is held while it has the focus.
class HotKeyField : public wxWindow
{
public:
    HotKeyField(wxWindow* parent, const wxPoint& at, const wxSize& size, bool border)
        : wxWindow(parent, wxID_ANY, at, size, border ? wxBORDER_SIMPLE : wxBORDER_NONE)
    {
        Bind(wxEVT_SET_FOCUS, &HotKeyField::OnFocus, this);
        Bind(wxEVT_KILL_FOCUS, &HotKeyField::OnFocusLost, this);
        Bind(wxEVT_LEFT_DOWN,
             [this](wxMouseEvent& event)
             {
                 SetFocus();
                 event.Skip();
             });
    }
    // Gives the keyboard back when the field is destroyed while it still has the focus; the grab
    // would otherwise outlive it.
    ~HotKeyField() override { Release(); }
    bool AcceptsFocus() const override { return IsEnabled(); }

private:
    void OnFocus(wxFocusEvent& event)
    {
        Hold();
        Refresh(false);
        event.Skip();
    }
    void OnFocusLost(wxFocusEvent& event)
    {
        Release();
        Refresh(false);
        event.Skip();
    }
    // An active keyboard grab of GTK's own connection: the keys keep reaching the focused
    // widget, and no passive grab of another client can take them meanwhile.
    void Hold()
    {
        GtkWidget* widget = GetHandle();
        // The grab is made on the top-level's window. There is none while the widget is not
        // realized, and then nothing is held.
        GdkWindow* window = widget ? gtk_widget_get_window(gtk_widget_get_toplevel(widget)) : nullptr;
        // A field that already holds the keyboard does not grab it a second time, so one Release
        // is enough.
        if (!window || m_seat)
            return;
        GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
        // The TRUE lets events go to the program's own windows as usual, which keeps the keys
        // coming to the focused widget. Failure is not fatal: the field works on without the grab.
        if (seat && gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_KEYBOARD, TRUE, nullptr, nullptr, nullptr,
                                  nullptr) == GDK_GRAB_SUCCESS)
            m_seat = seat;
        else
            OutputDebugStringW(L"hot-key field: the keyboard cannot be held\n");
    }
    void Release()
    {
        if (!m_seat)
            return;
        gdk_seat_ungrab(m_seat);
        m_seat = nullptr;
    }

    // Not null exactly while the grab is held.
    GdkSeat* m_seat = nullptr;
};

// The field's text: the keyboard's names of its modifiers and key.
std::wstring HotKeyText(WORD key, WORD flags)
{
    // The names follow the order of the table, not that of the flags: the letter K with
    // HOTKEYF_ALT and HOTKEYF_CONTROL reads as the names of Ctrl, Alt and K, joined by " + ". The
    // flag HOTKEYF_EXT asks for the name of the extended key.
    std::wstring text;
    const std::pair<WORD, UINT> modifiers[] = {
        {HOTKEYF_CONTROL, VK_CONTROL}, {HOTKEYF_SHIFT, VK_SHIFT}, {HOTKEYF_ALT, VK_MENU}};
    for (const auto& [flag, vk] : modifiers)
        if (flags & flag)
            text += snap::GetVirtualKeyName(vk, false) + L" + ";
    if (key)
        text += snap::GetVirtualKeyName(key, (flags & HOTKEYF_EXT) != 0);
    return text.empty() ? std::wstring(L"None") : text;
}

// The field's font selected into dc; the font made for it (to delete), or null.
HFONT SelectHotKeyFont(HDC dc, const ControlState& state, HGDIOBJ& old)
{
    // Without a font of its own the field uses the stock font, which must not be deleted; hence
    // the null result in that case.
    const HFONT font = state.hasFont ? CreateFontIndirectW(&state.font) : nullptr;
    old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    return font;
}

// As the system's field: while it has the focus, a caret as high as its font stands after
// the combination shown. make: the caret is made first (the focus came).
void PlaceHotKeyCaret(HWND window, const ControlState& state, bool make)
{
    // The caret belongs to the window with the focus, so a field without it must not move the
    // caret.
    if (GetFocus() != window)
        return;
    const HDC dc = GetDC(window);
    if (!dc)
        return;
    HGDIOBJ old = nullptr;
    const HFONT font = SelectHotKeyFont(dc, state, old);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const std::wstring shown = HotKeyText(state.hotKey, state.hotKeyFlags);
    SIZE extent{};
    GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
    // The old font goes back in first, because a font still selected into a device context cannot
    // be deleted.
    SelectObject(dc, old);
    if (font)
        DeleteObject(font);
    ReleaseDC(window, dc);
    RECT client{};
    GetClientRect(window, &client);
    // A new caret starts out hidden and has to be shown once. Later calls with make false just
    // move it.
    if (make && CreateCaret(window, nullptr, 1, metrics.tmHeight))
        ShowCaret(window);
    // The 2 is the left margin that PaintHotKeyField gives the text. In a client area 20 high a
    // font of 13 puts the caret at (20 - 13) / 2 = 3; a font taller than the field puts it at 0.
    SetCaretPos(2 + extent.cx, std::max(0, static_cast<int>(client.bottom - metrics.tmHeight) / 2));
}

// A key the field takes: its new combination and EN_CHANGE; false for keys it leaves alone.
bool TakeHotKey(HWND window, ControlState& state, UINT key)
{
    // A modifier alone is no combination, and Tab has to stay free to move the focus.
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_TAB || key == VK_SNAPSHOT)
        return false;
    WORD flags = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        flags |= HOTKEYF_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        flags |= HOTKEYF_CONTROL;
    if (GetKeyState(VK_MENU) < 0)
        flags |= HOTKEYF_ALT;
    // Pressed alone, Delete, Backspace and Space empty the field; with a modifier they are
    // combinations like other keys.
    if (!flags && (key == VK_DELETE || key == VK_BACK || key == VK_SPACE))
        key = 0;
    // With no key the flags are dropped too, so an emptied field reads "None" and not a lone
    // modifier.
    state.hotKey = static_cast<WORD>(key & 0xFF);
    state.hotKeyFlags = key ? flags : 0;
    InvalidateRect(window, nullptr, TRUE);
    PlaceHotKeyCaret(window, state, false);
    // Sent last, so that a dialog which asks HKM_GETHOTKEY in its handler reads the new
    // combination.
    SendMessageW(state.dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(window)), EN_CHANGE),
                 reinterpret_cast<LPARAM>(window));
    return true;
}

void PaintHotKeyField(HWND window, const ControlState& state)
{
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    const HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &client, back);
    DeleteObject(back);
    HGDIOBJ old = nullptr;
    const HFONT font = SelectHotKeyFont(dc, state, old);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT text = client;
    // The same margin of 2 that PlaceHotKeyCaret counts with; changing one alone would part the
    // caret from the text.
    text.left += 2;
    const std::wstring shown = HotKeyText(state.hotKey, state.hotKeyFlags);
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &text, DT_SINGLELINE | DT_VCENTER);
    SelectObject(dc, old);
    if (font)
        DeleteObject(font);
    EndPaint(window, &paint);
    // Comes after EndPaint, as it measures with a device context of its own. The text just drawn
    // may have another width than before, and the caret has to follow it.
    PlaceHotKeyCaret(window, state, false);
}

// A button that its parent draws (BS_OWNERDRAW): each paint is a WM_DRAWITEM on a device
// context of the button's size, whose pixels are then shown.
class OwnerDrawnButton : public wxWindow
{
public:
    OwnerDrawnButton(wxWindow* parent, HWND* handle, const wxPoint& at, const wxSize& size)
        : wxWindow(parent, wxID_ANY, at, size, wxBORDER_NONE), m_handle(handle)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &OwnerDrawnButton::OnPaint, this);
    }
    // It does nothing with keys; the focus that wx hands to a child of its window when the
    // window is activated goes to one that does.
    bool AcceptsFocus() const override { return false; }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        const wxSize size = GetClientSize();
        const auto it = g_controls.find(*m_handle);
        if (size.x <= 0 || size.y <= 0 || it == g_controls.end())
            return;
        const ControlState& state = it->second;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = size.x;
        // Negative for rows from the top down, so that the bits can be copied to the wxImage in
        // order.
        info.bmiHeader.biHeight = -size.y;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC memory = bitmap ? CreateCompatibleDC(nullptr) : nullptr;
        if (!memory)
        {
            if (bitmap)
                DeleteObject(bitmap);
            return;
        }
        HGDIOBJ old = SelectObject(memory, bitmap);
        UINT itemState = 0;
        if (state.pressed)
            itemState |= ODS_SELECTED;
        if (!IsEnabled())
            itemState |= ODS_DISABLED;
        if (HasFocus())
            itemState |= ODS_FOCUS;
        // The parent gets a memory device context of the button's size with its origin at 0, 0, so
        // it draws as if the button were alone. ODA_DRAWENTIRE fits, since the whole button is
        // drawn at each paint.
        DRAWITEMSTRUCT item{ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(*m_handle)),
                            0,          ODA_DRAWENTIRE,
                            itemState,  *m_handle,
                            memory,     RECT{0, 0, size.x, size.y},
                            0};
        SendMessageW(state.dialog, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        // The bitmap leaves the device context before that is deleted, and can then be deleted
        // itself.
        SelectObject(memory, old);
        DeleteDC(memory);
        wxImage image(size.x, size.y, false);
        unsigned char* rgb = image.GetData();
        const auto* pixels = static_cast<const uint8_t*>(bits);
        for (int i = 0; i < size.x * size.y; ++i)
        {
            rgb[3 * i] = pixels[4 * i + 2];
            rgb[3 * i + 1] = pixels[4 * i + 1];
            rgb[3 * i + 2] = pixels[4 * i];
        }
        // Not before the copy above: the memory behind bits belongs to the bitmap.
        DeleteObject(bitmap);
        dc.DrawBitmap(wxBitmap(image), 0, 0);
    }

    HWND* m_handle;
};

// The native button's press and click, for a button that draws nothing itself.
LRESULT OwnerButtonMouse(HWND window, ControlState& state, UINT message, LPARAM lParam)
{
    // Read as signed numbers, because with the capture the pointer may be left of or above the
    // button: a low word of 0xFFFF is -1, not 65535.
    const POINT at{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                   static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
    RECT client{};
    GetClientRect(window, &client);
    const bool inside = PtInRect(&client, at) != FALSE;
    switch (message)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        state.tracking = true;
        state.pressed = true;
        SetCapture(window);
        break;
    case WM_MOUSEMOVE:
        // Nothing changes while the pointer stays on one side of the edge, so the button is
        // redrawn just when it crosses it during a press.
        if (!state.tracking || inside == state.pressed)
            return 0;
        state.pressed = inside;
        break;
    case WM_LBUTTONUP:
    {
        if (!state.tracking)
            return 0;
        const bool click = state.pressed && inside;
        // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise be taken for a
        // press that was broken off. The click was worked out above from the state as it still
        // stood.
        state.tracking = false;
        state.pressed = false;
        ReleaseCapture();
        state.wx->Refresh(false);
        // The last step, after which the state is not touched again: the dialog may close itself
        // on this click.
        if (click)
            SendMessageW(state.dialog, WM_COMMAND,
                         MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(window)), BN_CLICKED),
                         reinterpret_cast<LPARAM>(window));
        return 0;
    }
    case WM_CAPTURECHANGED:
        // The capture went to another window during a press, so the press ends without a click.
        if (GetCapture() == window || !state.tracking)
            return 0;
        state.tracking = false;
        state.pressed = false;
        break;
    default:
        return 0;
    }
    state.wx->Refresh(false);
    return 0;
}
// Set when a combo box's WM_CHAR reached the control's own procedure: the character goes in.
bool g_charPassed = false;

// A control that GTK draws still gets WM_PAINT through its procedure, as on Windows: when a
// subclass paints it (BeginPaint in the procedure), its pixels replace the native look.
gboolean DrawThroughProcedure(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    const HWND handle = static_cast<HWND>(data);
    const auto it = g_controls.find(handle);
    // Without a subclass the procedure is still ControlProc, and FALSE lets GTK draw its native
    // look.
    if (it == g_controls.end() || !it->second.wx ||
        GetWindowLongPtrW(handle, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ControlProc))
        return FALSE;
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    wxWindow* parent = it->second.wx->GetParent();
    const wxColour face =
        parent ? parent->GetBackgroundColour() : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    std::vector<uint32_t> pixels;
    if (!snap::detail::PaintThroughProcedure(handle, width, height,
                                             RGB(face.Red(), face.Green(), face.Blue()), pixels))
        return FALSE;
    // The surface uses the memory of pixels without copying it, so it has to be destroyed before
    // the vector goes. In RGB24 a pixel takes 32 bits, which makes the row width * 4 bytes.
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24, width, height, width * 4);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(image);
    return TRUE;
}

// The HWND of a control is known only after the table has it; the static's paint reads it
// through this cell.
std::map<wxWindow*, std::unique_ptr<HWND>> g_handleCells;

// Makes the wx widget for a kind, registers it to get the HWND, then fills its state and binds its
// events. The parent is the panel of a dialog, or else the window itself, for controls made
// outside dialogs; the dialog's font, the entry in items and the focus tracking come just with a
// dialog. Returns null with ERROR_INVALID_WINDOW_HANDLE when the parent has no wx window.
HWND MakeControl(ControlKind kind, DWORD style, DWORD exStyle, const std::wstring& className,
                 const std::wstring& text, int x, int y, int width, int height, HWND dialog, int id)
{
    wxWindow* parentWx = nullptr;
    const auto owner = g_dialogs.find(dialog);
    if (owner != g_dialogs.end() && owner->second.panel)
        parentWx = owner->second.panel;
    else
        parentWx = snap::GetWxWindow(dialog);
    if (!parentWx)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const wxPoint at(x, y);
    // Negative sizes become 0, since wx reads -1 as "choose a default size".
    const wxSize size(std::max(width, 0), std::max(height, 0));
    // The widgets that draw themselves need the HWND, which does not exist before they do. They
    // get the address of this cell, and it is filled in after the registration.
    auto cell = std::make_unique<HWND>(nullptr);
    wxWindow* wx = nullptr;
    switch (kind)
    {
    case ControlKind::PushButton:
        wx = new wxButton(parentWx, wxID_ANY, Mnemonic(text, false), at, size, wxBU_EXACTFIT);
        break;
    case ControlKind::CheckBox:
        wx = new wxCheckBox(parentWx, wxID_ANY, Mnemonic(text, false), at, size,
                            (style & BS_LEFTTEXT) ? wxALIGN_RIGHT : 0);
        break;
    case ControlKind::RadioButton:
        // WS_GROUP starts a new group; the radio buttons made after it without that style join it
        // in wx.
        wx = new wxRadioButton(parentWx, wxID_ANY, Mnemonic(text, false), at, size,
                               (style & WS_GROUP) ? wxRB_GROUP : 0);
        break;
    case ControlKind::GroupBox:
        wx = new wxStaticBox(parentWx, wxID_ANY, Mnemonic(text, false), at, size);
        break;
    case ControlKind::Edit:
    {
        long wxStyle = 0;
        // This class becomes a multi-line field even without ES_MULTILINE.
        if (snap::CompareNoCase(className, L"RICHEDIT20W") == 0)
            wxStyle |= wxTE_RICH2 | wxTE_MULTILINE;
        if (style & ES_MULTILINE)
            wxStyle |= wxTE_MULTILINE | ((style & WS_HSCROLL) ? wxHSCROLL : 0);
        if (style & ES_PASSWORD)
            wxStyle |= wxTE_PASSWORD;
        if (style & ES_READONLY)
            wxStyle |= wxTE_READONLY;
        if (!(style & WS_BORDER))
            wxStyle |= wxBORDER_NONE;
        wx = new wxTextCtrl(parentWx, wxID_ANY, Wx(text), at, size, wxStyle);
        break;
    }
    case ControlKind::Static:
        wx = new StaticText(parentWx, cell.get(), at, size);
        break;
    case ControlKind::ListBox:
        // The two styles together are taken as the mark of a list with check boxes; either one
        // alone gives a plain list.
        if ((style & (LBS_OWNERDRAWFIXED | LBS_HASSTRINGS)) == (LBS_OWNERDRAWFIXED | LBS_HASSTRINGS))
            wx = new wxCheckListBox(parentWx, wxID_ANY, at, size);
        else
            wx = new wxListBox(parentWx, wxID_ANY, at, size);
        break;
    case ControlKind::ComboBox:
        // The template's height is the open list's; the closed box keeps its own.
        if ((style & CBS_TYPEMASK) == CBS_DROPDOWN)
            wx = new wxComboBox(parentWx, wxID_ANY, wxString(), at, wxSize(size.x, -1));
        else
            wx = new wxChoice(parentWx, wxID_ANY, at, wxSize(size.x, -1));
        break;
    case ControlKind::ListView:
    {
        // LVS_ICON 0, LVS_REPORT 1, LVS_SMALLICON 2, LVS_LIST 3; LVS_SINGLESEL 4.
        static const long views[] = {wxLC_ICON, wxLC_REPORT, wxLC_SMALL_ICON, wxLC_LIST};
        // A style whose low bits are 5 gives index 1, the report view, and the 4 adds single
        // selection.
        long wxStyle = views[style & 3] | ((style & 4) ? wxLC_SINGLE_SEL : 0);
        if (!(style & WS_BORDER))
            wxStyle |= wxBORDER_NONE;
        wx = new wxListCtrl(parentWx, wxID_ANY, at, size, wxStyle);
        break;
    }
    case ControlKind::TabStrip:
        wx = new wxNotebook(parentWx, wxID_ANY, at, size, (style & 0x200) ? wxNB_MULTILINE : 0);
        break;
    case ControlKind::Progress:
        wx = new wxGauge(parentWx, wxID_ANY, 100, at, size);
        break;
    case ControlKind::OwnerButton:
        wx = new OwnerDrawnButton(parentWx, cell.get(), at, size);
        break;
    case ControlKind::HotKey:
        wx = new HotKeyField(parentWx, at, size, (style & WS_BORDER) != 0);
        break;
    }
    // Before the sizing, so that the best height asked for a combo box already counts with the
    // compact paddings.
    MakeCompact(wx);
    // A drop-down list is as high as its field; the height asked for is the list's.
    const bool dropDown = kind == ControlKind::ComboBox;
    wx->SetSize(at.x, at.y, size.x, dropDown ? wx->GetBestSize().y : size.y);
    // The window answers messages from here on, but ControlProc hands them to DefWindowProcW until
    // g_controls has the entry made below.
    const HWND handle = snap::detail::RegisterControlWindow(wx, dialog, className.c_str(), style, exStyle, id,
                                                            &ControlProc, text.c_str());
    *cell = handle;
    // Moving the unique_ptr leaves the HWND itself where it is, so the address given to the widget
    // stays good.
    g_handleCells[wx] = std::move(cell);
    if (dropDown)
        snap::detail::SetListHeight(handle, size.y);
    if (kind == ControlKind::ListView || kind == ControlKind::TabStrip || kind == ControlKind::Progress)
        snap::detail::BindCommonControl(handle, dialog, id, wx);
    // Connected for the three native buttons, so that a subclass set later can take over their
    // painting. The handler finds out at each draw whether there is one.
    if (kind == ControlKind::PushButton || kind == ControlKind::CheckBox || kind == ControlKind::RadioButton)
        g_signal_connect(wx->GetHandle(), "draw", G_CALLBACK(DrawThroughProcedure), handle);
    ControlState& state = g_controls[handle];
    state.dialog = dialog;
    state.kind = kind;
    state.style = style;
    state.wx = wx;
    state.text = text;
    // An icon static's text names its icon (an ordinal as "#<number>"); none without one.
    if (kind == ControlKind::Static && (style & SS_TYPEMASK) == SS_ICON && !text.empty() &&
        !snap::LoadResourcePicture(nullptr, text.c_str(), RT_GROUP_ICON, 32, state.icon))
        Trace(L"no icon " + text);
    if (owner != g_dialogs.end())
    {
        state.font = owner->second.font;
        state.hasFont = true;
        wx->SetFont(WxFontOf(state.font));
        // Appended in the order of creation; KeyOrder and the radio groups depend on that.
        owner->second.items.push_back(handle);
        // Remembers the control for RestoreFocus. The dialog is looked up by its handle at the
        // time of the event, as it may be gone by then.
        wx->Bind(wxEVT_SET_FOCUS,
                 [handle, dialog](wxFocusEvent& event)
                 {
                     if (const auto d = g_dialogs.find(dialog); d != g_dialogs.end())
                         d->second.lastFocus = handle;
                     event.Skip();
                 });
    }
    wx->Bind(wxEVT_DESTROY,
             [wx](wxWindowDestroyEvent& event)
             {
                 // Destroy events also come up from child windows, and the cell must stay until
                 // this window itself goes.
                 if (event.GetWindow() == wx)
                     g_handleCells.erase(wx);
                 event.Skip();
             });
    // Sends the dialog a WM_COMMAND with the control's id in the low word and the code in the high
    // word. The control is looked up first, so an event that arrives after its entry was erased
    // sends nothing.
    auto notify = [handle, id](WORD code)
    {
        const auto it = g_controls.find(handle);
        if (it != g_controls.end())
            SendMessageW(it->second.dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code),
                         reinterpret_cast<LPARAM>(handle));
    };
    switch (kind)
    {
    case ControlKind::PushButton:
        // Raised by the user's clicks. BM_CLICK sends its own WM_COMMAND and does not come through
        // here.
        wx->Bind(wxEVT_BUTTON, [notify](wxCommandEvent&) { notify(BN_CLICKED); });
        break;
    case ControlKind::CheckBox:
        wx->Bind(wxEVT_CHECKBOX, [notify](wxCommandEvent&) { notify(BN_CLICKED); });
        break;
    case ControlKind::RadioButton:
        wx->Bind(wxEVT_RADIOBUTTON, [notify](wxCommandEvent&) { notify(BN_CLICKED); });
        break;
    case ControlKind::Edit:
        wx->Bind(wxEVT_TEXT, [notify](wxCommandEvent&) { notify(EN_CHANGE); });
        snap::detail::AllowFrame(handle);
        snap::detail::DeliverOwnKeys(handle, wx);
        RefuseEmojiChooser(wx);
        if (style & ES_NUMBER)
            wx->Bind(wxEVT_CHAR,
                     [](wxKeyEvent& event)
                     {
                         // Digits only; editing and navigation keys carry no character.
                         const wxChar c = event.GetUnicodeKey();
                         // Characters below 0x20, Delete and combinations with Ctrl pass, so
                         // editing and shortcuts go on working; a letter is dropped by not
                         // skipping the event.
                         if (c == WXK_NONE || c < 0x20 || c == WXK_DELETE || (c >= '0' && c <= '9') ||
                             event.ControlDown())
                             event.Skip();
                     });
        break;
    case ControlKind::HotKey:
        snap::detail::DrawnByLayer(handle);
        snap::detail::BindPaint(handle, wx);
        snap::detail::DeliverOwnKeys(handle, wx);
        break;
    case ControlKind::Static:
        // SS_NOTIFY may be added after the static was made (a link's subclass does).
        wx->Bind(wxEVT_LEFT_UP,
                 [handle, notify](wxMouseEvent& event)
                 {
                     if (GetWindowLongPtrW(handle, GWL_STYLE) & SS_NOTIFY)
                         notify(STN_CLICKED);
                     event.Skip();
                 });
        break;
    case ControlKind::ComboBox:
        // The two widgets report a selection with different events; the dialog gets the same
        // CBN_SELCHANGE from both.
        wx->Bind(dynamic_cast<wxComboBox*>(wx) ? wxEVT_COMBOBOX : wxEVT_CHOICE,
                 [notify](wxCommandEvent&) { notify(CBN_SELCHANGE); });
        if (dynamic_cast<wxComboBox*>(wx))
            wx->Bind(wxEVT_CHAR,
                     [handle](wxKeyEvent& event)
                     {
                         const wxChar c = event.GetUnicodeKey();
                         // Backspace (8) goes through the procedure as a character, as on Windows.
                         // Other control characters and combinations with Ctrl or Alt go straight
                         // to the widget.
                         if (c == WXK_NONE || (c < 32 && c != WXK_BACK) || event.ControlDown() ||
                             event.AltDown())
                         {
                             event.Skip();
                             return;
                         }
                         // The message runs through the subclasses down to ControlProc, which sets
                         // the flag again. If a subclass swallows the character the flag stays
                         // false, the event is not skipped, and nothing is typed.
                         g_charPassed = false;
                         SendMessageW(handle, WM_CHAR, static_cast<WPARAM>(c), 0);
                         if (g_charPassed)
                             event.Skip();
                     });
        break;
    default:
        break;
    }
    // WM_SETCURSOR, as Windows sends it before each mouse move: a procedure that answers
    // TRUE has set the cursor shown over this control alone.
    wx->Bind(wxEVT_MOTION,
             [handle, wx](wxMouseEvent& event)
             {
                 // The procedure sets the cursor with SetCursor, which is not tied to one control.
                 // Its choice is read off, the former cursor is put back, and the shape goes to
                 // this widget alone.
                 const HCURSOR before = GetCursor();
                 const LRESULT set = SendMessageW(handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(handle),
                                                  MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
                 const HCURSOR now = GetCursor();
                 if (now != before)
                     SetCursor(before);
                 snap::detail::SetWindowCursorShape(wx, set ? now : nullptr);
                 event.Skip();
             });
    // Hidden or disabled last, once the widget is complete; IsTabStop reads both from the widget.
    if (!(style & WS_VISIBLE))
        wx->Hide();
    if (style & WS_DISABLED)
        wx->Enable(false);
    // The first WM_CTLCOLOR* of a control therefore reaches the dialog procedure before
    // WM_INITDIALOG.
    AskColours(handle);
    return handle;
}

// Translates a class, given as an atom or as a name without regard to case, into a kind. An atom
// wins over the name. False, with kind left as it was, means an unknown class or a button type
// that has no widget here. Example: the name "BUTTON" with BS_AUTOCHECKBOX gives CheckBox.
bool KindOf(WORD atom, const std::wstring& name, DWORD style, ControlKind& kind)
{
    if (!atom)
    {
        // These classes have no atom in a template, so they are searched by name just when the
        // atom is 0.
        static const std::pair<const wchar_t*, ControlKind> common[] = {
            {L"richedit20w", ControlKind::Edit},
            {L"syslistview32", ControlKind::ListView},
            {L"systabcontrol32", ControlKind::TabStrip},
            {L"msctls_progress32", ControlKind::Progress},
            {HOTKEY_CLASSW, ControlKind::HotKey}};
        for (const auto& [n, k] : common)
            if (snap::CompareNoCase(name, n) == 0)
            {
                kind = k;
                return true;
            }
    }
    WORD cls = atom;
    if (!cls)
    {
        static const std::pair<const wchar_t*, WORD> names[] = {{L"button", kDialogClassButton},
                                                                {L"edit", kDialogClassEdit},
                                                                {L"static", kDialogClassStatic},
                                                                {L"listbox", kDialogClassListBox},
                                                                {L"combobox", kDialogClassComboBox}};
        for (const auto& [n, a] : names)
            if (snap::CompareNoCase(name, n) == 0)
                cls = a;
    }
    switch (cls)
    {
    case kDialogClassButton:
        // The mask cuts off flags such as BS_LEFTTEXT, which do not change the kind.
        switch (style & BS_TYPEMASK)
        {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            kind = ControlKind::PushButton;
            return true;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            kind = ControlKind::CheckBox;
            return true;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            kind = ControlKind::RadioButton;
            return true;
        case BS_GROUPBOX:
            kind = ControlKind::GroupBox;
            return true;
        case BS_OWNERDRAW:
            kind = ControlKind::OwnerButton;
            return true;
        default:
            return false;
        }
    case kDialogClassEdit:
        kind = ControlKind::Edit;
        return true;
    case kDialogClassStatic:
        kind = ControlKind::Static;
        return true;
    case kDialogClassListBox:
        kind = ControlKind::ListBox;
        return true;
    case kDialogClassComboBox:
        kind = ControlKind::ComboBox;
        return true;
    default:
        return false;
    }
}

// Asks about the class alone. A Button with a type that KindOf refuses is still predefined, so
// CreatePredefinedControl reports it as failed instead of leaving it to others.
bool IsPredefinedClass(WORD atom, const std::wstring& name)
{
    ControlKind kind{};
    // Any button type answers for the class itself.
    for (DWORD type : {BS_PUSHBUTTON})
        if (KindOf(atom, name, type, kind))
            return true;
    return false;
}

// The registered class name: the usual spelling for an atom, otherwise the name just as the caller
// or the template wrote it.
std::wstring ClassNameOf(WORD atom, const std::wstring& name)
{
    switch (atom)
    {
    case kDialogClassButton:
        return L"Button";
    case kDialogClassEdit:
        return L"Edit";
    case kDialogClassStatic:
        return L"Static";
    case kDialogClassListBox:
        return L"ListBox";
    case kDialogClassComboBox:
        return L"ComboBox";
    default:
        return name;
    }
}

// Serves both forms of the combo box through their common item interface; a widget without items
// gets CB_ERR.
LRESULT ComboMessage(wxWindow* wx, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* items = dynamic_cast<wxItemContainer*>(wx);
    if (!items)
        return CB_ERR;
    const int count = static_cast<int>(items->GetCount());
    const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    switch (message)
    {
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    {
        const wxString text = lParam ? Wx(reinterpret_cast<LPCWSTR>(lParam)) : wxString();
        // An index of -1 or one past the last item appends: inserting at 3 into three items gives
        // the new item index 3.
        if (message == CB_ADDSTRING || index < 0 || index >= count)
            return items->Append(text);
        return items->Insert(text, static_cast<unsigned>(index));
    }
    case CB_GETCOUNT:
        return count;
    case CB_GETCURSEL:
        // Without a selection wx answers -1, which is also CB_ERR, so the value can be returned as
        // it is.
        if (auto* choice = dynamic_cast<wxChoice*>(wx))
            return choice->GetSelection();
        return static_cast<wxComboBox*>(wx)->GetSelection();
    case CB_SETCURSEL:
        // An index out of range, -1 included, clears the selection and answers CB_ERR.
        if (index < 0 || index >= count)
        {
            items->SetSelection(wxNOT_FOUND);
            return CB_ERR;
        }
        items->SetSelection(index);
        return index;
    default:
        return CB_ERR;
    }
}

// The procedure that controls are registered with. A subclass sits in front of it and reaches it
// by calling on, so a message that arrives here was let through. The hot-key field's own messages
// come first, then those common to several kinds; what is left goes to the common controls, the
// line messages of an edit and at last DefWindowProcW. Widgets are told apart by dynamic_cast, so
// a message for another kind of control ends in a neutral answer.
LRESULT ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto it = g_controls.find(window);
    if (it == g_controls.end())
        return DefWindowProcW(window, message, wParam, lParam);
    ControlState& state = it->second;
    wxWindow* wx = state.wx;
    // The hot-key field's own messages; other classes use these numbers for theirs (a progress
    // bar's PBM_SETPOS is HKM_GETHOTKEY).
    if (state.kind == ControlKind::HotKey && message == HKM_SETHOTKEY)
    {
        // The low byte is the key and the high byte its flags: 0x0241 is the letter A with
        // HOTKEYF_CONTROL. No EN_CHANGE goes out, since the program made the change.
        state.hotKey = LOBYTE(LOWORD(wParam));
        state.hotKeyFlags = HIBYTE(LOWORD(wParam));
        InvalidateRect(window, nullptr, TRUE);
        PlaceHotKeyCaret(window, state, false);
        return 0;
    }
    if (state.kind == ControlKind::HotKey && message == HKM_GETHOTKEY)
        return MAKEWORD(state.hotKey, state.hotKeyFlags);
    if (state.kind == ControlKind::HotKey && message == WM_SETFOCUS)
    {
        PlaceHotKeyCaret(window, state, true);
        // Painted again with the focus: a subclass that paints places the caret itself.
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    if (state.kind == ControlKind::HotKey && message == WM_KILLFOCUS)
    {
        // The caret goes with the focus, if it is still this field's.
        if (HideCaret(window))
            DestroyCaret();
        return 0;
    }
    switch (message)
    {
    case WM_SETTEXT:
    {
        state.text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
        // ChangeValue raises no text event, in contrast to SetValue, so text set by the program
        // does not come back to the dialog as EN_CHANGE.
        if (auto* text = dynamic_cast<wxTextCtrl*>(wx))
            text->ChangeValue(Wx(state.text));
        else if (auto* combo = dynamic_cast<wxComboBox*>(wx))
            combo->ChangeValue(Wx(state.text));
        else if (state.kind == ControlKind::Static)
            wx->Refresh();
        else
            wx->SetLabel(Mnemonic(state.text, false));
        return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    {
        // Starts with the text last set and replaces it with the live one where the widget has an
        // editable or chosen text. wxComboBox is tested before wxChoice because under GTK it
        // derives from it.
        std::wstring text = state.text;
        if (auto* field = dynamic_cast<wxTextCtrl*>(wx))
            text = field->GetValue().ToStdWstring();
        else if (auto* combo = dynamic_cast<wxComboBox*>(wx))
            text = combo->GetValue().ToStdWstring();
        else if (auto* choice = dynamic_cast<wxChoice*>(wx))
            text = choice->GetStringSelection().ToStdWstring();
        if (message == WM_GETTEXTLENGTH)
            return static_cast<LRESULT>(text.size());
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        const size_t size = static_cast<size_t>(wParam);
        if (!buffer || size == 0)
            return 0;
        // The size counts the closing null: "Hello!" into a buffer of 5 copies "Hell" and answers
        // 4.
        const size_t n = std::min(text.size(), size - 1);
        text.copy(buffer, n);
        buffer[n] = L'\0';
        return static_cast<LRESULT>(n);
    }
    case BM_GETCHECK:
        if (auto* box = dynamic_cast<wxCheckBox*>(wx))
            return box->GetValue() ? BST_CHECKED : BST_UNCHECKED;
        if (auto* radio = dynamic_cast<wxRadioButton*>(wx))
        {
            return radio->GetValue() ? BST_CHECKED : BST_UNCHECKED;
        }
        return BST_UNCHECKED;
    case BM_SETCHECK:
        // A check box takes BST_CHECKED as set and other values as cleared. A radio button can
        // just be switched on here; wx switches off the others of its group.
        if (auto* box = dynamic_cast<wxCheckBox*>(wx))
            box->SetValue(wParam == BST_CHECKED);
        else if (auto* radio = dynamic_cast<wxRadioButton*>(wx); radio && wParam == BST_CHECKED)
            radio->SetValue(true);
        return 0;
    case BM_CLICK:
        // A disabled button ignores clicks, sent ones too.
        if (!wx->IsEnabled())
            return 0;
        // The state changes before the dialog is told, so a handler that asks BM_GETCHECK reads
        // the new one. SetValue raises no event, which leaves the WM_COMMAND below as the one
        // notification.
        if (state.kind == ControlKind::CheckBox)
        {
            auto* box = static_cast<wxCheckBox*>(wx);
            box->SetValue(!box->GetValue());
        }
        else if (state.kind == ControlKind::RadioButton)
            static_cast<wxRadioButton*>(wx)->SetValue(true);
        SendMessageW(state.dialog, WM_COMMAND,
                     MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(window)), BN_CLICKED),
                     reinterpret_cast<LPARAM>(window));
        return 0;
    case WM_SETFONT:
    {
        LOGFONTW description{};
        // The description is read out of the font and kept, so the control does not depend on the
        // font object afterwards. A null or unreadable font leaves the current one in place.
        if (wParam && GetObjectW(reinterpret_cast<HGDIOBJ>(wParam), sizeof description, &description))
            snap::SetControlFont(window, reinterpret_cast<HFONT>(wParam), description);
        return 0;
    }
    case EM_SETLIMITTEXT:
        // For wx a length of 0 means no limit.
        if (auto* field = dynamic_cast<wxTextCtrl*>(wx))
            field->SetMaxLength(static_cast<unsigned long>(wParam));
        return 0;
    case EM_SETREADONLY:
    {
        auto* field = dynamic_cast<wxTextCtrl*>(wx);
        if (!field)
            return FALSE;
        field->SetEditable(wParam == 0);
        // Both copies of the style change together: AskColours reads this one to choose the
        // message, other code reads GWL_STYLE.
        state.style = wParam ? (state.style | ES_READONLY) : (state.style & ~ES_READONLY);
        SetWindowLongPtrW(window, GWL_STYLE,
                          wParam ? (GetWindowLongPtrW(window, GWL_STYLE) | ES_READONLY)
                                 : (GetWindowLongPtrW(window, GWL_STYLE) & ~LONG_PTR(ES_READONLY)));
        return TRUE;
    }
    case EM_GETSEL:
    {
        long from = 0, to = 0;
        if (auto* field = dynamic_cast<wxTextCtrl*>(wx))
            field->GetSelection(&from, &to);
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(from);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(to);
        // Holds just the low 16 bits of each end: a selection from 2 to 5 answers 0x00050002. The
        // pointers in wParam and lParam, if given, receive the full numbers.
        return MAKELONG(static_cast<WORD>(from), static_cast<WORD>(to));
    }
    case EM_SETSEL:
        if (auto* field = dynamic_cast<wxTextCtrl*>(wx))
        {
            const long from = static_cast<long>(static_cast<int>(wParam));
            const long to = static_cast<long>(static_cast<int>(lParam));
            const long end = field->GetLastPosition();
            // A negative start drops the selection and leaves the caret where it is. A negative
            // end means the end of the text, so 0 and -1 select everything; positions past the end
            // are cut, so in ten characters 3 to 50 selects 3 to 10.
            if (from < 0)
                field->SetInsertionPoint(field->GetInsertionPoint());
            else
                field->SetSelection(std::min(from, end), to < 0 ? end : std::min(to, end));
        }
        return 0;
    case EM_SCROLLCARET:
        // A one-line field keeps its caret in view by itself; moving there would drop the
        // selection.
        if (auto* field = dynamic_cast<wxTextCtrl*>(wx); field && field->IsMultiLine())
            field->ShowPosition(field->GetInsertionPoint());
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_CAPTURECHANGED:
        if (state.kind == ControlKind::OwnerButton)
            return OwnerButtonMouse(window, state, message, lParam);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Must come before TakeHotKey, which refuses Tab, for the key would then end in
        // DefWindowProcW.
        if (state.kind == ControlKind::HotKey && wParam == VK_TAB && message == WM_KEYDOWN)
        {
            // Outside dialogs (whose Tab order comes first) the field hands the focus on itself.
            wx->Navigate(GetKeyState(VK_SHIFT) < 0 ? wxNavigationKeyEvent::IsBackward
                                                   : wxNavigationKeyEvent::IsForward);
            return 0;
        }
        // A key the field refuses, such as a lone modifier, goes on to the default handling.
        if (state.kind == ControlKind::HotKey && TakeHotKey(window, state, static_cast<UINT>(wParam)))
            return 0;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_PAINT:
        if (state.kind != ControlKind::HotKey)
            return DefWindowProcW(window, message, wParam, lParam);
        PaintHotKeyField(window, state);
        return 0;
    case STM_SETIMAGE:
    {
        if (state.kind != ControlKind::Static || wParam != IMAGE_BITMAP)
            return 0;
        // The layer does not delete the old bitmap but hands it back, as both belong to the
        // caller.
        const HBITMAP previous = state.image;
        state.image = reinterpret_cast<HBITMAP>(lParam);
        wx->Refresh();
        return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETIMAGE:
        return wParam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(state.image) : 0;
    case LB_ADDSTRING:
        // A list with check boxes is a wxListBox too, so the LB_ messages serve both forms.
        if (auto* list = dynamic_cast<wxListBox*>(wx))
            return static_cast<LRESULT>(list->Append(Wx(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"")));
        return LB_ERR;
    case LB_SETCURSEL:
        if (auto* list = dynamic_cast<wxListBox*>(wx))
        {
            const int index = static_cast<int>(wParam);
            if (index < 0 || static_cast<unsigned>(index) >= list->GetCount())
            {
                list->SetSelection(wxNOT_FOUND);
                return LB_ERR;
            }
            list->SetSelection(index);
            return index;
        }
        return LB_ERR;
    case LB_GETCURSEL:
        if (auto* list = dynamic_cast<wxListBox*>(wx))
            return list->GetSelection() == wxNOT_FOUND ? LB_ERR : list->GetSelection();
        return LB_ERR;
    case LB_GETCOUNT:
        if (auto* list = dynamic_cast<wxListBox*>(wx))
            return static_cast<LRESULT>(list->GetCount());
        return LB_ERR;
    case snap::LB_SETCHECKSTATE:
    case snap::LB_GETCHECKSTATE:
        // An index of -1 arrives as a huge unsigned number and fails the comparison, so it gets
        // LB_ERR like others out of range. Setting a check answers the state afterwards.
        if (auto* checks = dynamic_cast<wxCheckListBox*>(wx); checks && wParam < checks->GetCount())
        {
            const unsigned index = static_cast<unsigned>(wParam);
            if (message == snap::LB_SETCHECKSTATE)
                checks->Check(index, lParam != 0);
            return checks->IsChecked(index) ? 1 : 0;
        }
        return LB_ERR;
    case WM_CHAR:
        // Getting here means that no subclass has swallowed the character; the key handler of the
        // combo box reads the flag right after its SendMessageW.
        g_charPassed = true;
        return 0;
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_GETCOUNT:
    case CB_GETCURSEL:
    case CB_SETCURSEL:
        return ComboMessage(wx, message, wParam, lParam);
    default:
    {
        LRESULT answer = 0;
        // Asked before the edit's line messages, because the numbers of class messages are
        // meaningful per class.
        if (snap::detail::AnswerCommonControlMessage(window, wx, message, wParam, lParam, answer))
            return answer;
        // The message first: on the way out (WM_DESTROY) the wx control is gone already.
        if (snap::IsEditLineMessage(message))
            if (auto* field = dynamic_cast<wxTextCtrl*>(wx))
                return snap::AnswerEditLineMessage(
                    field->GetValue().ToStdWstring(),
                    static_cast<size_t>(std::max(0L, field->GetInsertionPoint())), message, wParam, lParam);
        return DefWindowProcW(window, message, wParam, lParam);
    }
    }
}

// The control's own visibility and state: while WM_INITDIALOG runs, the dialog is still
// hidden, and its first tab stop must be found all the same.
bool IsTabStop(HWND control)
{
    const auto it = g_controls.find(control);
    if (it == g_controls.end() || !it->second.wx)
        return false;
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    // IsShown and IsThisEnabled look at the control alone and not at its parents, unlike
    // IsWindowVisible.
    return (style & WS_TABSTOP) && it->second.wx->IsShown() && it->second.wx->IsThisEnabled();
}

// Holds for both types of radio button, as KindOf gives them the same kind.
bool IsAutoRadio(HWND control)
{
    const auto it = g_controls.find(control);
    return it != g_controls.end() && it->second.kind == ControlKind::RadioButton;
}

// Tells the dialog of a click without going through the button, so control may be null: Return can
// report IDOK in a dialog that has no such button.
void Press(HWND dialog, HWND control, int id)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
}

// Searches just the dialog's own items, not those of its pages, and goes by the style the button
// was made with.
HWND DefaultButton(HWND dialog)
{
    const auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end())
        return nullptr;
    for (HWND item : it->second.items)
    {
        const auto c = g_controls.find(item);
        if (c != g_controls.end() && c->second.kind == ControlKind::PushButton &&
            (c->second.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return item;
    }
    return nullptr;
}

// The controls whose keys the dialog handles, in Tab order: those of its shown child dialogs
// (a sheet's page, before the sheet's own buttons), then its own.
std::vector<HWND> KeyOrder(HWND dialog)
{
    std::vector<HWND> order;
    const auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end())
        return order;
    // Calls itself for each shown page, so pages within pages are covered. A sheet with OK and
    // Cancel around a page with fields a and b gives a, b, OK, Cancel.
    for (HWND page : it->second.pages)
        if (IsWindowVisible(page))
        {
            const std::vector<HWND> inner = KeyOrder(page);
            order.insert(order.end(), inner.begin(), inner.end());
        }
    order.insert(order.end(), it->second.items.begin(), it->second.items.end());
    return order;
}

// The control of order that holds the keyboard focus, or null.
HWND FocusedControl(const std::vector<HWND>& order)
{
    wxWindow* focused = wxWindow::FindFocus();
    if (!focused)
        return nullptr;
    for (HWND item : order)
    {
        const auto c = g_controls.find(item);
        // The focus may sit on a window inside the control, as with widgets made of several parts.
        if (c != g_controls.end() && c->second.wx &&
            (c->second.wx == focused || c->second.wx->IsDescendant(focused)))
            return item;
    }
    return nullptr;
}

// The next tab stop of order after from (backward: before it), going round; from outside
// order: the first (backward: the last). Null when order has none.
HWND NextTabStop(const std::vector<HWND>& order, HWND from, bool backward)
{
    const size_t n = order.size();
    const auto at = std::find(order.begin(), order.end(), from);
    // From outside the order the start is chosen so that the first step lands on an end: forward
    // from n - 1 to 0, backward from 0 to n - 1. With an empty order the loop does not run and
    // start is not used.
    size_t start = at == order.end() ? (backward ? 0 : n - 1) : static_cast<size_t>(at - order.begin());
    for (size_t step = 1; step <= n; ++step)
    {
        // With four controls forward from 3 goes to (3 + 1) % 4 = 0 and backward from 0 to (0 + 4
        // - 1) % 4 = 3. The last step comes back to the start itself, so a lone tab stop finds
        // itself.
        const size_t i = backward ? (start + n - step % n) % n : (start + step) % n;
        // IsTabStop judges the control by itself; IsWindowEnabled adds what it cannot see, such as
        // a page that is disabled as a whole.
        if (IsTabStop(order[i]) && IsWindowEnabled(order[i]))
            return order[i];
    }
    return nullptr;
}

// The dialog that a control belongs to (its own, also inside a child dialog).
HWND DialogOfControl(HWND control, HWND fallback)
{
    const auto c = g_controls.find(control);
    return c != g_controls.end() && c->second.dialog ? c->second.dialog : fallback;
}

// Keys of the dialog: Tab order, radio groups, Return and Esc.
void OnDialogKey(HWND dialog, wxKeyEvent& event)
{
    // Runs on the char hook of the top-level frame, before the focused control sees the key.
    // Returning without Skip uses the key up; Skip passes it on to the control.
    const auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end())
    {
        event.Skip();
        return;
    }
    const std::vector<HWND> order = KeyOrder(dialog);
    const HWND focus = FocusedControl(order);
    const int key = event.GetKeyCode();
    // With Ctrl or Alt the key is no step in the Tab order and is passed on.
    if (key == WXK_TAB && !event.ControlDown() && !event.AltDown())
    {
        // The key is used up even if there is no control to go to.
        if (order.empty())
            return;
        if (const HWND next = NextTabStop(order, focus, event.ShiftDown()))
            SetFocus(next);
        return;
    }
    if (key == WXK_ESCAPE)
    {
        // Sent whether or not a Cancel button exists, the same as an unhandled WM_CLOSE; what it
        // means is for the procedure to decide.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return;
    }
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
    {
        if (focus)
        {
            const auto c = g_controls.find(focus);
            // An edit with ES_WANTRETURN keeps Return for its text; other edits let it press the
            // default button.
            if (c != g_controls.end() && c->second.kind == ControlKind::Edit &&
                (c->second.style & ES_WANTRETURN))
            {
                event.Skip();
                return;
            }
            // A focused push button is pressed rather than the default one. The message goes to
            // the button's own dialog, which can be a page and not the dialog that took the key.
            if (c != g_controls.end() && c->second.kind == ControlKind::PushButton)
            {
                Press(DialogOfControl(focus, dialog), focus, GetDlgCtrlID(focus));
                return;
            }
        }
        // A disabled default button uses up the key without effect. Just when there is no default
        // button at all does the dialog get IDOK.
        const HWND button = DefaultButton(dialog);
        if (button && IsWindowEnabled(button))
            Press(dialog, button, GetDlgCtrlID(button));
        else if (!button)
            Press(dialog, GetDlgItem(dialog, IDOK), IDOK);
        return;
    }
    const bool forward = key == WXK_DOWN || key == WXK_RIGHT;
    const bool backward = key == WXK_UP || key == WXK_LEFT;
    if ((forward || backward) && focus && IsAutoRadio(focus))
    {
        // The group: from its WS_GROUP start up to the next one, in the radio's own dialog.
        const std::vector<HWND>& items = g_dialogs[DialogOfControl(focus, dialog)].items;
        const auto self = std::find(items.begin(), items.end(), focus);
        auto first = self;
        // Goes back while the button before it is a radio button too, and stops on the one with
        // WS_GROUP.
        while (first != items.begin() && !(GetWindowLongPtrW(*first, GWL_STYLE) & WS_GROUP) &&
               IsAutoRadio(*std::prev(first)))
            --first;
        auto last = self + 1;
        while (last != items.end() && IsAutoRadio(*last) && !(GetWindowLongPtrW(*last, GWL_STYLE) & WS_GROUP))
            ++last;
        const size_t count = static_cast<size_t>(last - first);
        const size_t index = static_cast<size_t>(self - first);
        // Goes round within the group: of three buttons Down from index 2 gives (2 + 1) % 3 = 0,
        // and Up from 0 gives (0 + 3 - 1) % 3 = 2.
        const HWND target =
            *(first + static_cast<long>(forward ? (index + 1) % count : (index + count - 1) % count));
        SetFocus(target);
        // The click checks the button and tells its dialog, so moving with the arrows also
        // selects.
        SendMessageW(target, BM_CLICK, 0, 0);
        return;
    }
    event.Skip();
}

// A dialog enabled again (a page after its work, an owner after its modal dialog) whose
// top-level dialog has the focus on none of its controls any more: the focus goes back to the
// control that had it last, else to the dialog's first tab stop.
void RestoreFocus(HWND dialog)
{
    HWND top = dialog;
    // Climbs from a page to the dialog around it until one has no host.
    for (auto at = g_dialogs.find(top); at != g_dialogs.end() && at->second.host; at = g_dialogs.find(top))
        top = at->second.host;
    // Looks over the whole top-level dialog, so enabling one page does not take the focus from a
    // control that works elsewhere in it.
    if (const HWND focus = FocusedControl(KeyOrder(top)); focus && IsWindowEnabled(focus))
        return;
    const std::vector<HWND> order = KeyOrder(dialog);
    const HWND last = g_dialogs[dialog].lastFocus;
    HWND target = nullptr;
    // A control that is gone, or was never recorded, is not in the order, so it is not asked for
    // its state.
    if (std::find(order.begin(), order.end(), last) != order.end() && IsWindowEnabled(last) &&
        IsWindowVisible(last))
        target = last;
    else
        target = NextTabStop(order, nullptr, false);
    if (target)
        SetFocus(target);
}

// Runs the caller's dialog procedure first and acts itself when that answers 0. A nonzero answer
// just means "handled"; the message's result is then read from DWLP_MSGRESULT.
LRESULT DialogWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto it = g_dialogs.find(window);
    if (it == g_dialogs.end() || !it->second.proc)
        return DefWindowProcW(window, message, wParam, lParam);
    const INT_PTR handled = it->second.proc(window, message, wParam, lParam);
    // For these messages the answer itself is the result: the brush here, and the wish about the
    // focus for WM_INITDIALOG below. They must not go through DWLP_MSGRESULT.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        return handled;
    if (message == WM_INITDIALOG)
        return handled;
    if (handled)
        return GetWindowLongPtrW(window, DWLP_MSGRESULT);
    switch (message)
    {
    // Closing the window does not destroy it: it becomes a Cancel command, and the procedure
    // decides whether to end the dialog.
    case WM_CLOSE:
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
        return 0;
    case WM_ENABLE:
        // The dialog is looked up again, since the procedure has run and may have destroyed it.
        if (wParam && g_dialogs.count(window))
            RestoreFocus(window);
        return 0;
    case WM_COMMAND:
        return 0;
    case WM_PAINT:
    {
        // Begin and end with no drawing between them mark the window as painted, so that the
        // message is not sent over and over.
        PAINTSTRUCT paint{};
        if (BeginPaint(window, &paint))
            EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
    {
        // The brush of WM_CTLCOLORDLG, else the face colour of the toolkit's dialogs.
        const wxColour face = it->second.panel ? it->second.panel->GetBackgroundColour()
                                               : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
        const HBRUSH brush = CreateSolidBrush(
            it->second.hasBackground ? it->second.background : RGB(face.Red(), face.Green(), face.Blue()));
        RECT client{};
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        DeleteObject(brush);
        // Nonzero says that the background is erased.
        return 1;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Registers the class once for the program. After a failure the flag stays false and the next
// dialog tries again.
void RegisterDialogClass()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &DialogWndProc;
    wc.lpszClassName = kDialogClass;
    registered = RegisterClassExW(&wc) != 0;
}

// Multiplies and divides with halves rounded away from zero: 7 * 6 / 4 = 10.5 becomes 11, and -7
// gives -11. The product is made in 64 bits so that it cannot overflow.
int Scale(int value, int base, int divisor)
{
    const long long product = static_cast<long long>(value) * base;
    return static_cast<int>(product >= 0 ? (product + divisor / 2) / divisor
                                         : -((-product + divisor / 2) / divisor));
}
} // namespace

namespace snap::detail
{
// Null for a window that is no dialog, and for a dialog whose panel is not made yet.
wxWindow* DialogPanel(HWND dialog)
{
    const auto it = g_dialogs.find(dialog);
    return it != g_dialogs.end() ? it->second.panel : nullptr;
}

// The result says two things. With *handled false the class is none of ours and the caller may
// look elsewhere; with *handled true a null return is a failure. The name counts only when no atom
// is given, and a null text makes an empty one.
HWND CreatePredefinedControl(DWORD exStyle, LPCWSTR className, WORD atom, LPCWSTR text, DWORD style, int x,
                             int y, int width, int height, HWND parent, int id, bool* handled)
{
    const std::wstring name = className && !atom ? className : L"";
    *handled = IsPredefinedClass(atom, name);
    if (!*handled)
        return nullptr;
    ControlKind kind{};
    if (!KindOf(atom, name, style, kind))
    {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    return MakeControl(kind, style, exStyle, ClassNameOf(atom, name), text ? text : L"", x, y, width, height,
                       parent, id);
}
} // namespace snap::detail

namespace
{

// The bytes of a dialog resource of the program; nullptr with the lookup's error (and the
// cause in the debug output) when there is none.
const void* DialogResource(HINSTANCE instance, LPCWSTR name, size_t& size)
{
    const HRSRC found = FindResourceW(instance, name, RT_DIALOG);
    const void* bytes = found ? LockResource(LoadResource(instance, found)) : nullptr;
    if (!bytes)
    {
        // Read before the trace, which may change the last error, and set again after it. A lookup
        // that left no error gets ERROR_RESOURCE_NAME_NOT_FOUND.
        const DWORD error = GetLastError();
        Trace(IS_INTRESOURCE(name) ? snap::FormatWin(L"no dialog resource %u",
                                                     static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)))
                                   : snap::FormatWin(L"no dialog resource %s", name));
        SetLastError(error ? error : ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    size = SizeofResource(instance, found);
    return bytes;
}
// The work area of the monitor that holds the window (the primary's without one).
RECT WorkAreaOf(HWND window)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // If the monitor cannot be asked, the whole primary screen is used, taskbar included.
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info))
        return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return info.rcWork;
}

// Where Windows puts a new top-level dialog, before WM_INITDIALOG: with DS_CENTER centred on a
// visible owner, else on the work area of the owner's monitor; otherwise at the template's
// place in dialog units from the owner's client area (from the screen's corner with
// DS_ABSALIGN or without an owner). Either way moved inside the work area where it sticks out.
void PlaceDialog(HWND dialog, const snap::DialogTemplateDescription& d, HWND owner)
{
    if (d.style & DS_CENTER)
    {
        snap::CentreOnOwner(dialog, owner);
        return;
    }
    RECT frame{};
    if (!GetWindowRect(dialog, &frame))
        return;
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const RECT area = WorkAreaOf(owner ? owner : dialog);
    // A rectangle without extent: only the corner has to be turned from dialog units into pixels.
    RECT at{d.x, d.y, d.x, d.y};
    MapDialogRect(dialog, &at);
    POINT origin{0, 0};
    if (owner && !(d.style & DS_ABSALIGN))
        ClientToScreen(owner, &origin);
    // On a work area from 0 to 1920 a dialog 400 wide wanted at 1700 moves to 1520. If it is wider
    // than the area, the outer max wins and its left edge stays in view.
    const int x = std::max<int>(area.left, std::min<int>(origin.x + at.left, area.right - width));
    const int y = std::max<int>(area.top, std::min<int>(origin.y + at.top, area.bottom - height));
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Makes the dialog and its controls and sends WM_INITDIALOG; modal and modeless dialogs and pages
// go through here. Returns null if the template cannot be read, names an unknown class, a window
// cannot be made, or the procedure destroys the dialog during WM_INITDIALOG. With forceChild a
// template without WS_CHILD is a child dialog too, provided there is a parent.
HWND CreateDialogOfBytes(const void* dialogTemplate, size_t size, HWND parent, DLGPROC proc, LPARAM param,
                         bool forceChild = false)
{
    snap::DialogTemplateDescription d;
    if (!snap::ParseDialogTemplate(static_cast<const BYTE*>(dialogTemplate), size, d))
    {
        Trace(L"the template cannot be read");
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // Checked in full before a window exists, so that an unknown class leaves nothing half made.
    // The loop that makes the controls can then ignore the result of KindOf.
    for (const snap::DialogItemDescription& item : d.items)
    {
        ControlKind kind{};
        if (!KindOf(item.classAtom, item.className, item.style, kind))
        {
            Trace(snap::FormatWin(L"entry %lu: unknown class %s (atom 0x%04x, style 0x%08lx)",
                                  static_cast<unsigned long>(item.id), item.className.c_str(), item.classAtom,
                                  static_cast<unsigned long>(item.style)));
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
    }
    RegisterDialogClass();
    // A child dialog (a property sheet's page) lives inside its parent: no frame of its own,
    // and its keys are the top-level dialog's.
    const bool child = (forceChild || (d.style & WS_CHILD)) && parent;
    // WS_VISIBLE is taken off in both cases: the window is shown after WM_INITDIALOG, when its
    // contents are ready. The template's own style in d still tells whether to show it.
    const DWORD style =
        child ? (d.style & ~(WS_VISIBLE | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME)) | WS_CHILD
              : (d.style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
    const HWND top =
        child ? parent
              : (parent ? snap::GetWindowHandle(wxGetTopLevelParent(snap::GetWxWindow(parent))) : nullptr);
    // The size is 0 for now, since it depends on the font's base units, which are set below.
    const HWND dialog = CreateWindowExW(d.exStyle, kDialogClass, d.title.c_str(), style, 0, 0, 0, 0, top,
                                        nullptr, nullptr, nullptr);
    if (!dialog)
    {
        Trace(L"the dialog window cannot be made");
        return nullptr;
    }
    DialogState& state = g_dialogs[dialog];
    state.param = param;
    if (child)
    {
        // The dialog around the parent takes this one's keys.
        const HWND host = snap::GetWindowHandle(wxGetTopLevelParent(snap::GetWxWindow(parent)));
        if (const auto around = g_dialogs.find(host); around != g_dialogs.end() && host != dialog)
        {
            // Linked both ways: the host finds the page's controls for its Tab order, and the page
            // finds its host when the focus is restored.
            state.host = host;
            around->second.pages.push_back(dialog);
        }
    }
    // Font and base units come before the first MapDialogRect, which turns dialog units into
    // pixels with them.
    state.font = TemplateFont(d);
    state.base = snap::DialogBaseUnits(state.font);
    wxWindow* frame = snap::GetWxWindow(dialog);
    state.panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    RECT client{0, 0, d.cx, d.cy};
    MapDialogRect(dialog, &client);
    // A template of 200 x 100 units with base units 8 x 16 gives a client area of 400 x 200
    // pixels.
    frame->SetClientSize(client.right, client.bottom);
    state.panel->SetSize(0, 0, client.right, client.bottom);
    // A child dialog gets no key handler, because its host's frame already handles its keys
    // through KeyOrder.
    if (!child)
        frame->Bind(wxEVT_CHAR_HOOK, [dialog](wxKeyEvent& event) { OnDialogKey(dialog, event); });
    snap::detail::MovePaintSurface(dialog, state.panel);
    // Only now the procedure: the dialog's messages reach it from its controls on.
    state.proc = proc;
    // Asked before the controls are made: a control whose answer is transparent takes the dialog's
    // background in its very first AskColours. A text colour set in this record is not used.
    ColorRecord record;
    g_records.insert(&record);
    const LRESULT brush = SendMessageW(dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(&record),
                                       reinterpret_cast<LPARAM>(dialog));
    g_records.erase(&record);
    if (auto* b = reinterpret_cast<Brush*>(brush); b && g_brushes.count(b))
    {
        g_dialogs[dialog].hasBackground = true;
        g_dialogs[dialog].background = b->color;
        g_dialogs[dialog].panel->SetBackgroundColour(WxColour(b->color));
    }
    for (const snap::DialogItemDescription& item : d.items)
    {
        ControlKind kind{};
        KindOf(item.classAtom, item.className, item.style, kind);
        // The corners are converted, not the size, so controls that touch in units also touch in
        // pixels. With a base width of 7 an item at 2 with width 1 runs from 4 to 5, and its
        // neighbour at 3 starts at 5.
        RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
        MapDialogRect(dialog, &r);
        // An icon static's title may be the ordinal of its icon.
        const std::wstring title =
            item.titleOrdinal && kind == ControlKind::Static && (item.style & SS_TYPEMASK) == SS_ICON
                ? L"#" + std::to_wstring(item.titleOrdinal)
                : item.title;
        if (!MakeControl(kind, item.style, item.exStyle, ClassNameOf(item.classAtom, item.className), title,
                         r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                         static_cast<int>(item.id)))
        {
            Trace(L"a control cannot be made");
            DestroyWindow(dialog);
            return nullptr;
        }
    }
    // Before WM_INITDIALOG, so that a procedure which moves the dialog there has the last word.
    if (!child)
        PlaceDialog(dialog, d, top);
    HWND first = nullptr;
    // Just the dialog's own items count, as no page can exist before WM_INITDIALOG has run.
    for (HWND item : g_dialogs[dialog].items)
        if (IsTabStop(item))
        {
            first = item;
            break;
        }
    const LRESULT focusIt = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    // The procedure may have destroyed the dialog in its first message; then nothing below may
    // touch the frame.
    if (!IsWindow(dialog))
        return nullptr;
    if (d.style & WS_VISIBLE)
        ShowWindow(dialog, SW_SHOW);
    // An answer of 0 says that the procedure has set the focus itself.
    if (focusIt && first)
        SetFocus(first);
    frame->Bind(wxEVT_DESTROY,
                [dialog, frame](wxWindowDestroyEvent& event)
                {
                    // Destroy events also come up from the controls inside; the records must stay
                    // until the frame itself goes.
                    if (event.GetWindow() == frame)
                    {
                        const auto it = g_dialogs.find(dialog);
                        if (it != g_dialogs.end())
                        {
                            for (HWND item : it->second.items)
                                g_controls.erase(item);
                            if (const auto host = g_dialogs.find(it->second.host); host != g_dialogs.end())
                            {
                                std::vector<HWND>& pages = host->second.pages;
                                pages.erase(std::remove(pages.begin(), pages.end(), dialog), pages.end());
                            }
                            // The pages lose their link, so that none names a dialog that is gone.
                            for (HWND page : it->second.pages)
                                if (const auto inner = g_dialogs.find(page); inner != g_dialogs.end())
                                    inner->second.host = nullptr;
                            g_dialogs.erase(it);
                        }
                    }
                    event.Skip();
                });
    return dialog;
}

// Runs a dialog to its end and returns what EndDialog was given, or -1 if it could not be made.
// The dialog is destroyed here, not in EndDialog.
INT_PTR RunDialogOfBytes(const void* dialogTemplate, size_t size, HWND parent, DLGPROC proc, LPARAM param)
{
    const HWND dialog = CreateDialogOfBytes(dialogTemplate, size, parent, proc, param);
    if (!dialog)
        return -1;
    auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end())
        return -1;
    it->second.modal = true;
    // EndDialog was called during WM_INITDIALOG. There is no loop to end yet, so its result is
    // returned at once, and the owner is not disabled.
    if (it->second.ended)
    {
        const INT_PTR early = it->second.result;
        DestroyWindow(dialog);
        return early;
    }
    const HWND owner =
        parent ? snap::GetWindowHandle(wxGetTopLevelParent(snap::GetWxWindow(parent))) : nullptr;
    // EnableWindow answers nonzero if the window was disabled before. Such an owner, say under
    // another modal dialog, stays disabled afterwards; without an owner TRUE has the same effect.
    const BOOL ownerWasDisabled = owner ? EnableWindow(owner, FALSE) : TRUE;
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
    const int loop = snap::RunModalMessageLoop(dialog);
    // Searched again, because the dialog may have been destroyed while the loop ran.
    it = g_dialogs.find(dialog);
    // The stored result keeps the full width of INT_PTR, while the loop carries just an int. The
    // loop's value counts when the dialog ended without EndDialog.
    const INT_PTR result = it != g_dialogs.end() && it->second.ended ? it->second.result : loop;
    // Before the dialog is destroyed: if the owner were still disabled then, the activation could
    // pass to a window of another program.
    if (owner && !ownerWasDisabled)
        EnableWindow(owner, TRUE);
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    return result;
}
} // namespace

namespace snap::detail
{
// Makes a property sheet's page, as a child even if its template lacks WS_CHILD. The caller gives
// no length for the template, so the largest allowed size is passed as its bound.
HWND CreateChildDialog(const void* dialogTemplate, HWND parent, DLGPROC proc, LPARAM param)
{
    return CreateDialogOfBytes(dialogTemplate, kMaxDialogTemplateSize, parent, proc, param, true);
}
} // namespace snap::detail

// The template lies in memory without a known length, so the parser gets the largest allowed size
// as its bound.
HWND CreateDialogIndirectParamW(HINSTANCE, const void* dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM param)
{
    return CreateDialogOfBytes(dialogTemplate, kMaxDialogTemplateSize, parent, proc, param);
}

// Here the resource gives the true size. Null, with the last error set, when the resource is
// missing.
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param)
{
    size_t size = 0;
    const void* bytes = DialogResource(instance, name, size);
    return bytes ? CreateDialogOfBytes(bytes, size, parent, proc, param) : nullptr;
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE, const void* dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM param)
{
    return RunDialogOfBytes(dialogTemplate, kMaxDialogTemplateSize, parent, proc, param);
}

// A missing resource answers -1, like a dialog that cannot be made, so 0 stays free as a result of
// EndDialog.
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param)
{
    size_t size = 0;
    const void* bytes = DialogResource(instance, name, size);
    return bytes ? RunDialogOfBytes(bytes, size, parent, proc, param) : -1;
}

// Stores the result, hides the dialog and ends its loop if it has one. The window is not
// destroyed: a modal dialog is by RunDialogOfBytes once the loop returns, a modeless one stays
// hidden.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    const auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end())
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    it->second.ended = true;
    it->second.result = result;
    ShowWindow(dialog, SW_HIDE);
    if (it->second.modal)
        snap::EndModalMessageLoop(dialog, static_cast<int>(result));
    return TRUE;
}

// Turns dialog units into pixels, 4 units across and 8 down for one base unit. With base units 6 x
// 13 a size of 50 x 14 becomes 75 x 23, the height rounded from 22.75. Fails for windows that are
// not dialogs made here.
BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    const auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end() || !rect)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const SIZE base = it->second.base;
    rect->left = Scale(rect->left, base.cx, 4);
    rect->right = Scale(rect->right, base.cx, 4);
    rect->top = Scale(rect->top, base.cy, 8);
    rect->bottom = Scale(rect->bottom, base.cy, 8);
    return TRUE;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    const HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

// Without such a control the buffer still becomes an empty string, so the caller does not read old
// contents.
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size)
{
    const HWND item = GetDlgItem(dialog, id);
    if (!item)
    {
        if (buffer && size > 0)
            buffer[0] = L'\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, buffer, size));
}

// A missing control reads as 0, the same as unchecked.
UINT IsDlgButtonChecked(HWND dialog, int id)
{
    const HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    const HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    SendMessageW(item, BM_SETCHECK, check, 0);
    return TRUE;
}

namespace snap
{
// Hands the painting of a static over to its window procedure; StaticText::OnPaint steps back once
// the window has a paint surface. Fails for other kinds of control.
BOOL PaintStaticByProcedure(HWND control)
{
    const auto it = g_controls.find(control);
    if (it == g_controls.end() || it->second.kind != ControlKind::Static || !it->second.wx)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    snap::detail::BindPaint(control, it->second.wx);
    it->second.wx->Refresh();
    return TRUE;
}
} // namespace snap

namespace snap
{
// Measures the font and, if that gives nothing, the desktop's GUI font, and at last takes 8 x 16.
// The result is positive, as a 0 would shrink the rectangles of the dialog to nothing.
SIZE DialogBaseUnits(const LOGFONTW& font)
{
    SIZE base = FontBaseUnits(font);
    if (base.cx <= 0 || base.cy <= 0)
    {
        LOGFONTW gui{};
        if (GetDesktopGuiFont(gui))
            base = FontBaseUnits(gui);
    }
    if (base.cx <= 0 || base.cy <= 0)
        base = SIZE{8, 16};
    return base;
}

// The environment variable SNAP_GUI_FONT wins, written as face and points around the last colon;
// otherwise the toolkit's default font is asked. False, with font zeroed, when there is neither a
// variable nor a wx application yet.
bool GetDesktopGuiFont(LOGFONTW& font)
{
    font = LOGFONTW{};
    std::wstring face;
    double points = 0;
    if (const char* pinned = std::getenv("SNAP_GUI_FONT"); pinned && *pinned)
    {
        const std::string value(pinned);
        const size_t colon = value.rfind(':');
        face = wxString::FromUTF8(value.substr(0, colon)).ToStdWstring();
        // Without a colon the whole value is the face and the size is 8 points.
        points = colon == std::string::npos ? 8 : std::atof(value.c_str() + colon + 1);
    }
    else if (wxTheApp)
    {
        const wxFont gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        face = gui.GetFaceName().ToStdWstring();
        points = gui.GetFractionalPointSize();
    }
    else
        return false;
    // Also catches a size that atof cannot read, for which it gives 0.
    if (points <= 0)
        points = 8;
    // Rounded to whole pixels: 10 points at 96 pixels per inch are 13.33, so the height is -13.
    font.lfHeight = -static_cast<LONG>(points * GetScreenLogPixelsY() / 72.0 + 0.5);
    font.lfWeight = FW_NORMAL;
    std::wcsncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return true;
}

// Falls back to 96 as long as there is no wx application to ask, or when the display gives no
// resolution.
int GetScreenLogPixelsY()
{
    if (!wxTheApp)
        return 96;
    const wxSize ppi = wxGetDisplayPPI();
    return ppi.y > 0 ? ppi.y : 96;
}

// Meant for the handler of a WM_CTLCOLOR* message with the HDC it was given. The pointer is
// compared with the listed records before use, so a real device context is ignored.
void SetControlColorText(HDC record, COLORREF color)
{
    auto* r = reinterpret_cast<ColorRecord*>(record);
    if (g_records.count(r))
    {
        r->text = color;
        r->textSet = true;
    }
}

void SetControlColorTransparent(HDC record)
{
    auto* r = reinterpret_cast<ColorRecord*>(record);
    if (g_records.count(r))
        r->transparent = true;
}

// The handle is the address of a Brush and no GDI object. It serves as the answer to WM_CTLCOLOR*
// and is given back with DeleteSolidBrush.
HBRUSH CreateSolidBrushOf(COLORREF color)
{
    auto* brush = new Brush{color};
    g_brushes.insert(brush);
    return reinterpret_cast<HBRUSH>(brush);
}

void DeleteSolidBrush(HBRUSH brush)
{
    auto* b = reinterpret_cast<Brush*>(brush);
    // The set decides: null, a foreign handle or a brush already deleted is not found, and nothing
    // happens.
    if (g_brushes.erase(b))
        delete b;
}

bool GetControlFont(HWND control, LOGFONTW& font)
{
    const auto it = g_controls.find(control);
    if (it == g_controls.end() || !it->second.hasFont)
        return false;
    font = it->second.font;
    return true;
}

void CentreOnOwner(HWND window, HWND owner)
{
    RECT frame{};
    if (!GetWindowRect(window, &frame))
        return;
    // The desktop as owner counts as none, so the window is centred on the work area and not on
    // the whole screen.
    if (owner == GetDesktopWindow())
        owner = nullptr;
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const RECT area = WorkAreaOf(owner ? owner : window);
    RECT around = area;
    RECT ownerRect{};
    // A hidden owner gives no place to centre on, but its monitor's work area is still the one
    // used.
    if (owner && IsWindowVisible(owner) && GetWindowRect(owner, &ownerRect))
        around = ownerRect;
    // Around an owner from 100 to 900 a window 300 wide starts at 100 + (800 - 300) / 2 = 350. The
    // clamp below keeps it inside the work area, with the left and top edges first.
    int x = around.left + (around.right - around.left - width) / 2;
    int y = around.top + (around.bottom - around.top - height) / 2;
    x = std::max<int>(area.left, std::min<int>(x, area.right - width));
    y = std::max<int>(area.top, std::min<int>(y, area.bottom - height));
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The owner is the top-level window around the parent. Without a parent the window is centred on
// the work area of the monitor it is on.
void CentreOnOwner(wxTopLevelWindow& window)
{
    wxWindow* parent = window.GetParent();
    wxWindow* owner = parent ? wxGetTopLevelParent(parent) : nullptr;
    CentreOnOwner(GetWindowHandle(&window), owner ? GetWindowHandle(owner) : nullptr);
}

// A null or empty text takes the tip away.
void SetWindowToolTip(HWND window, LPCWSTR text)
{
    if (wxWindow* wx = GetWxWindow(window))
    {
        if (text && *text)
            wx->SetToolTip(wxString(text));
        else
            wx->UnsetToolTip();
    }
}

// Like SetWindowToolTip, but for the window's frame; false tells the caller that there is none.
bool SetFrameToolTip(HWND window, LPCWSTR text)
{
    wxWindow* frame = snap::detail::FrameWindowOf(window);
    if (!frame)
        return false;
    if (text && *text)
        frame->SetToolTip(wxString(text));
    else
        frame->UnsetToolTip();
    return true;
}

// The HFONT is not used: the description is copied and the widget's font is built from it. The
// state must change along with the widget, because statics and the hot-key field draw with the
// state's font.
void SetControlFont(HWND control, HFONT, const LOGFONTW& description)
{
    const auto it = g_controls.find(control);
    if (it == g_controls.end())
        return;
    it->second.font = description;
    it->second.hasFont = true;
    if (it->second.wx)
    {
        it->second.wx->SetFont(WxFontOf(description));
        it->second.wx->Refresh();
    }
}
} // namespace snap
