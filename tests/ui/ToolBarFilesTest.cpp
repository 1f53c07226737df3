// Captures in and out of the toolbar window, for real under Xvfb with openbox: opened and
// dropped files, the drag out of the film strip onto another program's window, the add-ins
// submenu and an add-in run for two captures, an editor that saves and quits at once, the
// watchers' question while the window is hidden and shown, the context menu's commands from
// the preview and from a cell, the images-selection dialog and open with. Dialogs are
// answered from the loop that runs them, boxes through the layer's answer hook.
#include "TestPaths.h"
#include "ui/window/ImagesSelectionDialog.h"
#include "ui/window/ScrolledImagesControl.h"
#include "ui/window/SnapcrestToolBar.h"
#include "ui/window/VarnelDropTarget.h"
#include "ui/window/VarnelPreview.h"
#include "ui/window/VarnelThumbnails.h"

#include "tests/support/ChildProcess.h"
#include "tests/ui/ToolBarWorld.h"

#include "capture/CaptureEngine.h"
#include "capture/DataFolder.h"
#include "capture/HandOverBlock.h"

#include "platform/cximage/CxImageEx.h"
#include "platform/ocr/OcrEngine.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WinReg.h"

#include <csignal>
#include <fstream>
#include <sstream>

#include <wx/image.h>
#include <wx/menu.h>

namespace
{
namespace fs = std::filesystem;
using snaptest::Press;
using snaptest::ToolBarWorld;
using snaptest::WhenModal;

// A toolbar window that counts its button updates.
class CountingToolBar : public wxSnapcrestToolBar
{
public:
    using wxSnapcrestToolBar::wxSnapcrestToolBar;
    // Counts the call first, then lets the real update run, so the window behaves as usual. The
    // count also takes in updates made while the window is built or shown, which is why tests set
    // it back to 0 right before the action they measure.
    void UpdateButtons() override
    {
        ++updates;
        wxSnapcrestToolBar::UpdateButtons();
    }
    int updates = 0;
};

// A drop whose data is the given bytes in the given format, as the toolkit would hand them.
class SyntheticDrop : public wxVarnelDropTarget
{
public:
    SyntheticDrop(wxSnapcrestToolBar* window, const wxDataFormat& format, std::string bytes)
        : wxVarnelDropTarget(window), m_format(format), m_bytes(std::move(bytes))
    {
    }
    // Stands in for the toolkit's transfer from a drag source: it puts the stored bytes straight
    // into the target's own data object, so OnData can be called with no drag running. The result
    // is that of SetData.
    bool GetData() override { return GetDataObject()->SetData(m_format, m_bytes.size(), m_bytes.data()); }

private:
    wxDataFormat m_format;
    // Held by value, so the drop keeps its bytes however long it lives and hands over the same
    // ones on a repeated call.
    std::string m_bytes;
};

// Runs its steps from the loop, one after the other: each is called on every tick until it
// returns true. Gives up after a generous deadline.
class Steps : public wxTimer
{
public:
    // The timer runs from construction, but a step is called only while some event loop turns: the
    // test's pump, a modal dialog, a menu or a drag. Steps capture the test's locals by reference,
    // so those must be declared before this object and outlive it.
    explicit Steps(std::vector<std::function<bool()>> steps) : m_steps(std::move(steps)) { Start(25); }
    void Notify() override
    {
        // Reached on the tick after the last step returned true; without it the timer would index
        // past the end of the list.
        if (m_next >= m_steps.size())
        {
            Stop();
            return;
        }
        // The count covers all steps together and is not reset between them: 1200 ticks of 25 ms
        // give the whole sequence about 30 seconds.
        if (++m_ticks > 1200)
        {
            // Given up: a dialog still open would hold the test for good.
            Stop();
            ADD_FAILURE() << "step " << m_next << " did not come about";
            // Ending the dialog lets the blocked ShowModal call return, so the test gets on to its
            // own expectations and its teardown.
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = wxDynamicCast(window, wxDialog); dialog && dialog->IsModal())
                    dialog->EndModal(wxID_CANCEL);
            return;
        }
        // A tick calls one step at most, so two steps are at least a tick apart. A waiting step
        // such as "++settle > 8" starting from 0 returns true at its ninth call, after about 225
        // ms.
        if (m_steps[m_next]())
            ++m_next;
    }
    // True once the last step has returned true. Step() then equals the number of steps; before
    // that it is the index of the step being waited for, as the failure message of the drag test
    // uses it.
    bool Done() const { return m_next >= m_steps.size(); }
    size_t Step() const { return m_next; }

private:
    std::vector<std::function<bool()>> m_steps;
    size_t m_next = 0;
    int m_ticks = 0;
};

// Returns the first dialog that is both modal and visible, or null. Tests combine "shown == 1"
// with a null result here, because the answering callback runs while the dialog is still open and
// its outcome counts only once it has closed.
wxDialog* ModalDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = wxDynamicCast(window, wxDialog);
            dialog && dialog->IsModal() && dialog->IsShownOnScreen())
            return dialog;
    return nullptr;
}

// Reports success with no words. The context menu test needs an engine to be present, not a text
// to be found.
class FakeOcr : public snap::ocr::IOcrEngine
{
public:
    bool Recognize(const std::string&, std::vector<snap::ocr::OcrWord>& words) override
    {
        words.clear();
        return true;
    }
};

