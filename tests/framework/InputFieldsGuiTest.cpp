// The hot-key fields and the "Open With" chooser under Xvfb with openbox, typed into through
// XTest (xdotool). Another X client (snap-key-holder) holds a combination or tries to take
// one, as another program would; the bell is seen as XkbBellNotify on a connection of the
// test's own. Screenshots go to build/<preset>/screenshots/.
#include "TestPaths.h"
#include "framework/FileEditCtrl.h"
#include "framework/HotKeyText.h"
#include "framework/InternationalControls.h"
#include "framework/InternationalDialog.h"
#include "framework/OpenWithDlg.h"
#include "framework/wxHotKeyCtrl.h"
#include "platform/com/DropFiles.h"
#include "platform/win32/display/Caret.h"
#include "platform/win32/display/CommonControls.h"
#include "platform/win32/display/CommonDialog.h"
#include "platform/win32/display/HotKey.h"
#include "platform/win32/display/HotKeyField.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/Keyboard.h"
#include "platform/win32/headless/Resource.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/RootScreenshot.h"
#include "tests/support/WxPump.h"
#include "tests/support/WxTestSuite.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <map>
#include <thread>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/panel.h>

// X last: its macros (None, Bool, Status) would break the headers above.
#include "tests/support/BellWatch.h"

namespace fs = std::filesystem;

