// The option-bound controls and the options-dialog base as a person uses them: a fixture
// dialog built from a fixture layout through the program's handlers, over fixture options,
// checked against the attribute texts of the saved options file. Message boxes and folder
// dialogs answer through their hooks; the folder browser of our own runs for real.
#include "TestPaths.h"
#include "ui/controls/BrowseDialog.h"
#include "ui/controls/DinamicComboBox.h"
#include "ui/controls/DynamicControls.h"
#include "ui/controls/MultiLineNotebook.h"
#include "ui/controls/OptionBinding.h"
#include "ui/controls/OptionsDLGBase.h"

#include "tests/ui/ToolBarWorld.h"

#include "platform/msxml/XmlDom.h"
#include "platform/win32/display/CommonDialog.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/DiskSpace.h"

#include <deque>
#include <fstream>

#include <wx/button.h>
#include <wx/dirctrl.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sstream.h>
#include <wx/tooltip.h>
#include <wx/xml/xml.h>

namespace
{
// GTK draws the combos' arrows from the system's icon theme; the test's private data
// folders hold none.
const bool g_iconThemes = setenv("XDG_DATA_DIRS", "/usr/share", 1) == 0;

using snaptest::ToolBarWorld;
using Entries = std::vector<std::wstring>;

// Keeps wx's log lines (a missing handler is reported there) instead of showing them.
class KeptLog : public wxLog
{
public:
    // Filled by DoLogTextAtLevel and searched by a test with Contains: wx may put a time stamp
    // before the text, so comparing whole lines for equality would fail.
    std::vector<wxString> lines;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override { lines.push_back(text); }
};

// Stands in for the recording application so that a test can take the language manager away in
// mid-run. The flag is read at each call, so a control made after withLanguage becomes false gets
// a null manager.
class OptionsApp : public snaptest::RecordingApp
{
public:
    CLanguageManager* GetLanguageManager() override { return withLanguage ? &translations : nullptr; }
    bool withLanguage = true;
};

class FixtureDialog : public wxOptionsDLGBase
{
public:
    // LoadDialog fills this very object instead of creating a new one, so the base class's
    // handlers serve the window that the layout builds. Fit comes after it because the children
    // that decide the size exist only then.
    explicit FixtureDialog(wxWindow* parent) : wxOptionsDLGBase(GetLWApp())
    {
        wxXmlResource::Get()->LoadDialog(this, parent, wxT("ID_FIXTURE_DLG"));
        Fit();
    }
    // XRCID turns the layout's name into the numeric window id. The result is null both when no
    // window has that id and when the window is of another class, so a non-null check in a test
    // also checks the class the layout made.
    template <class T> T* Find(const char* name) { return dynamic_cast<T*>(FindWindow(XRCID(name))); }
};

class OptionControls : public ToolBarWorld
{
protected:
    void SetUp() override
    {
        // The base goes first: the program folder and the application used below are there only
        // after it has run.
        ToolBarWorld::SetUp();
        m_log = new KeptLog;
        // SetActiveTarget hands the previous log target back to its caller, who has to delete it.
        // The new KeptLog belongs to wx from here on, and the next SetUp deletes it the same way,
        // so each test starts with no kept lines.
        delete wxLog::SetActiveTarget(m_log);
        const std::filesystem::path fixtures = std::filesystem::path(SNAP_TEST_FIXTURES) / "options-dialog";
        // copy_file throws when its target exists, so overwrite_existing lets the fixture options
        // replace an options.xml already in the program folder. The copy of english.xml has no
        // such option and needs its target to be absent.
        std::filesystem::copy_file(fixtures / "options.xml", m_program / "options.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(std::filesystem::path(SNAP_RESOURCE_DIR) / "english.xml",
                                   m_program / "english.xml");
        // The application of these tests can go without a language manager.
        m_app.reset();
        // The reset before this line ends the old application first. Assigning alone would
        // construct the new one while the old one was still alive.
        m_app = std::make_unique<OptionsApp>();
        // Done before StartOptions, so that no saved user file is there when the options start and
        // the fixture's values are the ones met. Removing a file that does not exist is no error
        // here.
        std::filesystem::remove(UserOptionsFile());
        StartOptions();
        // Keys as the options and the layout write them, texts as the controls are to show them.
        // Angle brackets are part of a key: "<Browse>" is one plain string. The tests compare with
        // the right-hand texts, so changing one here means changing the expectations too.
        auto& texts = m_app->translations.texts;
        for (const auto& [item, text] : std::map<std::wstring, std::wstring>{
                 {L"ItemA", L"Item A"},
                 {L"ItemB", L"Item B"},
                 {L"GapFirst", L"Gap first"},
                 {L"GapSecond", L"Gap second"},
                 {L"GapThird", L"Gap third"},
                 {L"Twin", L"Twin"},
                 {L"<Browse>", L"Browse..."},
                 {L"<RecentFolder>", L"Recent folder"},
                 {L"SelectFolder", L"Select a folder"},
                 {L"LanguageEnglish", L"English"},
                 {L"LanguageGerman", L"Deutsch"},
                 {L"TipReadOnly", L"A read-only list"},
                 {L"PageCombos", L"Lists"},
                 {L"PageOther", L"Other"},
                 {L"ButtonOK", L"OK"},
                 {L"ButtonCancel", L"Cancel"},
                 {L"RestoreDefaults", L"Restore defaults"},
                 {L"OverwriteOptions", L"Replace every option by its default?"},
                 {L"_RestartApplication", L"Restart now to use the new language?"},
                 {L"MakeNewFolder", L"Make New Folder"},
             })
            texts[item] = text;
        // The resource object is shared by the whole process, so the layout is loaded by the first
        // test alone. The flag is set after the assertion, which leaves SetUp on failure; a failed
        // load is therefore tried again by the next test.
        static bool loaded = false;
        if (!loaded)
        {
            ASSERT_TRUE(wxXmlResource::Get()->Load((fixtures / "BoundControls.xrc").string()));
            loaded = true;
        }
        // Records the text of the box and answers at once, so no real box waits for a person. The
        // lambda holds this, which is why TearDown has to take the handler away again.
        snap::SetMessageBoxHandler(
            [this](const snap::MessageBoxRequest& request)
            {
                m_boxes.push_back(request.text);
                // Answers are used up from the front. With m_answers = {IDNO}, the first box gets
                // IDNO and a second one gets IDCANCEL, so an unexpected box shows up as an extra
                // entry in m_boxes instead of stopping the run.
                const int answer = m_answers.empty() ? IDCANCEL : m_answers.front();
                if (!m_answers.empty())
                    m_answers.pop_front();
                return answer;
            });
        // Reports the same free space for whatever folder is asked about. m_freeBytes is read at
        // the time of the question, so a test may change it between two checks.
        snap::SetFreeSpaceHandler(
            [this](const std::wstring&, ULONGLONG& free)
            {
                free = m_freeBytes;
                return true;
            });
    }

