// The colours of dialog controls: WM_CTLCOLOR* sent before drawing, with a record for the
// text colour as its HDC and the layer's own solid brushes as its answer.
#include "platform/win32/display/DialogBox.h"

#include "platform/win32/display/detail/DialogCalls.h"

#include <wx/colour.h>
#include <wx/window.h>

using namespace snap::dialogs;

namespace snap::dialogs
{
// AskColours sends the dialog a colour message for one control, with a ColorRecord in place of the
// HDC. The dialog's handler writes to that record through SetControlColorText and
// SetControlColorTransparent and may return a brush from CreateSolidBrushOf. Live records and
// brushes are listed in g_records and g_brushes, and a handle is dereferenced only when its set
// holds it. The result lands in ControlState and, for kinds other than statics and edits, in the
// wx control as well.
wxColour WxColour(COLORREF c)
{
    return wxColour(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Asks the dialog for the control's colours (WM_CTLCOLOR*), as Windows does before drawing.
void AskColours(HWND control)
{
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
        // A read-only field asks as a static, as in Windows. This reads state.style, which
        // EM_SETREADONLY must therefore keep up to date.
        message = (state.style & ES_READONLY) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
        break;
    case ControlKind::ListBox:
    case ControlKind::ComboBox:
        message = WM_CTLCOLORLISTBOX;
        break;
    default:
        message = WM_CTLCOLORSTATIC;
    }
    ColorRecord record;
    g_records.insert(&record);
    const LRESULT answer = SendMessageW(state.dialog, message, reinterpret_cast<WPARAM>(&record),
                                        reinterpret_cast<LPARAM>(control));
    // The record lives in this stack frame, so it must leave the set before the return; a handle
    // kept by the dialog then matches nothing.
    g_records.erase(&record);
    auto* brush = reinterpret_cast<Brush*>(answer);
    const auto dialog = g_dialogs.find(state.dialog);
    state.hasBackground = false;
    if (brush && g_brushes.count(brush))
    {
        state.hasBackground = true;
        state.background = brush->color;
    }
    // Transparency is applied after the brush and so wins over it.
    if (record.transparent && dialog != g_dialogs.end() && dialog->second.hasBackground)
    {
        state.hasBackground = true;
        state.background = dialog->second.background;
    }
    // Without a text colour black is stored, but the wx control keeps its native foreground.
    state.textColor = record.textSet ? record.text : RGB(0, 0, 0);
    if (state.kind != ControlKind::Static && state.kind != ControlKind::Edit && state.wx)
    {
        if (state.hasBackground)
            state.wx->SetBackgroundColour(WxColour(state.background));
        if (record.textSet)
            state.wx->SetForegroundColour(WxColour(state.textColor));
    }
}
} // namespace snap::dialogs

namespace snap
{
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

HBRUSH CreateSolidBrushOf(COLORREF color)
{
    auto* brush = new Brush{color};
    g_brushes.insert(brush);
    return reinterpret_cast<HBRUSH>(brush);
}

void DeleteSolidBrush(HBRUSH brush)
{
    auto* b = reinterpret_cast<Brush*>(brush);
    // The erase succeeds once per brush, so a foreign handle or a second delete does nothing.
    if (g_brushes.erase(b))
        delete b;
}
} // namespace snap
