/*
 * Paints a gradient and runs a row of buttons in a child window. InstallCustomCaption creates the
 * host with the first button; AddButton loads the picture, makes the tip and calls Fit, which
 * sizes the host and has Place move it. OnMouse changes only the buttons' pressed, hot and toggled
 * fields, m_lastHit and m_tracking, then asks for a repaint, and OnPaint draws from the button
 * fields. Painting and hit testing both take their rectangles from GetButtonRect, so they agree on
 * where a button is.
 */
#include "ui/window/CustomCaption.h"

#include "ui/controls/ToolTipCtrl.h"
#include "ui/controls/UiPictures.h"

#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/display/VisualStyles.h"
#include "platform/win32/gdi/Gdi.h"

#include <cstdint>
#include <vector>

#include <wx/dcbuffer.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/settings.h>

void GradientFill(wxDC& dc, const wxRect& rect, COLORREF top, COLORREF bottom)
{
    const int w = rect.width, h = rect.height;
    if (w <= 0 || h <= 0)
        return;
    wxImage image(w, h, false);
    unsigned char* rgb = image.GetData();
    const double t0[3] = {double(GetRValue(top)), double(GetGValue(top)), double(GetBValue(top))};
    const double t1[3] = {double(GetRValue(bottom)), double(GetGValue(bottom)), double(GetBValue(bottom))};
    for (int y = 0; y < h; ++y)
    {
        // Dividing by h, not h - 1, stops one step short of the bottom colour: for a channel from
        // 0 to 200 over 4 rows, t is 0, 0.25, 0.5, 0.75 and the values are 0, 50, 100, 150.
        const double t = double(y) / h;
        unsigned char row[3];
        for (int c = 0; c < 3; ++c)
            row[c] = static_cast<unsigned char>(t0[c] * (1 - t) + t1[c] * t);
        for (int x = 0; x < w; ++x, rgb += 3)
        {
            rgb[0] = row[0];
            rgb[1] = row[1];
            rgb[2] = row[2];
        }
    }
    dc.DrawBitmap(wxBitmap(image), rect.x, rect.y);
}

namespace
{
// The face of the theme's minimize button over rect, drawn off-screen and copied; false
// without visual styles.
bool DrawThemedFace(wxDC& dc, const wxRect& rect, int state)
{
    HTHEME theme = OpenThemeData(nullptr, L"Window");
    if (!theme)
        return false;
    // The bitmap draws straight into this buffer, so the vector must outlive it and keep its size
    // until the bitmap is deleted.
    std::vector<uint32_t> pixels(size_t(rect.width) * size_t(rect.height), 0);
    const BITMAPINFO info = snap::TopDownDibInfo(rect.width, rect.height);
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = snap::CreateDIBSectionOnBits(&info, pixels.data());
    // A null old stands for any failure so far: no memory DC, no bitmap or a refused selection. It
    // then skips both the drawing and the deselection.
    HGDIOBJ old = memory && bitmap ? SelectObject(memory, bitmap) : nullptr;
    const RECT face{0, 0, rect.width, rect.height};
    const bool drawn =
        old && SUCCEEDED(DrawThemeBackground(theme, memory, WP_MINBUTTON, state, &face, nullptr));
    // The bitmap must leave the DC before it is deleted, as GDI does not delete a selected one.
    // This clean-up runs whether or not the drawing succeeded.
    if (old)
        SelectObject(memory, old);
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    CloseThemeData(theme);
    if (!drawn)
        return false;
    wxImage image(rect.width, rect.height, false);
    unsigned char* rgb = image.GetData();
    // Each pixel is 0x00RRGGBB and the rows run top-down like those of wxImage, so one pass is
    // enough: 0x00336699 gives the bytes 0x33, 0x66, 0x99.
    for (const uint32_t pixel : pixels)
    {
        *rgb++ = static_cast<unsigned char>(pixel >> 16);
        *rgb++ = static_cast<unsigned char>(pixel >> 8);
        *rgb++ = static_cast<unsigned char>(pixel);
    }
    dc.DrawBitmap(wxBitmap(image), rect.x, rect.y);
    return true;
}

// The classic look's flattened dark form of the picture: its background (the colour of its
// top-left pixel) left out, so that the glyph keeps its shape instead of a dark square.
CxImage FlattenedDark(const CxImage& source)
{
    CxImage picture;
    picture.Copy(source);
    const long width = long(picture.GetWidth()), height = long(picture.GetHeight());
    // Rows count from the bottom here, so height - 1 is the top row.
    const RGBQUAD ground = picture.GetPixelColor(0, height - 1);
    picture.AlphaCreate();
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
        {
            const RGBQUAD c = picture.GetPixelColor(x, y);
            // Only an exact match is background; a pixel one step off in one channel stays opaque.
            const bool background =
                c.rgbRed == ground.rgbRed && c.rgbGreen == ground.rgbGreen && c.rgbBlue == ground.rgbBlue;
            picture.AlphaSet(x, y, background ? 0 : 255);
        }
    // Comes after the comparison, which needs the original colours.
    picture.Light(-100, -100);
    return picture;
}
} // namespace