namespace
{

using snaptest::Pump;
using snaptest::PumpUntil;

// Runs a command while the loop keeps going, so that the program answers what it sends.
void RunCommand(const std::string& command)
{
    bool done = false;
    int status = -1;
    std::thread worker(
        [&]
        {
            status = std::system(command.c_str());
            done = true;
        });
    PumpUntil([&] { return done; }, 20000);
    worker.join();
    EXPECT_EQ(status, 0) << command;
    Pump(100);
}

void Screenshot(HWND window, const std::string& name)
{
    RECT r{};
    GetWindowRect(window, &r);
    snaptest::SaveRootScreenshot(name,
                                 snaptest::ScreenPart(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

// Whether another client can take the key now (held for a moment, then given back).
bool OtherClientCanTake(const char* keysym, const char* mask)
{
    snaptest::ChildProcess holder({SNAP_KEY_HOLDER, keysym, mask});
    std::string line;
    std::thread reader([&] { line = holder.ReadLine(); });
    PumpUntil([&] { return false; }, 300);
    reader.join();
    kill(holder.Pid(), SIGTERM);
    holder.Wait();
    return line == "held";
}

using snaptest::BellWatch;

WORD Combination(HWND field)
{
    return static_cast<WORD>(SendMessageW(field, HKM_GETHOTKEY, 0, 0));
}

// Where the caret stands when field owns it (only the owner can hide it: undone at once).
bool CaretIn(HWND field, POINT& at)
{
    if (!HideCaret(field))
        return false;
    ShowCaret(field);
    return GetCaretPos(&at) != FALSE;
}

// The width of text in a stock font, and that font's average character width, on field.
SIZE Measure(HWND field, int stockFont, const CString& text)
{
    const HDC dc = GetDC(field);
    const HGDIOBJ old = SelectObject(dc, GetStockObject(stockFont));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.GetString(), text.GetLength(), &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(field, dc);
    return SIZE{extent.cx, metrics.tmAveCharWidth};
}

// The caret stays lit, so that tests and screenshots see it.
void StopCaretBlinking()
{
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
}

// Records the file-path fields' notifications and answers them as told.
class FieldsDialog : public CInternationalDialog
{
public:
    FieldsDialog() : CInternationalDialog(nullptr) {}
    CString GetTemplateName() override { return L"fields"; }
    HWND Item(LPCWSTR name) { return GetDlgItemHandle(GetControlId(name, false)); }
    CInternationalControl* Control(LPCWSTR name) { return GetRoot().FindByName(name); }

    struct Notice
    {
        UINT code;
        std::wstring text;
    };
    std::vector<Notice> notices;
    std::map<UINT, LRESULT> answers;

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_NOTIFY)
        {
            const auto* notice = reinterpret_cast<const FEC_NOTIFY*>(lParam);
            if (notice->hdr.code >= FEC_NM_PREBROWSE && notice->hdr.code <= FEC_NM_DROP)
            {
                notices.push_back({notice->hdr.code, notice->pszText ? notice->pszText : L""});
                *result = answers[notice->hdr.code];
                return TRUE;
            }
        }
        return CInternationalDialog::OnWndMsg(message, wParam, lParam, result);
    }
};

std::wstring TextOf(HWND window)
{
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

int WidthOf(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r.right - r.left;
}

int ClientWidthOf(HWND window)
{
    RECT r{};
    GetClientRect(window, &r);
    return r.right;
}

// The field's button on the screen.
RECT ButtonOnScreen(const CFileEditCtrl& field)
{
    RECT window{};
    GetWindowRect(field.m_hWnd, &window);
    RECT button = field.GetButtonRect();
    OffsetRect(&button, window.left, window.top);
    return button;
}

std::string MoveTo(int x, int y)
{
    return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y);
}

const wchar_t* const kFields =
    L"<ui:dialogBox id=\"fields\" title=\"Hot keys\"><ui:vContainer align=\"left\">"
    L"<ui:static stringid=\"Capture:\"/>"
    L"<ui:hotkey id=\"first\" Value=\"Ctrl + Alt + 66\" minWidth=\"120\"/>"
    L"<ui:hotkey id=\"second\" Value=\"Ctrl + Alt + 67\" minWidth=\"120\"/>"
    L"<ui:button id=\"ok\" stringid=\"OK\" def=\"true\"/>"
    L"</ui:vContainer></ui:dialogBox>";

class MemoryStore : public IHotKeyStore
{
public:
    CString ReadHotKey(LPCWSTR name) override { return CString(texts[name].c_str()); }
    BOOL WriteHotKey(LPCWSTR name, LPCWSTR text) override
    {
        texts[name] = text;
        return TRUE;
    }
    std::map<std::wstring, std::wstring> texts;
};
} // namespace

class InputFieldsGui : public snaptest::WxTestSuite
{
protected:
    static void SetUpTestSuite()
    {
        setenv("SNAP_GUI_FONT", "DejaVu Sans:9", 1);
        WxTestSuite::SetUpTestSuite();
    }
};

TEST_F(InputFieldsGui, HotKeyFieldsRefuseHeldCombinationsAndTakePrintScreen)
{
    BellWatch bells;
    ASSERT_TRUE(bells.Ready());
    {
        FieldsDialog dialog;
        dialog.CreateFromString(kFields);
        ASSERT_NE(dialog.GetTemplate(), nullptr);
        ASSERT_TRUE(dialog.CreateIndirect(dialog.GetTemplate()));
        ShowWindow(dialog.m_hWnd, SW_SHOW);
        SetForegroundWindow(dialog.m_hWnd);
        const HWND first = dialog.Item(L"first"), second = dialog.Item(L"second");
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(Combination(first), MAKEWORD('B', HOTKEYF_CONTROL | HOTKEYF_ALT));
        EXPECT_EQ(Combination(second), MAKEWORD('C', HOTKEYF_CONTROL | HOTKEYF_ALT));
        // Both stored combinations are registered: no other client can take them (Control 4,
        // Mod1 8).
        EXPECT_FALSE(OtherClientCanTake("b", "12"));
        EXPECT_FALSE(OtherClientCanTake("c", "12"));

        // While the first field is edited its combination is free, and taken again after.
        StopCaretBlinking();
        SetFocus(first);
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == first; }));
        Pump(300);
        EXPECT_TRUE(OtherClientCanTake("b", "12"));
        // The caret stands after the combination the field shows.
        const LONG afterText =
            Measure(first, DEFAULT_GUI_FONT, GetHotKeyDisplayText(MOD_CONTROL | MOD_ALT, 'B', {})).cx;
        POINT caret{};
        EXPECT_TRUE(PumpUntil([&] { return CaretIn(first, caret) && caret.x == afterText; }))
            << caret.x << " for " << afterText;
        Screenshot(dialog.m_hWnd, "hotkey-fields");
        // The text stands in the middle of the field's height, clear of its top border: as
        // many rows of the field's colour above its ink as below.
        {
            RECT r{};
            GetClientRect(first, &r);
            POINT origin{0, 0};
            ClientToScreen(first, &origin);
            wxBitmap shot(r.right, r.bottom);
            {
                wxMemoryDC memory(shot);
                wxScreenDC screen;
                memory.Blit(0, 0, r.right, r.bottom, &screen, origin.x, origin.y);
            }
            const wxImage pixels = shot.ConvertToImage();
            int top = -1, bottom = -1;
            for (int y = 0; y < pixels.GetHeight(); ++y)
                for (int x = 0; x < afterText; ++x)
                    if (pixels.GetRed(x, y) < 128)
                    {
                        if (top < 0)
                            top = y;
                        bottom = y;
                        break;
                    }
            ASSERT_GE(top, 0) << "no text in the field";
            EXPECT_GE(top, 2) << "the text touches the top";
            EXPECT_NEAR(top, pixels.GetHeight() - 1 - bottom, 3) << top << " above, below from " << bottom;
            EXPECT_GE(caret.y, 1);
        }

        // Another program holds Ctrl+Shift+A: typing it beeps and the old combination comes back.
        {
            snaptest::ChildProcess holder({SNAP_KEY_HOLDER, "a", "5"});
            ASSERT_EQ(holder.ReadLine(), "held");
            const int before = bells.Count();
            RunCommand("xdotool key ctrl+shift+a");
            EXPECT_TRUE(PumpUntil([&] { return bells.Count() > before; })) << "no bell";
            EXPECT_EQ(Combination(first), MAKEWORD('B', HOTKEYF_CONTROL | HOTKEYF_ALT));
            kill(holder.Pid(), SIGTERM);
            holder.Wait();
        }
        // A free combination is taken.
        RunCommand("xdotool key ctrl+shift+q");
        EXPECT_TRUE(
            PumpUntil([&] { return Combination(first) == MAKEWORD('Q', HOTKEYF_CONTROL | HOTKEYF_SHIFT); }));
        // Print Screen, which the system field ignores, with Shift.
        // Held as a person holds it: Print Screen let go before Shift.
        const std::string shiftPrint = "xdotool keydown shift key Print keyup shift";
        RunCommand(shiftPrint);
        EXPECT_TRUE(PumpUntil([&] { return Combination(first) == MAKEWORD(VK_SNAPSHOT, HOTKEYF_SHIFT); }))
            << std::hex << Combination(first);

        // The second field cannot take what the first holds once the focus has left it.
        SetFocus(second);
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == second; }));
        Pump(300);
        EXPECT_TRUE(PumpUntil([&] { return CaretIn(second, caret); })) << "the caret goes with the focus";
        EXPECT_FALSE(CaretIn(first, caret));
        EXPECT_FALSE(OtherClientCanTake("Print", "1"))
            << "the first field's Shift+Print Screen is registered";
        const int before = bells.Count();
        RunCommand(shiftPrint);
        EXPECT_TRUE(PumpUntil([&] { return bells.Count() > before; })) << "no bell";
        EXPECT_EQ(Combination(second), MAKEWORD('C', HOTKEYF_CONTROL | HOTKEYF_ALT));
        EXPECT_EQ(Combination(first), MAKEWORD(VK_SNAPSHOT, HOTKEYF_SHIFT));
        dialog.DestroyWindow();
    }
    Pump(200);
    EXPECT_TRUE(OtherClientCanTake("Print", "1")) << "the fields give their keys back when they go";
}

