// Dialogs from templates under Xvfb with openbox, driven from outside with xdotool: a
// hand-written template run modally with data exchange, Esc, the Tab order of a built
// description, and the colours of a white description in the X server's image. The GUI font
// is pinned (SNAP_GUI_FONT) and the server runs at 96 dpi. Screenshots of each dialog go to
// build/<preset>/screenshots/.
#include "TestPaths.h"
#include "framework/InternationalDialog.h"
#include "platform/mfc/Dialog.h"
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/MessageLoop.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/SystemColors.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/gdi/TextExtent.h"
#include "platform/win32/headless/TextConv.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <iterator>
#include <string>
#include <thread>
#include <vector>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/window.h>

namespace
{
const std::string kShots = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots";

// Writes an extended template in memory, as a resource or the builder would.
class CTemplateWriter
{
public:
    CTemplateWriter(LPCWSTR title, short cx, short cy, WORD count)
    {
        Put16(1);
        Put16(0xFFFF);
        Put32(0);
        Put32(0);
        Put32(0x80C800C8);
        Put16(count);
        Put16(0);
        Put16(0);
        Put16(static_cast<WORD>(cx));
        Put16(static_cast<WORD>(cy));
        Put16(0);
        Put16(0);
        PutText(title);
        Put16(9);
        Put16(400);
        m_bytes.push_back(0);
        m_bytes.push_back(0);
        PutText(L"DejaVu Sans");
    }
    // A title of ordinal 0xFFFF + titleOrdinal when that is not 0, else the text.
    void Item(WORD atom, DWORD style, short x, short y, short cx, short cy, WORD id, LPCWSTR text,
              WORD titleOrdinal = 0)
    {
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
        Put32(0);
        Put32(0);
        Put32(style);
        for (short v : {x, y, cx, cy})
            Put16(static_cast<WORD>(v));
        Put32(id);
        Put16(0xFFFF);
        Put16(atom);
        if (titleOrdinal)
        {
            Put16(0xFFFF);
            Put16(titleOrdinal);
        }
        else
            PutText(text);
        Put16(0);
    }
    const BYTE* Data() const { return m_bytes.data(); }

private:
    void Put16(WORD v)
    {
        m_bytes.push_back(static_cast<BYTE>(v));
        m_bytes.push_back(static_cast<BYTE>(v >> 8));
    }
    void Put32(DWORD v)
    {
        Put16(static_cast<WORD>(v));
        Put16(static_cast<WORD>(v >> 16));
    }
    void PutText(LPCWSTR text)
    {
        for (char16_t unit : snap::Utf16FromWide(text))
            Put16(unit);
        Put16(0);
    }
    std::vector<BYTE> m_bytes;
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

class CHandDialog : public CDialog
{
public:
    CHandDialog() = default;
    explicit CHandDialog(UINT resource) : CDialog(resource) {}
    CString name = L"start";
    int checked = 0;
    int choice = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, 101, name);
        DDX_Check(dx, 102, checked);
        DDX_Radio(dx, 103, choice);
    }
};

// Keys pressed from another process in the window of that title once it shows and has the
// focus; a screenshot first. Nothing waits without a limit.
void DriveWindow(const std::string& title, const std::string& keys, const std::string& shot)
{
    const std::string script = "mkdir -p " + kShots +
                               "; for i in $(seq 150); do "
                               "  w=$(xdotool search --onlyvisible --name '^" +
                               title +
                               "$' 2>/dev/null | head -n1); "
                               "  if [ -z \"$w\" ]; then sleep 0.1; continue; fi; "
                               "  xdotool windowactivate \"$w\" 2>/dev/null; sleep 0.4; "
                               "  [ \"$(xdotool getactivewindow 2>/dev/null)\" = \"$w\" ] || continue; "
                               "  import -window root " +
                               kShots + "/" + shot + ".png; " + keys +
                               "; exit 0; "
                               "done";
    ASSERT_EQ(std::system(("(" + script + ") >/dev/null 2>&1 &").c_str()), 0);
}