    void TearDown() override
    {
        // The handlers are process-wide and hold pointers into this fixture or into a test's local
        // variables, so they go before the fixture does. The file dialog handler is set by single
        // tests but cleared here for all of them.
        snap::SetMessageBoxHandler(nullptr);
        snap::SetFileDialogHandler(nullptr);
        snap::SetFreeSpaceHandler(nullptr);
        ToolBarWorld::TearDown();
    }

    // Runs script inside the dialog's modal loop; the dialog's result.
    static int RunModal(wxDialog& dialog, std::function<void()> script)
    {
        // Queued before ShowModal because that call does not return until the dialog ends; the
        // modal loop then runs the queued function. Holding the dialog by reference is fine for
        // the same reason. The script has to end the dialog itself, by a button or EndModal, or
        // RunModal never returns.
        wxTheApp->CallAfter(
            [&dialog, script]
            {
                // The queued call can run before the window is on the screen, and input sent to a
                // window not yet shown would be lost. The extra pumping lets the events that
                // follow showing be handled.
                PumpUntil([&dialog] { return dialog.IsShownOnScreen(); });
                Pump(100);
                script();
            });
        return dialog.ShowModal();
    }

    // Not owned: wx holds the log target and deletes it when the next SetUp replaces it.
    KeptLog* m_log = nullptr;
    // Texts of the boxes in the order they came up. Tests that loop over cases clear it at the
    // start of a round, since it grows over the whole test.
    std::vector<std::wstring> m_boxes;
    std::deque<int> m_answers;
    // 1 << 40 is 1,099,511,627,776 bytes, far above what the target folder check asks for, so
    // space is no ground for a refusal unless a test lowers this.
    ULONGLONG m_freeBytes = 1ull << 40;
};

TEST_F(OptionControls, LayoutCombosShowTheirStoredValues)
{
    FixtureDialog dialog(nullptr);
    struct Case
    {
        // The combos of the layout with what each has to show straight after loading. A selection
        // of -1 goes with a text that matches no entry, which only the editable kind can show.
        const char* name;
        bool readOnly;
        Entries entries;
        int selection;
        const wchar_t* text;
    } cases[] = {
        {"ID_READONLY", true, {L"Item A", L"Item B"}, 1, L"Item B"},
        {"ID_READONLY_TEN", true, {L"Item A", L"Item B"}, 0, L"Item A"},
        // The stored X is in no entry: shown in the field, nothing selected.
        {"ID_EDITABLE_ZERO", false, {L"Item A", L"Item B"}, -1, L"X"},
        // The second child has no Value: left out, the third moves up.
        {"ID_EDITABLE_MISSING", false, {L"Gap first", L"Gap third"}, 1, L"Gap third"},
        {"ID_FOLDER", true, {L"Recent folder", L"Browse...", L"/srv/two/"}, 2, L"/srv/two/"},
    };
    ShowAndWait(&dialog);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* combo = dialog.Find<wxDinamicComboBox>(c.name);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->HasFlag(wxCB_READONLY), c.readOnly);
        EXPECT_EQ(ListOf(combo), c.entries);
        EXPECT_EQ(combo->GetSelection(), c.selection);
        EXPECT_EQ(combo->GetValue(), wxString(c.text));
        // The control's own index has to agree with the widget's after loading, and loading must
        // not count as a change made by the user.
        EXPECT_EQ(combo->GetSelectionIndex(), c.selection);
        EXPECT_FALSE(combo->IsSelectionChanged());
    }
    auto* readOnly = dialog.Find<wxDinamicComboBox>("ID_READONLY");
    ASSERT_NE(readOnly->GetToolTip(), nullptr);
    EXPECT_EQ(readOnly->GetToolTip()->GetTip(), wxT("A read-only list"));
    EXPECT_EQ(readOnly->GetName(), wxT("BaseComboBox"));
    // The check box's handler is not registered: the object is not made, and wx says why.
    EXPECT_EQ(dialog.FindWindow(XRCID("ID_UNREGISTERED")), nullptr);
    // The message is searched among all kept lines, since loading the layout may log other things
    // as well.
    EXPECT_TRUE(std::any_of(m_log->lines.begin(), m_log->lines.end(),
                            [](const wxString& line) { return line.Contains(wxT("wxDynamicCheckBox")); }));
    // The notebook translates its titles.
    auto* notebook = dialog.Find<CMultiLineNotebook>("ID_NOTEBOOK");
    ASSERT_NE(notebook, nullptr);
    EXPECT_EQ(notebook->GetPageText(0), wxT("Lists"));
    EXPECT_EQ(notebook->GetPageText(1), wxT("Other"));
    Screenshot(&dialog, "options-bound-controls");
}

// The bindings are a setting of the program: until it is made, controls are made all the same,
// bound to nothing: they show no values, translate nothing and save nothing.
TEST_F(OptionControls, WithoutBindingSourcesControlsAreMadeBoundToNothing)
{
    struct SourcesBack
    {
        ~SourcesBack() { snap::SetBindingSources(snaptest::RunningAppOptions, GetAppLanguageManager); }
    } back; // for the tests after this one, whatever fails here
    // Has to come before the dialog is made: a control takes its sources when it is created, so
    // clearing them later would leave this dialog's controls bound.
    snap::SetBindingSources({}, {});
    {
        FixtureDialog dialog(nullptr);
        ShowAndWait(&dialog);
        auto* readOnly = dialog.Find<wxDinamicComboBox>("ID_READONLY");
        ASSERT_NE(readOnly, nullptr);
        EXPECT_EQ(readOnly->GetCount(), 0u);
        EXPECT_EQ(readOnly->GetSelection(), -1);
        auto* notebook = dialog.Find<CMultiLineNotebook>("ID_NOTEBOOK");
        ASSERT_NE(notebook, nullptr);
        // Without a language source the title stays the key from the layout, where a bound
        // notebook shows "Lists".
        EXPECT_EQ(notebook->GetPageText(0), wxT("PageCombos"));
        // Saving an unbound combo with nothing selected must leave the option alone. The check
        // below finds the fixture's "B" still there; an empty text would mean that the save had
        // gone through.
        readOnly->SaveValue();
    }
    // Read from the running options directly, because the binding sources are still empty at this
    // point.
    EXPECT_EQ(snap::ReadValueText(snaptest::RunningAppOptions(), L"//ToolOptions/Fixture/ReadOnlyChoice"),
              L"B");
    // Set again, the sources are asked afresh for the next control.
    snap::SetBindingSources(snaptest::RunningAppOptions, GetAppLanguageManager);
    FixtureDialog bound(nullptr);
    auto* readOnly = bound.Find<wxDinamicComboBox>("ID_READONLY");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(ListOf(readOnly), (Entries{L"Item A", L"Item B"}));
}