TEST_F(InputFieldsGui, OptionFieldEmptiedByDeleteSavesZero)
{
    MemoryStore store;
    store.texts[L"CaptureKey"] = L"Ctrl + Shift + 65";
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Keyboard", wxPoint(40, 40), wxSize(300, 120));
    auto* page = new wxPanel(frame);
    auto* placeholder = new wxPanel(page, wxID_ANY, wxPoint(20, 20), wxSize(180, 26));
    auto* next = new wxPanel(page, wxID_ANY, wxPoint(20, 60), wxSize(80, 26));
    frame->Show();
    Pump(300);
    {
        wxHotKeyCtrl field(snap::GetWindowHandle(placeholder), L"CaptureKey", store, {});
        ASSERT_NE(field.m_hWnd, nullptr);
        RECT r{};
        GetWindowRect(field.m_hWnd, &r);
        EXPECT_EQ(r.right - r.left, 180);
        EXPECT_EQ(r.bottom - r.top, 26);
        EXPECT_EQ(Combination(field.m_hWnd), MAKEWORD('A', HOTKEYF_CONTROL | HOTKEYF_SHIFT));
        EXPECT_FALSE(OtherClientCanTake("a", "5")) << "held under the field's own id";
        StopCaretBlinking();
        SetForegroundWindow(snap::GetWindowHandle(frame));
        SetFocus(field.m_hWnd);
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == field.m_hWnd; }));
        Pump(200);
        // Focused, the field draws in the system font with the caret after the text: its
        // length times the font's average width, at the top.
        POINT caret{};
        const CString shown = GetHotKeyDisplayText(MOD_CONTROL | MOD_SHIFT, 'A', {});
        const LONG average = Measure(field.m_hWnd, SYSTEM_FONT, shown).cy;
        EXPECT_TRUE(
            PumpUntil([&] { return CaretIn(field.m_hWnd, caret) && caret.x == shown.GetLength() * average; }))
            << caret.x << " for " << shown.GetLength() << " x " << average;
        EXPECT_EQ(caret.y, 0);
        Screenshot(snap::GetWindowHandle(frame), "hotkey-option-field");
        RunCommand("xdotool key Delete");
        EXPECT_TRUE(PumpUntil([&] { return Combination(field.m_hWnd) == 0; }));
        const CString emptied = GetHotKeyDisplayText(0, 0, {});
        EXPECT_TRUE(PumpUntil(
            [&] { return CaretIn(field.m_hWnd, caret) && caret.x == emptied.GetLength() * average; }))
            << caret.x;
        // Tab moves on although the field holds the keyboard, and the keyboard is free again.
        RunCommand("xdotool key Tab");
        EXPECT_TRUE(PumpUntil([&] { return GetFocus() != field.m_hWnd; }));
        EXPECT_FALSE(CaretIn(field.m_hWnd, caret)) << "no caret once the focus left";
        (void)next;
        field.SaveHotKey();
        EXPECT_EQ(store.texts[L"CaptureKey"], L"0");
        EXPECT_TRUE(OtherClientCanTake("a", "5"));
    }
    frame->Destroy();
    Pump(200);
}

