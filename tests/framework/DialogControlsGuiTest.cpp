// The dialog controls under Xvfb with openbox, driven through XTest (xdotool): a
// description holding every control built here, its screenshot under
// build/<preset>/screenshots/. Links turn red under the pointer with the hand cursor (read
// back through XFixes) and back once it leaves; clicks reach a fake xdg-open; long paths are
// shortened on buttons and path messages; a transparent picture shows the dialog's face; the
// hover picture shows the hand over its regions and tells its parent which one was clicked;
// the tips area steps through its pages.
#include "TestPaths.h"
#include "framework/InternationalBitmap.h"
#include "framework/InternationalControls.h"
#include "framework/InternationalDialog.h"
#include "framework/InternationalTips.h"
#include "platform/win32/display/CommonControls.h"
#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/HtmlView.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/SystemColors.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/gdi/TextExtent.h"
#include "tests/support/WxPump.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include <wx/app.h>
#include <wx/gauge.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/window.h>

namespace
{
const std::string kShots = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots";
const std::filesystem::path kFixtures = SNAP_TEST_FIXTURES;

using snaptest::Pump;
using snaptest::PumpUntil;

// Moves the real pointer of the X server. The windows learn of it only when their events are
// handled, so callers pump before they look at the result.
void MoveTo(const POINT& screen)
{
    std::system(("xdotool mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y)).c_str());
}

POINT CentreOf(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// One entry per pixel of the cursor now showing, or an empty list when it cannot be read. The
// tests tell cursors apart by comparing these lists and their sizes.
std::vector<uint32_t> CursorPixels()
{
    snap::CursorImage image;
    return snap::GetCursorImage(&image) ? image.argb : std::vector<uint32_t>{};
}

// Captures the root window, not the dialog, so a pixel of the image has the same coordinates as on
// the screen. The tests rely on this when they index the image with values from GetWindowRect.
wxImage Screenshot(const std::string& name)
{
    const std::string file = kShots + "/" + name + ".png";
    std::system(("mkdir -p " + kShots + "; import -window root " + file).c_str());
    wxImage image;
    EXPECT_TRUE(image.LoadFile(wxString::FromUTF8(file)));
    return image;
}

// Clicks, through XTest, the middle of the link whose <a> has the id.
void ClickLink(HWND view, const std::wstring& id)
{
    // A failed ASSERT leaves only this helper; the calling test goes on and fails later, where it
    // waits for the click's effect.
    auto* html = dynamic_cast<wxHtmlWindow*>(snap::GetWxWindow(view));
    ASSERT_NE(html, nullptr);
    const wxHtmlContainerCell* root = html->GetInternalRepresentation();
    ASSERT_NE(root, nullptr);
    // Walks the terminal cells, the ones that hold words and pictures, in document order and stops
    // at the first that belongs to the link. The id is compared with the link's target, not with
    // its address.
    for (wxHtmlTerminalCellsInterator cell(root->GetFirstTerminal(), root->GetLastTerminal()); cell; ++cell)
    {
        const wxHtmlLinkInfo* link = cell->GetLink();
        if (!link || link->GetTarget().ToStdWstring() != id)
            continue;
        // The cell's position counts from the top of the document. CalcScrolledPosition takes off
        // what is scrolled away, which gives client coordinates, and only those can be turned into
        // screen coordinates.
        const wxPoint at = cell->GetAbsPos() + wxPoint(cell->GetWidth() / 2, cell->GetHeight() / 2);
        const wxPoint screen = html->ClientToScreen(html->CalcScrolledPosition(at));
        MoveTo(POINT{screen.x, screen.y});
        // Lets the view handle the pointer's arrival before the button goes down.
        Pump(100);
        std::system("xdotool click 1");
        return;
    }
    ADD_FAILURE() << "no link with that id";
}

// The dialog under test. It builds itself from a description string, adds a tips control that
// reads a chosen folder, and keeps a record of the notifications its children send, so that a test
// can act on a control and then compare what the dialog was told.
class CSampleDialog : public CInternationalDialog
{
public:
    CSampleDialog(const std::wstring& tipsFolder) : CInternationalDialog(nullptr), m_tipsFolder(tipsFolder) {}
    CString GetTemplateName() override { return L"sample"; }
    void ReadDialogAttributes(const MSXML2::IXMLDOMNodePtr& node) override
    {
        // The base class has to read the description first: the tips are appended to the root's
        // first child, which exists only after that. The tips pointer stays null until this has
        // run.
        CInternationalDialog::ReadDialogAttributes(node);
        // The tips of a fixture folder, where the application's help folder would be.
        tips = new CInternationalTips(0, 0, L"tips", 320, 90, m_tipsFolder);
        GetRoot().GetFirstChild()->AddChild(tips);
    }
    // Goes from the name in the description to the control's id and from there to its window, so
    // it is of use only once the dialog's window has been created.
    HWND Item(LPCWSTR name) { return GetDlgItemHandle(GetControlId(name, false)); }

    // What the common controls told the dialog: the code, and for lists the change.
    struct Told
    {
        UINT code;
        // The row that changed, or -1 for a notification that is not a list change.
        int item;
        UINT oldState;
        UINT newState;
        // The value stored with the row when it was inserted, which identifies the row even after
        // its index has moved.
        LPARAM value;
        // Lets a test compare the whole record, order included, with one expected list.
        bool operator==(const Told&) const = default;
    };
    std::vector<Told> told;
    // The answer to TCN_SELCHANGING: TRUE keeps the current tab, FALSE lets the change go ahead.
    LRESULT tabAnswer = 0;
    CInternationalControl* Control(LPCWSTR name) { return GetRoot().FindByName(name); }

    CInternationalTips* tips = nullptr;
    std::vector<WPARAM> regions;

protected:
    // Records notifications and answers them here; returning TRUE marks the message as handled, so
    // the base class does not see it. Other messages go on to the base class.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_NOTIFY)
        {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            // Only after the code is known may lParam be read as the larger NMLISTVIEW; a tab
            // notification carries no such fields.
            if (header->code == LVN_ITEMCHANGED)
            {
                const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
                told.push_back(
                    {header->code, change->iItem, change->uOldState, change->uNewState, change->lParam});
            }
            else
                told.push_back({header->code, -1, 0, 0, 0});
            *result = header->code == TCN_SELCHANGING ? tabAnswer : 0;
            return TRUE;
        }
        if (message == kMouseTracerNotify)
        {
            regions.push_back(wParam);
            *result = 0;
            return TRUE;
        }
        return CInternationalDialog::OnWndMsg(message, wParam, lParam, result);
    }

private:
    std::wstring m_tipsFolder;
};

// The description shared by the tests. A link with an empty stringid has to fall back on its
// linkid, {1} marks the place for a path or a picture's number, and the static text and the button
// with the same widthPeer take a common width. That width is what later forces a long path on the
// button to be shortened.
const wchar_t* const kSample =
    L"<ui:dialogBox id=\"sample\" title=\"Sample controls\"><ui:vContainer align=\"left\">"
    L"<ui:hyperlink id=\"mail\" stringid=\"\" linkid=\"mailto:someone@example.org\"/>"
    L"<ui:hContainer align=\"top\"><ui:static id=\"s\" stringid=\"Right link:\"/>"
    L"<ui:hyperlink id=\"right\" stringid=\"A right-aligned link\" linkid=\"https://example.org/\""
    L" align=\"right\"/></ui:hContainer>"
    L"<ui:pathmsg id=\"saved\" stringid=\"Saved to {1} now\" maxWidth=\"150\" singleLine=\"true\"/>"
    L"<ui:static id=\"wide\" stringid=\"The button below is as wide as this text, which is long\" "
    L"widthPeer=\"1\"/>"
    L"<ui:button id=\"pathbutton\" stringid=\"A button for a path\" widthPeer=\"1\"/>"
    L"<ui:hContainer align=\"top\"><ui:bitmap id=\"clear\" path=\"clear.png\"/>"
    L"<ui:colorrect id=\"colour\"/><ui:divider color=\"blue\"/></ui:hContainer>"
    L"<ui:compositbitmapext id=\"hover\" path=\"hover{1}.png\" mask=\"mask.png\"/>"
    L"<ui:hContainer align=\"top\"><ui:rich id=\"rich\" Value=\"Rich text\" minHeight=\"2\"/>"
    L"<ui:combo id=\"combo\"/><ui:listbox id=\"list\" minHeight=\"2\"/>"
    L"<ui:checklistbox id=\"checks\" minHeight=\"2\"/></ui:hContainer>"
    L"<ui:hContainer align=\"top\"><ui:listctrl id=\"view\" minHeight=\"2\"/><ui:tabctrl id=\"tabs\"/>"
    L"<ui:progress id=\"progress\" maxWidth=\"60\" maxHeight=\"10\"/></ui:hContainer>"
    L"<ui:button id=\"ok\" stringid=\"OK\" def=\"true\"/>"
    L"</ui:vContainer></ui:dialogBox>";
} // namespace

// Starts wx once for the whole suite and gives each test a temporary folder with the pictures the
// description names and a fake xdg-open. Two environment variables lead the program to them, so
// they must be set before a dialog is created or a link is clicked.
class DialogControlsGui : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setenv("SNAP_GUI_FONT", "DejaVu Sans:9", 1);
        // Static, so that the arguments outlive this function whatever wx keeps of them.
        static char name[] = "test_framework_controls_gui";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        // The application object has to be in place before wxEntryStart, which would otherwise
        // look for one to create; CallOnInit may run only once the start has succeeded.
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv));
        ASSERT_TRUE(wxTheApp->CallOnInit());
        // Without the PNG handler the screenshots could be taken but not loaded back.
        wxInitAllImageHandlers();
    }
    static void TearDownTestSuite()
    {
        // OnExit comes first because wxEntryCleanup deletes the application object.
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp ? tmp : "/tmp") + "/controls.XXXXXX";
        // mkdtemp writes the chosen name over the six X characters, so it needs the string's own
        // buffer, and the path is valid only after the call.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        m_dir = templ;
        std::filesystem::create_directories(m_dir / "program");
        std::filesystem::create_directories(m_dir / "bin");
        setenv("SNAPCREST_PROGRAM_DIR", (m_dir / "program").c_str(), 1);
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "";
        // The fake folder goes in front, so its xdg-open is found before one installed on the
        // system. The old value is kept for TearDown.
        setenv("PATH", ((m_dir / "bin").string() + ":" + m_oldPath).c_str(), 1);
        // A fake desktop opener that records its argument.
        const std::filesystem::path opener = m_dir / "bin/xdg-open";
        // The script truncates its file at each run, so the file holds the arguments of the latest
        // click only. The stream is a temporary and closes at the end of this statement, which
        // puts the script on disk before it is made executable.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (m_dir / "opened").string()
                              << "'\n";
        chmod(opener.c_str(), 0755);
        // A picture that is transparent everywhere, and a hover picture with its regions.
        Picture("clear.png", 40, 30, 0, RGB(255, 0, 255));
        // Large enough to contain both points clicked later, (300, 200) and (50, 30).
        Picture("hover0.png", 340, 250, 255, RGB(90, 160, 90));
        Picture("mask.png", 10, 10, 255, RGB(0, 0, 0));
    }
    void TearDown() override
    {
        setenv("PATH", m_oldPath.c_str(), 1);
        unsetenv("SNAPCREST_PROGRAM_DIR");
        std::filesystem::remove_all(m_dir);
    }
    // Writes a PNG of one colour and one alpha value: 0 is fully transparent, 255 opaque. The
    // alpha plane must be created before AlphaSet can fill it, and the image must have one for the
    // transparency to be saved.
    void Picture(const std::string& name, DWORD width, DWORD height, BYTE alpha, COLORREF colour)
    {
        CxImage image;
        ASSERT_TRUE(image.Create(width, height, 24));
        ASSERT_TRUE(image.AlphaCreate());
        for (DWORD y = 0; y < height; ++y)
            for (DWORD x = 0; x < width; ++x)
                image.SetPixelColor(static_cast<long>(x), static_cast<long>(y), colour);
        image.AlphaSet(alpha);
        ASSERT_TRUE(image.Save((m_dir / "program" / name).wstring().c_str(), CXIMAGE_FORMAT_PNG));
    }
    // Returns the first recorded argument, or an empty string while the file does not exist, so it
    // can be polled until the opener has run.
    std::string Opened() const
    {
        std::ifstream in(m_dir / "opened");
        std::string line;
        std::getline(in, line);
        return line;
    }

    std::filesystem::path m_dir;
    std::string m_oldPath;
};