// Adds to the base world the dialog resources, a data home for desktop entries, a record file for
// the add-in and a message box handler that answers Yes. The helpers read the collection afresh at
// each call, so their results follow additions, moves and deletions.
class Files : public ToolBarWorld
{
protected:
    void SetUp() override
    {
        // Goes first because the lines below build on m_root and m_program, which the base class
        // provides.
        ToolBarWorld::SetUp();
        // copy_file throws when the target already exists, so these four files must not have been
        // put in place by the base set-up.
        for (const char* file : {"editwarningdlg.xrc", "owerwritewarningdlg.xrc", "reduceimagesdlg.xrc",
                                 "ImagesSelectionDialog.xrc"})
            fs::copy_file(fs::path(SNAP_RESOURCE_DIR) / "wxWidgets" / file, m_program / "wxWidgets" / file);
        fs::create_directories(m_root / "data/applications");
        setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
        snap::ResetRegistryForTesting();
        // No text recognition unless a test puts an engine in place.
        setenv("SNAPCREST_OCR_MODULE", (m_root / "no-ocr.so").c_str(), 1);
        m_record = m_root / "record";
        // Add-ins run as separate processes and learn through the environment where to write; the
        // variable therefore has to be set before one is started.
        setenv("SNAP_ADDIN_RECORD", m_record.c_str(), 1);
        // The handler replaces the real box, so nothing waits for a click. It notes the text and
        // the captures chosen at that very moment, since a command may change the choice for its
        // own duration and give it back before it returns.
        snap::SetMessageBoxHandler(
            [this](const snap::MessageBoxRequest& request)
            {
                m_boxes.push_back(request.text);
                m_chosenAtBox.push_back(Chosen());
                return IDYES;
            });
    }

    void TearDown() override
    {
        // Made only by the test of changes while hidden, which tells the add-in its path. In the
        // other tests the file is absent, and remove then just returns false.
        fs::remove(m_root / "stay");
        // The chooser, the box handler and the engine outlive a single test, while the chooser's
        // and the handler's lambdas refer to a test's locals or to this fixture. They are taken
        // out here so that no later call reaches an object that is gone.
        wxSnapcrestToolBar::SetOpenWithChooser(nullptr);
        snap::SetMessageBoxHandler(nullptr);
        snap::ocr::SetOcrEngine(nullptr);
        unsetenv("SNAPCREST_OCR_MODULE");
        ToolBarWorld::TearDown();
    }

    // The window is returned hidden. Tests that need real input, activation or a screenshot call
    // ShowAndWait on it; the others drive it through its methods.
    CountingToolBar* Make()
    {
        auto* window = new CountingToolBar(*m_app, Collection());
        window->Move(20, 20);
        return window;
    }

    // An image file of one colour, in the format its name says.
    static void WriteImage(const fs::path& path, int width, int height, COLORREF colour)
    {
        CxImage image;
        image.Create(DWORD(width), DWORD(height), 24);
        for (long y = 0; y < height; ++y)
            for (long x = 0; x < width; ++x)
                image.SetPixelColor(x, y, colour);
        const std::wstring wide = snap::PathFromNative(path.string());
        // The type follows from the extension, so one helper writes PNG, BMP and JPEG. A failed
        // assertion leaves this helper only: the test itself goes on and is reported as failed.
        ASSERT_TRUE(image.Save(wide.c_str(), DWORD(GetImageTypeFromName(wide.c_str())))) << path;
    }

    static std::wstring Wide(const fs::path& path) { return snap::PathFromNative(path.string()); }

    // Goes by position, not by capture: once an item is moved or deleted the same index means
    // another one. The index is not checked here.
    CImageItem* Item(size_t i) { return Collection().GetItems()[i]; }

    // The texts of the chosen captures (checked, else the current one).
    std::vector<std::wstring> Chosen()
    {
        ImageItemList chosen;
        Collection().GetSelectedItems(chosen);
        std::vector<std::wstring> texts;
        for (CImageItem* item : chosen)
            texts.push_back(item->GetText().GetString());
        return texts;
    }

    // Listed in the collection's order, so a single comparison checks which captures there are and
    // how they are arranged.
    std::vector<std::wstring> Texts()
    {
        std::vector<std::wstring> texts;
        for (CImageItem* item : Collection().GetItems())
            texts.push_back(item->GetText().GetString());
        return texts;
    }

    // One number per capture in the collection's order: 1 for a checked one, 0 for an unchecked
    // one.
    std::vector<LONG> States()
    {
        std::vector<LONG> states;
        for (CImageItem* item : Collection().GetItems())
            states.push_back(item->GetState());
        return states;
    }

    // Captures named a, b, c ... each of its own colour.
    void AddNamed(const std::vector<std::wstring>& names)
    {
        int i = 0;
        for (const std::wstring& name : names)
        {
            // The red part tells the captures apart: 40 for the first, 80 for the second, 120 for
            // the third. Six names are the limit, as a seventh would need 280, more than a byte
            // holds. The drag test relies on the width of 64 and on these colours.
            CImageItem* item = AddCapture(64, 40, RGB(40 * ++i, 100, 200));
            ASSERT_NE(item, nullptr);
            item->SetText(name.c_str());
        }
    }

    static RGBQUAD Pixel(CImageItem* item)
    {
        // The pixel is copied out before ReleaseImage, as the image pointer must not be used after
        // that. A capture whose image does not load is not handled here.
        const RGBQUAD p = item->LoadImage()->GetPixelColor(1, 1, false);
        item->ReleaseImage();
        return p;
    }

    // A record that does not exist yet gives an empty list. The tests read the first line as the
    // folder the add-in ran in and the following ones as a file name, a tab and whether that name
    // was found there.
    std::vector<std::string> RecordLines()
    {
        std::ifstream in(m_record);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The add-ins folder of the program: a program with a version record in a subfolder, a
    // script, and a plain file.
    void InstallAddins()
    {
        // Call it once in a test: a second copy_file onto the same names would throw. The two
        // programs lie at different depths on purpose, so that the listing has to look into
        // subfolders as well.
        const fs::path addins = m_program / "addins";
        fs::create_directories(addins / "viewer");
        fs::copy_file(SNAP_ADDIN_PROGRAM, addins / "viewer/viewer");
        fs::copy_file(SNAP_TEST_FIXTURES "/addins/record-addin", addins / "record-addin");
        std::ofstream(addins / "readme.txt") << "not an add-in\n";
    }

    // The folder comes with its trailing slash, hence the "/" the tests add to a parent path or a
    // recorded folder before they compare.
    static std::string DataFolder() { return snap::NativePath(GetCaptureDataFolder().GetString()); }

    fs::path m_record;
    std::vector<std::wstring> m_boxes;
    // Gets one entry whenever m_boxes does. Tests clear just the list they are about to read, so
    // after that the same index in both need not mean the same box.
    std::vector<std::vector<std::wstring>> m_chosenAtBox;
};
} // namespace