TEST_F(OptionControls, ThePromptComboAddsAValueOutsideItsList)
{
    FixtureDialog dialog(nullptr);
    wxWindow* panel = dialog.FindWindow(XRCID("ID_CODE_PANEL"));
    // The panel becomes the parent and deletes the combo with itself, so the tests do not delete
    // the controls they create.
    auto* outside = new wxComboBoxWithPrompt(panel, wxID_ANY, L"//ToolOptions/Fixture/PromptOutside");
    auto* empty = new wxComboBoxWithPrompt(panel, wxID_ANY, L"//ToolOptions/Fixture/PromptEmpty");
    // The outside value arrives with the next round of pending events.
    EXPECT_EQ(outside->GetCount(), 2u);
    // Runs the pending events. Until then the list holds its two own entries; afterwards X sits at
    // index 0 and the others have moved down, so Item A is found at index 1.
    Pump(50);
    EXPECT_EQ(ListOf(outside), (Entries{L"X", L"Item A", L"Item B"}));
    EXPECT_EQ(outside->GetSelection(), 0);
    EXPECT_EQ(outside->GetSelectionIndex(), 0);
    EXPECT_TRUE(outside->HasFlag(wxCB_READONLY));
    // An empty stored value adds nothing and selects nothing.
    EXPECT_EQ(ListOf(empty), (Entries{L"Item A", L"Item B"}));
    EXPECT_EQ(empty->GetSelection(), -1);
    // X has no entry of its own in the options, so its text is what is written. The empty combo
    // has no selection and writes an empty string, which equals what was stored.
    outside->SaveValue();
    empty->SaveValue();
    EXPECT_EQ(Saved(L"//ToolOptions/Fixture/PromptOutside"), L"X");
    EXPECT_EQ(Saved(L"//ToolOptions/Fixture/PromptEmpty"), L"");
    // Saving makes the current selection the one that later changes are measured against.
    EXPECT_FALSE(outside->IsSelectionChanged());
    // An unbound combo (dynamic creation) loads and saves nothing.
    auto* unbound = wxDynamicCast(wxCreateDynamicObject(wxT("wxComboBoxWithPrompt")), wxComboBoxWithPrompt);
    ASSERT_NE(unbound, nullptr);
    // An object made by class name comes from the default constructor and has no window yet.
    // Create supplies it, without any option path, which is what leaves the combo unbound.
    ASSERT_TRUE(unbound->Create(panel, wxID_ANY, wxT("as made"), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                wxCB_READONLY));
    unbound->LoadValue();
    unbound->SaveValue();
    Pump(20);
    // The empty path is the mark of an unbound control: LoadValue and SaveValue were both called
    // with it, and the list stayed empty even after the pending events had run.
    EXPECT_TRUE(unbound->ControlXPath.empty());
    EXPECT_EQ(unbound->GetCount(), 0u);
}

