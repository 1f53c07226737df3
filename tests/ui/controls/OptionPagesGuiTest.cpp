// The options dialog's image-editor, keyboard-shortcuts and colour-capture pages as a person
// uses them: each page made by its XRC handler inside a test frame over the shipped options,
// checked against the attribute texts of the saved options file. Fixture XDG data gives two
// image/png programs, the "Open With" chooser runs for real, fixture add-ins stand for the
// external viewers, and another X client holds keys. Screenshots go to build/<preset>/screenshots/.
#include "TestPaths.h"
#include "ui/controls/ColorCapturePanel.h"
#include "ui/controls/DinamicComboBox.h"
#include "ui/controls/ImageEditorPanel.h"
#include "ui/controls/KeyboardShortcutsPanel.h"

#include "tests/support/KeyHolder.h"
#include "tests/ui/ToolBarWorld.h"

#include "framework/OpenWithDlg.h"
#include "framework/wxHotKeyCtrl.h"
#include "platform/msxml/XmlDom.h"
#include "platform/ocr/OcrEngine.h"
#include "platform/win32/display/CommonControls.h"
#include "platform/win32/display/HotKeyField.h"
#include "platform/win32/display/WxWindowHandle.h"

#include <fstream>
#include <thread>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include "tests/support/BellWatch.h"

namespace fs = std::filesystem;

namespace
{
// GTK draws the combos' arrows from the system's icon theme and loads pictures by their MIME
// types, both found through XDG_DATA_DIRS; the system's data folder itself would add its own
// programs to the fixture's open-with lists, so the data folders name one that holds only
// the icons and the MIME database.
const bool g_iconThemes = []
{
    // The template must sit in a writable buffer: mkdtemp replaces the six X in place and returns
    // null on failure. With TMPDIR unset the folder becomes something like
    // /tmp/option-pages-share.Ab12Cd. This runs during static initialization, so the variable is
    // in place before GTK starts and GLib caches the data folders.
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp ? tmp : "/tmp") + "/option-pages-share.XXXXXX";
    if (!mkdtemp(folder.data()))
        return false;
    // The error_code overload keeps a failed link from throwing, which would end the program
    // during static initialization. A failure here is not reported, so the result tells whether
    // the folder was made and the variable set, not whether the links exist.
    std::error_code error;
    for (const char* shared : {"icons", "mime"})
        fs::create_directory_symlink(fs::path("/usr/share") / shared, fs::path(folder) / shared, error);
    return setenv("XDG_DATA_DIRS", folder.c_str(), 1) == 0;
}();

using snaptest::ToolBarWorld;
using Entries = std::vector<std::wstring>;

// SetUp copies these files beside the fixture program and TearDown unloads them by the same names,
// so a new page's file has to be listed here to get both.
const char* const kPages[] = {"OptionsImageEditorPanel.xrc", "OptionsKeyboardShortcutsPanel.xrc",
                              "OptionsColorCapturePanel.xrc"};

// The three pages as the options dialog's layout holds them: objects of their own classes.
const char* const kHosts = R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxPanel" name="ID_HOST_EDITOR">
    <object class="wxBoxSizer"><orient>wxVERTICAL</orient>
      <object class="sizeritem"><flag>wxEXPAND</flag><option>1</option>
        <object class="wxImageEditorPanel" name="ID_PAGE"/></object>
    </object>
  </object>
  <object class="wxPanel" name="ID_HOST_KEYBOARD">
    <object class="wxBoxSizer"><orient>wxVERTICAL</orient>
      <object class="sizeritem"><object class="wxButton" name="ID_ELSEWHERE"><label>Elsewhere</label></object></object>
      <object class="sizeritem"><flag>wxEXPAND</flag><option>1</option>
        <object class="wxKeyboardShortcutsPanel" name="ID_PAGE"/></object>
    </object>
  </object>
  <object class="wxPanel" name="ID_HOST_COLOR">
    <object class="wxBoxSizer"><orient>wxVERTICAL</orient>
      <object class="sizeritem"><flag>wxEXPAND</flag><option>1</option>
        <object class="wxColorCapturePanel" name="ID_PAGE"/></object>
    </object>
  </object>
</resource>
)";

// Stands in where the pages merely ask whether an engine is installed. Recognize answers false and
// leaves the word list untouched, so it serves no test that needs recognized text.
class FakeOcr : public snap::ocr::IOcrEngine
{
public:
    bool Recognize(const std::string&, std::vector<snap::ocr::OcrWord>&) override { return false; }
};

// The combination a hot-key field shows: MAKEWORD(virtual key, HOTKEYF_ flags).
WORD Combination(const wxHotKeyCtrl* field)
{
    // The key is in the low byte and the modifiers in the high byte: Ctrl+Shift+T is 0x54 with
    // HOTKEYF_SHIFT 1 plus HOTKEYF_CONTROL 2, giving 0x0354. An empty field answers 0.
    return static_cast<WORD>(SendMessageW(field->m_hWnd, HKM_GETHOTKEY, 0, 0));
}