// The chooser over fixture XDG folders: rows by desktop id, OK only with a row selected.
TEST_F(InputFieldsGui, OpenWithListsProgramsAndGivesTheChosenClass)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp ? tmp : "/tmp") + "/chooser.XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    const fs::path root = templ;
    fs::copy(fs::path(SNAP_TEST_FIXTURES) / "framework/open-with", root, fs::copy_options::recursive);
    fs::create_directories(root / "empty");
    // Named to sort first, listed last: rows go by desktop id.
    std::ofstream(root / "data/applications/zeta.desktop")
        << "[Desktop Entry]\nType=Application\nName=Alpha Editor\nExec=viewer-one --edit %f\n";
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root / "empty").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root / "empty").c_str(), 1);
    setenv("PATH", ((root / "bin").string() + ":" + path).c_str(), 1);

    const HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(OpenWithDlg::IDD), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    OpenWithDlg dialog(L"picture.png");
    ASSERT_TRUE(dialog.CreateIndirect(LockResource(LoadResource(nullptr, found))));
    ShowWindow(dialog.m_hWnd, SW_SHOW);
    SetForegroundWindow(dialog.m_hWnd);
    const HWND list = GetDlgItem(dialog.m_hWnd, OpenWithDlg::IDC_LIST);
    const HWND ok = GetDlgItem(dialog.m_hWnd, IDOK);
    ASSERT_NE(list, nullptr);
    std::vector<std::wstring> rows;
    for (int i = 0; i < SendMessageW(list, LVM_GETITEMCOUNT, 0, 0); ++i)
    {
        wchar_t text[128] = {};
        LVITEMW item{};
        item.pszText = text;
        item.cchTextMax = 128;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        rows.push_back(text);
    }
    EXPECT_EQ(rows,
              (std::vector<std::wstring>{L"Draw Two", L"Missing Four", L"Viewer One", L"Alpha Editor"}));
    EXPECT_FALSE(IsWindowEnabled(ok));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog.m_hWnd, OpenWithDlg::IDC_OTHER)))
        << "Other... has no action";
    Pump(300);

    // A click on the third row selects it and enables OK.
    auto* view = dynamic_cast<wxListCtrl*>(snap::GetWxWindow(list));
    ASSERT_NE(view, nullptr);
    wxRect row;
    ASSERT_TRUE(view->GetItemRect(2, row));
    const wxPoint at = view->ClientToScreen(row.GetPosition() + wxPoint(20, row.height / 2));
    RunCommand("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
    EXPECT_TRUE(PumpUntil([&] { return IsWindowEnabled(ok) != FALSE; }));
    Screenshot(dialog.m_hWnd, "open-with-dialog");
    // Cleared, OK is disabled again; selected again, it is enabled.
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    EXPECT_FALSE(IsWindowEnabled(ok));
    state.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
    EXPECT_TRUE(IsWindowEnabled(ok));

    SendMessageW(ok, BM_CLICK, 0, 0);
    Pump(100);
    EXPECT_EQ(dialog.GetSelection(), 2) << "the map position of viewer-one.desktop";
    ProgramEntry chosen;
    ASSERT_TRUE(dialog.GetSelectedEntry(chosen));
    EXPECT_EQ(chosen.m_key.str(), L"Applications\\viewer-one.desktop");
    EXPECT_EQ(chosen.m_displayName.str(), L"Viewer One");
    dialog.DestroyWindow();
    setenv("PATH", path.c_str(), 1);
    fs::remove_all(root);
}