// Changes one combo by picking, one by typing and one on the second page, then leaves by OK.
// Together they show that saving walks through the notebook's pages and handles each kind of
// value.
TEST_F(OptionControls, OkSavesEveryBoundControlOfEveryPage)
{
    FixtureDialog dialog(nullptr);
    auto* prompt = new wxComboBoxWithPrompt(dialog.FindWindow(XRCID("ID_CODE_PANEL")), wxID_ANY,
                                            L"//ToolOptions/Fixture/PromptOutside");
    Pump(50);
    auto* readOnly = dialog.Find<wxDinamicComboBox>("ID_READONLY");
    auto* editable = dialog.Find<wxDinamicComboBox>("ID_EDITABLE_ZERO");
    std::vector<wxString> heard;
    // Command events travel up from the combo to its parents, so one binding on the dialog hears
    // every combo in it. Skip passes the event on; without it the dialog's own handling of the
    // selection could be cut off.
    dialog.Bind(wxEVT_COMBOBOX,
                [&heard](wxCommandEvent& e)
                {
                    heard.push_back(e.GetString());
                    e.Skip();
                });
    const int result = RunModal(dialog,
                                [&]
                                {
                                    // The stored value is B at index 1, so picking index 0 is a
                                    // real change.
                                    UserPicks(readOnly, 0);
                                    EXPECT_TRUE(readOnly->IsSelectionChanged());
                                    EXPECT_EQ(readOnly->GetSelectionIndex(), 0);
                                    // Typing moves the index of an editable combo to -1; the text is saved as
                                    // typed.
                                    editable->SetFocus();
                                    Pump(50);
                                    // Goes in as key presses: ctrl+a selects the stored X,
                                    // BackSpace deletes it and Y takes its place. The pumping
                                    // afterwards gives the keys time to arrive before the value is
                                    // read.
                                    Xdo("key --delay 30 ctrl+a BackSpace Y");
                                    Pump(100);
                                    EXPECT_EQ(editable->GetValue(), wxT("Y"));
                                    EXPECT_EQ(editable->GetSelectionIndex(), -1);
                                    // Index 1 is Item A here, because the outside value X was
                                    // added at index 0.
                                    UserPicks(prompt, 1);
                                    // The OK and Cancel labels were translated when the dialog started.
                                    EXPECT_EQ(dialog.FindWindow(wxID_OK)->GetLabel(), wxT("OK"));
                                    EXPECT_EQ(dialog.FindWindow(XRCID("ID_RESTOREDEFAULT"))->GetLabel(),
                                              wxT("Restore defaults"));
                                    // Acting on the OK button is what ends the modal loop, so it
                                    // has to be the script's last step.
                                    Centre(dialog.FindWindow(wxID_OK));
                                });
    EXPECT_EQ(result, wxID_OK);
    // Two events for two picks, from the read-only combo and then the prompt combo. Typing Y added
    // none.
    EXPECT_EQ(heard, (std::vector<wxString>{wxT("Item A"), wxT("Item A")}));
    // What is saved is the entry's Value and not the text shown: "Item A" becomes A and "Gap
    // third" becomes 3. Y matches no entry and is saved as typed. The entries for TenChoice, Gappy
    // and TargetFolder were not touched and keep their values through the save.
    struct Case
    {
        const wchar_t* path;
        const wchar_t* saved;
    } cases[] = {
        {L"//ToolOptions/Fixture/ReadOnlyChoice", L"A"},
        {L"//ToolOptions/Fixture/TenChoice", L"A"},
        {L"//ToolOptions/Fixture/Outside", L"Y"},
        {L"//ToolOptions/Fixture/Gappy", L"3"},
        {L"//ToolOptions/Fixture/TargetFolder", L"/srv/two/"},
        // The prompt combo on the second page, reached through the notebook.
        {L"//ToolOptions/Fixture/PromptOutside", L"A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Saved(c.path), c.saved) << wxString(c.path);
    // After the save index 0 is the committed selection, so the pick made in the script no longer
    // counts as a change.
    EXPECT_FALSE(readOnly->IsSelectionChanged());
    EXPECT_EQ(readOnly->GetCommittedSelection(), 0);
    // A plain combo is no bound control.
    EXPECT_FALSE(dialog.IsBoundControl(dialog.FindWindow(XRCID("ID_PLAIN"))));
    EXPECT_TRUE(dialog.IsBoundControl(prompt));
}

TEST_F(OptionControls, CancelSavesNothing)
{
    FixtureDialog dialog(nullptr);
    auto* readOnly = dialog.Find<wxDinamicComboBox>("ID_READONLY");
    const int result = RunModal(dialog,
                                [&]
                                {
                                    // Leaves a change unsaved, so that the B found afterwards
                                    // proves that Cancel wrote nothing; without the pick the check
                                    // would pass in any case.
                                    UserPicks(readOnly, 0);
                                    Centre(dialog.FindWindow(wxID_CANCEL));
                                });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(Saved(L"//ToolOptions/Fixture/ReadOnlyChoice"), L"B");
}

TEST_F(OptionControls, BrowsingAddsTheFolderOrRestoresTheEntry)
{
    struct Case
    {
        const char* name;
        int pickedBefore;      // the user's pick before "<Browse>", -1: none
        const wchar_t* answer; // the folder dialog's answer, null: Cancel
        // The list starts as Recent folder, Browse..., /srv/two/. A chosen folder goes in at the
        // top, so /srv/two/ moves from index 2 to 3, and it gets a closing slash: /srv/data
        // becomes /srv/data/, while the root stays "/". After Cancel the selection returns to the
        // stored folder at index 2, even when the user had picked index 0 just before.
        Entries entries;
        int selection;
        const wchar_t* saved;
    } cases[] = {
        {"cancel", -1, nullptr, {L"Recent folder", L"Browse...", L"/srv/two/"}, 2, L"/srv/two/"},
        {"cancel after a pick", 0, nullptr, {L"Recent folder", L"Browse...", L"/srv/two/"}, 2, L"/srv/two/"},
        {"a folder",
         -1,
         L"/srv/data",
         {L"/srv/data/", L"Recent folder", L"Browse...", L"/srv/two/"},
         0,
         L"/srv/data/"},
        {"the root", -1, L"/", {L"/", L"Recent folder", L"Browse...", L"/srv/two/"}, 0, L"/"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The end of a round saves its folder, so the option is put back before the next dialog
        // reads it.
        SetOption(L"//ToolOptions/Fixture/TargetFolder", L"/srv/two/");
        std::vector<snap::FileDialogRequest> requests;
        // Set anew in each round because it refers to that round's case and list of requests. It
        // counts the calls as well as answering them.
        snap::SetFileDialogHandler(
            [&](const snap::FileDialogRequest& request, std::wstring& answer)
            {
                requests.push_back(request);
                if (!c.answer)
                    return snap::kDialogCancel;
                answer = c.answer;
                return snap::kDialogOk;
            });
        FixtureDialog dialog(nullptr);
        auto* folder = dialog.Find<wxBrowseComboBox>("ID_FOLDER");
        if (c.pickedBefore >= 0)
            UserPicks(folder, c.pickedBefore);
        // Index 1 is the Browse... entry; selecting it asks for a folder instead of being kept as
        // a value.
        UserPicks(folder, 1);
        Pump(50);
        // One pick has to open exactly one dialog. Putting the entry back or adding the folder
        // changes the selection too, and that must not ask again. The assertion also guards the
        // indexing below.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].kind, snap::FileDialogKind::Folder);
        // The browser starts in the folder selected last by the program.
        EXPECT_EQ(requests[0].folder, L"/srv/two/");
        EXPECT_EQ(requests[0].name, L"wxDirCtrl");
        EXPECT_FALSE(requests[0].title.empty());
        EXPECT_EQ(ListOf(folder), c.entries);
        EXPECT_EQ(folder->GetSelection(), c.selection);
        // Saves this combo directly, with no OK button involved, so the test covers the value that
        // browsing left in it.
        folder->SaveValue();
        EXPECT_EQ(Saved(L"//ToolOptions/Fixture/TargetFolder"), c.saved);
    }
}

TEST_F(OptionControls, FixedItemsComeBackInValueOrder)
{
    wxDialog dialog(nullptr, wxID_ANY, wxT("fixed"));
    auto* depth =
        new wxDinamicComboBox(&dialog, wxID_ANY, L"//ToolOptions/Fixture/Depth", true, wxDefaultSize);
    // Loaded in the order of the options: 1, 2, 8, 16, 24. Index 3 is therefore Depth16.
    EXPECT_EQ(ListOf(depth), (Entries{L"Depth1", L"Depth2", L"Depth8", L"Depth16", L"Depth24"}));
    EXPECT_EQ(depth->GetSelection(), 3);
    depth->SetFixedItems(true);
    // The higher index goes first. Deleting index 0 before it would leave four entries, and index
    // 4 would be out of range.
    depth->Delete(4);
    depth->Delete(0);
    // Loading again under the flag keeps the records as they were.
    depth->LoadItems(false);
    // The list is full again although two of its entries had been deleted. They are deleted once
    // more below, so that RestoreItems has something to bring back.
    EXPECT_EQ(depth->GetCount(), 5u);
    depth->Delete(4);
    depth->Delete(0);
    EXPECT_TRUE(depth->RestoreItems());
    // Value order is string order: "1" < "16" < "2" < "24" < "8".
    EXPECT_EQ(ListOf(depth), (Entries{L"Depth1", L"Depth16", L"Depth2", L"Depth24", L"Depth8"}));
    // The index is what is compared. In value order index 3 is Depth24, whereas in the first list
    // it was Depth16, so code that relies on the index must not assume the same entry after a
    // restore.
    EXPECT_EQ(depth->GetSelection(), 3);
    depth->SetFixedItems(false);
    // Two entries show one text: the smaller value wins, and the list shows both.
    auto* twins =
        new wxDinamicComboBox(&dialog, wxID_ANY, L"//ToolOptions/Fixture/SameText", true, wxDefaultSize);
    EXPECT_EQ(ListOf(twins), (Entries{L"Twin", L"Twin"}));
    // Looking up a shared text has to give one definite value, here a. A text that belongs to no
    // entry comes back unchanged, which is how free text in an editable combo can be saved as
    // typed.
    EXPECT_EQ(twins->FindValueByText(L"Twin"), L"a");
    EXPECT_EQ(twins->FindValueByText(L"free text"), L"free text");
    EXPECT_EQ(twins->GetItemRecord(L"Twin").Value, L"a");
    // An unknown text gives a record with an empty Name rather than an error, so callers can test
    // the Name.
    EXPECT_EQ(twins->GetItemRecord(L"none").Name, L"");
    // A path that selects no node: an empty list and nothing written.
    auto* missing =
        new wxDinamicComboBox(&dialog, wxID_ANY, L"//ToolOptions/Fixture/Nowhere", false, wxDefaultSize);
    EXPECT_EQ(missing->GetCount(), 0u);
    missing->SetValue(wxT("typed"));
    missing->SaveValue();
    EXPECT_EQ(Saved(L"//ToolOptions/Fixture/Nowhere"), L"<none>");
}

TEST_F(OptionControls, CheckBoxAndTextFieldLoadAndSave)
{
    wxDialog dialog(nullptr, wxID_ANY, wxT("fields"), wxDefaultPosition, wxSize(300, 200));
    auto* ticked = new wxDynamicCheckBox(&dialog, wxID_ANY, wxT("ItemA"), wxDefaultSize,
                                         L"//ToolOptions/Fixture/Ticked");
    // Bound to a path that is not in the options: the box starts cleared, and ticking and saving
    // it adds no node.
    auto* missing = new wxDynamicCheckBox(&dialog, wxID_ANY, wxT("Untranslated"), wxDefaultSize,
                                          L"//ToolOptions/Fixture/Missing");
    EXPECT_TRUE(ticked->GetValue());
    EXPECT_EQ(ticked->GetLabel(), wxT("Item A"));
    EXPECT_EQ(ticked->GetName(), wxT("check"));
    EXPECT_FALSE(missing->GetValue());
    // The box loads as ticked, so clearing it makes the saved "0" a visible change.
    ticked->SetValue(false);
    ticked->SaveValue();
    EXPECT_EQ(Saved(L"//ToolOptions/Fixture/Ticked"), L"0");
    missing->SetValue(true);
    missing->SaveValue();
    EXPECT_EQ(Saved(L"//ToolOptions/Fixture/Missing"), L"<none>");

    // The stored 7 replaces the text given to the constructor. The last field of this test has an
    // empty path and keeps its text.
    auto* digits = new wxDynamicText(&dialog, wxID_ANY, wxT("initial"), L"//ToolOptions/Fixture/Digits",
                                     snap::wxIntegerValidator(), 0, wxSize(120, -1));
    EXPECT_EQ(digits->GetValue(), wxT("7"));
    // ChangeValue sets the text without sending a text event, unlike SetValue, so what is saved
    // comes from the field's content and not from an event handler.
    digits->ChangeValue(wxT("42"));
    digits->SaveValue();
    EXPECT_EQ(Saved(L"//ToolOptions/Fixture/Digits"), L"42");
    auto* unbound =
        new wxDynamicText(&dialog, wxID_ANY, wxT("stays"), L"", wxDefaultValidator, 0, wxDefaultSize);
    EXPECT_EQ(unbound->GetValue(), wxT("stays"));
}

TEST_F(OptionControls, TableLoadsAndSavesItsGridByColumns)
{
    // An empty string gives no names at all. Otherwise one separator makes two names, and empty
    // ones are kept: "A|" gives A and an empty name.
    EXPECT_EQ(snap::SplitColumnNames(L""), Entries{});
    EXPECT_EQ(snap::SplitColumnNames(L"A|B"), (Entries{L"A", L"B"}));
    EXPECT_EQ(snap::SplitColumnNames(L"A|"), (Entries{L"A", L""}));
    EXPECT_EQ(snap::SplitColumnNames(L"|"), (Entries{L"", L""}));

    FixtureDialog dialog(nullptr);
    const std::vector<std::wstring> names{L"ItemA", L"ItemB"};
    auto* grid = new wxDynamicTable(&dialog, wxID_ANY, wxDefaultPosition, wxSize(200, 120),
                                    L"//ToolOptions/Fixture/Grid", names);
    EXPECT_EQ(grid->GetName(), wxT("listCtrl"));
    ASSERT_EQ(grid->GetColumnCount(), 2);
    wxListItem heading;
    // The mask tells GetColumn which parts to fill in; without it the heading's text would not be
    // fetched.
    heading.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(grid->GetColumn(1, heading));
    EXPECT_EQ(heading.GetText(), wxT("Item B"));
    ASSERT_EQ(grid->GetItemCount(), 3);
    // Rows as the list shows them: the options store the grid by columns, so row 0 joins the first
    // cell of each column. The empty second cell of "two" has to be kept, or "3" would move up
    // into its place.
    const std::pair<const wchar_t*, const wchar_t*> rows[] = {
        {L"one", L"1"}, {L"two", L""}, {L"three", L"3"}};
    for (long row = 0; row < 3; ++row)
    {
        EXPECT_EQ(grid->GetItemText(row, 0), rows[row].first);
        EXPECT_EQ(grid->GetItemText(row, 1), rows[row].second);
    }
    // The text holds characters that XML has to escape, so the round trip through the file is
    // tested along with the cell.
    grid->SetItem(1, 1, wxT("2 & <two>"));
    // InsertItem makes the row with its first column and returns its index, which SetItem needs
    // for the second column.
    grid->SetItem(grid->InsertItem(3, wxT("four")), 1, wxT("4"));

    // Column counts the list cannot show, and columns of unequal length: nothing is loaded,
    // and saving leaves the stored grid as it was.
    struct Refused
    {
        const wchar_t* path;
        // The node's XML as it has to stand in the file after saving; empty where the path selects
        // no node. Spelled out in full so that any change to the node shows.
        const wchar_t* stored;
    };
    std::vector<wxDynamicTable*> refused;
    const Refused cases[] = {
        {L"//ToolOptions/Fixture/ThreeColumns", L"<ThreeColumns><A><C Value=\"a\"/></A><B><C "
                                                L"Value=\"b\"/></B><D><C Value=\"d\"/></D></ThreeColumns>"},
        {L"//ToolOptions/Fixture/Ragged",
         L"<Ragged><A><C Value=\"a\"/><C Value=\"a2\"/></A><B><C Value=\"b\"/></B></Ragged>"},
        {L"//ToolOptions/Fixture/Nowhere", L""},
    };
    for (const Refused& c : cases)
    {
        refused.push_back(
            new wxDynamicTable(&dialog, wxID_ANY, wxDefaultPosition, wxSize(200, 80), c.path, names));
        EXPECT_EQ(refused.back()->GetItemCount(), 0) << wxString(c.path).utf8_string();
        // Gives the refused table a row that it could write. Without one, an unchanged node would
        // not show that saving was held back.
        refused.back()->InsertItem(0, wxT("typed"));
    }

    // The dialog's walk saves the tables with every other control.
    dialog.SaveAllControls();
    // The walk passes the controls' values to the options; this writes the file that is parsed
    // below.
    ASSERT_TRUE(m_options->Save());
    // A document of its own reads the file from disk, so the checks see what was written and not
    // the options held in memory.
    MSXML2::IXMLDOMDocumentPtr saved;
    ASSERT_EQ(MSXML2::CreateDOMDocument(&saved), S_OK);
    ASSERT_TRUE(saved->load(_variant_t(UserOptionsFile().wstring().c_str())));
    // A path without a node gives an empty string, which is the expected text of the Nowhere case.
    auto xml = [&](const wchar_t* path)
    {
        const MSXML2::IXMLDOMNodePtr node = saved->selectSingleNode(path);
        return node ? std::wstring(node->Getxml().view()) : std::wstring();
    };
    // Both columns have four cells in row order. The edited cell shows the escaping: & and < are
    // replaced, while > may stand as it is in an attribute.
    EXPECT_EQ(
        xml(L"//ToolOptions/Fixture/Grid"),
        L"<Grid><Names><ColumnItem Value=\"one\"/><ColumnItem Value=\"two\"/><ColumnItem Value=\"three\"/>"
        L"<ColumnItem Value=\"four\"/></Names><Sizes><ColumnItem Value=\"1\"/>"
        L"<ColumnItem Value=\"2 &amp; &lt;two>\"/><ColumnItem Value=\"3\"/><ColumnItem Value=\"4\"/>"
        L"</Sizes></Grid>");
    for (const Refused& c : cases)
        EXPECT_EQ(xml(c.path), c.stored) << wxString(c.path).utf8_string();

    // Loading again shows the saved grid.
    grid->DeleteAllItems();
    // The list was emptied first, so the four rows found now can only come from the options, with
    // the escaped cell turned back into its plain text.
    grid->LoadValue();
    ASSERT_EQ(grid->GetItemCount(), 4);
    EXPECT_EQ(grid->GetItemText(1, 1), wxT("2 & <two>"));
}

TEST_F(OptionControls, ValidatorsLetOnlyTheirCharactersThrough)
{
    struct Case
    {
        const char* name;
        // Refers to a temporary in the table below. Brace initialization of the aggregate keeps
        // that temporary alive as long as the table, and the field works with its own clone of the
        // validator.
        const wxValidator& validator;
        // Key names as they are sent, refused ones included: the integer field drops a and the
        // minus sign and ends as 123; the float field drops the comma, lets the period through and
        // ends as 15.2.
        const char* keys;
        const wchar_t* text;
    } cases[] = {
        {"integer", snap::wxIntegerValidator(), "1 2 a minus 3", L"123"},
        {"float", snap::wxFloatValidator(), "1 comma 5 period 2", L"15.2"},
    };
    wxFrame frame(nullptr, wxID_ANY, wxT("typing"), wxPoint(60, 60), wxSize(300, 120));
    auto* panel = new wxPanel(&frame);
    ShowAndWait(&frame);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* field = new wxDynamicText(panel, wxID_ANY, wxEmptyString, L"", c.validator, 0, wxSize(200, -1));
        field->Move(10, 10);
        // The keys go to whatever has the focus, so the frame is raised and the field focused
        // before any are sent.
        frame.Raise();
        Pump(100);
        Centre(field);
        field->SetFocus();
        Pump(100);
        Xdo(std::string("key --delay 40 ") + c.keys);
        // Waits until the text is long enough instead of for equality, then pumps a little more,
        // so that a character that should have been refused still has time to arrive and fail the
        // comparison.
        PumpUntil([&] { return field->GetValue().length() >= wcslen(c.text); });
        Pump(100);
        EXPECT_EQ(field->GetValue(), wxString(c.text));
        EXPECT_TRUE(field->GetValidator()->Validate(panel));
        // The next case places its field at the same spot, so this one has to be gone first.
        field->Destroy();
    }
}

TEST_F(OptionControls, TheUnregisteredHandlersMakeTheirControls)
{
    // A resource object of its own: the program's global one does not know these classes.
    wxXmlResource resources(wxXRC_NO_SUBCLASSING);
    // The resource object takes ownership of its handlers and deletes them, hence the bare new.
    resources.AddHandler(new wxDynamicCheckBoxHandler);
    resources.AddHandler(new wxDynamicTextHandler);
    resources.AddHandler(new wxDynamicStaticTextHandler);
    resources.AddHandler(new wxDynamicTableHandler);
    // Adds the handlers of wx itself; without them the wxPanel around the controls could not be
    // made.
    resources.InitAllHandlers();
    // The validator's name is matched by its exact spelling: "Integer" gives ID_UPPER an integer
    // validator, "integer" gives ID_LOWER none, and "float" is known in lower case. ID_LOWER also
    // has no option path, so its own value v has to stay.
    const char* xrc = R"(<?xml version="1.0"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxPanel" name="ID_PANEL">
    <object class="wxDynamicCheckBox" name="ID_BOX"><label>ItemB</label><ControlXPath>//ToolOptions/Fixture/Ticked</ControlXPath><tooltip>TipReadOnly</tooltip></object>
    <object class="wxDynamicText" name="ID_UPPER"><validator>Integer</validator><ControlXPath>//ToolOptions/Fixture/Digits</ControlXPath></object>
    <object class="wxDynamicText" name="ID_LOWER"><validator>integer</validator><style>wxTE_READONLY</style><value>v</value></object>
    <object class="wxDynamicText" name="ID_FLOAT"><validator>float</validator></object>
    <object class="wxDynamicStaticText" name="ID_STATIC"><label>SelectFolder</label></object>
    <object class="wxDynamicTable" name="ID_TABLE"><namesArray>ItemA|ItemB</namesArray><ControlXPath>//ToolOptions/Fixture/Grid</ControlXPath><pos>5,6</pos><size>180,90</size><tooltip>TipReadOnly</tooltip></object>
  </object>
</resource>)";
    auto doc = std::make_unique<wxXmlDocument>();
    wxStringInputStream in(wxString::FromUTF8(xrc));
    ASSERT_TRUE(doc->Load(in));
    // LoadDocument takes over the document, so the pointer is released to it; the name serves to
    // label a document that comes from no file.
    ASSERT_TRUE(resources.LoadDocument(doc.release(), wxT("unregistered.xrc")));
    wxDialog dialog(nullptr, wxID_ANY, wxT("handlers"));
    wxWindow* panel = resources.LoadPanel(&dialog, wxT("ID_PANEL"));
    ASSERT_NE(panel, nullptr);
    auto* box = dynamic_cast<wxDynamicCheckBox*>(panel->FindWindow(XRCID("ID_BOX")));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->GetValue());
    EXPECT_EQ(box->GetLabel(), wxT("Item B"));
    EXPECT_EQ(box->GetToolTip()->GetTip(), wxT("A read-only list"));
    auto* upper = dynamic_cast<wxDynamicText*>(panel->FindWindow(XRCID("ID_UPPER")));
    auto* lower = dynamic_cast<wxDynamicText*>(panel->FindWindow(XRCID("ID_LOWER")));
    auto* decimal = dynamic_cast<wxDynamicText*>(panel->FindWindow(XRCID("ID_FLOAT")));
    ASSERT_TRUE(upper && lower && decimal);
    EXPECT_EQ(upper->GetValue(), wxT("7"));
    EXPECT_NE(dynamic_cast<snap::wxIntegerValidator*>(upper->GetValidator()), nullptr);
    // Asked for as well as the check above, so that an integer validator which also passed for a
    // float one would be noticed.
    EXPECT_EQ(dynamic_cast<snap::wxFloatValidator*>(upper->GetValidator()), nullptr);
    EXPECT_EQ(lower->GetValidator(), nullptr);
    EXPECT_EQ(lower->GetValue(), wxT("v"));
    // Shows that the style named in the layout reached the control; the value v alone would not
    // tell.
    EXPECT_FALSE(lower->IsEditable());
    EXPECT_NE(dynamic_cast<snap::wxFloatValidator*>(decimal->GetValidator()), nullptr);
    auto* label = dynamic_cast<wxDynamicStaticText*>(panel->FindWindow(XRCID("ID_STATIC")));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), wxT("Select a folder"));
    auto* table = dynamic_cast<wxDynamicTable*>(panel->FindWindow(XRCID("ID_TABLE")));
    ASSERT_NE(table, nullptr);
    // "ItemA|ItemB" is split into two names, which matches the two columns of the stored grid, so
    // its three rows are loaded.
    EXPECT_EQ(table->GetColumnCount(), 2);
    EXPECT_EQ(table->GetItemCount(), 3);
    EXPECT_EQ(table->GetPosition(), wxPoint(5, 6));
    EXPECT_EQ(table->GetToolTip()->GetTip(), wxT("A read-only list"));
}