// A test stores its options first, then calls MakePage, works the controls, calls the page's Save
// and compares with Saved. The environment variables set here are process-wide, so whatever SetUp
// changes has to be undone in TearDown.
class OptionPages : public ToolBarWorld
{
protected:
    void SetUp() override
    {
        // The base comes first because the lines below already use its program folder, root folder
        // and application object.
        ToolBarWorld::SetUp();
        // wx's log lines go to stderr, never to a modal box.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        const fs::path resources(SNAP_RESOURCE_DIR);
        // copy_file throws when the target exists and does not create folders, so the program's
        // wxWidgets folder must be there and must not hold these pages yet.
        for (const char* page : kPages)
            fs::copy_file(resources / "wxWidgets" / page, m_program / "wxWidgets" / page);
        m_hosts = m_root / "hosts.xrc";
        // The stream is a temporary, closed and flushed at the end of this statement. With a named
        // stream still open, the Load below could read an incomplete file.
        std::ofstream(m_hosts) << kHosts;
        ASSERT_TRUE(wxXmlResource::Get()->Load(m_hosts.string()));

        // Two programs for image/png ("Draw Two", the default, and "Viewer One"), found along PATH.
        const fs::path xdg = m_root / "xdg";
        // The tests work on a copy, so anything written under XDG_DATA_HOME stays in the test's
        // root and does not alter the fixture for the next run.
        fs::copy(fs::path(SNAP_TEST_FIXTURES) / "framework/open-with", xdg, fs::copy_options::recursive);
        fs::copy_file(xdg / "config/mimeapps.list", m_root / "config/mimeapps.list");
        // An empty folder as XDG_CONFIG_DIRS hides the machine's own mimeapps.list files, whose
        // associations would otherwise change the expected lists and defaults.
        fs::create_directories(m_root / "empty");
        // Kept for TearDown. The null check matters because a std::string must not be assigned
        // from a null pointer.
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("XDG_DATA_HOME", (xdg / "data").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (m_root / "empty").c_str(), 1);
        // The static initializer has no test to report to, so its outcome is asserted here. A
        // fatal failure in SetUp skips the test body, but TearDown still runs, which is why PATH
        // is remembered before this point.
        ASSERT_TRUE(g_iconThemes);
        // The fixture's bin folder goes in front, so its programs win over installed ones of the
        // same name, while tools such as xdotool are still found behind it.
        setenv("PATH", ((xdg / "bin").string() + ":" + m_path).c_str(), 1);

        // Add-ins: a program with a version record, a script without one, and a file that is none.
        const fs::path addins = m_program / "addins";
        fs::create_directories(addins / "viewer");
        // copy_file carries over the permission bits, so the two programs stay executable, while
        // readme.txt is created as a plain file. One add-in sits in a subfolder and one directly
        // in addins, which covers both depths.
        fs::copy_file(SNAP_ADDIN_PROGRAM, addins / "viewer/viewer");
        fs::copy_file(SNAP_TEST_FIXTURES "/addins/record-addin", addins / "record-addin");
        std::ofstream(addins / "readme.txt") << "not an add-in\n";

        // No text recognition unless a test installs an engine.
        snap::ocr::SetOcrEngine(nullptr);
        // Tesseract looks for its language data here. The empty folder keeps data installed on the
        // machine from turning text recognition on in tests that expect none.
        setenv("TESSDATA_PREFIX", (m_root / "empty").c_str(), 1);

        // The tests compare against these shown texts, not the item names: the zoom combo is
        // expected to read 3x, not Zoom3x. A changed text here has to be changed in the
        // expectations too.
        m_app->translations.texts[L"<Browse>"] = L"<Browse...>";
        m_app->translations.texts[L"OpenWithCaption"] = L"Open With";
        for (const auto& [item, text] :
             std::map<std::wstring, std::wstring>{{L"Zoom1x", L"1x"},
                                                  {L"Zoom3x", L"3x"},
                                                  {L"Zoom4x", L"4x"},
                                                  {L"LensCircle", L"Circle"},
                                                  {L"ColorFormatHtml", L"HTML"},
                                                  {L"ColorFormatVisualBasic", L"Visual Basic"},
                                                  {L"SelectorStyleCrossHair", L"Cross hair"},
                                                  {L"SelectorStyleFrame", L"Frame"}})
            m_app->translations.texts[item] = text;
    }

    void TearDown() override
    {
        // Drops the shared engine a test may have installed, so that it does not reach the next
        // test.
        snap::ocr::SetOcrEngine(nullptr);
        unsetenv("TESSDATA_PREFIX");
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_DIRS");
        setenv("PATH", m_path.c_str(), 1);
        // Before their folder goes: wx looks at loaded files again when it loads the next.
        for (wxWindow* window : wxTopLevelWindows)
            window->Destroy();
        // Destroy merely queues a top-level window, which is also why the loop above can walk the
        // list while calling it. The windows really go while the loop runs here, before their
        // resources are unloaded.
        Pump(50);
        // Unload needs the same path string that Load was given, hence the kept m_hosts. The
        // result is checked for this file because SetUp loaded it; the pages below were just
        // copied there, so theirs is ignored.
        EXPECT_TRUE(wxXmlResource::Get()->Unload(m_hosts.string()));
        for (const char* page : kPages)
            wxXmlResource::Get()->Unload((m_program / "wxWidgets" / page).string());
        ToolBarWorld::TearDown();
    }