class CHandTemplate : public CTemplateWriter
{
public:
    CHandTemplate() : CTemplateWriter(L"Hand", 160, 100, 7)
    {
        Item(kDialogClassStatic, kChild, 5, 5, 150, 10, 100, L"&Name:");
        Item(kDialogClassEdit, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 5, 16, 150, 14, 101, L"");
        Item(kDialogClassButton, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 5, 34, 150, 12, 102, L"&Check");
        Item(kDialogClassButton, kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 5, 48, 70, 12, 103,
             L"One");
        Item(kDialogClassButton, kChild | BS_AUTORADIOBUTTON, 80, 48, 70, 12, 104, L"Two");
        Item(kDialogClassButton, kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 40, 76, 50, 16, IDOK,
             L"OK");
        Item(kDialogClassButton, kChild | WS_TABSTOP, 100, 76, 50, 16, IDCANCEL, L"Cancel");
    }
};

class CDescribedDialog : public CInternationalDialog
{
public:
    CDescribedDialog() : CInternationalDialog(nullptr) {}
    CString GetTemplateName() override { return L"gui"; }
};

// Pure white and strong blue pixels of a screenshot.
struct WhiteAndBlue
{
    int white = 0;
    int blue = 0;
};

WhiteAndBlue CountWhiteAndBlue(const std::string& file)
{
    WhiteAndBlue count;
    wxImage screen;
    EXPECT_TRUE(screen.LoadFile(wxString::FromUTF8(file)));
    for (int y = 0; y < screen.GetHeight(); ++y)
        for (int x = 0; x < screen.GetWidth(); ++x)
        {
            const int r = screen.GetRed(x, y), g = screen.GetGreen(x, y), b = screen.GetBlue(x, y);
            if (r == 255 && g == 255 && b == 255)
                ++count.white;
            if (b > 200 && r < 60 && g < 60)
                ++count.blue;
        }
    return count;
}

const wchar_t* const kWhiteBlueDescription =
    L"<ui:dialogBox id=\"gui\" title=\"Colours\" color=\"white\"><ui:vContainer align=\"left\">"
    L"<ui:static id=\"blue\" stringid=\"Blue text WWWW\" color=\"blue\" size=\"3\"/>"
    L"<ui:button id=\"ok\" stringid=\"OK\" def=\"true\"/>"
    L"</ui:vContainer></ui:dialogBox>";

// The label inside a native control's widget (buttons, check boxes, radio buttons).
GtkLabel* LabelOf(GtkWidget* widget)
{
    if (GTK_IS_LABEL(widget))
        return GTK_LABEL(widget);
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkLabel* found = nullptr;
    for (GList* c = children; c && !found; c = c->next)
        found = LabelOf(GTK_WIDGET(c->data));
    g_list_free(children);
    return found;
}

void Pump(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
    {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
} // namespace

class DialogGui : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setenv("SNAP_GUI_FONT", "DejaVu Sans:9", 1);
        static char name[] = "test_framework_dialog_gui";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv));
        ASSERT_TRUE(wxTheApp->CallOnInit());
        wxInitAllImageHandlers();
    }
    static void TearDownTestSuite()
    {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
};

TEST_F(DialogGui, TypedValuesComeBackThroughDataExchangeAfterReturn)
{
    CHandTemplate tmpl;
    CHandDialog dialog;
    ASSERT_TRUE(dialog.InitModalIndirect(tmpl.Data()));
    // The edit has the focus first; Tab to the check box, Space, Tab to the radio group,
    // Down to the second radio, Return for the default button.
    DriveWindow("Hand",
                "xdotool type --delay 50 abc; xdotool key Tab space Tab Down; sleep 0.3; xdotool key Return",
                "dialog-hand-template");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(std::wstring(dialog.name), L"abc");
    EXPECT_EQ(dialog.checked, 1);
    EXPECT_EQ(dialog.choice, 1);
}