TEST_F(OptionControls, RestoreDefaultsAsksAndReloads)
{
    struct Case
    {
        const char* name;
        int answer;
        const wchar_t* shown; // the read-only combo afterwards
    } cases[] = {{"No changes nothing", IDNO, L"Item A"}, {"Yes reloads", IDYES, L"Item B"}};
    // The options live on from one round to the next. After the first round the option holds A, so
    // the second starts from A and has to come back to the default B.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        FixtureDialog dialog(nullptr);
        auto* readOnly = dialog.Find<wxDinamicComboBox>("ID_READONLY");
        m_answers = {c.answer};
        RunModal(dialog,
                 [&]
                 {
                     UserPicks(readOnly, 0);
                     // Puts A into the options themselves. A mere pick would leave B stored, and
                     // the test could not tell restored options from a list that was simply loaded
                     // again.
                     readOnly->SaveValue();
                     Centre(dialog.FindWindow(XRCID("ID_RESTOREDEFAULT")));
                     // The question comes up while events are handled, so its arrival is waited
                     // for. The pumping after it leaves time for the controls to load again once
                     // the answer is given.
                     PumpUntil([&] { return !m_boxes.empty(); });
                     Pump(50);
                     // Restoring does not close the dialog, so the script ends it. The read-only
                     // combo can still be read afterwards, since the dialog object lives until the
                     // end of the round.
                     dialog.EndModal(wxID_CANCEL);
                 });
        // One question, no restart question: the restored language is the one shown at the start.
        EXPECT_EQ(m_boxes, (std::vector<std::wstring>{L"Replace every option by its default?"}));
        EXPECT_EQ(readOnly->GetValue(), wxString(c.shown));
    }
}