TEST_F(DialogControlsGui, SampleDescriptionBehavesUnderThePointer)
{
    CSampleDialog dialog((kFixtures / "framework/tips/three-pages").wstring());
    // This builds the template and the control objects; the windows come only with CreateIndirect.
    // Control() therefore works from here on, Item() after the next step.
    dialog.CreateFromString(kSample);
    ASSERT_NE(dialog.GetTemplate(), nullptr);
    ASSERT_TRUE(dialog.CreateIndirect(dialog.GetTemplate()));
    ShowWindow(dialog.m_hWnd, SW_SHOW);
    SetForegroundWindow(dialog.m_hWnd);
    Pump(1000);
    const wxImage shot = Screenshot("dialog-controls-sample");

    // A link with empty text shows its link.
    const HWND mail = dialog.Item(L"mail");
    ASSERT_NE(mail, nullptr);
    wchar_t text[256] = {};
    GetWindowTextW(mail, text, 256);
    EXPECT_STREQ(text, L"mailto:someone@example.org");
    auto* link = static_cast<CInternationalHyperLink*>(dialog.Control(L"mail"));

    // Away from everything first; then over the link: red, underlined, the theme's hand.
    MoveTo(POINT{5, 5});
    Pump(200);
    // The cursor away from the controls is the reference for the comparisons below, so it is read
    // before the pointer touches anything.
    const std::vector<uint32_t> arrow = CursorPixels();
    MoveTo(CentreOf(mail));
    Pump(50);
    // One pixel further, so that a second motion event arrives while the pointer is already inside
    // the link.
    MoveTo(POINT{CentreOf(mail).x + 1, CentreOf(mail).y});
    EXPECT_TRUE(PumpUntil([&] { return link->GetWindow().IsHovering(); }));
    EXPECT_EQ(link->GetWindow().GetCurrentColor(), CHyperLink::kHoverColor);
    Pump(200);
    const std::vector<uint32_t> overLink = CursorPixels();
    const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    ASSERT_NE(hand, nullptr);
    int handWidth = 0, handHeight = 0;
    std::vector<BYTE> handRgba;
    ASSERT_TRUE(snap::GetIconRgba(reinterpret_cast<HICON>(hand), handWidth, handHeight, handRgba));
    // The cursor on the screen must have as many pixels as the theme's hand; a hand of 24 by 24,
    // for example, means 576 entries. As an arrow could have the same size, the next check
    // compares the contents too.
    EXPECT_EQ(overLink.size(), static_cast<size_t>(handWidth) * handHeight);
    EXPECT_NE(overLink, arrow);
    const wxImage hoverShot = Screenshot("dialog-controls-link-hover");
    {
        RECT r{};
        GetWindowRect(mail, &r);
        int red = 0;
        // Counts pixels that are clearly red instead of looking for one exact colour, because
        // smoothing blends the edges of the letters with the background. More than 20 of them
        // can't come from a stray dot.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                red += hoverShot.GetRed(x, y) > 180 && hoverShot.GetGreen(x, y) < 90 &&
                       hoverShot.GetBlue(x, y) < 90;
        EXPECT_GT(red, 20);
    }
    // Leaving: within about 100 ms of the timer the link is itself again.
    MoveTo(POINT{5, 5});
    EXPECT_TRUE(PumpUntil([&] { return !link->GetWindow().IsHovering(); }, 400));
    Pump(100);
    EXPECT_EQ(CursorPixels(), arrow);

    // A click opens the link through the desktop opener.
    MoveTo(CentreOf(mail));
    Pump(100);
    std::system("xdotool click 1");
    // The opener is a separate process, so its file appears some time after the click. The wait is
    // long but ends as soon as the address is there.
    EXPECT_TRUE(PumpUntil([&] { return Opened() == "mailto:someone@example.org"; }, 8000)) << Opened();

    // A right-aligned link keeps its right edge when its text changes length.
    const HWND right = dialog.Item(L"right");
    RECT before{}, after{};
    GetWindowRect(right, &before);
    // The window shrinks with the shorter text, and it has to do so from the left.
    SetWindowTextW(right, L"Short");
    GetWindowRect(right, &after);
    EXPECT_EQ(after.right, before.right);
    EXPECT_LT(after.right - after.left, before.right - before.left);

    // A long path on a button: start, "...", end; the tool tip holds the whole path.
    const std::wstring longPath = L"/home/someone/Pictures/Screenshots/2026/December/capture-0001.png";
    const HWND button = dialog.Item(L"pathbutton");
    SetWindowTextW(button, longPath.c_str());
    // The window's text is the shortened form, not the one that was set, so the full path has to
    // be checked through the tool tip. The file name at the end has 16 characters, and all of them
    // must survive.
    GetWindowTextW(button, text, 256);
    const std::wstring shown = text;
    EXPECT_EQ(shown.rfind(L"/home", 0), 0u) << std::string(shown.begin(), shown.end());
    EXPECT_NE(shown.find(L"..."), std::wstring::npos);
    EXPECT_EQ(shown.substr(shown.size() - 16), L"capture-0001.png");
    auto* pathButton = static_cast<CInternationalButton*>(dialog.Control(L"pathbutton"));
    EXPECT_EQ(pathButton->GetWindow().GetToolTip().GetToolText(&pathButton->GetWindow(), 1), longPath);

    // A path message stays on one line.
    const HWND saved = dialog.Item(L"saved");
    // Only the path is set; the control puts it in place of {1}, so the text must still begin with
    // the words of the description.
    SetWindowTextW(saved, longPath.c_str());
    GetWindowTextW(saved, text, 256);
    const std::wstring message = text;
    EXPECT_EQ(message.rfind(L"Saved to ", 0), 0u);
    EXPECT_NE(message.find(L"..."), std::wstring::npos);
    LOGFONTW font{};
    ASSERT_TRUE(snap::GetControlFont(saved, font));
    RECT client{};
    GetClientRect(saved, &client);
    // Measured with the control's own font, since another font would give another width. The
    // shortened message must fit the client area on a single line.
    EXPECT_LE(snap::MeasureTextExtent(font, message, kTextSingleLine, 0).cx, client.right);

    // A transparent picture shows the dialog's own background, pixel for pixel.
    Pump(400);
    const wxImage pictureShot = Screenshot("dialog-controls-after");
    {
        const HWND clear = dialog.Item(L"clear");
        RECT r{};
        GetWindowRect(clear, &r);
        // Compares the middle of the picture with the pixel just left of it, at the same height.
        // The picture's own colour is magenta, so drawing it without regard to its alpha would
        // show at once.
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        const int bx = r.left - 1, by = cy;
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        EXPECT_EQ(pictureShot.GetRed(cx, cy), pictureShot.GetRed(bx, by));
        EXPECT_EQ(pictureShot.GetGreen(cx, cy), pictureShot.GetGreen(bx, by));
        EXPECT_EQ(pictureShot.GetBlue(cx, cy), pictureShot.GetBlue(bx, by));
        EXPECT_EQ(RGB(pictureShot.GetRed(cx, cy), pictureShot.GetGreen(cx, cy), pictureShot.GetBlue(cx, cy)),
                  face);
    }

    // The colour rectangle: white inside its black frame; the blue divider beside it is blue.
    {
        RECT r{};
        GetWindowRect(dialog.Item(L"colour"), &r);
        auto colourAt = [&](int x, int y)
        { return RGB(pictureShot.GetRed(x, y), pictureShot.GetGreen(x, y), pictureShot.GetBlue(x, y)); };
        EXPECT_EQ(colourAt((r.left + r.right) / 2, (r.top + r.bottom) / 2), RGB(255, 255, 255));
        // White one pixel in from the corner means that the frame is a single pixel thick. The
        // right edge of a window rectangle is exclusive, hence right - 1 for the last column.
        EXPECT_EQ(colourAt(r.left + 1, r.top + 1), RGB(255, 255, 255));
        EXPECT_EQ(colourAt(r.left, (r.top + r.bottom) / 2), RGB(0, 0, 0));
        EXPECT_EQ(colourAt(r.right - 1, r.top), RGB(0, 0, 0));
        int blue = 0;
        // Searches a strip 40 pixels wide beside the rectangle, over the rectangle's height, and
        // stops at the edge of the image.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.right; x < r.right + 40 && x < pictureShot.GetWidth(); ++x)
                blue += colourAt(x, y) == RGB(0, 0, 255);
        // The divider measures 2 by 2 dialog units, which MapDialogRect turns into pixels for this
        // dialog's font. If that came to 4 by 4, exactly 16 blue pixels would be expected, so a
        // frame or a gap in the filling would fail.
        RECT divider{0, 0, 2, 2};
        MapDialogRect(dialog.m_hWnd, &divider);
        EXPECT_EQ(blue, divider.right * divider.bottom) << "the divider fills itself with its colour";
    }

    // The hover picture: the hand over each region, and the region's command to the parent.
    const HWND hover = dialog.Item(L"hover");
    ASSERT_NE(hover, nullptr);
    RECT h{};
    GetWindowRect(hover, &h);
    struct Region
    {
        POINT at;
        WPARAM command;
    };
    // Two points in the picture, relative to its corner, with the command each has to send: 1 for
    // the lower right one, 0 for the upper left one.
    for (const Region& region : {Region{{300, 200}, 1}, Region{{50, 30}, 0}})
    {
        SCOPED_TRACE(region.command);
        const POINT screen{h.left + region.at.x, h.top + region.at.y};
        MoveTo(screen);
        Pump(60);
        // A step aside and back gives the picture motion events inside the region, not just the
        // one of its arrival.
        MoveTo(POINT{screen.x + 1, screen.y});
        Pump(60);
        MoveTo(screen);
        Pump(200);
        EXPECT_EQ(CursorPixels().size(), static_cast<size_t>(handWidth) * handHeight);
        EXPECT_NE(CursorPixels(), arrow);
        // Emptied right before the click, so the list compared below can only hold what this click
        // caused.
        dialog.regions.clear();
        std::system("xdotool click 1");
        EXPECT_TRUE(PumpUntil([&] { return !dialog.regions.empty(); }));
        EXPECT_EQ(dialog.regions, std::vector<WPARAM>{region.command});
    }
    MoveTo(POINT{5, 5});
    Pump(300);
    EXPECT_EQ(CursorPixels(), arrow);

    // A drop-down list's window is as tall as its list (five times its field), the field one line.
    {
        const HWND combo = dialog.Item(L"combo");
        RECT r{};
        GetWindowRect(combo, &r);
        // GetHeight gives dialog units, which must be mapped to pixels before they can be compared
        // with a window rectangle.
        RECT units{0, 0, 0, dialog.Control(L"combo")->GetHeight()};
        MapDialogRect(dialog.m_hWnd, &units);
        // GetWindowRect includes the drop-down list while the wx window is only the field: with a
        // field of 20 pixels the first must report 100 and the second stay below 40.
        EXPECT_EQ(r.bottom - r.top, 5 * units.bottom);
        EXPECT_LT(snap::GetWxWindow(combo)->GetSize().y, 2 * units.bottom);
    }
    // The check list takes its items through the control object.
    {
        auto* checks = static_cast<CInternationalCheckListBox*>(dialog.Control(L"checks"));
        EXPECT_EQ(checks->AddString(L"First"), 0);
        EXPECT_EQ(checks->AddString(L"Second"), 1);
        EXPECT_EQ(checks->GetCurSel(), LB_ERR);
        EXPECT_EQ(checks->SetCurSel(1), 1);
        EXPECT_EQ(checks->GetCurSel(), 1);
        // Check marks and selection are independent: the first item gets the mark while the second
        // stays selected.
        checks->GetWindow().SetCheck(0, 1);
        EXPECT_EQ(checks->GetWindow().GetCheck(0), 1);
        EXPECT_EQ(checks->GetWindow().GetCheck(1), 0);
    }

    // The tips: a click on "Next tip" shows the next page, three in turn, then the first
    // again; a click on another link changes nothing.
    ASSERT_NE(dialog.tips->GetBrowser(), nullptr);
    const HWND browser = dialog.tips->GetBrowser();
    const std::wstring first = snap::HtmlViewLocation(browser);
    std::vector<std::wstring> pages{first};
    ClickLink(browser, L"Other");
    Pump(300);
    EXPECT_EQ(snap::HtmlViewLocation(browser), first);
    // Waits for the page to differ from the one before, since loading follows the click with a
    // delay. Three clicks on three pages give four entries, and the last must equal the first. A
    // page that does not change ends the wait as a failure.
    for (int i = 0; i < 3; ++i)
    {
        ClickLink(browser, L"NextTips");
        const std::wstring page = pages.back();
        EXPECT_TRUE(PumpUntil([&] { return snap::HtmlViewLocation(browser) != page; }));
        pages.push_back(snap::HtmlViewLocation(browser));
    }
    EXPECT_NE(pages[0], pages[1]);
    EXPECT_NE(pages[1], pages[2]);
    EXPECT_NE(pages[0], pages[2]);
    EXPECT_EQ(pages[3], pages[0]);
    Screenshot("dialog-controls-tips");
    // The test loaded this cursor itself, only to learn its size.
    DestroyCursor(hand);
    dialog.DestroyWindow();
    Pump(100);
}