TEST_F(DialogGui, EscapeCancelsAndLeavesTheValues)
{
    CHandTemplate tmpl;
    CHandDialog dialog;
    ASSERT_TRUE(dialog.InitModalIndirect(tmpl.Data()));
    DriveWindow("Hand", "xdotool type --delay 50 xyz; xdotool key Tab space; sleep 0.2; xdotool key Escape",
                "dialog-hand-escape");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(std::wstring(dialog.name), L"start");
    EXPECT_EQ(dialog.checked, 0);
    EXPECT_EQ(dialog.choice, 0);
}

// The same dialog as a resource of this program (tests/fixtures/dialogs/hand.dialog).
TEST_F(DialogGui, ResourceDialogRunsFromItsId)
{
    CHandDialog missing(99);
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));

    CHandDialog dialog(8);
    DriveWindow("Hand resource",
                "xdotool type --delay 50 res; xdotool key Tab space; sleep 0.3; xdotool key Return",
                "dialog-hand-resource");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(std::wstring(dialog.name), L"res");
    EXPECT_EQ(dialog.checked, 1);
    EXPECT_EQ(dialog.choice, 0);
}

// The first tab stop has the focus when the dialog shows (the dialog was hidden while
// WM_INITDIALOG chose it); Tab then visits one, two, three in tab-number order.
TEST_F(DialogGui, TabVisitsTheTabStopsInTheirOrder)
{
    CDescribedDialog dialog;
    dialog.CreateFromString(L"<ui:dialogBox id=\"gui\" title=\"Tabs\"><ui:hContainer align=\"top\">"
                            L"<ui:button id=\"three\" stringid=\"Three\" tabStop=\"3\"/>"
                            L"<ui:button id=\"one\" stringid=\"One\" tabStop=\"1\"/>"
                            L"<ui:button id=\"two\" stringid=\"Two\" tabStop=\"2\"/>"
                            L"</ui:hContainer></ui:dialogBox>");
    const HWND window = CreateDialogIndirectParamW(
        nullptr, dialog.GetTemplate(), nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return TRUE; },
        0);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    Pump(800);
    const UINT one = dialog.GetControlId(L"one", false);
    const UINT two = dialog.GetControlId(L"two", false);
    const UINT three = dialog.GetControlId(L"three", false);
    std::system(("mkdir -p " + kShots + "; import -window root " + kShots + "/dialog-tab-order.png").c_str());
    EXPECT_EQ(GetFocus(), GetDlgItem(window, static_cast<int>(one)));
    std::vector<HWND> visited;
    for (int i = 0; i < 3; ++i)
    {
        std::system("xdotool key Tab");
        Pump(300);
        visited.push_back(GetFocus());
    }
    const std::vector<HWND> expected = {GetDlgItem(window, static_cast<int>(two)),
                                        GetDlgItem(window, static_cast<int>(three)),
                                        GetDlgItem(window, static_cast<int>(one))};
    EXPECT_EQ(visited, expected);
    DestroyWindow(window);
}