    // The page of class T made by its handler inside a shown frame.
    template <class T> T* MakePage(const char* host)
    {
        // m_frame is overwritten without destroying the frame before it, so a test that makes
        // several pages destroys the old one itself and pumps before the next call.
        m_frame = new wxFrame(nullptr, wxID_ANY, wxT("Options page"), wxPoint(30, 30), wxSize(560, 420));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        wxPanel* panel = wxXmlResource::Get()->LoadPanel(m_frame, host);
        EXPECT_NE(panel, nullptr) << host;
        // EXPECT does not leave the function, so a missing host is answered with null here.
        // Callers therefore have to assert the returned page before using it.
        if (!panel)
            return nullptr;
        sizer->Add(panel, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
        m_frame->Layout();
        ShowAndWait(m_frame);
        // The three hosts share the name ID_PAGE, so the search starts at the loaded panel. The
        // cast gives null when the control found there is not a T.
        auto* page = dynamic_cast<T*>(panel->FindWindow(XRCID("ID_PAGE")));
        EXPECT_NE(page, nullptr) << "the handler makes the page's own class";
        return page;
    }

    template <class T> static T* Find(wxWindow* page, const char* name)
    {
        // Null means either that no window has this name or that it is of another class. With
        // wxWindow as T the class does not matter, which suits checks of visibility alone.
        return dynamic_cast<T*>(page->FindWindow(XRCID(name)));
    }

    static std::wstring EditorPath(const wchar_t* type)
    {
        // The type is given with its dot: .png yields
        // //ToolOptions/ProgramOptions/ImageEditing/ImageType[@Name = ".png"]. The combos'
        // GetFileType answers without the dot, so the two are not interchangeable.
        return std::wstring(L"//ToolOptions/ProgramOptions/ImageEditing/ImageType[@Name = \"") + type +
               L"\"]";
    }

    // The "Open With" chooser on the screen, or null.
    static HWND Chooser()
    {
        // The chooser is told from the options frame by its list control, not by its caption, so
        // the caption can be checked separately. Hidden windows are passed over, since one
        // awaiting deletion may still be in the list.
        for (wxWindow* window : wxTopLevelWindows)
            if (window->IsShown())
                if (HWND handle = snap::GetWindowHandle(window); GetDlgItem(handle, OpenWithDlg::IDC_LIST))
                    return handle;
        return nullptr;
    }

    // Picks "<Browse...>" in the combo; the chooser that opens selects row (none: -1) and is
    // answered with button.
    void BrowseAndAnswer(wxComboBox* combo, int row, int button)
    {
        // The answer is queued before the pick because UserPicks is expected to come back after
        // the chooser has closed. The lambda holds references to this function's locals, so it has
        // to run before the function returns.
        bool answered = false;
        wxTheApp->CallAfter(
            [&]
            {
                // A failed ASSERT leaves just the lambda. The flag then stays false, and the check
                // after UserPicks fails as well.
                ASSERT_TRUE(PumpUntil([] { return Chooser() != nullptr; }, 10000)) << "no chooser";
                const HWND chooser = Chooser();
                Pump(100);
                wchar_t caption[64] = {};
                GetWindowTextW(chooser, caption, 64);
                EXPECT_STREQ(caption, L"Open With") << "the chooser speaks the application's language";
                // The guard is more than a shortcut: LVM_SETITEMSTATE takes an index of -1 as
                // every row, so sending it for "none" would select the whole list.
                if (row >= 0)
                {
                    LVITEMW state{};
                    // The mask names the bits to change, so the row's other state, such as the
                    // focus, is left alone.
                    state.stateMask = LVIS_SELECTED;
                    state.state = LVIS_SELECTED;
                    SendMessageW(GetDlgItem(chooser, OpenWithDlg::IDC_LIST), LVM_SETITEMSTATE,
                                 static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
                }
                if (wxWindow* window = snap::GetWxWindow(chooser))
                    Screenshot(window, "options-page-editor-chooser");
                SendMessageW(GetDlgItem(chooser, button), BM_CLICK, 0, 0);
                answered = true;
            });
        UserPicks(combo, 0);
        EXPECT_TRUE(answered);
    }

    // Types keys (xdotool) while the loop keeps going.
    static void Type(const std::string& keys)
    {
        // xdotool's keys come back to this process as X events, so the main thread must keep
        // handling them while a worker waits for the command. The keys go to whatever has the
        // focus: call Focus first.
        bool done = false;
        int status = -1;
        std::thread worker(
            [&]
            {
                status = std::system(("xdotool key " + keys).c_str());
                done = true;
            });
        PumpUntil([&] { return done; }, 20000);
        // The join is needed even after a timeout: destroying a joinable thread ends the program,
        // and the worker writes to this function's locals. The status is read after it, when the
        // command has finished.
        worker.join();
        EXPECT_EQ(status, 0) << keys;
        Pump(100);
    }

    void Focus(wxHotKeyCtrl* field)
    {
        // The frame is activated before the field gets the focus, and the focus is then waited
        // for, because X grants both asynchronously. Keys typed too early would land in another
        // window.
        SetForegroundWindow(snap::GetWindowHandle(m_frame));
        SetFocus(field->m_hWnd);
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == field->m_hWnd; }, 10000));
        Pump(200);
    }

    // The focus goes to a button beside the page: a field holds its key only without it.
    void Leave()
    {
        // Just the keyboard host has this button, so Leave works for pages made with
        // ID_HOST_KEYBOARD and fails its assertion for the other two.
        wxWindow* elsewhere = m_frame->FindWindow(XRCID("ID_ELSEWHERE"));
        ASSERT_NE(elsewhere, nullptr);
        SetForegroundWindow(snap::GetWindowHandle(m_frame));
        SetFocus(snap::GetWindowHandle(elsewhere));
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == snap::GetWindowHandle(elsewhere); }, 10000));
        Pump(200);
    }

    fs::path m_hosts;
    std::string m_path;
    // The frame of the latest MakePage. wx owns it: it goes through Destroy, in the test or in
    // TearDown, and must not be deleted here.
    wxFrame* m_frame = nullptr;
};