TEST_F(Files, OpenedFilesAreAddedByNameAndTheButtonsUpdatedOnce)
{
    CountingToolBar* window = Make();
    WriteImage(m_root / "one.png", 20, 10, RGB(255, 0, 0));
    WriteImage(m_root / "two.bmp", 12, 12, RGB(0, 255, 0));
    WriteImage(m_root / "a,b.png", 8, 8, RGB(0, 0, 255));
    // The extension promises an image and the content is text, so the refusal has to come from
    // loading the file, not from its name.
    std::ofstream(m_root / "notes.png") << "text, not an image\n";

    window->updates = 0;
    // The closing comma leaves an empty last part, which must add nothing and must not stop the
    // two files before it.
    window->OpenImageFiles((Wide(m_root / "one.png") + L"," + Wide(m_root / "two.bmp") + L",").c_str());
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"one", L"two"}));
    EXPECT_EQ(Item(0)->GetFileExtension(), CString(L".png"));
    EXPECT_EQ(Item(1)->GetFileExtension(), CString(L".bmp"));
    EXPECT_EQ(window->updates, 1);

    window->OpenImageFiles(L"");
    window->OpenImageFiles(L",,");
    EXPECT_EQ(Collection().GetItems().size(), 2u);
    EXPECT_EQ(window->updates, 1) << "nothing to open, no update";

    // The hand-over text of a second start keeps the comma of a path; a list needs no text.
    window->OpenImageFiles(BuildHandOverText({Wide(m_root / "a,b.png"), Wide(m_root / "notes.png")}).c_str());
    // The same file as in the call before: opening it again adds a second capture, as duplicates
    // are not filtered out.
    window->OpenImageFiles(std::vector<std::wstring>{Wide(m_root / "a,b.png")});
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"one", L"two", L"a,b", L"a,b"}));
    // One update for each call that brought in a capture: the first list, the hand-over text and
    // this list make 3. The unreadable notes.png in the hand-over adds neither a capture nor an
    // update of its own.
    EXPECT_EQ(window->updates, 3);
}

TEST_F(Files, DroppedFilesAddTheImagesInOrderAndMovesAreTakenAsCopies)
{
    CountingToolBar* window = Make();
    ShowAndWait(window);
    WriteImage(m_root / "first.png", 20, 10, RGB(255, 0, 0));
    WriteImage(m_root / "second photo.jpg", 16, 16, RGB(0, 255, 0));
    WriteImage(m_root / "third.bmp", 10, 20, RGB(0, 0, 255));
    std::ofstream(m_root / "list.txt") << "hello\n";
    // Built as a file manager would send it: one URI to a line, each line ended by CR and LF, the
    // blank in a name written as %20. The text file sits between images to show that skipping it
    // leaves the order of the rest alone.
    std::string uris;
    for (const char* name : {"first.png", "list.txt", "second%20photo.jpg", "third.bmp"})
        uris += "file://" + m_root.string() + "/" + name + "\r\n";
    SyntheticDrop drop(window, wxDataFormat(wxDF_FILENAME), uris);
    window->updates = 0;
    // The source offers a move, and the answer has to be a copy: a source told that its files were
    // moved may delete the originals.
    EXPECT_EQ(drop.OnDragOver(5, 5, wxDragMove), wxDragCopy);
    EXPECT_EQ(drop.OnData(5, 5, wxDragMove), wxDragCopy);
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"first", L"second photo", L"third"}));
    EXPECT_EQ(window->updates, 1);

    // Data that cannot be taken adds nothing; the buttons are updated all the same.
    SyntheticDrop unknown(window, wxDataFormat("application/x-unknown"), "xx");
    EXPECT_EQ(unknown.OnData(5, 5, wxDragCopy), wxDragNone);
    EXPECT_EQ(Collection().GetItems().size(), 3u);
    EXPECT_EQ(window->updates, 2);

    // During the window's own drag only the film strip takes the drop.
    wxWindow* strip = window->GetFilmStrip();
    ASSERT_NE(strip, nullptr);
    // Set by hand, since no real drag runs here; the same drop that was welcome above the strip a
    // moment ago is now refused there.
    window->m_ownDrag = true;
    // Taken relative to the strip's parent: 10 pixels in from the left edge and halfway down. The
    // second point lies 5 pixels above the strip's top edge, just outside it.
    const wxPoint inStrip = strip->GetPosition() + wxPoint(10, strip->GetSize().y / 2);
    EXPECT_EQ(drop.OnDragOver(inStrip.x, inStrip.y, wxDragMove), wxDragCopy);
    EXPECT_EQ(drop.OnDragOver(inStrip.x, strip->GetPosition().y - 5, wxDragCopy), wxDragNone);
    window->m_ownDrag = false;
}