// The dialog's own WM_PAINT shows beneath its controls: a procedure that fills the client
// with magenta shows magenta between them; one that leaves painting to the dialog shows its
// face colour, never the empty pixels of a surface under the controls' panel.
TEST_F(DialogGui, DialogPaintShowsBeneathItsControls)
{
    const DLGPROC paintsMagenta = [](HWND window, UINT message, WPARAM, LPARAM) -> INT_PTR
    {
        if (message != WM_PAINT)
            return message == WM_INITDIALOG;
        PAINTSTRUCT paint{};
        const HDC dc = BeginPaint(window, &paint);
        const HBRUSH brush = CreateSolidBrush(RGB(255, 0, 255));
        RECT client{};
        GetClientRect(window, &client);
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(window, &paint);
        return TRUE;
    };
    const DLGPROC paintsNothing = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR
    { return message == WM_INITDIALOG; };
    struct Case
    {
        const char* shot;
        DLGPROC proc;
        bool magenta;
    };
    for (const Case& c : {Case{"dialog-paint-magenta", paintsMagenta, true},
                          Case{"dialog-paint-default", paintsNothing, false}})
    {
        SCOPED_TRACE(c.shot);
        CHandTemplate tmpl;
        const HWND window = CreateDialogIndirectParamW(nullptr, tmpl.Data(), nullptr, c.proc, 0);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        Pump(800);
        const std::string image = kShots + "/" + c.shot + ".png";
        std::system(("mkdir -p " + kShots + "; import -window root " + image).c_str());
        // A point in the gap between the radio buttons and the push buttons.
        RECT radio{};
        ASSERT_TRUE(GetWindowRect(GetDlgItem(window, 103), &radio));
        wxImage screen;
        ASSERT_TRUE(screen.LoadFile(wxString::FromUTF8(image)));
        const int x = radio.left + 2, y = radio.bottom + 8;
        const int r = screen.GetRed(x, y), g = screen.GetGreen(x, y), b = screen.GetBlue(x, y);
        if (c.magenta)
            EXPECT_TRUE(r == 255 && g == 0 && b == 255) << r << "," << g << "," << b;
        else
            EXPECT_TRUE(r > 200 && g > 200 && b > 200) << r << "," << g << "," << b;
        // The controls stay above the painting: the middle of OK is the button's own.
        RECT ok{};
        ASSERT_TRUE(GetWindowRect(GetDlgItem(window, IDOK), &ok));
        const int mx = (ok.left + ok.right) / 2 - 12, my = (ok.top + ok.bottom) / 2;
        EXPECT_FALSE(screen.GetRed(mx, my) == 255 && screen.GetGreen(mx, my) == 0 &&
                     screen.GetBlue(mx, my) == 255);
        DestroyWindow(window);
        Pump(200);
    }
}

// Icon statics show the icon their title names (an ordinal or a name), at the top-left or
// centred, laid over the face by its alpha; one naming no icon shows the face. Etched lines
// are a shadow line and a highlight line along their top or left edge.
TEST_F(DialogGui, StaticsDrawTheirIconsAndEtchedLines)
{
    CTemplateWriter tmpl(L"Statics", 120, 80, 5);
    tmpl.Item(kDialogClassStatic, kChild | SS_ICON, 5, 5, 20, 20, 201, L"", 128);
    tmpl.Item(kDialogClassStatic, kChild | SS_ICON | SS_CENTERIMAGE, 30, 5, 20, 20, 202, L"two_sizes");
    tmpl.Item(kDialogClassStatic, kChild | SS_ICON, 55, 5, 20, 20, 203, L"NO_SUCH_ICON");
    tmpl.Item(kDialogClassStatic, kChild | SS_ETCHEDHORZ, 5, 40, 100, 1, 204, L"");
    tmpl.Item(kDialogClassStatic, kChild | SS_ETCHEDVERT, 110, 5, 1, 60, 205, L"");
    const HWND window = CreateDialogIndirectParamW(
        nullptr, tmpl.Data(), nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return TRUE; }, 0);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    auto origin = [&](int id)
    {
        RECT r{};
        EXPECT_TRUE(GetWindowRect(GetDlgItem(window, id), &r));
        return r;
    };
    // Once the dialog shows where the window manager put it (a loaded machine shows it late).
    const std::string image = kShots + "/dialog-icon-statics.png";
    wxImage screen;
    auto at = [&](int x, int y)
    { return RGB(screen.GetRed(x, y), screen.GetGreen(x, y), screen.GetBlue(x, y)); };
    RECT first{}, second{}, none{};
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);;)
    {
        Pump(300);
        std::system(("mkdir -p " + kShots + "; import -window root " + image).c_str());
        ASSERT_TRUE(screen.LoadFile(wxString::FromUTF8(image)));
        first = origin(201);
        second = origin(202);
        none = origin(203);
        if (at(first.left, first.top) == RGB(255, 0, 0) || std::chrono::steady_clock::now() > end)
            break;
    }
    // The icon is 4 x 4: two opaque red columns, one blue at half alpha, one clear.
    const COLORREF face = at(none.left + 5, none.top + 5);
    const auto half = [](int over, int under) { return (over * 128 + under * 127 + 127) / 255; };
    const COLORREF blended =
        RGB(half(0, GetRValue(face)), half(0, GetGValue(face)), half(255, GetBValue(face)));
    const struct
    {
        LONG x, y;
        const char* what;
    } icons[] = {
        {first.left, first.top, "by ordinal, top-left"},
        {(second.left + second.right) / 2 - 2, (second.top + second.bottom) / 2 - 2, "by name, centred"}};
    for (const auto& icon : icons)
        for (int y = 0; y < 4; ++y)
        {
            SCOPED_TRACE(std::string(icon.what) + ", row " + std::to_string(y));
            EXPECT_EQ(at(icon.x, icon.y + y), RGB(255, 0, 0));
            EXPECT_EQ(at(icon.x + 1, icon.y + y), RGB(255, 0, 0));
            EXPECT_EQ(at(icon.x + 2, icon.y + y), blended);
            EXPECT_EQ(at(icon.x + 3, icon.y + y), face);
            EXPECT_EQ(at(icon.x + 4, icon.y + y), face);
        }
    EXPECT_EQ(at(first.left + 5, first.top + 5), face);
    EXPECT_EQ(at(none.left, none.top), face) << "no icon of that name";

    const RECT horizontal = origin(204), vertical = origin(205);
    const COLORREF shadow = GetSysColor(COLOR_3DSHADOW), light = GetSysColor(COLOR_3DHILIGHT);
    ASSERT_NE(shadow, light);
    for (LONG x : {horizontal.left, (horizontal.left + horizontal.right) / 2, horizontal.right - 1})
    {
        EXPECT_EQ(at(x, horizontal.top), shadow) << x;
        if (horizontal.bottom - horizontal.top > 1)
        {
            EXPECT_EQ(at(x, horizontal.top + 1), light) << x;
        }
    }
    for (LONG y : {vertical.top, (vertical.top + vertical.bottom) / 2, vertical.bottom - 1})
    {
        EXPECT_EQ(at(vertical.left, y), shadow) << y;
        if (vertical.right - vertical.left > 1)
        {
            EXPECT_EQ(at(vertical.left + 1, y), light) << y;
        }
    }
    DestroyWindow(window);
}