TEST_F(OptionControls, AnotherLanguageAsksForARestart)
{
    FixtureDialog dialog(nullptr);
    auto* language = dialog.Find<wxDinamicComboBox>("ID_LANG_COMBO");
    auto* readOnly = dialog.Find<wxDinamicComboBox>("ID_READONLY");
    const int result = RunModal(dialog,
                                [&]
                                {
                                    EXPECT_EQ(dialog.GetInitialLanguage(), L"English");
                                    // Set just before the pick because the question is asked
                                    // during it; the answer has to be waiting by then.
                                    m_answers = {IDCANCEL};
                                    UserPicks(language, 1);
                                    // Cancel keeps the dialog open and makes the new language the one to
                                    // compare with.
                                    EXPECT_EQ(m_boxes.size(), 1u);
                                    EXPECT_EQ(dialog.GetInitialLanguage(), L"Deutsch");
                                    m_answers = {IDOK};
                                    UserPicks(readOnly, 0);
                                    // English was the language at the start, yet this pick asks
                                    // again, because after the cancelled question Deutsch is the
                                    // one compared with. IDOK then ends the dialog with the
                                    // restart result.
                                    UserPicks(language, 0);
                                });
    EXPECT_EQ(m_boxes, (std::vector<std::wstring>{L"Restart now to use the new language?",
                                                  L"Restart now to use the new language?"}));
    EXPECT_EQ(result, wxOptionsDLGBase::kRestartResult);
    // The dialog was left through the restart question and not the OK button, and still both picks
    // are in the file: a restart saves all the bound controls first.
    EXPECT_EQ(Saved(L"//ToolOptions/ProgramOptions/LanguageChoice"), L"en");
    EXPECT_EQ(Saved(L"//ToolOptions/Fixture/ReadOnlyChoice"), L"A");
}