wxCaptionButtonHost::wxCaptionButtonHost(wxWindow* window)
    : wxWindow(window, wxID_ANY, wxDefaultPosition, wxSize(1, 1), wxBORDER_NONE, "captionButtons"),
      m_window(window)
{
    // wxAutoBufferedPaintDC requires this style; OnPaint therefore has to fill the whole
    // background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &wxCaptionButtonHost::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &wxCaptionButtonHost::OnMouse, this);
    // The second press of a quick pair arrives as a double click, not as a left down; without this
    // binding it would not push the button.
    Bind(wxEVT_LEFT_DCLICK, &wxCaptionButtonHost::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &wxCaptionButtonHost::OnMouse, this);
    Bind(wxEVT_MOTION, &wxCaptionButtonHost::OnMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &wxCaptionButtonHost::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &wxCaptionButtonHost::OnCaptureLost, this);
    window->Bind(wxEVT_SIZE, &wxCaptionButtonHost::OnParentSize, this);
}

wxCaptionButtonHost::~wxCaptionButtonHost()
{
    // The binding sits on the parent with this object as its target, so it has to go before the
    // host does.
    m_window->Unbind(wxEVT_SIZE, &wxCaptionButtonHost::OnParentSize, this);
    if (HasCapture())
        ReleaseMouse();
    // Button has no destructor and holds a plain pointer, so the tips are deleted by hand here and
    // in RemoveLastButton.
    for (Button& button : m_buttons)
        delete button.toolTip;
}

wxSize wxCaptionButtonHost::GetButtonSize() const
{
    const bool tool = (m_window->GetWindowStyleFlag() & wxFRAME_TOOL_WINDOW) != 0;
    return tool ? wxSize(GetSystemMetrics(SM_CXSMSIZE), GetSystemMetrics(SM_CYSMSIZE))
                : wxSize(GetSystemMetrics(SM_CXSIZE), GetSystemMetrics(SM_CYSIZE));
}

bool wxCaptionButtonHost::AddButton(int command, int spacing, const wxString& pictureFile,
                                    const wxString& tip)
{
    if (m_buttons.size() >= kMaxButtons)
        return false;
    Button button;
    button.command = command;
    button.spacing = spacing;
    CxImage picture;
    // An unreadable file does not refuse the button: it is added without a picture and shows just
    // its face.
    if (picture.Load(pictureFile.wc_str(), CXIMAGE_FORMAT_BMP))
        button.picture.Transfer(picture);
    // Each tip has the whole host as its owner window, so OnMouse must keep only the hot button's
    // tip active.
    button.toolTip = new CToolTipCtrl(this);
    button.toolTip->UpdateTipText(tip);
    button.toolTip->SetMaxTipWidth(200);
    button.toolTip->Activate(true);
    m_buttons.push_back(std::move(button));
    Fit();
    return true;
}

bool wxCaptionButtonHost::RemoveLastButton()
{
    if (m_buttons.empty())
        return false;
    delete m_buttons.back().toolTip;
    m_buttons.pop_back();
    // The index may name the button just removed: with 3 buttons and m_lastHit 2, the count is now
    // 2, and a later release would read past the vector.
    if (m_lastHit >= GetButtonCount())
        m_lastHit = -1;
    Fit();
    return true;
}