TEST_F(DialogControlsGui, OneTipPageShowsItselfAgain)
{
    CSampleDialog dialog((kFixtures / "framework/tips/one-page").wstring());
    dialog.CreateFromString(kSample);
    ASSERT_TRUE(dialog.CreateIndirect(dialog.GetTemplate()));
    ShowWindow(dialog.m_hWnd, SW_SHOW);
    Pump(500);
    ASSERT_NE(dialog.tips->GetBrowser(), nullptr);
    const std::wstring only = snap::HtmlViewLocation(dialog.tips->GetBrowser());
    EXPECT_EQ(std::filesystem::path(only).filename(), "only.html");
    // Calls the handler directly instead of clicking. With a single page the next one is the same
    // page, so there is no change to wait for.
    dialog.tips->OnClick(L"NextTips");
    EXPECT_EQ(snap::HtmlViewLocation(dialog.tips->GetBrowser()), only);
    dialog.DestroyWindow();
    Pump(100);
}

TEST_F(DialogControlsGui, CommonControlsAnswerTheirMessagesAndTellTheDialog)
{
    CSampleDialog dialog((kFixtures / "framework/tips/one-page").wstring());
    dialog.CreateFromString(kSample);
    ASSERT_TRUE(dialog.CreateIndirect(dialog.GetTemplate()));
    // Creates a control straight from its class name instead of from the description. The dialog
    // is its parent, so the control's notifications reach the recorder in OnWndMsg.
    auto make = [&](LPCWSTR className, DWORD style, int x, int y, int width, int height, int id)
    {
        return CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                               dialog.m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                               nullptr);
    };
    const HWND list =
        make(L"SysListView32", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 10, 10, 200, 110, 901);
    const HWND tabs = make(L"SysTabControl32", 0, 220, 10, 200, 60, 902);
    const HWND progress = make(L"msctls_progress32", 0, 220, 90, 120, 16, 903);
    ASSERT_TRUE(list && tabs && progress);
    ShowWindow(dialog.m_hWnd, SW_SHOW);
    SetForegroundWindow(dialog.m_hWnd);

    // The list: a column, rows with their values, in the order of their indices.
    wchar_t heading[] = L"Item";
    LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH | LVCF_FMT, LVCFMT_LEFT, 150, heading, 0, 0};
    EXPECT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)), 0);
    // The index is where the row goes at that moment. "First" at 0 pushes "Second" down to 1, and
    // 5 lies past the end, so "Third" is appended as row 2. The values follow the order of
    // insertion, 10, 20, 30, so from top to bottom they read 20, 10, 30.
    const std::pair<int, std::wstring> rows[] = {{0, L"Second"}, {0, L"First"}, {5, L"Third"}};
    LPARAM value = 10;
    for (const auto& [at, text] : rows)
    {
        std::wstring copy = text;
        LVITEMW item{LVIF_TEXT | LVIF_PARAM, at, 0, 0, 0, copy.data(), 0, 0, value};
        value += 10;
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
    const std::pair<std::wstring, LPARAM> expected[] = {{L"First", 20}, {L"Second", 10}, {L"Third", 30}};
    for (int row = 0; row < 3; ++row)
    {
        wchar_t text[16] = {};
        LVITEMW item{LVIF_TEXT | LVIF_PARAM, row, 0, 0, 0, text, 16, 0, 0};
        ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        EXPECT_EQ(text, expected[row].first);
        EXPECT_EQ(item.lParam, expected[row].second);
    }
    wchar_t cut[4] = {};
    LVITEMW cutItem{0, 0, 0, 0, 0, cut, 4, 0, 0};
    // Four characters of room hold three letters and the terminator, so "Second" is cut to "Sec",
    // and the answer is the length copied.
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&cutItem)), 3);
    EXPECT_STREQ(cut, L"Sec");
    // Three rows have the indices 0 to 2, so row 3 is the first that must be refused.
    LVITEMW beyond{LVIF_PARAM, 3, 0, 0, 0, nullptr, 0, 0, 0};
    EXPECT_FALSE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&beyond)));
    // Starting at -1 searches from the first row, and the answer -1 means that no row is selected.
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), -1);

    // Selecting by message tells the dialog, as the user's click does; the row that loses
    // the selection is told before the one that gains it.
    dialog.told.clear();
    LVITEMW select{0, 0, 0, LVIS_SELECTED, LVIS_SELECTED, nullptr, 0, 0, 0};
    EXPECT_TRUE(SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&select)));
    using Told = CSampleDialog::Told;
    // The selection's part of what the list told (wx moves the focus with it).
    auto selection = [&]
    {
        std::vector<Told> changes;
        // The exclusive or leaves the bits that changed. Entries where only the focus moved are
        // skipped, and the other state bits are masked off so that the rest can be compared
        // exactly.
        for (const Told& t : dialog.told)
            if ((t.oldState ^ t.newState) & LVIS_SELECTED)
                changes.push_back(
                    Told{t.code, t.item, t.oldState & LVIS_SELECTED, t.newState & LVIS_SELECTED, t.value});
        return changes;
    };
    EXPECT_EQ(selection(), (std::vector<Told>{{LVN_ITEMCHANGED, 1, 0, LVIS_SELECTED, 10}}));
    EXPECT_EQ(dialog.told.size(), 1u) << "one change, told once";
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    Pump(500);
    auto* wxList = dynamic_cast<wxListCtrl*>(snap::GetWxWindow(list));
    ASSERT_NE(wxList, nullptr);
    wxRect rect;
    ASSERT_TRUE(wxList->GetItemRect(2, rect));
    // The row's rectangle is in client coordinates. The point lies 20 pixels in from the left,
    // halfway down the row.
    const wxPoint third = wxList->ClientToScreen(rect.GetPosition() + wxPoint(20, rect.height / 2));
    dialog.told.clear();
    MoveTo(POINT{third.x, third.y});
    Pump(100);
    std::system("xdotool click 1");
    EXPECT_TRUE(PumpUntil(
        [&] { return SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) == 2; }));
    Pump(200);
    EXPECT_EQ(selection(), (std::vector<Told>{{LVN_ITEMCHANGED, 1, LVIS_SELECTED, 0, 10},
                                              {LVN_ITEMCHANGED, 2, 0, LVIS_SELECTED, 30}}));
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 2, LVIS_SELECTED), static_cast<LRESULT>(LVIS_SELECTED));
    // Row 0 goes, the rows below move up, and the selection stays with its row: 2 becomes 1.
    EXPECT_TRUE(SendMessageW(list, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    EXPECT_TRUE(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);

    // The tab strip: tabs with values; the current tab moves by message without a word, and
    // by the user's key with the question first, which the dialog may refuse.
    for (const wchar_t* label : {L"One", L"Two", L"Three"})
    {
        std::wstring text = label;
        TCITEMW item{TCIF_TEXT | TCIF_PARAM, 0, 0, text.data(), 0, 0, static_cast<LPARAM>(text.size())};
        // Inserting at the current count appends the tab. Its value is the length of its label,
        // which is why the third one, "Three", reads back as 5.
        SendMessageW(tabs, TCM_INSERTITEMW, SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0),
                     reinterpret_cast<LPARAM>(&item));
    }
    EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
    wchar_t label[8] = {};
    TCITEMW read{TCIF_TEXT | TCIF_PARAM, 0, 0, label, 8, 0, 0};
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMW, 2, reinterpret_cast<LPARAM>(&read)));
    EXPECT_STREQ(label, L"Three");
    EXPECT_EQ(read.lParam, 5);
    dialog.told.clear();
    // The answer is the tab that was current before, 0. An index past the end gives -1 and leaves
    // tab 1 current.
    EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 1, 0), 0);
    EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 7, 0), -1);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
    Pump(300);
    Screenshot("dialog-controls-common");
    EXPECT_TRUE(dialog.told.empty());
    // The key press goes to the window that has the focus, so the strip needs it first.
    SetFocus(tabs);
    Pump(200);
    dialog.tabAnswer = TRUE;
    std::system("xdotool key Right");
    EXPECT_TRUE(PumpUntil([&] { return !dialog.told.empty(); }));
    Pump(200);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1) << "the dialog kept the tab";
    dialog.tabAnswer = FALSE;
    dialog.told.clear();
    std::system("xdotool key Right");
    // Waits for two entries: the question, which is now answered with FALSE, and then the report
    // of the change. A refused change must not get as far as the second.
    EXPECT_TRUE(PumpUntil([&] { return dialog.told.size() >= 2; }));
    EXPECT_EQ(dialog.told, (std::vector<Told>{{TCN_SELCHANGING, -1, 0, 0, 0}, {TCN_SELCHANGE, -1, 0, 0, 0}}));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 2);

    // The progress bar answers with the previous values and keeps inside its range.
    auto* gauge = dynamic_cast<wxGauge*>(snap::GetWxWindow(progress));
    ASSERT_NE(gauge, nullptr);
    struct Step
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer;
        int position;
    };
    // Each row holds a message, its answer and the position afterwards. Raising the minimum to 10
    // lifts the position from 0 to 10, and 80 is cut to 60. A step of 20 from 60 passes the end
    // and starts again at 10, and the next reaches 30. A delta of -50 would give -20 and stops at
    // 10 instead.
    const Step steps[] = {
        {PBM_GETPOS, 0, 0, 0, 0},
        {PBM_SETRANGE32, 10, 60, MAKELONG(0, 100), 10},
        {PBM_SETPOS, 80, 0, 10, 60},
        {PBM_SETSTEP, 20, 0, 10, 60},
        {PBM_STEPIT, 0, 0, 60, 10},
        {PBM_STEPIT, 0, 0, 10, 30},
        {PBM_DELTAPOS, static_cast<WPARAM>(-50), 0, 30, 10},
        {PBM_GETRANGE, TRUE, 0, 10, 10},
        {PBM_GETRANGE, FALSE, 0, 60, 10},
        {PBM_SETRANGE, 0, MAKELPARAM(0, 20), MAKELONG(10, 60), 10},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.message);
        EXPECT_EQ(SendMessageW(progress, step.message, step.wParam, step.lParam), step.answer);
        // Asking for the position changes nothing, so it can be checked after every step without
        // disturbing the next.
        EXPECT_EQ(SendMessageW(progress, PBM_GETPOS, 0, 0), step.position);
    }
    // A wxGauge counts from 0. The last range also begins at 0, so its range and value can be
    // compared with the messages' numbers directly.
    EXPECT_EQ(gauge->GetRange(), 20);
    EXPECT_EQ(gauge->GetValue(), 10);
    dialog.DestroyWindow();
    Pump(100);
}