TEST_F(InputFieldsGui, PathFieldsBrowseAndFill)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp ? tmp : "/tmp") + "/paths.XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    const fs::path root = templ;
    fs::create_directories(root / "chosen");
    const std::wstring folder = root.wstring();
    std::vector<snap::FileDialogRequest> requests;
    std::wstring answer;
    snap::SetFileDialogHandler(
        [&](const snap::FileDialogRequest& request, std::wstring& out)
        {
            requests.push_back(request);
            out = answer;
            return answer.empty() ? snap::kDialogCancel : snap::kDialogOk;
        });

    FieldsDialog dialog;
    dialog.CreateFromString((L"<ui:dialogBox id=\"fields\" title=\"Paths\"><ui:vContainer align=\"left\">"
                             L"<ui:static stringid=\"Save into:\"/>"
                             L"<ui:path id=\"target\" Value=\"" +
                             folder +
                             L"\" minWidth=\"160\"/>"
                             L"<ui:edit id=\"other\" minWidth=\"160\"/>"
                             L"<ui:edit id=\"room\" minWidth=\"160\" minHeight=\"3\"/>"
                             L"<ui:button id=\"ok\" stringid=\"OK\" def=\"true\"/>"
                             L"</ui:vContainer></ui:dialogBox>")
                                .c_str());
    ASSERT_TRUE(dialog.CreateIndirect(dialog.GetTemplate()));
    ShowWindow(dialog.m_hWnd, SW_SHOW);
    SetForegroundWindow(dialog.m_hWnd);
    auto* path = static_cast<CInternationalPath*>(dialog.Control(L"target"));
    ASSERT_NE(path, nullptr);
    CFileEditCtrl& field = path->GetWindow();
    ASSERT_NE(field.m_hWnd, nullptr);
    EXPECT_EQ(field.GetFlags(), 0x624u);
    EXPECT_EQ(field.GetBrowseInfo()->ulFlags, BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE);
    const RECT pathButton = field.GetButtonRect();
    EXPECT_EQ(pathButton.right - pathButton.left, 50);
    EXPECT_EQ(pathButton.right, WidthOf(field.m_hWnd)) << "at the right end of the field";
    EXPECT_EQ(ClientWidthOf(field.m_hWnd), WidthOf(field.m_hWnd) - 50) << "the text beside it";
    SetFocus(dialog.Item(L"other"));
    RunCommand("xdotool mousemove 1 1");
    EXPECT_TRUE(PumpUntil([&] { return (field.GetLook() & 8) != 0; })) << "flat away from the pointer";
    Screenshot(dialog.m_hWnd, "path-field-flat");
    RECT r{};
    GetWindowRect(field.m_hWnd, &r);
    RunCommand("xdotool mousemove " + std::to_string(r.left + 10) + " " +
               std::to_string((r.top + r.bottom) / 2));
    EXPECT_TRUE(PumpUntil([&] { return field.GetLook() == 1; })) << "raised under the pointer";
    Screenshot(dialog.m_hWnd, "path-field-raised");
    RunCommand("xdotool mousemove 1 1");
    EXPECT_TRUE(PumpUntil([&] { return (field.GetLook() & 8) != 0; })) << "flat again once it left";
    // Over the button (the strip beside the text) the field is raised too, and leaving from
    // there makes it flat again.
    const RECT onScreen = ButtonOnScreen(field);
    RunCommand(MoveTo((onScreen.left + onScreen.right) / 2, (onScreen.top + onScreen.bottom) / 2));
    EXPECT_TRUE(PumpUntil([&] { return field.GetLook() == 1; })) << "raised under the pointer on the button";
    RunCommand(MoveTo(onScreen.right + 20, onScreen.bottom + 40));
    EXPECT_TRUE(PumpUntil([&] { return (field.GetLook() & 8) != 0; })) << "flat once it left the button";

    // Ctrl+period browses, starting in the field's folder; a period alone types a period.
    SetFocus(field.m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == field.m_hWnd; }));
    answer = folder + L"/chosen";
    RunCommand("xdotool key ctrl+period");
    ASSERT_TRUE(PumpUntil([&] { return !requests.empty(); }));
    EXPECT_EQ(requests.back().kind, snap::FileDialogKind::Folder);
    EXPECT_EQ(requests.back().folder, folder);
    EXPECT_TRUE(PumpUntil([&] { return TextOf(field.m_hWnd) == folder + L"/chosen"; }))
        << TextOf(field.m_hWnd);
    ASSERT_EQ(dialog.notices.size(), 2u);
    EXPECT_EQ(dialog.notices[0].code, FEC_NM_PREBROWSE);
    EXPECT_EQ(dialog.notices[1].code, FEC_NM_POSTBROWSE);
    EXPECT_EQ(dialog.notices[1].text, folder + L"/chosen");
    RunCommand("xdotool key End period");
    EXPECT_TRUE(PumpUntil([&] { return TextOf(field.m_hWnd) == folder + L"/chosen."; }))
        << TextOf(field.m_hWnd);
    EXPECT_EQ(requests.size(), 1u);
    // The button's tool tip is the strip's own, the whole text the text's.
    wxWindow* text = snap::GetWxWindow(field.m_hWnd);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->GetParent(), nullptr);
    EXPECT_EQ(text->GetParent()->GetToolTipText(), wxT("Browse"));

    // A field for several files, made by hand: three files chosen fill it, the first in
    // full; the button is clicked for real. A parent that answers 1 before browsing stops it.
    // It takes the place of an edit made for the room.
    const HWND room = dialog.Item(L"room");
    ASSERT_NE(room, nullptr);
    RECT place{};
    GetWindowRect(room, &place);
    POINT corner{place.left, place.top};
    ScreenToClient(dialog.m_hWnd, &corner);
    ShowWindow(room, SW_HIDE);
    CFileEditCtrl files;
    ASSERT_TRUE(files.Create(FEC_FILEOPEN | FEC_MULTIPLE, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                             RECT{corner.x, corner.y, corner.x + 240, corner.y + 25}, &dialog, 77));
    const RECT filesButton = files.GetButtonRect();
    EXPECT_EQ(filesButton.right - filesButton.left, 20) << "four fifths of 25";
    EXPECT_EQ(WidthOf(files.m_hWnd), 240) << "the whole field";
    EXPECT_EQ(ClientWidthOf(files.m_hWnd), 220) << "the text beside the button";
    Pump(300);
    dialog.notices.clear();
    requests.clear();

    // Held down, the button is pressed while the pointer is over it; released away from it,
    // it browses nothing.
    const RECT b = ButtonOnScreen(files);
    const int bx = (b.left + b.right) / 2, by = (b.top + b.bottom) / 2;
    RunCommand(MoveTo(bx, by) + " mousedown 1");
    EXPECT_TRUE(PumpUntil([&] { return files.GetLook() == 2; })) << files.GetLook();
    EXPECT_EQ(GetFocus(), files.m_hWnd) << "the press focuses the field";
    RunCommand(MoveTo(b.left - 60, by));
    EXPECT_TRUE(PumpUntil([&] { return files.GetLook() == 1; })) << "normal away from the button";
    RunCommand(MoveTo(bx, by));
    EXPECT_TRUE(PumpUntil([&] { return files.GetLook() == 2; })) << "pressed again over it";
    RunCommand(MoveTo(b.left - 60, by) + " mouseup 1");
    EXPECT_TRUE(PumpUntil([&] { return files.GetLook() == 1; }));
    Pump(300);
    EXPECT_TRUE(requests.empty()) << "released away from the button";
    EXPECT_TRUE(dialog.notices.empty());

    answer = folder + L"/a\n" + folder + L"/b\n" + folder + L"/c";
    const std::string click = MoveTo(bx, by) + " click 1";
    RunCommand(click);
    ASSERT_TRUE(PumpUntil([&] { return !requests.empty(); }));
    EXPECT_EQ(requests.back().kind, snap::FileDialogKind::Open);
    EXPECT_TRUE(requests.back().multiple);
    EXPECT_TRUE(PumpUntil([&] { return TextOf(files.m_hWnd) == folder + L"/a; b; c"; }))
        << TextOf(files.m_hWnd);
    std::vector<std::wstring> read;
    for (FECPosition at = files.GetStartPosition(); at;)
        read.push_back(files.GetNextPath(at).str());
    EXPECT_EQ(read, (std::vector<std::wstring>{folder + L"/a", folder + L"/b", folder + L"/c"}));

    dialog.answers[FEC_NM_PREBROWSE] = 1;
    requests.clear();
    RunCommand(click);
    Pump(500);
    EXPECT_TRUE(requests.empty()) << "a non-zero answer to code 1 cancels the browsing";
    dialog.answers[FEC_NM_PREBROWSE] = 0;

    // Dropped files (WM_DROPFILES with a dropped-file block): all with 0x2, the first in
    // full, and the parent hears of it (3).
    dialog.notices.clear();
    const HGLOBAL drop = snap::CreateDropFiles({folder + L"/x.png", folder + L"/y.png", folder + L"/z.png"});
    ASSERT_NE(drop, nullptr);
    SendMessageW(files.m_hWnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    GlobalFree(drop);
    EXPECT_EQ(TextOf(files.m_hWnd), folder + L"/x.png; y.png; z.png");
    ASSERT_EQ(dialog.notices.size(), 1u);
    EXPECT_EQ(dialog.notices[0].code, FEC_NM_DROP);
    EXPECT_EQ(dialog.notices[0].text, folder + L"/x.png; y.png; z.png");

    // The same from another program: three files dropped over XDND on the field's text.
    dialog.notices.clear();
    RECT f{};
    GetWindowRect(files.m_hWnd, &f);
    const std::string dir = root.string();
    std::vector<std::string> steps;
    std::atomic<bool> ended{false};
    {
        snaptest::ChildProcess source({SNAP_DRAG_SOURCE, std::to_string(f.left + 30),
                                       std::to_string((f.top + f.bottom) / 2), dir + "/d.png",
                                       dir + "/e f.png", dir + "/g.png"});
        std::thread reader(
            [&]
            {
                for (std::string line; !(line = source.ReadLine()).empty();)
                    steps.push_back(line);
                ended = true;
            });
        // The source gives up by itself after 20 s.
        PumpUntil([&] { return ended.load(); }, 30000);
        reader.join();
        EXPECT_EQ(source.Wait(), 0);
    }
    std::string said;
    for (const std::string& step : steps)
        said += step + "; ";
    ASSERT_GE(steps.size(), 3u) << said;
    EXPECT_EQ(steps.front().rfind("target ", 0), 0u) << said;
    EXPECT_NE(steps.front().find(" version 5"), std::string::npos) << said;
    EXPECT_NE(std::find(steps.begin(), steps.end(), "status 1 XdndActionCopy"), steps.end()) << said;
    EXPECT_NE(std::find(steps.begin(), steps.end(), "data text/uri-list"), steps.end()) << said;
    EXPECT_EQ(steps.back(), "finished 1 XdndActionCopy") << said;
    EXPECT_TRUE(PumpUntil([&] { return TextOf(files.m_hWnd) == folder + L"/d.png; e f.png; g.png"; }))
        << TextOf(files.m_hWnd);
    ASSERT_EQ(dialog.notices.size(), 1u);
    EXPECT_EQ(dialog.notices[0].code, FEC_NM_DROP);
    EXPECT_EQ(dialog.notices[0].text, folder + L"/d.png; e f.png; g.png");

    // Without 0x2 only the first of them; from another folder a file keeps its whole path.
    files.TakeDroppedFiles({CString((folder + L"/x.png").c_str()), CString(L"/elsewhere/z.png")});
    EXPECT_EQ(TextOf(files.m_hWnd), folder + L"/x.png; /elsewhere/z.png");
    ASSERT_TRUE(files.SetFlags(FEC_FILEOPEN));
    files.TakeDroppedFiles({CString((folder + L"/x.png").c_str()), CString((folder + L"/y.png").c_str())});
    EXPECT_EQ(TextOf(files.m_hWnd), folder + L"/x.png");
    // A parent that takes the text itself keeps the field as it was.
    dialog.answers[FEC_NM_DROP] = 1;
    files.TakeDroppedFiles({CString(L"/other.png")});
    EXPECT_EQ(TextOf(files.m_hWnd), folder + L"/x.png");

    // Disabled, the button looks so and a click on it browses nothing.
    EnableWindow(files.m_hWnd, FALSE);
    EXPECT_TRUE(PumpUntil([&] { return files.GetLook() == 4; })) << files.GetLook();
    requests.clear();
    RunCommand(click);
    Pump(300);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(files.GetLook(), 4);
    files.DestroyWindow();
    dialog.DestroyWindow();
    snap::SetFileDialogHandler(nullptr);
    fs::remove_all(root);
}