wxRect wxCaptionButtonHost::GetButtonRect(int index) const
{
    // Right to left from the host's right edge: each button spacing + width - 2 further on.
    const wxSize size = GetButtonSize();
    // The index must be a valid one. With a 30 x 20 button size and spacings of 4, offset is 32
    // for button 0 and 64 for button 1; their left edges lie 30 and 62 pixels from the right, each
    // is 28 wide, and 4 pixels stay free between them.
    int offset = 0;
    for (int i = 0; i <= index; ++i)
        offset += m_buttons[static_cast<size_t>(i)].spacing + size.x - 2;
    const int right = GetClientSize().x;
    const int left = right - offset + 2;
    return wxRect(left, 2, size.x - 2, size.y - 4);
}

int wxCaptionButtonHost::HitTest(const wxPoint& point) const
{
    for (int i = 0; i < GetButtonCount(); ++i)
    {
        // Widened to the host's full height, so the 2-pixel strips above and below a button count
        // as part of it. The gaps between buttons give -1.
        wxRect rect = GetButtonRect(i);
        rect.y -= 2;
        rect.height += 4;
        if (rect.Contains(point))
            return i;
    }
    return -1;
}

void wxCaptionButtonHost::Fit()
{
    const wxSize size = GetButtonSize();
    // The same sum as in GetButtonRect plus a margin; the two must change together. Two buttons 30
    // wide with spacings of 4 give 2 + 32 + 32 + 2 = 68.
    int width = 2;
    for (const Button& button : m_buttons)
        width += button.spacing + size.x - 2;
    // Sized before Place, which works out the position from the new width.
    SetSize(wxSize(width + 2, size.y));
    Place();
    Refresh(false);
}

void wxCaptionButtonHost::Place()
{
    const wxSize client = m_window->GetClientSize();
    Move(client.x - GetSize().x - 2, 2);
    Raise();
}

void wxCaptionButtonHost::OnParentSize(wxSizeEvent& event)
{
    // Lets the window's other size handlers, such as its own layout, run as well.
    event.Skip();
    Place();
}

void wxCaptionButtonHost::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxWindow* ground = GetParent();
    dc.SetBackground(wxBrush(ground->GetBackgroundColour()));
    dc.Clear();
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    for (int i = 0; i < GetButtonCount(); ++i)
    {
        const Button& button = m_buttons[static_cast<size_t>(i)];
        wxRect rect = GetButtonRect(i);
        CxImage picture;
        // Pressed wins over hot.
        const int state = button.pressed ? CBS_PUSHED : button.hot ? CBS_HOT : CBS_NORMAL;
        // The theme's face has no minimize glyph of its own to cover: the picture goes on it as it is.
        if (DrawThemedFace(dc, rect, state))
        {
            if (button.picture.IsValid())
                picture.Copy(button.picture);
        }
        else
        {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(button.hot && !button.pressed ? face.ChangeLightness(110) : face));
            dc.DrawRectangle(rect);
            // The classic push-button edges: light at top left, dark at bottom right, swapped when pushed.
            const wxColour light = *wxWHITE, dark = wxColour(100, 100, 100);
            dc.SetPen(wxPen(button.pressed ? dark : light));
            dc.DrawLine(rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetTop());
            dc.DrawLine(rect.GetLeft(), rect.GetTop(), rect.GetLeft(), rect.GetBottom());
            dc.SetPen(wxPen(button.pressed ? light : dark));
            // DrawLine leaves out its end point, so the extra pixel closes the bottom right
            // corner.
            dc.DrawLine(rect.GetLeft(), rect.GetBottom(), rect.GetRight() + 1, rect.GetBottom());
            dc.DrawLine(rect.GetRight(), rect.GetTop(), rect.GetRight(), rect.GetBottom());
            // From here rect only centres the picture: a 28 x 16 button leaves 23 x 11, moved by
            // one pixel while pushed so that the glyph seems to sink with the button.
            rect.Deflate(2);
            rect.width -= 1;
            rect.height -= 1;
            if (button.pressed)
                rect.Offset(1, 1);
            if (button.picture.IsValid())
                picture = FlattenedDark(button.picture);
        }
        if (!picture.IsValid())
            continue;
        // Turns the local copy; the stored picture stays upright, so repeated paints do not turn
        // it again.
        if (button.toggled)
            picture.Rotate180();
        const int pw = static_cast<int>(picture.GetWidth()), ph = static_cast<int>(picture.GetHeight());
        // Passes the picture's own size, so DrawImage does not scale it.
        snap::DrawImage(dc, picture, rect.x + (rect.width - pw) / 2, rect.y + (rect.height - ph) / 2, pw, ph);
    }
}