// ---- image editors

TEST_F(OptionPages, EditorCombosListBrowseThenTheTypesProgramsAndSaveTheChoice)
{
    // The options are stored before the page is made, since the first checks look at what the page
    // shows without a further Load.
    SetOption(EditorPath(L".png").c_str(), L"DRAW-TWO.desktop");
    // The class of Viewer One for PNG, which lists it through an added association.
    SetOption(EditorPath(L".jpg").c_str(), L"Applications\\viewer-one.desktop");
    SetOption(EditorPath(L".gif").c_str(), L"gone.desktop");
    auto* page = MakePage<wxImageEditorPanel>("ID_HOST_EDITOR");
    ASSERT_NE(page, nullptr);
    Screenshot(m_frame, "options-page-image-editor");
    auto* png = Find<wxImageEditorComboBox>(page, "ID_PROGRAM_FOR_PNG_COMBO");
    auto* jpg = Find<wxImageEditorComboBox>(page, "ID_PROGRAM_FOR_JPG_COMBO");
    auto* gif = Find<wxImageEditorComboBox>(page, "ID_PROGRAM_FOR_GIF_COMBO");
    ASSERT_TRUE(png && jpg && gif);

    struct Case
    {
        wxImageEditorComboBox* combo;
        Entries entries;
        int selection;
        const wchar_t* program;
    } cases[] = {
        // A stored class that differs only in case selects the program.
        {png, {L"<Browse...>", L"Draw Two", L"Viewer One"}, 1, L"draw-two.desktop"},
        // A class no program of the type has stays, as the last entry under its friendly
        // name (none for a class without a command).
        {jpg, {L"<Browse...>", L"Viewer One", L"Viewer One"}, 2, L"Applications\\viewer-one.desktop"},
        {gif, {L"<Browse...>", L""}, 1, L"gone.desktop"},
    };
    // The two Viewer One entries for jpg have the same name but different classes: entry 1 is
    // viewer-one.desktop, listed for the type, and entry 2 is the stored Applications class. That
    // is why the program is compared as well as the text.
    for (const Case& c : cases)
    {
        EXPECT_EQ(ListOf(c.combo), c.entries) << c.combo->GetFileType();
        EXPECT_EQ(c.combo->GetSelection(), c.selection) << c.combo->GetFileType();
        EXPECT_EQ(c.combo->GetCurrentProgram(), c.program) << c.combo->GetFileType();
    }
    EXPECT_EQ(png->GetFileType(), L"png");
    EXPECT_EQ(page->GetEditorCombos().size(), 5u) << "bmp, gif, jpg, png, tif; no text row without OCR";
    EXPECT_FALSE(Find<wxWindow>(page, "ID_PROGRAM_FOR_TXT_COMBO")->IsShown());
    EXPECT_FALSE(Find<wxWindow>(page, "wxID_TXT_STATIC")->IsShown());
    auto* check = Find<wxCheckBox>(page, "ID_OWERWRITE_CAPTURES_CHECK");
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->GetValue()) << "the warning is not suppressed: checked";

    // Entry 1 moves jpg from the appended class to the listed one, and entry 2 gives png the
    // Applications class. The gif combo is left alone to show that Save keeps a class without a
    // program.
    UserPicks(jpg, 1);
    UserPicks(png, 2);
    // The option runs opposite to the box: clearing the check is expected to store 1.
    check->SetValue(false);
    page->Save();
    const struct
    {
        std::wstring path;
        const wchar_t* text;
    } saved[] = {
        {EditorPath(L".png"), L"Applications\\viewer-one.desktop"},
        {EditorPath(L".jpg"), L"viewer-one.desktop"},
        {EditorPath(L".gif"), L"gone.desktop"},
        {EditorPath(L".txt"), L"-1"},
        {L"//ToolOptions/HidedSection/ShowOwerwriteCapturesWarningDlg", L"1"},
    };
    for (const auto& s : saved)
        EXPECT_EQ(Saved(s.path), s.text) << wxString(s.path).utf8_string();
}