TEST_F(DialogGui, WhiteDescriptionWithBlueText)
{
    CDescribedDialog dialog;
    dialog.CreateFromString(kWhiteBlueDescription);
    const std::string image = kShots + "/dialog-white-blue.png";
    DriveWindow("Colours", "import -window root " + image + "; xdotool key Return", "dialog-white");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // White background around blue glyph pixels somewhere on the screen: count both kinds.
    const WhiteAndBlue count = CountWhiteAndBlue(image);
    EXPECT_GT(count.white, 2000);
    EXPECT_GT(count.blue, 50);
}

// Every control of a built description fits its rectangle (the minimum size GTK asks for
// its widget is no larger), and a native control's label is as wide as the dialog measured
// it, within a pixel, so what is shown is what was laid out.
TEST_F(DialogGui, ControlsFitTheirRectanglesAndTextsAreAsMeasured)
{
    CDescribedDialog dialog;
    dialog.CreateFromString(
        L"<ui:dialogBox id=\"gui\" title=\"Fit\"><ui:vContainer align=\"left\">"
        L"<ui:static id=\"s\" stringid=\"A static text, measured\"/>"
        L"<ui:edit id=\"e\" Value=\"typed\"/>"
        L"<ui:password id=\"p\" Value=\"secret\"/>"
        L"<ui:edit id=\"m\" minHeight=\"3\"/>"
        L"<ui:checkbox id=\"c\" stringid=\"&amp;Check this box\"/>"
        L"<ui:radiobutton id=\"r1\" stringid=\"First choice\"/>"
        L"<ui:radiobutton id=\"r2\" stringid=\"Second, longer choice\"/>"
        L"<ui:hContainer align=\"top\"><ui:button id=\"ok\" stringid=\"OK\" def=\"true\"/>"
        L"<ui:button id=\"cancel\" stringid=\"Cancel and close\"/></ui:hContainer>"
        L"</ui:vContainer></ui:dialogBox>");
    const HWND window = CreateDialogIndirectParamW(
        nullptr, dialog.GetTemplate(), nullptr,
        [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; }, 0);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    Pump(800);
    std::system(("mkdir -p " + kShots + "; import -window root " + kShots + "/dialog-fit.png").c_str());
    LOGFONTW font{};
    ASSERT_TRUE(snap::GetDesktopGuiFont(font));
    int controls = 0;
    for (HWND item = GetWindow(window, GW_CHILD); item; item = GetWindow(item, GW_HWNDNEXT))
    {
        wchar_t text[256] = {};
        GetWindowTextW(item, text, 256);
        SCOPED_TRACE(wxString(text).ToStdString());
        ++controls;
        RECT r{};
        ASSERT_TRUE(GetWindowRect(item, &r));
        GtkWidget* widget = snap::GetWxWindow(item)->GetHandle();
        int minWidth = 0, minHeight = 0;
        gtk_widget_get_preferred_width(widget, &minWidth, nullptr);
        gtk_widget_get_preferred_height(widget, &minHeight, nullptr);
        EXPECT_LE(minWidth, r.right - r.left);
        EXPECT_LE(minHeight, r.bottom - r.top);
        if (GtkLabel* label = LabelOf(widget))
        {
            int shown = 0;
            pango_layout_get_pixel_size(gtk_label_get_layout(label), &shown, nullptr);
            const SIZE measured = snap::MeasureTextExtent(font, text, kTextSingleLine, 0);
            EXPECT_NEAR(shown, measured.cx, 1);
        }
    }
    EXPECT_EQ(controls, 9);
    DestroyWindow(window);
}