TEST_F(Files, DraggingOutDeliversTemporaryFilesWithTheIconOfTheirCount)
{
    AddNamed({L"a", L"b"});
    CountingToolBar* window = Make();
    ShowAndWait(window);
    const fs::path drops = m_root / "drops";
    snaptest::ChildProcess target({SNAP_DROP_WINDOW, drops.string()});
    // Ended however the test ends, before its process object waits for it.
    struct Ending
    {
        pid_t pid;
        // Locals are destroyed in reverse order, so this signal goes out before the destructor of
        // target runs, also when an ASSERT leaves the test early. Declared ahead of target, it
        // would come too late.
        ~Ending() { kill(pid, SIGTERM); }
    } ending{target.Pid()};
    ASSERT_EQ(target.ReadLine(), "ready");
    // Beside the toolbar window, wherever the window manager put it.
    Xdo("search --sync --name '^Drop Window$' windowmove 700 500");
    // Must agree with the position given to windowmove above; the point where the drag lets go is
    // reckoned from it.
    const wxPoint dropWindow(700, 500);
    Pump(500);
    wxVarnelThumbnails* strip = window->GetFilmStrip()->GetStrip();
    ASSERT_NE(strip, nullptr);

    // With nothing checked, the pressed capture goes alone: one file. With both checked, the same
    // press on the first cell takes the two. The count also decides the icon, the file name of the
    // screenshot and the number of fields expected.
    const struct
    {
        std::vector<LONG> states;
        size_t files;
        const char* icon;
    } drags[] = {{{0, 0}, 1, "IDC_DRAG_ONE"}, {{1, 1}, 2, "IDC_DRAG_PIC"}};
    const std::string shots = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots";
    fs::create_directories(shots);
    // wxImage reads the screenshot back further down and needs the PNG handler for it. The check
    // avoids registering it twice; wxImage owns the handler from then on.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // Number of drop lines already dealt with. The target's file grows over both drags, so the
    // second pass waits until it holds more than one line.
    size_t line = 0;
    for (const auto& drag : drags)
    {
        for (size_t i = 0; i < drag.states.size(); ++i)
            Collection().SetItemState(Item(i), drag.states[i]);
        wxVarnelThumbnail* cell = strip->GetCells()[0];
        const wxPoint from =
            cell->GetScreenPosition() + wxPoint(cell->GetSize().x / 2, cell->GetSize().y / 2);
        // A person's drag: press on the cell, move away, and once the drag runs go over the
        // other window, move there a little and let go. The steps run from the drag's own loop.
        const wxPoint to = dropWindow + wxPoint(150, 100);
        // The other window's sign that a drag has been seen over it. It is removed at the start of
        // a pass, or the second drag would take the first one's sign for its own.
        const fs::path over = drops.string() + ".over";
        fs::remove(over);
        // Ticks counted by whichever step is waiting. The steps share it, so it has to be set back
        // to 0 before a new wait begins.
        int settle = 0;
        // The press on the cell and the first moves away from it.
        auto press = [&]
        {
            // The button goes down first and the pointer then moves in two goes, ending 24 pixels
            // right of and 10 below the press, so the window sees motion with the button held.
            Xdo("mousedown 1");
            Xdo("mousemove_relative 4 0");
            Xdo("mousemove_relative 20 10");
            settle = 0;
        };
        Steps person({[&]
                      {
                          Xdo("mousemove " + std::to_string(from.x) + " " + std::to_string(from.y));
                          return true;
                      },
                      [&] { return ++settle > 8; },
                      [&]
                      {
                          press();
                          return true;
                      },
                      // Once the drag runs; a press that started none is let go and tried
                      // again, as a person would.
                      [&]
                      {
                          if (window->m_ownDrag)
                              return ++settle > 8;
                          // More than 40 ticks, about a second, without a drag. The button is let
                          // go, the pointer returns to the cell and press() sets settle to 0,
                          // which gives the new attempt a full second as well.
                          if (++settle > 40)
                          {
                              Xdo("mouseup 1");
                              Pump(700);
                              Xdo("mousemove " + std::to_string(from.x) + " " + std::to_string(from.y));
                              Pump(200);
                              press();
                          }
                          return false;
                      },
                      [&]
                      {
                          Xdo("mousemove " + std::to_string(to.x) + " " + std::to_string(to.y));
                          settle = 0;
                          return true;
                      },
                      // Until the other window has seen the drag over it, and a little after,
                      // so that its answer is back before the drop.
                      [&]
                      {
                          if (fs::exists(over))
                          {
                              settle = 0;
                              return true;
                          }
                          // A nudge every 8 ticks, there and back: at 8 the remainder by 16 is 8
                          // and the pointer goes +2,+1; at 16 it is 0 and the pointer goes -2,-1.
                          // It thus never strays more than 2 pixels from the target point, on
                          // which the pixel check below depends. The "--" keeps xdotool from
                          // reading -2 as an option.
                          if (++settle % 8 == 0)
                              Xdo(settle % 16 ? "mousemove_relative 2 1" : "mousemove_relative -- -2 -1");
                          return false;
                      },
                      [&] { return ++settle > 12; },
                      [&]
                      {
                          // Taken with the button still down, because the picture under the
                          // pointer goes away with the drop. std::system waits for the command to
                          // end, so the release cannot overtake the screenshot.
                          std::system(("import -window root " + shots + "/toolbar-drag-" +
                                       std::to_string(drag.files) + ".png")
                                          .c_str());
                          Xdo("mouseup 1");
                          return true;
                      }});
        // The loop turned here is what lets the person's steps run. Its limit lies below the 30
        // seconds of Steps, so a drag that gets stuck is reported here, with the step it had
        // reached.
        ASSERT_TRUE(PumpUntil(
            [&]
            {
                std::ifstream in(drops);
                size_t lines = 0;
                for (std::string l; std::getline(in, l);)
                    ++lines;
                return lines > line;
            },
            25000))
            << "nothing was dropped of " << drag.files << " files; the person was at step " << person.Step()
            << ", drag running " << window->m_ownDrag;
        // The target writes its line before the toolbar's own drag call has necessarily returned;
        // the pause lets that finish before m_ownDrag is checked.
        Pump(300);
        std::ifstream in(drops);
        std::string text;
        for (size_t i = 0; i <= line; ++i)
            std::getline(in, text);
        ++line;
        std::vector<std::string> fields;
        std::stringstream split(text);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        // The first field is not a path, hence one more field than files, and the loop below
        // starts at 1.
        ASSERT_EQ(fields.size(), drag.files + 1) << text;
        for (size_t i = 1; i < fields.size(); ++i)
        {
            const fs::path file(fields[i]);
            EXPECT_EQ(file.parent_path().string() + "/", DataFolder()) << text;
            EXPECT_EQ(file.extension(), ".png");
            CxImage image;
            EXPECT_TRUE(image.Load(snap::PathFromNative(file.string()).c_str(), 4)) << file;
            EXPECT_EQ(image.GetWidth(), 64u);
        }
        EXPECT_EQ(window->GetLastDragIconName(), drag.icon);
        {
            // The picture that followed the pointer: the first capture's thumbnail below and
            // right of the cursor's arrow (it once was a blank box).
            wxImage shot(shots + "/toolbar-drag-" + std::to_string(drag.files) + ".png", wxBITMAP_TYPE_PNG);
            ASSERT_TRUE(shot.IsOk());
            // The box is 42 by 28 pixels, 1176 in all, of which more than 1058 must match. Blue
            // 200 and green 100 are shared by all named captures; red below 100 admits the 40 of
            // the first capture, and would admit the 80 of the second too. The margin of a tenth
            // allows for the pointer's nudges and the picture's edge.
            int blue = 0, all = 0;
            for (int y = to.y + 20; y < to.y + 48; ++y)
                for (int x = to.x + 30; x < to.x + 72; ++x, ++all)
                    blue +=
                        shot.GetBlue(x, y) == 200 && shot.GetGreen(x, y) == 100 && shot.GetRed(x, y) < 100;
            EXPECT_GT(blue, all * 9 / 10) << drag.files << " files";
        }
        EXPECT_FALSE(window->m_ownDrag);
        EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"a", L"b"})) << "a drag out moves nothing";
    }
}