void wxCaptionButtonHost::OnMouse(wxMouseEvent& event)
{
    // A press on a button starts tracking, and a drag or release is handled here only while
    // tracking. Those cases return without Skip; the others go on to further handlers.
    const int hit = HitTest(event.GetPosition());
    if (event.LeftDown() || event.LeftDClick())
    {
        for (Button& button : m_buttons)
            button.hot = 0;
        if (hit >= 0)
        {
            m_lastHit = hit;
            m_buttons[static_cast<size_t>(hit)].pressed = 1;
            m_tracking = 1;
            if (!HasCapture())
                CaptureMouse();
            Refresh(false);
            return;
        }
    }
    else if (event.LeftUp() && m_tracking)
    {
        if (HasCapture())
            ReleaseMouse();
        // Capture, pressed and tracking are all settled before the command goes out, since its
        // handler may run for long, open a dialog or change the buttons.
        const int last = m_lastHit;
        const bool onButton = last >= 0 && hit == last;
        if (last >= 0)
            m_buttons[static_cast<size_t>(last)].pressed = 0;
        m_tracking = 0;
        Refresh(false);
        if (onButton)
        {
            Button& button = m_buttons[static_cast<size_t>(last)];
            // Flipped before the event is sent, so a handler that asks sees the new state.
            button.toggled = button.toggled ? 0 : 1;
            wxCommandEvent command(wxEVT_MENU, button.command);
            command.SetEventObject(m_window);
            // The handler may remove buttons and leave the reference dangling, so nothing after
            // this call uses it.
            m_window->GetEventHandler()->ProcessEvent(command);
        }
        return;
    }
    else if (event.Dragging() && m_tracking)
    {
        if (m_lastHit >= 0)
        {
            // Pushed on button 1 and dragged to button 2, hit differs from m_lastHit and button 1
            // comes up; dragged back, it goes down again.
            const int pressed = hit == m_lastHit ? 1 : 0;
            if (m_buttons[static_cast<size_t>(m_lastHit)].pressed != pressed)
            {
                m_buttons[static_cast<size_t>(m_lastHit)].pressed = pressed;
                Refresh(false);
            }
        }
        return;
    }
    else if (event.Moving() || event.Leaving())
    {
        bool changed = false;
        for (int i = 0; i < GetButtonCount(); ++i)
        {
            Button& button = m_buttons[static_cast<size_t>(i)];
            const BYTE hot = !event.Leaving() && i == hit ? 1 : 0;
            changed |= hot != button.hot;
            button.hot = hot;
            // Activation must come before the relay, as an inactive tip ignores relayed events.
            // Deactivating the others stops their wait and hides them.
            button.toolTip->Activate(hot != 0);
            if (hot)
                button.toolTip->RelayEvent(event);
        }
        if (changed)
            Refresh(false);
    }
    event.Skip();
}

void wxCaptionButtonHost::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The press is dropped: no toggle and no command. The capture is already gone, so it is not
    // released, and a later button-up is ignored because tracking is off.
    if (m_lastHit >= 0)
        m_buttons[static_cast<size_t>(m_lastHit)].pressed = 0;
    m_tracking = 0;
    Refresh(false);
}

int InstallCustomCaption(CCustomCaptionState& owner, wxWindow* window, int command, int spacing,
                         const wxString& pictureFile, const wxString& tip)
{
    if (!window)
        return 0;
    // The record only points to the host; as a child window it is destroyed with its parent. While
    // a host exists, the window argument is merely tested for null.
    if (!owner.host)
        owner.host = new wxCaptionButtonHost(window);
    return owner.host->AddButton(command, spacing, pictureFile, tip) ? 1 : 0;
}

int RemoveCustomCaption(CCustomCaptionState& owner, wxWindow*)
{
    if (!owner.host || !owner.host->RemoveLastButton())
        return 0;
    if (owner.host->GetButtonCount() == 0)
    {
        owner.host->Destroy();
        // Cleared so that the next InstallCustomCaption makes a new host instead of using the
        // destroyed one.
        owner.host = nullptr;
    }
    return 1;
}