TEST_F(OptionPages, EditorTextRowWithTextRecognition)
{
    // Installed before the page is made, because the test looks at the rows the page has right
    // after its creation, without a reload. The count below is the five picture types plus txt.
    snap::ocr::SetOcrEngine(std::make_shared<FakeOcr>());
    auto* page = MakePage<wxImageEditorPanel>("ID_HOST_EDITOR");
    ASSERT_NE(page, nullptr);
    auto* txt = Find<wxImageEditorComboBox>(page, "ID_PROGRAM_FOR_TXT_COMBO");
    ASSERT_NE(txt, nullptr);
    EXPECT_TRUE(txt->IsShown());
    EXPECT_TRUE(Find<wxWindow>(page, "wxID_TXT_STATIC")->IsShown());
    EXPECT_EQ(txt->GetFileType(), L"txt");
    EXPECT_EQ(page->GetEditorCombos().size(), 6u);
}

TEST_F(OptionPages, BrowseTakesAListedProgramOnceAndCancelPutsThePreviousBack)
{
    SetOption(EditorPath(L".png").c_str(), L"draw-two.desktop");
    auto* page = MakePage<wxImageEditorPanel>("ID_HOST_EDITOR");
    ASSERT_NE(page, nullptr);
    auto* png = Find<wxImageEditorComboBox>(page, "ID_PROGRAM_FOR_PNG_COMBO");
    ASSERT_NE(png, nullptr);
    const Entries listed{L"<Browse...>", L"Draw Two", L"Viewer One"};

    // The chooser's rows: Draw Two, Missing Four, Viewer One.
    BrowseAndAnswer(png, 2, IDOK);
    EXPECT_EQ(ListOf(png), listed) << "a listed program is selected, not added";
    EXPECT_EQ(png->GetSelection(), 2);
    EXPECT_EQ(png->GetCurrentProgram(), L"Applications\\viewer-one.desktop");

    // Picking the browse entry itself moves the combo to 0, so a selection of 2 after the cancel
    // shows that the earlier choice was put back.
    BrowseAndAnswer(png, -1, IDCANCEL);
    EXPECT_EQ(ListOf(png), listed);
    EXPECT_EQ(png->GetSelection(), 2) << "the previous program back";
    page->Save();
    EXPECT_EQ(Saved(EditorPath(L".png")), L"Applications\\viewer-one.desktop");
}

TEST_F(OptionPages, CancelAndReloadBringBackWhatTheOptionsHold)
{
    SetOption(EditorPath(L".png").c_str(), L"draw-two.desktop");
    auto* page = MakePage<wxImageEditorPanel>("ID_HOST_EDITOR");
    ASSERT_NE(page, nullptr);
    auto* png = Find<wxImageEditorComboBox>(page, "ID_PROGRAM_FOR_PNG_COMBO");
    auto* viewers = Find<wxComboBox>(page, "ID_PROGRAM_FOR_PREVIEW_COMBO");
    ASSERT_TRUE(png && viewers);

    // Cancel: the abandoned choices are neither shown nor saved.
    UserPicks(png, 2);
    // SetSelection sends no event, unlike a pick by the user, so this choice reaches the page only
    // if it reads the combo itself.
    viewers->SetSelection(1);
    page->Load(false);
    EXPECT_EQ(png->GetSelection(), 1);
    EXPECT_EQ(viewers->GetSelection(), 0);
    page->Save();
    EXPECT_EQ(Saved(EditorPath(L".png")), L"draw-two.desktop");
    EXPECT_EQ(Saved(L"//ToolOptions/HidedSection/VarnelPreviewExtViewer"), L"./addins/viewer/viewer");

    // A reload (new defaults in the options) shows and saves what they hold.
    const struct
    {
        const wchar_t* stored;
        Entries entries;
        int selection;
        const wchar_t* saved;
    } reloads[] = {
        {L"APPLICATIONS\\Viewer-One.desktop",
         {L"<Browse...>", L"Draw Two", L"Viewer One"},
         2,
         L"Applications\\viewer-one.desktop"},
        {L"-1", {L"<Browse...>", L"Draw Two", L"Viewer One", L""}, 3, L"-1"},
        {L"gone.desktop", {L"<Browse...>", L"Draw Two", L"Viewer One", L""}, 3, L"gone.desktop"},
        {L"draw-two.desktop", {L"<Browse...>", L"Draw Two", L"Viewer One", L""}, 1, L"draw-two.desktop"},
    };
    // The rows depend on their order because one page serves them all. The -1 row appends an empty
    // fourth entry, gone.desktop takes over that entry rather than adding a fifth, and the last
    // row still finds it in the list although Draw Two is selected.
    for (const auto& r : reloads)
    {
        SetOption(EditorPath(L".png").c_str(), r.stored);
        SetOption(L"//ToolOptions/HidedSection/VarnelPreviewExtViewer", L"./addins/record-addin");
        // Moves the selection off the expected entry first: entry 2 when 1 is expected, otherwise
        // entry 1. Without this a Load that did nothing could pass.
        UserPicks(png, r.selection == 1 ? 2 : 1);
        page->Load(true);
        EXPECT_EQ(ListOf(png), r.entries) << wxString(r.stored).utf8_string();
        EXPECT_EQ(png->GetSelection(), r.selection) << wxString(r.stored).utf8_string();
        EXPECT_EQ(viewers->GetSelection(), 1) << wxString(r.stored).utf8_string();
        page->Save();
        EXPECT_EQ(Saved(EditorPath(L".png")), r.saved);
    }
}