TEST_F(Files, AddinsAreListedProgramsFirstAndRunForTwoCapturesInTheDataFolder)
{
    InstallAddins();
    AddNamed({L"a", L"b", L"c"});
    CountingToolBar* window = Make();
    wxMenu menu;
    window->BuildAddinsMenu(&menu);
    ASSERT_EQ(menu.GetMenuItemCount(), 2u) << "a separator and the submenu";
    wxMenuItem* sub = menu.FindItemByPosition(1);
    ASSERT_TRUE(sub->IsSubMenu());
    EXPECT_EQ(sub->GetItemLabelText(), "Addins");
    const wxMenuItemList& items = sub->GetSubMenu()->GetMenuItems();
    ASSERT_EQ(items.size(), 2u) << "the plain file is no add-in";
    // The ids run on from 211 in the order of the list. RunAddin takes such an id and
    // GetAddinPrograms maps it to the program's path, so order and ids have to agree.
    EXPECT_EQ(items[0]->GetId(), 211);
    EXPECT_EQ(items[0]->GetItemLabelText(), "Picture Viewer Add-in");
    EXPECT_EQ(items[1]->GetId(), 212);
    EXPECT_EQ(items[1]->GetItemLabelText(), "record-addin");
    EXPECT_EQ(window->GetAddinPrograms().at(212), CString(Wide(m_program / "addins/record-addin").c_str()));

    // Two checked captures, all of them chosen in the question.
    Collection().SetItemState(Item(0), 1);
    // The capture between the two stays unchecked, so exactly two names must reach the add-in.
    Collection().SetItemState(Item(2), 1);
    // Has to be in place before RunAddin, which does not return while its question is open.
    WhenModal answer([](wxDialog& dialog) { Press(dialog, "ID_OK_BTN"); });
    window->RunAddin(212);
    EXPECT_EQ(answer.shown, 1);
    ASSERT_TRUE(PumpUntil([this] { return fs::exists(m_record); }, 10000));
    const std::vector<std::string> lines = RecordLines();
    ASSERT_EQ(lines.size(), 3u);
    // The add-in's working folder is the data folder itself. That is why bare names are enough
    // below, and why each is checked to resolve from there.
    EXPECT_EQ(lines[0] + "/", DataFolder());
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(lines[i].find('/'), std::string::npos) << "a name without folder: " << lines[i];
        EXPECT_NE(lines[i].find("\tyes"), std::string::npos) << "the name resolves there: " << lines[i];
    }
    EXPECT_NE(lines[1], lines[2]);
    // The add-in ended: its watchers end with it.
    EXPECT_TRUE(PumpUntil([window] { return window->GetWatcherCount() == 0; }, 10000));
}

TEST_F(Files, AnEditorThatSavesAndQuitsAtOnceBringsTheQuestionAndTheNewPixels)
{
    const fs::path edited = m_root / "edited.png";
    WriteImage(edited, 30, 20, RGB(0, 0, 255));
    setenv("SNAP_EDITED_IMAGE", edited.c_str(), 1);
    // The stream is a temporary, so the entry is written out and closed at the end of this
    // statement, before the next one makes it the program for .png files.
    std::ofstream(m_root / "data/applications/rewrite.desktop")
        << "[Desktop Entry]\nType=Application\nName=Rewrite\nExec=" SNAP_TEST_FIXTURES
           "/addins/rewrite-and-quit %f\n";
    ASSERT_TRUE(m_options->SetProgramOption(L".png", L"rewrite.desktop", false));
    AddNamed({L"a"});
    CountingToolBar* window = Make();
    ShowAndWait(window);
    WhenModal answer([](wxDialog& dialog) { Press(dialog, "ID_OK_BTN"); });
    // The editor may have saved and ended before the loop turns again, so the change must still be
    // noticed when the program is already gone.
    window->EditChosen();
    ASSERT_TRUE(PumpUntil([&] { return answer.shown == 1 && !ModalDialog(); }, 15000)) << "no question came";
    Pump(200);
    CxImage* image = Item(0)->LoadImage();
    ASSERT_NE(image, nullptr);
    // The capture began as 64 by 40 with a blue of 200. The new size of 30 by 20 and the blue of
    // 255 can only come from the edited file.
    EXPECT_EQ(image->GetWidth(), 30u);
    EXPECT_EQ(image->GetHeight(), 20u);
    Item(0)->ReleaseImage();
    EXPECT_EQ(Pixel(Item(0)).rgbBlue, 255);
    EXPECT_TRUE(PumpUntil([window] { return window->GetWatcherCount() == 0; }, 10000)) << "the editor ended";
    EXPECT_EQ(window->GetPendingReloadCount(), 0u);
}