// A described dialog gives its window the program's icon 128 (WM_SETICON), which the
// window manager reads as _NET_WM_ICON: the largest picture of the fixture, 4 x 4.
TEST_F(DialogGui, DescribedDialogCarriesTheProgramIcon)
{
    CDescribedDialog dialog;
    dialog.CreateFromString(kWhiteBlueDescription);
    const std::string icon = kShots + "/dialog-icon.txt";
    std::remove(icon.c_str());
    DriveWindow("Colours", "xprop -id \"$w\" _NET_WM_ICON > " + icon + "; xdotool key Return", "dialog-icon");
    EXPECT_EQ(dialog.DoModal(), IDOK);
    std::ifstream in(icon);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Icon (4 x 4)"), std::string::npos) << text;
}

// A control invalidated from outside repaints with its own drawing (text on the dialog's
// light face here: the raw procedure answers no WM_CTLCOLOR*), not with the empty pixels of
// a window DC; a DC over a control is refused rather than taking that drawing over.
TEST_F(DialogGui, InvalidatedStaticRepaintsItsOwnText)
{
    CDescribedDialog dialog;
    dialog.CreateFromString(kWhiteBlueDescription);
    const HWND window = CreateDialogIndirectParamW(
        nullptr, dialog.GetTemplate(), nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return TRUE; },
        0);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    Pump(800);
    const HWND blue = GetDlgItem(window, static_cast<int>(dialog.GetControlId(L"blue", false)));
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(GetDC(blue), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_TRUE(InvalidateRect(blue, nullptr, TRUE));
    EXPECT_TRUE(UpdateWindow(blue));
    Pump(300);
    const std::string image = kShots + "/dialog-invalidated-static.png";
    std::system(("mkdir -p " + kShots + "; import -window root " + image).c_str());
    RECT at{};
    ASSERT_TRUE(GetWindowRect(blue, &at));
    wxImage screen;
    ASSERT_TRUE(screen.LoadFile(wxString::FromUTF8(image)));
    int light = 0;
    int dark = 0;
    for (int y = at.top; y < at.bottom; ++y)
        for (int x = at.left; x < at.right; ++x)
        {
            const int level = screen.GetRed(x, y) + screen.GetGreen(x, y) + screen.GetBlue(x, y);
            light += level > 600;
            dark += level < 150;
        }
    const int area = (at.right - at.left) * (at.bottom - at.top);
    EXPECT_GT(light, area / 2);
    EXPECT_GT(dark, 50);
    DestroyWindow(window);
}