TEST_F(OptionPages, ViewerListsAddinsByDescriptionElseFileName)
{
    const wchar_t* viewerPath = L"//ToolOptions/HidedSection/VarnelPreviewExtViewer";
    const struct
    {
        const wchar_t* stored;
        int selection;
        const wchar_t* saved;
    } cases[] = {
        {L"./addins/record-addin", 1, L"./addins/record-addin"},
        {L"./addins/sub/../viewer/viewer", 0, L"./addins/viewer/viewer"},
        // No add-in of that path: the first is selected and saved.
        {L"./addins/missing", 0, L"./addins/viewer/viewer"},
    };
    // The path through sub/.. names a folder that SetUp does not create, so the system could not
    // open it as written. It still has to match entry 0, and Save writes the shortened form.
    for (const auto& c : cases)
    {
        SetOption(viewerPath, c.stored);
        auto* page = MakePage<wxImageEditorPanel>("ID_HOST_EDITOR");
        ASSERT_NE(page, nullptr);
        auto* viewers = Find<wxComboBox>(page, "ID_PROGRAM_FOR_PREVIEW_COMBO");
        ASSERT_NE(viewers, nullptr);
        EXPECT_TRUE(viewers->IsShown());
        EXPECT_EQ(ListOf(viewers), (Entries{L"Picture Viewer Add-in", L"record-addin"}));
        EXPECT_EQ(viewers->GetSelection(), c.selection) << wxString(c.stored).utf8_string();
        page->Save();
        EXPECT_EQ(Saved(viewerPath), c.saved);
        // Each case needs a page built from its own stored path, so the frame goes and the loop
        // runs before the next one is made.
        m_frame->Destroy();
        Pump(50);
    }

    // Without add-ins the row is hidden and the option stays.
    fs::remove_all(m_program / "addins");
    // The stored path names no existing add-in, as in the last case above, but here there is no
    // first entry to fall back on, so Save must leave the text as it is.
    SetOption(viewerPath, L"./addins/kept");
    auto* page = MakePage<wxImageEditorPanel>("ID_HOST_EDITOR");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(Find<wxWindow>(page, "ID_PROGRAM_FOR_PREVIEW_COMBO")->IsShown());
    EXPECT_FALSE(Find<wxWindow>(page, "wxID_PREVIEW_STATIC")->IsShown());
    page->Save();
    EXPECT_EQ(Saved(viewerPath), L"./addins/kept");
}

// ---- colour capture

TEST_F(OptionPages, ColourPageEditsSaveEntryValues)
{
    auto* page = MakePage<wxColorCapturePanel>("ID_HOST_COLOR");
    ASSERT_NE(page, nullptr);
    Screenshot(m_frame, "options-page-colour-capture");
    // The options are addressed by this prefix plus a name, so ScaleValue stands for
    // //ToolOptions/ProgramOptions/ColorPicker/ScaleValue.
    const std::wstring picker = L"//ToolOptions/ProgramOptions/ColorPicker/";
    auto* check = Find<wxCheckBox>(page, "ID_SHOW_ZOOM_CHECK");
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->GetValue());
    const struct
    {
        wxDinamicComboBox* combo;
        const wchar_t* shown;
        int pick;
        const wchar_t* option;
        const wchar_t* saved;
    } cases[] = {
        {page->GetZoomCombo(), L"3x", 3, L"ScaleValue", L"3"},
        {page->GetBorderShapeCombo(), L"Circle", 0, L"BorderShape", L"0"},
        {page->GetColorFormatCombo(), L"HTML", 7, L"ColorFormat", L"7"},
        {page->GetSelectorStyleCombo(), L"Cross hair", 1, L"SelectorStyle", L"1"},
    };
    // The four picks are made before the single Save and checked after it, so a combo that wrote
    // to another's option would show. Here the entry values equal the positions: picking 3 stores
    // 3.
    for (const auto& c : cases)
    {
        ASSERT_NE(c.combo, nullptr) << wxString(c.option).utf8_string();
        EXPECT_EQ(c.combo->GetValue().ToStdWstring(), c.shown);
        UserPicks(c.combo, c.pick);
    }
    check->SetValue(false);
    page->Save();
    for (const auto& c : cases)
        EXPECT_EQ(Saved(picker + c.option), c.saved);
    EXPECT_EQ(Saved(picker + L"ShowZoomWindow"), L"0");
}