TEST_F(Files, ChangesWhileHiddenAskOnceOnActivationAndADeclineAsksAgainNextTime)
{
    InstallAddins();
    std::ofstream(m_root / "stay") << "";
    setenv("SNAP_ADDIN_STAY", (m_root / "stay").c_str(), 1);
    AddNamed({L"a", L"b"});
    const RGBQUAD before = Pixel(Item(0));
    CountingToolBar* window = Make();
    // The window has not been shown yet, so whatever the watcher finds from here on has to wait.
    window->RunExternalProgram(CString(Wide(m_program / "addins/record-addin").c_str()), {Item(0)});
    ASSERT_TRUE(PumpUntil([this] { return fs::exists(m_record); }, 10000));
    // The record gives the bare name up to the tab; joined to the data folder it is the very file
    // the watcher looks at. Writing to it plays the part of the program saving.
    const fs::path handed =
        fs::path(DataFolder()) / RecordLines().at(1).substr(0, RecordLines().at(1).find('\t'));
    ASSERT_TRUE(fs::exists(handed));
    ASSERT_EQ(window->GetWatcherCount(), 1u);

    WhenModal decline([](wxDialog& dialog) { Press(dialog, "ID_CANCEL_BTN"); });
    // Two saves with a pause between them, yet a single pending reload: the list counts captures,
    // not saves.
    WriteImage(handed, 64, 40, RGB(250, 250, 0));
    Pump(300);
    WriteImage(handed, 64, 40, RGB(0, 250, 250));
    ASSERT_TRUE(PumpUntil([window] { return window->GetPendingReloadCount() == 1; }, 10000));
    // Leaves time for a question that ought not to come; checking at once would prove nothing.
    Pump(500);
    EXPECT_EQ(decline.shown, 0) << "no question while the window is hidden";

    ShowAndWait(window);
    ASSERT_TRUE(PumpUntil([&] { return decline.shown == 1 && !ModalDialog(); }, 10000))
        << "asked on activation";
    // A decline takes the capture off the pending list too. What asks again is the next save, not
    // the next activation.
    EXPECT_EQ(window->GetPendingReloadCount(), 0u);
    const RGBQUAD kept = Pixel(Item(0));
    EXPECT_EQ(kept.rgbRed, before.rgbRed) << "declined: the capture stays";
    EXPECT_EQ(kept.rgbBlue, before.rgbBlue);

    // Shown and enabled: the next save asks at once, and this time the file comes back.
    WhenModal accept([](wxDialog& dialog) { Press(dialog, "ID_OK_BTN"); });
    WriteImage(handed, 64, 40, RGB(250, 0, 250));
    ASSERT_TRUE(PumpUntil([&] { return accept.shown == 1 && !ModalDialog(); }, 10000));
    Pump(200);
    const RGBQUAD now = Pixel(Item(0));
    // Capture a started with red 40 and green 100, so 250 and 0 show that the file was read back.
    EXPECT_EQ(now.rgbRed, 250);
    EXPECT_EQ(now.rgbGreen, 0);
    EXPECT_EQ(window->GetWatcherCount(), 1u) << "the watcher goes on";

    // A capture deleted meanwhile: its watcher ends at the file's next change.
    Collection().SetCurrentItem(Item(0));
    Collection().RemoveCurrent(true);
    // The watcher does not learn of the deletion by itself. This write wakes it, it finds its
    // capture gone and ends; without the write the count would stay at 1.
    WriteImage(handed, 64, 40, RGB(1, 2, 3));
    EXPECT_TRUE(PumpUntil([window] { return window->GetWatcherCount() == 0; }, 10000));
    EXPECT_EQ(window->GetPendingReloadCount(), 0u);
}

TEST_F(Files, ContextCommandsFromThePreviewWorkOnThePreviewedCaptureAlone)
{
    AddNamed({L"a", L"b", L"c"});
    CountingToolBar* window = Make();
    ShowAndWait(window);
    Collection().SetCurrentItem(Item(0));
    // The current capture is unchecked and the other two are checked. Normally the checked ones
    // win, giving b and c; from the preview the current one, a, has to be taken in their place.
    Collection().SetItemState(Item(1), 1);
    Collection().SetItemState(Item(2), 1);

    for (bool fromPreview : {true, false})
    {
        SCOPED_TRACE(fromPreview ? "from the preview" : "from a cell");
        const std::vector<std::wstring> expected =
            fromPreview ? std::vector<std::wstring>{L"a"} : std::vector<std::wstring>{L"b", L"c"};
        // Save: seen in its first dialog, which is cancelled.
        std::vector<std::wstring> atSave;
        // The callback runs inside the dialog's loop, in the middle of the command. Once the
        // command has returned, the states are back and the difference could no longer be seen.
        WhenModal cancel(
            [&](wxDialog& dialog)
            {
                atSave = Chosen();
                Press(dialog, "ID_CANCEL_BTN");
            });
        // The flag a real menu would have set before its command ran. It is set and cleared by
        // hand because the command is called directly.
        window->m_menuFromPreview = fromPreview;
        window->RunContextCommand(6);
        EXPECT_EQ(cancel.shown, 1);
        EXPECT_EQ(atSave, expected);
        // E-mail, as it stands: its box sees the captures it would take.
        m_chosenAtBox.clear();
        window->RunContextCommand(8);
        ASSERT_EQ(m_chosenAtBox.size(), 1u);
        EXPECT_EQ(m_chosenAtBox[0], expected);
        window->m_menuFromPreview = false;
        EXPECT_EQ(States(), (std::vector<LONG>{0, 1, 1})) << "the two stay checked";
    }

    // Delete from the preview gives the others their states back by item.
    Collection().SetCurrentItem(Item(1));
    window->m_menuFromPreview = true;
    m_boxes.clear();
    window->RunContextCommand(10);
    window->m_menuFromPreview = false;
    ASSERT_EQ(m_boxes.size(), 1u);
    // The singular matters: b and c are both checked, but from the preview the question concerns
    // one capture.
    EXPECT_EQ(m_boxes[0], L"Are you sure you want to delete the selected item?");
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"a", L"c"}));
    // What is left is a, unchecked, and c, still checked; the deleted b takes its own state with
    // it.
    EXPECT_EQ(States(), (std::vector<LONG>{0, 1}));
}