// Made read-only, the path field returns to the flat look, with the focus and under the
// pointer too, and takes no typing; the focus coming again raises it.
TEST_F(InputFieldsGui, PathFieldMadeReadOnlyReturnsToTheFlatLook)
{
    FieldsDialog dialog;
    dialog.CreateFromString(L"<ui:dialogBox id=\"fields\" title=\"Paths\"><ui:vContainer align=\"left\">"
                            L"<ui:path id=\"target\" Value=\"/srv\" minWidth=\"160\"/>"
                            L"<ui:edit id=\"other\" minWidth=\"160\"/>"
                            L"</ui:vContainer></ui:dialogBox>");
    ASSERT_TRUE(dialog.CreateIndirect(dialog.GetTemplate()));
    ShowWindow(dialog.m_hWnd, SW_SHOW);
    SetForegroundWindow(dialog.m_hWnd);
    CFileEditCtrl& field = static_cast<CInternationalPath*>(dialog.Control(L"target"))->GetWindow();
    ASSERT_NE(field.m_hWnd, nullptr);

    RunCommand("xdotool mousemove 1 1");
    SetFocus(field.m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == field.m_hWnd && field.GetLook() == 1; }))
        << "raised with the focus: " << field.GetLook();
    EXPECT_TRUE(field.SetReadOnly());
    EXPECT_NE(field.GetLook() & 8, 0) << field.GetLook();
    EXPECT_NE(GetWindowLongPtrW(field.m_hWnd, GWL_STYLE) & ES_READONLY, 0);
    Screenshot(dialog.m_hWnd, "path-field-read-only");
    RunCommand("xdotool key End x");
    Pump(300);
    EXPECT_EQ(TextOf(field.m_hWnd), L"/srv") << "no typing";

    SetFocus(dialog.Item(L"other"));
    SetFocus(field.m_hWnd);
    EXPECT_TRUE(PumpUntil([&] { return field.GetLook() == 1; })) << "the focus raises it again";

    // Under the pointer, without the focus.
    SetFocus(dialog.Item(L"other"));
    RECT r{};
    GetWindowRect(field.m_hWnd, &r);
    RunCommand("xdotool mousemove " + std::to_string(r.left + 10) + " " +
               std::to_string((r.top + r.bottom) / 2));
    ASSERT_TRUE(PumpUntil([&] { return field.GetLook() == 1; })) << "raised under the pointer";
    EXPECT_TRUE(field.SetReadOnly(FALSE));
    EXPECT_EQ(GetWindowLongPtrW(field.m_hWnd, GWL_STYLE) & ES_READONLY, 0);
    EXPECT_TRUE(field.SetReadOnly());
    EXPECT_NE(field.GetLook() & 8, 0) << field.GetLook();
    RunCommand("xdotool mousemove 1 1");
    dialog.DestroyWindow();
}