TEST_F(OptionControls, TargetFolderCheck)
{
    const std::filesystem::path folder = m_root / "target";
    std::filesystem::create_directories(folder);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is checked.
    std::ofstream(m_root / "a-file") << "x";
    struct Case
    {
        const char* name;
        std::wstring path;
        // The refusals that have nothing to do with space get 1 << 40 free bytes, so that too
        // little space cannot be what causes them.
        ULONGLONG free;
        ULONGLONG needed;
        bool accepted;
        // Null where no box may appear: a folder that is missing, is a file or cannot be written
        // to is refused silently, and only the lack of space is reported. Free space has to exceed
        // the need: 10000000 against 10000000 is refused, 10000001 is accepted. A need of 0 passes
        // even with 0 bytes free.
        const wchar_t* message;
    } cases[] = {
        {"missing", (m_root / "missing").wstring(), 1ull << 40, kTargetFolderNeededBytes, false, nullptr},
        {"a file", (m_root / "a-file").wstring(), 1ull << 40, kTargetFolderNeededBytes, false, nullptr},
        // No file can be made here, not even by root.
        {"refused", L"/proc", 1ull << 40, kTargetFolderNeededBytes, false, nullptr},
        {"exactly enough", folder.wstring(), 10000000, kTargetFolderNeededBytes, false,
         L"Free space:10000000; Needed space:10000000"},
        {"one byte more", folder.wstring(), 10000001, kTargetFolderNeededBytes, true, nullptr},
        {"no space asked", folder.wstring(), 0, 0, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        m_freeBytes = c.free;
        EXPECT_EQ(CheckTargetFolder(c.path.c_str(), c.needed), c.accepted);
        if (c.message)
            EXPECT_EQ(m_boxes, (std::vector<std::wstring>{c.message}));
        else
            EXPECT_TRUE(m_boxes.empty());
        // Whether a folder can be written to is found out by making a file in it, and that file
        // has to be gone after the check, whatever its result.
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a probe file was left";
    }
    // The system's own answer for a real folder.
    snap::SetFreeSpaceHandler(nullptr);
    ULARGE_INTEGER free{}, total{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(folder.wstring().c_str(), &free, &total, nullptr));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_LE(free.QuadPart, total.QuadPart);
    // A folder that does not exist makes the call fail instead of reporting the numbers of its
    // parent. Null is allowed for the numbers not wanted.
    EXPECT_FALSE(GetDiskFreeSpaceExW((m_root / "missing").wstring().c_str(), &free, nullptr, nullptr));
}

TEST_F(OptionControls, TheBrowserEnablesOkOnlyOnValidFolders)
{
    const std::filesystem::path start = m_root / "start";
    std::filesystem::create_directories(start);
    struct Case
    {
        const char* name;
        bool ok;
        int result;
        std::wstring path;
    } cases[] = {{"OK", true, wxID_OK, start.wstring()}, {"Cancel", false, wxID_CANCEL, start.wstring()}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        wxBrowseDialog browser(nullptr, wxT("Select a folder"), wxString(start.wstring()), wxDD_DEFAULT_STYLE,
                               wxDefaultPosition, wxDefaultSize, wxT("wxDirCtrl"));
        // Whether OK was enabled in the start folder, in /proc and back in the start folder, in
        // this order. It is compared after the dialog has closed.
        std::vector<bool> states;
        wxTheApp->CallAfter(
            [&]
            {
                wxDialog* shown = nullptr;
                PumpUntil(
                    [&]
                    {
                        // The window is looked up by the name passed to the browser's constructor,
                        // and it also has to be a dialog on the screen, so a window of that name
                        // not yet shown is passed over.
                        for (wxWindow* window : wxTopLevelWindows)
                            if (window->GetName() == wxT("wxDirCtrl") && window->IsShownOnScreen() &&
                                dynamic_cast<wxDialog*>(window))
                                shown = static_cast<wxDialog*>(window);
                        return shown != nullptr;
                    });
                ASSERT_NE(shown, nullptr);
                Pump(200);
                wxWindow* ok = shown->FindWindow(wxID_OK);
                auto* tree =
                    dynamic_cast<wxGenericDirCtrl*>(shown->FindWindowByName(wxT("wxGenericDirCtrl"), shown));
                // The lookup by name may find nothing, so the direct children are then searched by
                // their class.
                if (!tree)
                    for (wxWindow* child : shown->GetChildren())
                        if (auto* found = dynamic_cast<wxGenericDirCtrl*>(child))
                            tree = found;
                ASSERT_TRUE(ok && tree);
                EXPECT_EQ(tree->GetPath(), wxString(start.wstring()));
                states.push_back(ok->IsEnabled());
                // /proc is a folder that exists but takes no new files, so it has to disable OK;
                // going back shows that OK is enabled again and not lost for good.
                tree->SetPath(wxT("/proc"));
                Pump(100);
                states.push_back(ok->IsEnabled());
                tree->SetPath(wxString(start.wstring()));
                Pump(100);
                states.push_back(ok->IsEnabled());
                if (c.ok)
                {
                    Screenshot(shown, "options-folder-browser");
                    // The new folder is made in the selected one and becomes the selection.
                    wxWindow* make = nullptr;
                    for (wxWindow* child : shown->GetChildren())
                        if (child->GetLabel() == wxT("Make New Folder"))
                            make = child;
                    ASSERT_NE(make, nullptr);
                    Centre(make);
                    // The folder is made and selected while events are handled, so the tree is
                    // polled until its path has changed.
                    PumpUntil([&] { return tree->GetPath() == wxString((start / "New Folder").wstring()); });
                    EXPECT_EQ(tree->GetPath(), wxString((start / "New Folder").wstring()));
                    EXPECT_TRUE(ok->IsEnabled());
                    // The checks after the dialog expect the start folder to be empty and
                    // selected. The tree is built again because it would otherwise still list the
                    // removed folder.
                    std::filesystem::remove(start / "New Folder");
                    tree->ReCreateTree();
                    tree->SetPath(wxString(start.wstring()));
                    Pump(100);
                }
                Centre(c.ok ? ok : shown->FindWindow(wxID_CANCEL));
            });
        EXPECT_EQ(browser.ShowModal(), c.result);
        EXPECT_EQ(states, (std::vector<bool>{true, false, true}));
        // The same path is expected after Cancel as after OK, as the browser was opened on the
        // start folder.
        EXPECT_EQ(browser.GetPath(), wxString(c.path));
        EXPECT_TRUE(std::filesystem::is_empty(start));
    }
    EXPECT_EQ(snap::NewFolderName(start.wstring()), L"New Folder");
    // With the plain name taken, the next free one is numbered from 2.
    std::filesystem::create_directories(start / "New Folder");
    EXPECT_EQ(snap::NewFolderName(start.wstring()), L"New Folder (2)");
}

TEST_F(OptionControls, NotebookSizeCountsItsTabRows)
{
    struct Case
    {
        const char* name;
        wxSize tab;
        int rows;
        bool side;
        // For a page of 100 x 50 the border adds 7 each way, giving 107 x 57. Two rows of tabs 20
        // high at the top add 40 to the height: 97. Two columns of tabs 60 wide at the side add
        // 120 to the width: 227. With no pages the tab size is zero, and its one row adds nothing.
        wxSize size;
    } cases[] = {
        {"no pages", wxSize(), 1, false, wxSize(107, 57)},
        {"two rows at the top", wxSize(60, 20), 2, false, wxSize(107, 97)},
        {"two columns at the side", wxSize(60, 20), 2, true, wxSize(227, 57)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snap::NotebookSizeFromPage(wxSize(100, 50), c.tab, c.rows, c.side), c.size) << c.name;
    // A laid-out notebook adds its one row of tabs.
    wxFrame frame(nullptr, wxID_ANY, wxT("book"), wxPoint(40, 40), wxSize(300, 200));
    auto* book = new CMultiLineNotebook;
    book->Create(&frame, wxID_ANY);
    // Before any page is added there is no tab to measure, so the result equals the first case of
    // the table.
    EXPECT_EQ(book->CalcSizeFromPage(wxSize(100, 50)), wxSize(107, 57));
    book->AddPage(new wxPanel(book), wxT("SelectFolder"));
    ShowAndWait(&frame);
    EXPECT_EQ(book->GetPageText(0), wxT("Select a folder"));
    const wxSize grown = book->CalcSizeFromPage(wxSize(100, 50));
    EXPECT_EQ(grown.x, 107);
    // The height of a tab depends on the theme and font, so a lower bound is checked: more than 5
    // pixels on top of the 57 without tabs. The width stays exact because tabs at the top do not
    // widen the book.
    EXPECT_GT(grown.y, 57 + 5);
    // Without a language manager the title stays as given.
    static_cast<OptionsApp*>(m_app.get())->withLanguage = false;
    // The title is translated when a page is added, so turning the flag off between the two calls
    // is enough. SetUp makes a new application for each test, which turns it on again.
    book->AddPage(new wxPanel(book), wxT("SelectFolder"));
    EXPECT_EQ(book->GetPageText(1), wxT("SelectFolder"));
}
} // namespace