TEST_F(OptionPages, ColourPageCancelShowsSavedAndReloadShowsStored)
{
    // An entry whose value is not its position: the first zoom stands for 10.
    SetOption(L"//ToolOptions/ProgramOptions/ColorPicker/ScaleValue/Entry[@Name = \"Zoom1x\"]", L"10");
    // The entry's value is changed before the page is made, so the combo is filled with it.
    auto* page = MakePage<wxColorCapturePanel>("ID_HOST_COLOR");
    ASSERT_NE(page, nullptr);
    wxDinamicComboBox* format = page->GetColorFormatCombo();
    wxDinamicComboBox* zoom = page->GetZoomCombo();
    ASSERT_TRUE(format && zoom);
    UserPicks(format, 5);
    UserPicks(zoom, 0);
    page->Load(false);
    // Both combos return to what they showed before the picks: format to entry 0, zoom to entry 2.
    EXPECT_EQ(format->GetSelection(), 0);
    EXPECT_EQ(zoom->GetSelection(), 2);

    // New stored values are entry values: each combo finds its own entry.
    SetOption(L"//ToolOptions/ProgramOptions/ColorPicker/ColorFormat", L"7");
    SetOption(L"//ToolOptions/ProgramOptions/ColorPicker/ScaleValue", L"10");
    SetOption(L"//ToolOptions/ProgramOptions/ColorPicker/ShowZoomWindow", L"0");
    page->Load(true);
    EXPECT_EQ(format->GetValue(), wxT("Visual Basic"));
    // The stored 10 is looked up among the entry values and found at position 0. Taken as a
    // position it would lie outside what the combo is expected to show, and Save has to write 10
    // again, not 0.
    EXPECT_EQ(zoom->GetValue(), wxT("1x"));
    EXPECT_FALSE(Find<wxCheckBox>(page, "ID_SHOW_ZOOM_CHECK")->GetValue());
    page->Save();
    EXPECT_EQ(Saved(L"//ToolOptions/ProgramOptions/ColorPicker/ColorFormat"), L"7");
    EXPECT_EQ(Saved(L"//ToolOptions/ProgramOptions/ColorPicker/ScaleValue"), L"10");
}

// ---- hot keys

TEST_F(OptionPages, KeyboardFieldsFollowTextRecognition)
{
    struct Case
    {
        bool ocr;
        size_t fields;
    } cases[] = {{false, 6}, {true, 7}};
    for (const Case& c : cases)
    {
        // Set for both cases, so the second does not depend on the first, and before MakePage,
        // since the number of fields is read from the fresh page.
        snap::ocr::SetOcrEngine(c.ocr ? std::make_shared<FakeOcr>() : nullptr);
        SetOption(L"//ToolOptions/ProgramOptions/HotKeys/HotKey[@Name = \"TextCaptureKey\"]",
                  L"Ctrl + Shift + 89");
        auto* page = MakePage<wxKeyboardShortcutsPanel>("ID_HOST_KEYBOARD");
        ASSERT_NE(page, nullptr);
        // The focus has to leave the fields before the keys are probed, because a focused field
        // does not hold its key.
        Leave();
        Screenshot(m_frame, c.ocr ? "options-page-keyboard-ocr" : "options-page-keyboard");
        EXPECT_EQ(page->GetHotKeyFields().size(), c.fields);
        EXPECT_EQ(Find<wxWindow>(page, "wxID_TEXT_CAPTURE_STATIC_HOTKEY")->IsShown(), c.ocr);
        EXPECT_EQ(Find<wxWindow>(page, "wxID_STATIC_TEXT_CAPTURE")->IsShown(), c.ocr);
        // While the page shows, its keys are held: Ctrl+Shift+T, the toolbar's.
        EXPECT_FALSE(snaptest::KeyFreeForOthers("t", "5"));
        // The 5 is X's modifier mask, ShiftMask 1 plus ControlMask 4. Without an engine no field
        // claims Ctrl+Shift+Y, so another client can take it.
        EXPECT_EQ(snaptest::KeyFreeForOthers("y", "5"), !c.ocr) << "the text capture's Ctrl+Shift+Y";
        // A text key cleared elsewhere is written only by its own field.
        SetOption(L"//ToolOptions/ProgramOptions/HotKeys/HotKey[@Name = \"TextCaptureKey\"]", L"untouched");
        // The option was changed behind the page's back. With the text field present Save writes
        // the field's own key over it; without the field the changed text must survive.
        page->Save();
        EXPECT_EQ(Saved(L"//ToolOptions/ProgramOptions/HotKeys/HotKey[@Name = \"TextCaptureKey\"]"),
                  c.ocr ? L"Ctrl + Shift + 89" : L"untouched");
        EXPECT_EQ(Saved(L"//ToolOptions/ProgramOptions/HotKeys/HotKey[@Name = \"CaptureKey\"]"),
                  L"Ctrl + Shift + 84");
        EXPECT_TRUE(snaptest::KeyFreeForOthers("t", "5")) << "Save gives the keys back";
        m_frame->Destroy();
        Pump(50);
    }
}