TEST_F(Files, TheContextMenuOffersTextOnlyWithRecognitionAndNothingWhenEmpty)
{
    CountingToolBar* window = Make();
    EXPECT_EQ(window->BuildContextMenu(), nullptr);
    wxCommandEvent request(wxEVT_IMAGE_CONTEXT_MENU);
    request.SetInt(1);
    window->GetEventHandler()->ProcessEvent(request); // returns at once: no menu to show
    EXPECT_FALSE(window->m_menuFromPreview);

    AddNamed({L"a"});
    InstallAddins();
    // The caller owns the menu it gets, hence the unique_ptr here and for the second one.
    std::unique_ptr<wxMenu> plain(window->BuildContextMenu());
    ASSERT_NE(plain, nullptr);
    // Id 0 is the text command. It is missing altogether without an engine, so the image command
    // moves up to the first position.
    EXPECT_EQ(plain->FindItem(0), nullptr);
    EXPECT_EQ(plain->FindItemByPosition(0)->GetItemLabel(), "&Copy image to clipboard");
    EXPECT_NE(plain->FindItem(211), nullptr) << "the add-ins at the end";

    snap::ocr::SetOcrEngine(std::make_shared<FakeOcr>());
    std::unique_ptr<wxMenu> withText(window->BuildContextMenu());
    ASSERT_NE(withText->FindItem(0), nullptr);
    EXPECT_EQ(withText->FindItemByPosition(0)->GetItemLabel(), "&Copy text to clipboard");
    snap::ocr::SetOcrEngine(nullptr);

    // The real menu over the preview: seen once it is open, then closed with Esc (again,
    // should one Esc come before the menu takes the keyboard).
    ShowAndWait(window);
    bool opened = false, shot = false, returned = false;
    window->Bind(wxEVT_MENU_OPEN,
                 [&](wxMenuEvent& event)
                 {
                     opened = true;
                     // Without Skip the event would end here and not reach other handlers of the
                     // window.
                     event.Skip();
                 });
    int ticks = 0;
    // Waits some ticks after the menu has opened, so that it is drawn by the time the screenshot
    // is taken.
    Steps show({[&] { return opened && ++ticks > 10; },
                [&]
                {
                    const std::string folder = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots";
                    fs::create_directories(folder);
                    shot = std::system(
                               ("import -window root " + folder + "/toolbar-context-menu.png").c_str()) == 0;
                    ticks = 0;
                    return true;
                },
                [&]
                {
                    // The step is over only when the ProcessEvent call below has come back. Until
                    // then Esc is sent at ticks 0, 20, 40 and so on, about every half second.
                    if (returned)
                        return true;
                    if (ticks++ % 20 == 0)
                        std::system("xdotool key Escape");
                    return false;
                }});
    wxCommandEvent fromPreview(wxEVT_IMAGE_CONTEXT_MENU);
    fromPreview.SetInt(0);
    // Blocks for as long as the menu is open; the steps above run from the menu's own loop, and
    // one of them closes it.
    window->GetEventHandler()->ProcessEvent(fromPreview);
    returned = true;
    EXPECT_TRUE(opened);
    EXPECT_TRUE(shot);
    EXPECT_FALSE(window->m_menuFromPreview);
}