TEST_F(OptionPages, HeldCombinationsBeepAndKeepThePreviousKey)
{
    // The watch is set up before any key is typed, so that no bell is missed.
    snaptest::BellWatch bells;
    ASSERT_TRUE(bells.Ready());
    auto* page = MakePage<wxKeyboardShortcutsPanel>("ID_HOST_KEYBOARD");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetHotKeyFields().size(), 6u);
    Leave();
    wxHotKeyCtrl* toolbar = page->GetHotKeyFields()[0];
    const WORD stored = MAKEWORD('T', HOTKEYF_CONTROL | HOTKEYF_SHIFT);
    ASSERT_EQ(Combination(toolbar), stored);
    Focus(toolbar);
    {
        // Another X client holds Ctrl+Shift+A.
        snaptest::ChildProcess holder({SNAP_KEY_HOLDER, "a", "5"});
        // Waits until the helper reports its grab. Typing earlier could let the field take the
        // combination before the other client has it.
        ASSERT_EQ(holder.ReadLine(), "held");
        // Counting from here keeps an earlier bell from passing for this one.
        const int before = bells.Count();
        Type("ctrl+shift+a");
        EXPECT_TRUE(PumpUntil([&] { return bells.Count() > before; }, 10000)) << "no bell";
        EXPECT_EQ(Combination(toolbar), stored);
        // X releases a client's grabs when its connection ends. Waiting for the exit makes sure
        // the helper is gone before the next part.
        kill(holder.Pid(), SIGTERM);
        holder.Wait();
    }
    {
        // Ctrl+Shift+C is the colour capture field's.
        const int before = bells.Count();
        // No other client is involved now: the combination belongs to another field of the same
        // page, and it must be refused just the same.
        Type("ctrl+shift+c");
        EXPECT_TRUE(PumpUntil([&] { return bells.Count() > before; }, 10000)) << "no bell";
        EXPECT_EQ(Combination(toolbar), stored);
    }
    Screenshot(m_frame, "options-page-keyboard-refused");
    // The field is left before saving, and both stored keys must be unchanged: the refused C has
    // neither replaced the toolbar's key nor cleared the colour capture's.
    Leave();
    page->Save();
    EXPECT_EQ(Saved(L"//ToolOptions/ProgramOptions/HotKeys/HotKey[@Name = \"CaptureKey\"]"),
              L"Ctrl + Shift + 84");
    EXPECT_EQ(Saved(L"//ToolOptions/ProgramOptions/HotKeys/HotKey[@Name = \"ColorCaptureKey\"]"),
              L"Ctrl + Shift + 67");
}

TEST_F(OptionPages, TypedThenCancelledIsFreeAndDeleteStoresZero)
{
    auto* page = MakePage<wxKeyboardShortcutsPanel>("ID_HOST_KEYBOARD");
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->GetHotKeyFields().empty());
    wxHotKeyCtrl* toolbar = page->GetHotKeyFields()[0];
    Focus(toolbar);
    Type("ctrl+shift+w");
    EXPECT_TRUE(
        PumpUntil([&] { return Combination(toolbar) == MAKEWORD('W', HOTKEYF_CONTROL | HOTKEYF_SHIFT); }));
    Leave();
    EXPECT_FALSE(snaptest::KeyFreeForOthers("w", "5")) << "the typed key is held while the page shows";

    // Cancel: the dialog loads the page, then gives every key up.
    page->Load();
    // The order matters: Load takes the saved keys again, as the next showing below proves, so
    // giving them up first would leave them held after the dialog closes.
    page->UnregisterHotKeys();
    EXPECT_EQ(Combination(toolbar), MAKEWORD('T', HOTKEYF_CONTROL | HOTKEYF_SHIFT));
    EXPECT_TRUE(snaptest::KeyFreeForOthers("w", "5"));
    EXPECT_TRUE(snaptest::KeyFreeForOthers("t", "5"));
    EXPECT_TRUE(snaptest::KeyFreeForOthers("c", "5")) << "every field gives its key up";

    // The next showing holds the saved keys again; Delete clears one, OK stores 0.
    page->Load();
    EXPECT_FALSE(snaptest::KeyFreeForOthers("t", "5"));
    Focus(toolbar);
    Type("Delete");
    EXPECT_TRUE(PumpUntil([&] { return Combination(toolbar) == 0; }));
    Leave();
    // Save is expected to store 0 for the cleared field, to leave the region capture's key alone
    // and to release what the page held.
    page->Save();
    EXPECT_EQ(Saved(L"//ToolOptions/ProgramOptions/HotKeys/HotKey[@Name = \"CaptureKey\"]"), L"0");
    EXPECT_EQ(Saved(L"//ToolOptions/ProgramOptions/HotKeys/HotKey[@Name = \"RegionCaptureKey\"]"),
              L"Ctrl + 44");
    EXPECT_TRUE(snaptest::KeyFreeForOthers("t", "5"));
}
} // namespace