TEST_F(Files, TheSelectionDialogAppliesOrderAndTicksOnOKOnlyAndEscCancelsItsDrag)
{
    AddNamed({L"a", L"b", L"c"});
    // Exactly 15 characters, one more than a caption field without focus shows before it shortens
    // the text.
    Item(0)->SetDescription(L"fifteen chars!!");
    Collection().SetItemState(Item(0), 1);
    CountingToolBar* window = Make();
    ShowAndWait(window);

    // A drag inside the grid: press on cell 0, move beyond 2 pixels, to the right half of cell 2.
    auto drag = [](wxScrolledImagesControl* grid, bool release)
    {
        wxImageThumbnail* first = grid->GetCells()[0];
        wxImageThumbnail* third = grid->GetCells()[2];
        const wxPoint from = first->GetRect().GetPosition() + wxPoint(50, 50);
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.m_leftDown = true;
        grid->HandleMouse(down, from);
        wxMouseEvent move(wxEVT_MOTION);
        move.m_leftDown = true;
        grid->HandleMouse(move, from + wxPoint(2, 2));
        // Both moves are measured from the press, not from each other: 2 pixels on either axis
        // leave state 1, pressed, and 3 on one axis give state 2, dragging.
        EXPECT_EQ(grid->GetDragState(), 1) << "2 pixels start no drag";
        grid->HandleMouse(move, from + wxPoint(3, 0));
        EXPECT_EQ(grid->GetDragState(), 2);
        // With columns of 126 pixels, 80 lies past the middle of the third cell, so the drop goes
        // behind it: a, b, c becomes b, c, a.
        grid->HandleMouse(move, third->GetRect().GetPosition() + wxPoint(80, 50));
        // Without the release the drag stays open, which is what the Esc part of the test needs.
        if (release)
        {
            wxMouseEvent up(wxEVT_LEFT_UP);
            grid->HandleMouse(up, third->GetRect().GetPosition() + wxPoint(80, 50));
        }
    };

    // Cancel has to come first: it must leave everything as it was, so the OK pass starts from the
    // same a, b, c. The other way round it would start from b, c, a.
    for (const char* button : {"ID_BUTTON_CANCEL", "ID_BUTTON_OK"})
    {
        SCOPED_TRACE(button);
        bool ran = false;
        WhenModal act(
            [&](wxDialog& dialog)
            {
                auto* grid = static_cast<wxImagesSelectionDialog&>(dialog).GetGrid();
                ASSERT_NE(grid, nullptr);
                EXPECT_EQ(grid->GetColumns(), grid->GetClientSize().x / 126);
                drag(grid, true);
                // The cells keep their order of creation after the drop, so index 1 is still b.
                // With a ticked from the start, the new order b, c, a gives the states 1, 0, 1.
                grid->GetCells()[1]->GetCheckBox()->SetValue(true);
                ran = true;
                Press(dialog, button);
            });
        wxCommandEvent click(wxEVT_BUTTON, XRCID("ID_BUTTON_EXPAND_IMAGES"));
        // Returns when the dialog has been closed, so the checks below see the final result.
        window->GetEventHandler()->ProcessEvent(click);
        EXPECT_TRUE(ran);
        if (std::string(button) == "ID_BUTTON_CANCEL")
        {
            EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"a", L"b", L"c"}));
            EXPECT_EQ(States(), (std::vector<LONG>{1, 0, 0}));
        }
        else
        {
            EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"b", L"c", L"a"}));
            EXPECT_EQ(States(), (std::vector<LONG>{1, 0, 1})) << "b and a ticked";
        }
    }

    // Esc during a drag ends the drag, not the dialog; the caption is shown short and kept whole.
    wxScrolledImagesControl* grid = nullptr;
    bool escaped = false;
    int ticks = 0;
    Steps steps({[&]
                 {
                     wxDialog* dialog = ModalDialog();
                     // xdotool sends its key to the window that has the focus, so the drag does
                     // not begin before the dialog is active.
                     if (!dialog || !dialog->IsActive())
                         return false;
                     grid = static_cast<wxImagesSelectionDialog*>(dialog)->GetGrid();
                     // The OK pass above left the order b, c, a, so the capture with the long
                     // description is now the third cell. The field shows its first 14 characters
                     // and three dots.
                     wxVarnelTextCtrl* caption = grid->GetCells()[2]->GetCaptionField();
                     EXPECT_EQ(caption->GetValue(), "fifteen chars!...");
                     EXPECT_EQ(caption->GetFullText(), "fifteen chars!!");
                     drag(grid, false);
                     return true;
                 },
                 [&]
                 {
                     // Esc again only while the drag still runs: one more would end the dialog.
                     if (grid->GetDragState() != 0)
                     {
                         // Sent about once a second, so that one Esc has time to take effect
                         // before the state is looked at again and another follows.
                         if (ticks++ % 40 == 0)
                             std::system("xdotool key Escape");
                         return false;
                     }
                     // The grid belongs to the dialog, so it is looked at before the button below
                     // closes it.
                     escaped = ModalDialog() != nullptr && grid->GetDragShape() == nullptr;
                     Screenshot(ModalDialog(), "images-selection-dialog");
                     // OK rather than Cancel: it would apply a changed order, so the unchanged one
                     // afterwards shows that the drag really was given up.
                     Press(*ModalDialog(), "ID_BUTTON_OK");
                     return true;
                 }});
    window->ShowAllCaptures();
    EXPECT_TRUE(steps.Done());
    EXPECT_TRUE(escaped);
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"b", L"c", L"a"})) << "nothing moved";
    EXPECT_EQ(std::wstring(Collection().GetItems()[2]->GetDescription().GetString()), L"fifteen chars!!");
}

TEST_F(Files, CaptionEditsInTheGridAreStoredWhole)
{
    AddNamed({L"a"});
    Item(0)->SetDescription(L"short");
    // Shown without being modal, so the test itself turns the loop and can move the focus about
    // between its checks.
    wxImagesSelectionDialog dialog(nullptr, Collection(), nullptr);
    ASSERT_TRUE(dialog.IsLoaded());
    dialog.Show();
    Pump(300);
    wxVarnelTextCtrl* caption = dialog.GetGrid()->GetCells()[0]->GetCaptionField();
    // The field shows the whole text while it has the focus and the short form otherwise, so the
    // focus has to have arrived before the value is set.
    caption->SetFocus();
    ASSERT_TRUE(PumpUntil([caption] { return caption->HasFocus(); }, 5000));
    EXPECT_EQ(caption->GetValue(), "short");
    // Stored in the capture at once, while the field still has the focus; no OK is needed.
    caption->SetValue("a new long caption");
    EXPECT_EQ(std::wstring(Item(0)->GetDescription().GetString()), L"a new long caption");
    // Any other control would do: losing the focus is what brings up the short form, 14 characters
    // and three dots. That change of the shown text must not be taken for an edit.
    dialog.FindWindow(XRCID("ID_BUTTON_SELECT_ALL"))->SetFocus();
    ASSERT_TRUE(PumpUntil([caption] { return !caption->HasFocus(); }, 5000));
    EXPECT_EQ(caption->GetValue(), "a new long cap...");
    EXPECT_EQ(std::wstring(Item(0)->GetDescription().GetString()), L"a new long caption")
        << "the short form is never stored";
    dialog.Hide();
}

TEST_F(Files, OpenWithHandsTheChooserTheTemporaryFileAsOneArgument)
{
    // The folder name has both a blank and a comma, so a path split at either would reach the
    // chooser in pieces or cut short.
    const fs::path cache = m_root / "my cache, here";
    fs::create_directories(cache);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    AddNamed({L"a"});
    CountingToolBar* window = Make();
    std::vector<wxString> offered;
    // Replaces the system's chooser by one that only notes its call. A wrong parent is noted as
    // "?", which then fails the check of the path's start below.
    wxSnapcrestToolBar::SetOpenWithChooser([&](wxWindow* parent, const wxString& path)
                                           { offered.push_back(parent == window ? path : wxString("?")); });
    window->RunContextCommand(3);
    ASSERT_EQ(offered.size(), 1u);
    const std::wstring path = offered[0].ToStdWstring();
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // path begins with the cache folder.
    EXPECT_EQ(path.rfind(Wide(cache), 0), 0u) << offered[0];
    EXPECT_EQ(snap::PathExtension(path), L".jpg");
    // Read from the content, where the line above looks at the name alone; the two have to agree.
    EXPECT_EQ(GetImageTypeOfFile(path.c_str()), 3) << "a JPEG file";
}
