// The toolbar window's commands on captures and the small dialogs they run, for real under
// Xvfb with openbox: delete with its question, save through the reduce dialog into the
// captures' profiles, copy and cut seen by xclip, paste from xclip and from our own copy,
// previous/next and check-or-clear-all, the caption dialog, the accelerators typed by
// xdotool, the hot keys given free while a dialog runs, the dialogs' stored flags, and a
// layout file that is missing. Dialogs are answered from the loop that runs them (their own
// buttons), boxes and folder dialogs through the layer's answer hooks.
#include "TestPaths.h"
#include "ui/window/CaptionDlg.h"
#include "ui/window/EditWarningDlg.h"
#include "ui/window/LayoutPages.h"
#include "ui/window/OwerwriteWarningDlg.h"
#include "ui/window/ReduceImagesDlg.h"
#include "ui/window/SnapcrestToolBar.h"
#include "ui/window/VarnelThumbnails.h"

#include "ui/controls/OptionValue.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/KeyHolder.h"
#include "tests/support/RootScreenshot.h"
#include "tests/support/Xclip.h"
#include "tests/ui/ToolBarWorld.h"

#include "platform/win32/display/CommonDialog.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/TextConv.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <thread>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace
{
namespace fs = std::filesystem;
using snaptest::ToolBarWorld;

// The four dialog layouts. SetUp copies each one from the resource folder into the test's own
// program folder, and the missing-layout test removes the same four, so a further dialog tested
// here needs its layout listed too.
const char* const kLayouts[] = {"editwarningdlg.xrc", "owerwritewarningdlg.xrc", "reduceimagesdlg.xrc",
                                "CaptionDialog.xrc"};

using snaptest::Press;
using snaptest::WhenModal;

template <class T> T* Control(wxDialog& dialog, const char* name)
{
    // The result is null both when no window has the name and when it is of another class, since
    // dynamic_cast passes null through. Most callers use the pointer at once and so rely on the
    // layout holding that control.
    return dynamic_cast<T*>(dialog.FindWindow(XRCID(name)));
}

// A check box or radio changed as a click changes it, with its event.
void Tick(wxDialog& dialog, const char* name, bool value)
{
    wxWindow* control = dialog.FindWindow(XRCID(name));
    // A failed ASSERT leaves only this function. The lambda that called it goes on to press its
    // button, so the modal loop still ends and the test does not hang.
    ASSERT_NE(control, nullptr) << name;
    if (auto* radio = dynamic_cast<wxRadioButton*>(control))
    {
        // wxWidgets sends no event when SetValue is called from code, so the dialog's own
        // handlers, such as the one enabling the size radios, would not run. The event is
        // therefore built and processed by hand after the change.
        radio->SetValue(value);
        wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
        // A radio button reports 1 when it is chosen. The tests here only pass true for radios, so
        // value is not forwarded.
        event.SetInt(1);
        event.SetEventObject(radio);
        radio->GetEventHandler()->ProcessEvent(event);
    }
    else if (auto* box = dynamic_cast<wxCheckBox*>(control))
    {
        box->SetValue(value);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        // For a check box the event's integer is what IsChecked() reads, so it has to match the
        // value just set.
        event.SetInt(value);
        event.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(event);
    }
    else
        ADD_FAILURE() << name;
}

// The dialog's window as a person sees it, under build/<preset>/screenshots/.
void DialogScreenshot(wxDialog& dialog, const std::string& name)
{
    // Screen coordinates, because the picture is cut out of the root window. The dialog must
    // therefore be on the screen when this is called, which is why the tests call it from inside
    // the modal loop.
    const wxRect r = dialog.GetScreenRect();
    EXPECT_TRUE(snaptest::SaveRootScreenshot(name, snaptest::ScreenPart(r.x, r.y, r.width, r.height)))
        << name;
}

// Whether another X client can take Ctrl+Shift+R, the resize hot key.
bool KeyFree()
{
    return snaptest::ResizeKeyFree();
}

// One message box request as the handler of SetUp recorded it, in place of a window.
struct Box
{
    std::wstring text, caption;
    // The whole flag word. The button set is compared after masking with MB_TYPEMASK, so that icon
    // flags do not matter.
    UINT type;
};

// The toolbar world extended by the dialogs' layouts, by hooks that record and answer message
// boxes and folder dialogs, and by three profiles that can be told apart from the files they
// write. The hooks capture this, so they must not outlive the fixture.
class Commands : public ToolBarWorld
{
protected:
    void SetUp() override
    {
        // The base comes first: the folders and the options used below are its members.
        ToolBarWorld::SetUp();
        // copy_file throws when the target exists, so the program folder must not hold these four
        // files yet.
        for (const char* file : kLayouts)
            fs::copy_file(fs::path(SNAP_RESOURCE_DIR) / "wxWidgets" / file, m_program / "wxWidgets" / file);
        // The question is recorded and answered at once with m_boxAnswer. No box appears, so the
        // command under test runs on without waiting for anybody.
        snap::SetMessageBoxHandler(
            [this](const snap::MessageBoxRequest& request)
            {
                m_boxes.push_back({request.text, request.caption, request.type});
                return m_boxAnswer;
            });
        snap::SetFileDialogHandler(
            [this](const snap::FileDialogRequest& request, std::wstring& answer)
            {
                // Recorded before the answer is decided, so a cancelled folder dialog is counted
                // as well.
                m_folderRequests.push_back(request.folder);
                // An empty m_folderAnswer, the state each test starts in, stands for Cancel. A
                // path stands for OK with that folder.
                if (m_folderAnswer.empty())
                    return snap::kDialogCancel;
                answer = m_folderAnswer;
                return snap::kDialogOk;
            });
        // Each mode's profile names and types its files and has a folder of its own.
        for (const auto& [profile, prefix, type] :
             {std::tuple{L"FullScreenProfile", L"Screen", L"bmp"},
              std::tuple{L"WindowProfile", L"Win", L"jpg"}, std::tuple{L"RectangleProfile", L"Rect", L"png"}})
        {
            // The path ends in a slash so that an option's name can be appended. For the second
            // row the type is stored under //ToolOptions/Profiles/Profile[@Name =
            // "WindowProfile"]/TargetType.
            const std::wstring base =
                std::wstring(L"//ToolOptions/Profiles/Profile[@Name = \"") + profile + L"\"]/";
            // The folder is named after its profile, so the place where a file turns up tells
            // which profile the save used.
            const fs::path folder = m_root / snap::Utf8FromWide(profile);
            fs::create_directories(folder);
            SetOption((base + L"FileNameTemplatePrefix").c_str(), prefix);
            SetOption((base + L"TargetType").c_str(), type);
            SetOption((base + L"TargetFolder").c_str(), snap::WideFromUtf8(folder.string()).c_str());
        }
    }

    void TearDown() override
    {
        // The hooks go before the base is torn down. Some tests have replaced them with lambdas
        // holding references to their own locals, which no longer exist at this point.
        snap::SetMessageBoxHandler(nullptr);
        snap::SetFileDialogHandler(nullptr);
        ToolBarWorld::TearDown();
    }

    wxSnapcrestToolBar* Make()
    {
        // The window works on the fixture's app and collection, so tests change the collection
        // directly and look at what the window does. Those that need it on the screen call
        // ShowAndWait afterwards; the missing-layout test runs its commands without that.
        auto* window = new wxSnapcrestToolBar(*m_app, Collection());
        window->Move(20, 20);
        return window;
    }

    // Three captures in the three capture modes, each of one colour but its last row.
    void AddThree()
    {
        // The mode decides which profile a save uses: 132 goes to FullScreenProfile, 133 to
        // WindowProfile and 135 to RectangleProfile, as the save test shows by the files. The
        // order here is the order of Item(0) to Item(2).
        const struct
        {
            LONG mode;
            COLORREF colour;
        } captures[] = {{132, RGB(200, 30, 30)}, {133, RGB(30, 200, 30)}, {135, RGB(30, 30, 200)}};
        for (const auto& c : captures)
        {
            CImageItem* item = AddCapture(64, 40, c.colour);
            // A failure here ends AddThree alone, not the test that called it.
            ASSERT_NE(item, nullptr);
            item->SetCaptureMode(c.mode);
        }
    }

    // Positions move when captures are removed: once Item(1) is deleted, the former Item(2)
    // answers to Item(1). Tests that follow one capture across a removal keep its pointer. The
    // index is not checked.
    CImageItem* Item(size_t i) { return Collection().GetItems()[i]; }

    void Menu(wxSnapcrestToolBar* window, int id)
    {
        // The event goes straight to the window's handler, so neither focus nor a real menu is
        // needed. ProcessEvent returns after the command has run, and the result can be checked on
        // the next line.
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }

    void Button(wxSnapcrestToolBar* window, const char* name)
    {
        wxWindow* button = window->FindWindow(XRCID(name));
        ASSERT_NE(button, nullptr) << name;
        // Sent from the button itself with its own id. Command events travel up to the parent
        // windows, so a handler bound in the toolbar window gets it as after a real click.
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    std::wstring RuntimeMode()
    {
        _variant_t mode;
        m_options->GetRuntimeValue(L"CaptureMode", &mode);
        // Given as text so that a value of another type can be compared too: a stored mode reads
        // like "132", while a variant left empty reads "vt 0". Comparing before and after then
        // also covers a mode that was not set.
        return mode.vt == VT_I4 ? std::to_wstring(mode.lVal) : L"vt " + std::to_wstring(mode.vt);
    }

    // A stored value of //ToolOptions/HidedSection, -1 when there is none.
    int Option(const wchar_t* name)
    {
        return snap::ReadOptionInt(m_options, (std::wstring(L"//ToolOptions/HidedSection/") + name).c_str(),
                                   -1);
    }
    void SetHided(const wchar_t* name, int value)
    {
        // Writes under the same path that Option() reads, so the two can be used as a pair on one
        // name.
        SetOption((std::wstring(L"//ToolOptions/HidedSection/") + name).c_str(),
                  std::to_wstring(value).c_str());
    }

    static std::vector<fs::path> Files(const fs::path& folder)
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files.push_back(entry.path());
        // directory_iterator gives entries in no fixed order. Sorting lets the tests address files
        // by index.
        std::sort(files.begin(), files.end());
        return files;
    }

    // Compares size first, then red, green and blue of each pixel. GetPixelColor looks palette
    // entries up, so images of different depth can be equal, and alpha plays no part.
    static bool SamePixels(const CxImage& a, const CxImage& b)
    {
        if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
            return false;
        for (long y = 0; y < long(a.GetHeight()); ++y)
            for (long x = 0; x < long(a.GetWidth()); ++x)
            {
                const RGBQUAD p = a.GetPixelColor(x, y, false), q = b.GetPixelColor(x, y, false);
                if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue)
                    return false;
            }
        return true;
    }

    // The collection's image of item, a copy.
    static CxImage ImageOf(CImageItem* item)
    {
        // Copied between LoadImage and ReleaseImage, so the result does not depend on the item any
        // more. The cut test needs this, as it compares the image after the capture has left the
        // collection.
        CxImage copy(*item->LoadImage());
        item->ReleaseImage();
        return copy;
    }

    // Filled by the handler of SetUp and not emptied between steps. A test that counts the boxes
    // of one step clears it first.
    std::vector<Box> m_boxes;
    int m_boxAnswer = IDYES;
    std::vector<std::wstring> m_folderRequests;
    // Only the handler of SetUp reads this. A test that installs its own folder handler is not
    // affected by it.
    std::wstring m_folderAnswer;
};

// With nothing checked, the current capture is the chosen one; with some checked, those are. The
// test goes through both cases and then through an empty collection.
TEST_F(Commands, DeleteAsksAboutTheChosenCapturesAndRemovesExactlyThose)
{
    AddThree();
    AddCapture();
    wxSnapcrestToolBar* window = Make();
    ShowAndWait(window);
    CImageItem* current = Item(1);
    Collection().SetCurrentItem(current);
    // Read while the capture exists. After the deletion only the pointer's value is used, to ask
    // IndexOf whether it is gone.
    const std::string currentFile = snap::Utf8FromWide(current->GetSourceFilePath().str());
    ASSERT_TRUE(fs::exists(currentFile));

    m_boxAnswer = IDNO;
    window->DeleteChosen();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"Are you sure you want to delete 1 item(s)");
    EXPECT_EQ(m_boxes[0].caption, L"Snapcrest");
    EXPECT_EQ(m_boxes[0].type & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(Collection().GetItems().size(), 4u) << "No removes nothing";

    m_boxAnswer = IDYES;
    window->DeleteChosen();
    ASSERT_EQ(Collection().GetItems().size(), 3u);
    EXPECT_EQ(Collection().IndexOf(current), -1) << "only the current capture";
    EXPECT_FALSE(fs::exists(currentFile)) << "and its file";

    // Three captures are left, and the middle one is to survive. The first and last are checked, a
    // new one is added and checked, so the question must speak of 3 of the 4, and one remains.
    const CImageItem* kept = Item(1);
    for (size_t i : {0, 2})
        Collection().SetItemState(Item(i), 1);
    AddCapture();
    Collection().SetItemState(Collection().GetItems().back(), 1);
    m_boxes.clear();
    window->DeleteChosen();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"Are you sure you want to delete 3 item(s)");
    ASSERT_EQ(Collection().GetItems().size(), 1u);
    EXPECT_EQ(Item(0), kept) << "exactly the checked ones";
    // The remaining capture is not checked, yet the label counts 1: without checks the current
    // capture counts as the selection.
    EXPECT_EQ(window->FindWindow(XRCID("wxID_STATIC_COUNT"))->GetLabel(), "1 selected");

    // With nothing in the collection nothing is asked.
    Collection().RemoveCurrent(true);
    m_boxes.clear();
    window->DeleteChosen();
    EXPECT_TRUE(m_boxes.empty());
}

// SaveChosen first runs the reduce dialog, then asks for a folder, then writes each capture by the
// profile of its mode. The runtime CaptureMode has to read the same after every outcome, which is
// why it is taken before the first save.
TEST_F(Commands, SaveGoesThroughTheReduceDialogIntoTheCapturesProfiles)
{
    AddThree();
    wxSnapcrestToolBar* window = Make();
    ShowAndWait(window);
    const std::wstring modeBefore = RuntimeMode();

    // Cancel in the reduce dialog saves nothing and asks for no folder.
    {
        // The answer must be armed before the command, because SaveChosen does not return while
        // its dialog is open; the lambda is called from the loop that runs the dialog. The block
        // ends the helper before the next one is made.
        WhenModal answer([](wxDialog& dialog) { Press(dialog, "ID_CANCEL_BTN"); });
        Collection().SetCurrentItem(Item(0));
        window->SaveChosen();
        EXPECT_EQ(answer.shown, 1);
    }
    EXPECT_TRUE(m_folderRequests.empty());

    // One capture: its own profile's folder, prefix and type; the mode as it was before.
    for (size_t i = 0; i < 3; ++i)
    {
        m_folderRequests.clear();
        m_folderAnswer.clear();
        WhenModal answer([](wxDialog& dialog) { Press(dialog, "ID_OK_BTN"); });
        Collection().SetCurrentItem(Item(i));
        // The folder dialog starts in the profile's folder; the answer takes it.
        snap::SetFileDialogHandler(
            [this](const snap::FileDialogRequest& request, std::wstring& folder)
            {
                m_folderRequests.push_back(request.folder);
                folder = request.folder;
                return snap::kDialogOk;
            });
        window->SaveChosen();
        EXPECT_EQ(answer.shown, 1);
        EXPECT_EQ(RuntimeMode(), modeBefore) << i;
    }
    const struct
    {
        const char* profile;
        const char* name;
    } written[] = {
        {"FullScreenProfile", "Screen.bmp"}, {"WindowProfile", "Win.jpg"}, {"RectangleProfile", "Rect.png"}};
    for (const auto& w : written)
    {
        const std::vector<fs::path> files = Files(m_root / w.profile);
        // Exactly one file: the cancelled save before the loop left nothing, and no capture went
        // into another profile's folder.
        ASSERT_EQ(files.size(), 1u) << w.profile;
        // rfind(prefix, 0) == 0 means "starts with". From "Screen.bmp" the test takes "Screen" as
        // the beginning and ".bmp" as the extension; whatever the program puts between them is
        // left open.
        EXPECT_EQ(files[0].filename().string().rfind(
                      std::string(w.name).substr(0, std::string(w.name).find('.')), 0),
                  0u)
            << files[0];
        EXPECT_EQ(files[0].extension().string(), fs::path(w.name).extension().string()) << files[0];
    }

    // A failed save (the folder dialog cancelled) puts the mode back as well.
    snap::SetFileDialogHandler([](const snap::FileDialogRequest&, std::wstring&)
                               { return snap::kDialogCancel; });
    {
        WhenModal answer([](wxDialog& dialog) { Press(dialog, "ID_OK_BTN"); });
        // The last capture of the loop is still the current one, so there is something to save
        // when the folder is refused.
        window->SaveChosen();
    }
    EXPECT_EQ(RuntimeMode(), modeBefore);

    // Two checked captures: one folder, each named by its own profile.
    const fs::path both = m_root / "both";
    fs::create_directories(both);
    snap::SetFileDialogHandler(
        [&both](const snap::FileDialogRequest&, std::wstring& folder)
        {
            folder = snap::WideFromUtf8(both.string());
            return snap::kDialogOk;
        });
    // The second capture stays unchecked. Exactly two files in the folder therefore also show that
    // it was not saved along with the others.
    Collection().SetItemState(Item(0), 1);
    Collection().SetItemState(Item(2), 1);
    {
        WhenModal answer([](wxDialog& dialog) { Press(dialog, "ID_OK_BTN"); });
        window->SaveChosen();
    }
    const std::vector<fs::path> files = Files(both);
    ASSERT_EQ(files.size(), 2u);
    // The list is sorted, so "Rect" comes before "Screen" although the captures were checked in
    // the other order.
    EXPECT_EQ(files[0].filename().string().rfind("Rect", 0), 0u) << files[0];
    EXPECT_EQ(files[1].filename().string().rfind("Screen", 0), 0u) << files[1];
    EXPECT_EQ(RuntimeMode(), modeBefore);
}

TEST_F(Commands, ReduceSizeOneSavesALargeCaptureAs640By480)
{
    // 1600 by 1200 has the same proportions as 640 by 480: both sides shrink by 2.5, so the result
    // fills the target size exactly.
    CImageItem* item = AddCapture(1600, 1200, RGB(10, 120, 220));
    // This mode saves through RectangleProfile, whose type is png, so the file is looked for in
    // that folder and read back as PNG.
    item->SetCaptureMode(135);
    wxSnapcrestToolBar* window = Make();
    ShowAndWait(window);
    snap::SetFileDialogHandler(
        [](const snap::FileDialogRequest& request, std::wstring& folder)
        {
            folder = request.folder;
            return snap::kDialogOk;
        });
    WhenModal answer(
        [](wxDialog& dialog)
        {
            // The box comes first: the radios are disabled while it is cleared, and OK with it
            // cleared would store 0, no reduction.
            Tick(dialog, "ID_CHECKBOX_KEEP", true);
            Tick(dialog, "ID_RADIO_SMALL", true);
            Press(dialog, "ID_OK_BTN");
        });
    window->SaveChosen();
    // The radios are stored as numbers: small is 1, medium 2 and large 3, while 0 means that the
    // size is kept.
    EXPECT_EQ(Option(L"ReduceImageSize"), 1);
    const std::vector<fs::path> files = Files(m_root / "RectangleProfile");
    ASSERT_EQ(files.size(), 1u);
    CxImage saved;
    ASSERT_TRUE(saved.Load(snap::WideFromUtf8(files[0].string()).c_str(), CXIMAGE_FORMAT_PNG));
    EXPECT_EQ(saved.GetWidth(), 640u);
    EXPECT_EQ(saved.GetHeight(), 480u);
    EXPECT_EQ(ImageOf(item).GetWidth(), 1600u) << "the collection keeps the capture whole";
}

TEST_F(Commands, CopyAndCutReachOtherProgramsAndPasteTakesImagesBack)
{
    AddThree();
    wxSnapcrestToolBar* window = Make();
    ShowAndWait(window);
    // A capture whose rows differ, so that a flipped or shifted copy shows.
    CxImage striped;
    striped.Create(30, 20, 24);
    // Red grows with the row from 0 to 152 and green falls with the column from 255 to 23. Both
    // stay within a byte, and no two pixels share a colour, so a mirrored, flipped or shifted copy
    // cannot compare equal.
    for (long y = 0; y < 20; ++y)
        for (long x = 0; x < 30; ++x)
            striped.SetPixelColor(x, y, RGB(8 * y, 255 - 8 * x, 100));
    CImageItem* stripes = Collection().AddImage(&striped, L".png");
    ASSERT_NE(stripes, nullptr);

    // Fetches the clipboard as PNG through another program and decodes it. When there is none it
    // adds a failure and returns an empty image, whose size then fails the caller's comparison as
    // well.
    const auto pasted = [](const std::string& name)
    {
        const std::optional<std::string> png = snaptest::PasteTarget("image/png");
        CxImage image;
        if (png)
            image.Decode(reinterpret_cast<const BYTE*>(png->data()), DWORD(png->size()), CXIMAGE_FORMAT_PNG);
        EXPECT_TRUE(png && image.IsValid()) << name;
        return image;
    };

    Collection().SetCurrentItem(stripes);
    Menu(window, wxSnapcrestToolBar::kCopyCommand);
    EXPECT_TRUE(SamePixels(pasted("copy"), ImageOf(stripes)));
    EXPECT_EQ(Collection().GetItems().size(), 4u);

    CImageItem* green = Item(1);
    // Taken before the cut, because the capture is no longer in the collection afterwards.
    const CxImage greenImage = ImageOf(green);
    Collection().SetCurrentItem(green);
    Menu(window, wxSnapcrestToolBar::kCutCommand);
    EXPECT_TRUE(SamePixels(pasted("cut"), greenImage));
    EXPECT_EQ(Collection().GetItems().size(), 3u);
    EXPECT_EQ(Collection().IndexOf(green), -1);

    // Our own copy comes back as a new capture, stored (with no extension of its own) as the
    // profile's type says: a lossless one here, so that the pixels can be compared.
    SetOption(L"//ToolOptions/Profiles/Profile[@Name = \"WindowProfile\"]/TargetType", L"png");
    // Command 2 is the paste. The clipboard still holds the green capture from the cut, which has
    // left the collection, so the fourth item can only come from the clipboard.
    Menu(window, 2);
    ASSERT_EQ(Collection().GetItems().size(), 4u);
    EXPECT_TRUE(SamePixels(ImageOf(Collection().GetItems().back()), greenImage));

    // Another program's PNG too.
    const fs::path file = m_root / "other.png";
    // One blue pixel at (1,0) in a 7 by 5 field makes the picture lopsided: mirrored it would lie
    // at x = 5, upside down at y = 4. ImageMagick's convert has to be installed.
    ASSERT_EQ(std::system(("convert -size 7x5 xc:'rgb(250,200,10)' -fill 'rgb(0,0,255)' -draw 'point 1,0' " +
                           file.string())
                              .c_str()),
              0);
    ASSERT_TRUE(snaptest::CopyAsOtherProgram(file.string(), "image/png"));
    Menu(window, 2);
    ASSERT_EQ(Collection().GetItems().size(), 5u);
    CxImage expected;
    ASSERT_TRUE(expected.Load(snap::WideFromUtf8(file.string()).c_str(), CXIMAGE_FORMAT_PNG));
    // A PNG with two colours may be stored with a palette; the expected image is brought to 24
    // bits before it is compared with the stored capture.
    expected.IncreaseBpp(24);
    EXPECT_TRUE(SamePixels(ImageOf(Collection().GetItems().back()), expected));
    // A pasted capture becomes the current one.
    EXPECT_EQ(Collection().GetCurrentItem(), Collection().GetItems().back());

    // Text on the clipboard is no picture: nothing is added.
    ASSERT_EQ(std::system("printf words | xclip -selection clipboard -i"), 0);
    // xclip stays in the background to serve the selection. The pause gives it time to take the
    // clipboard over; otherwise the paste could still find the PNG from before.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Menu(window, 2);
    EXPECT_EQ(Collection().GetItems().size(), 5u);
}

// The clicks are sent to the buttons themselves. At either end a step leaves the current capture
// as it is and does not wrap round.
TEST_F(Commands, NavigationAndCheckAllKeepToTheirEnds)
{
    AddThree();
    wxSnapcrestToolBar* window = Make();
    ShowAndWait(window);
    Collection().SetCurrentItem(Item(0));
    Button(window, "ID_BUTTON_LEFT");
    EXPECT_EQ(Collection().GetCurrentItem(), Item(0)) << "previous on the first";
    Button(window, "ID_BUTTON_RIGHT");
    EXPECT_EQ(Collection().GetCurrentItem(), Item(1));
    Collection().SetCurrentItem(Item(2));
    Button(window, "ID_BUTTON_RIGHT");
    EXPECT_EQ(Collection().GetCurrentItem(), Item(2)) << "next on the last";
    Button(window, "ID_BUTTON_LEFT");
    EXPECT_EQ(Collection().GetCurrentItem(), Item(1));

    Collection().SetItemState(Item(0), 1);
    Collection().SetItemState(Item(2), 1);
    Button(window, "ID_BUTTON_SELECT_CLEAR_ALL");
    EXPECT_EQ(Collection().GetCheckedCount(), 3) << "one unchecked: all checked";
    Button(window, "ID_BUTTON_SELECT_CLEAR_ALL");
    EXPECT_EQ(Collection().GetCheckedCount(), 0) << "all checked: all cleared";
}

// Real key presses from xdotool, so focus and the accelerator table are tested along with the
// commands. The steps build on each other: three captures become two with the cut and one with the
// deletion.
TEST_F(Commands, KeysReachTheirCommands)
{
    AddThree();
    wxSnapcrestToolBar* window = Make();
    ShowAndWait(window);
    // A click on the window gives it the keyboard, as a person's would.
    Centre(window->FindWindow(XRCID("wxID_STATIC_COUNT")));
    const auto key = [](const char* keys)
    {
        // --clearmodifiers releases modifiers that are held, so that they do not turn the key into
        // another combination.
        Xdo(std::string("key --clearmodifiers ") + keys);
        // The key arrives through the X server, so the event loop has to run for a while before
        // its effect can be checked.
        Pump(300);
    };

    Collection().SetCurrentItem(Item(1));
    key("Left");
    EXPECT_EQ(Collection().GetCurrentItem(), Item(0));
    key("Right");
    EXPECT_EQ(Collection().GetCurrentItem(), Item(1));
    key("ctrl+a");
    EXPECT_EQ(Collection().GetCheckedCount(), 3);
    key("ctrl+a");
    EXPECT_EQ(Collection().GetCheckedCount(), 0);

    // The second Ctrl+A cleared the checks, so copy, cut and delete each act on the current
    // capture alone.
    Collection().SetCurrentItem(Item(2));
    const CxImage blue = ImageOf(Item(2));
    key("ctrl+c");
    const std::optional<std::string> png = snaptest::PasteTarget("image/png");
    ASSERT_TRUE(png);
    CxImage copied;
    copied.Decode(reinterpret_cast<const BYTE*>(png->data()), DWORD(png->size()), CXIMAGE_FORMAT_PNG);
    EXPECT_TRUE(SamePixels(copied, blue)) << "Ctrl+C";

    key("ctrl+x");
    EXPECT_EQ(Collection().GetItems().size(), 2u) << "Ctrl+X";

    m_boxAnswer = IDYES;
    key("Delete");
    // The list was empty until now, so a count of 1 also says that the cut asked nothing.
    EXPECT_EQ(m_boxes.size(), 1u) << "Delete asks";
    EXPECT_EQ(Collection().GetItems().size(), 1u);

    int dialogs = 0;
    {
        WhenModal answer([&dialogs](wxDialog& dialog) { ++dialogs, Press(dialog, "ID_CANCEL_BTN"); });
        key("ctrl+s");
        // The dialog may open later than the pumping inside key() lasts. This waits for it while
        // the answer is still armed.
        PumpUntil([&dialogs] { return dialogs > 0; });
    }
    EXPECT_EQ(dialogs, 1) << "Ctrl+S opens the reduce dialog";
}

TEST_F(Commands, CaptionDialogStoresTheEditedTextOnlyOnOK)
{
    AddThree();
    Item(1)->SetDescription(L"Before");
    SetOption(L"//ToolOptions/ProgramOptions/ToolbarButtons", L"0");
    wxSnapcrestToolBar* window = Make();
    ShowAndWait(window);
    Collection().SetCurrentItem(Item(1));

    // The rows build on each other: Cancel leaves the first text, OK stores the new one, and OK
    // with an empty field stores an empty caption and does not count as a cancel.
    const struct
    {
        const wchar_t* typed;
        const char* button;
        const wchar_t* stored;
    } runs[] = {{L"A new caption", "wxID_CANCEL", L"Before"},
                {L"A new caption", "wxID_OK", L"A new caption"},
                {L"", "wxID_OK", L""}};
    for (const auto& run : runs)
    {
        wxString seenTitle, seenText;
        WhenModal answer(
            [&](wxDialog& dialog)
            {
                seenTitle = dialog.GetTitle();
                auto* text = Control<wxTextCtrl>(dialog, "ID_CAPTION");
                ASSERT_NE(text, nullptr);
                seenText = text->GetValue();
                text->SetValue(wxString(run.typed));
                Press(dialog, run.button);
            });
        window->EditCaption();
        EXPECT_EQ(answer.shown, 1);
        EXPECT_EQ(seenTitle, "Snapcrest - Caption Dialog");
        EXPECT_EQ(std::wstring(Item(1)->GetDescription().GetString()), run.stored) << run.button;
    }
    // The cell shows the new caption.
    Item(1)->SetDescription(L"Sunrise");
    {
        WhenModal answer(
            [](wxDialog& dialog)
            {
                Control<wxTextCtrl>(dialog, "ID_CAPTION")->SetValue("Sunset");
                DialogScreenshot(dialog, "dialog-caption");
                Press(dialog, "wxID_OK");
            });
        window->EditCaption();
    }
    // Update() paints what is still pending, so the picture shows the edited caption.
    window->Update();
    Screenshot(window, "toolbar-caption-edited");
    EXPECT_EQ(std::wstring(Item(1)->GetDescription().GetString()), L"Sunset");
}

TEST_F(Commands, HotKeysAreFreeWhileADialogRunsAndComeBackAfterIt)
{
    AddThree();
    ASSERT_TRUE(m_app->RegisterHotKeys(false));
    // Checks the starting point: if the key were free already, finding it free during a dialog
    // would prove nothing.
    ASSERT_FALSE(KeyFree()) << "the program holds the key";
    wxSnapcrestToolBar* window = Make();
    ShowAndWait(window);
    // The folder is refused, so pressing OK takes the save as far as its second dialog without
    // writing files.
    snap::SetFileDialogHandler([](const snap::FileDialogRequest&, std::wstring&)
                               { return snap::kDialogCancel; });

    const struct
    {
        // Also picks the command: a name that starts with "save" runs SaveChosen, any other runs
        // EditCaption. A new row has to follow this.
        const char* command;
        std::function<void(wxDialog&)> answer;
    } runs[] = {
        {"save, OK, the folder refused", [](wxDialog& d) { Press(d, "ID_OK_BTN"); }},
        {"save, Cancel", [](wxDialog& d) { Press(d, "ID_CANCEL_BTN"); }},
        {"caption, OK", [](wxDialog& d) { Press(d, "wxID_OK"); }},
        {"caption, Cancel", [](wxDialog& d) { Press(d, "wxID_CANCEL"); }},
    };
    for (const auto& run : runs)
    {
        bool freeMeanwhile = false;
        WhenModal answer(
            [&](wxDialog& dialog)
            {
                // Asked before the button is pressed, while the dialog is certainly still running.
                freeMeanwhile = KeyFree();
                run.answer(dialog);
            });
        if (std::string(run.command).rfind("save", 0) == 0)
            window->SaveChosen();
        else
            window->EditCaption();
        EXPECT_TRUE(freeMeanwhile) << run.command << ": free while the dialog runs";
        EXPECT_FALSE(KeyFree()) << run.command << ": back afterwards";
    }
    // The delete question too.
    bool freeMeanwhile = false;
    // The handler is called in place of the box, so the key is tried at the moment the question
    // would be on the screen. Answering No leaves the captures alone.
    snap::SetMessageBoxHandler(
        [&](const snap::MessageBoxRequest&)
        {
            freeMeanwhile = KeyFree();
            return IDNO;
        });
    window->DeleteChosen();
    EXPECT_TRUE(freeMeanwhile);
    EXPECT_FALSE(KeyFree());
    // Gives the keys back, so that tests run afterwards can take them.
    m_app->UnregisterHotKeys();
}

// The same fixture under a suite name of its own, for tests that make most dialogs directly and
// not through the toolbar's commands.
class Dialogs : public Commands
{
};

// The stored flags and states decide whether and how each dialog shows.
TEST_F(Dialogs, StoredFlagsDecideWhetherEachShowsAndWhatItReturns)
{
    // Stands in as the target of the reduce dialog, which hands its size on to it. It is declared
    // before the rows because one of them holds a reference to it.
    LayoutPages pages;
    const struct
    {
        const char* name;
        std::vector<std::pair<const wchar_t*, int>> stored;
        // A function and not a finished dialog, so that each dialog is made only after the row's
        // flags have been stored.
        std::function<wxDialog*()> make;
        int result;
        // The overwrite rows carry -1, which is not compared, as that dialog hands back no such
        // value.
        int value; // the edit state or reduce size handed back
    } rows[] = {
        {"edit warning suppressed",
         {{L"ShowEditWarningDlg", 1}, {L"EditWarningDlgState", 1}},
         [this] { return new wxEditWarningDlg(nullptr, 3, m_options); },
         wxID_OK,
         1},
        {"overwrite suppressed, state 0",
         {{L"ShowOwerwriteCapturesWarningDlg", 1}, {L"OwerwriteCapturesState", 0}},
         [this] { return new OwerwriteWarningDlg(nullptr, m_options); },
         wxID_CANCEL,
         -1},
        {"overwrite suppressed, state 1",
         {{L"ShowOwerwriteCapturesWarningDlg", 1}, {L"OwerwriteCapturesState", 1}},
         [this] { return new OwerwriteWarningDlg(nullptr, m_options); },
         wxID_OK,
         -1},
        {"reduce suppressed",
         {{L"ReduceImageSizeDlg", 1}, {L"ReduceImageSize", 2}},
         [this, &pages] { return new wxReduceImagesDlg(nullptr, &pages, m_options); },
         wxID_OK,
         2},
    };
    for (const auto& row : rows)
    {
        for (const auto& [name, value] : row.stored)
            SetHided(name, value);
        wxDialog* dialog = row.make();
        // Expected not to run. If a dialog did show, it would be closed here and counted, and the
        // test would fail instead of hanging.
        WhenModal answer([](wxDialog& d) { d.EndModal(wxID_CANCEL); });
        EXPECT_EQ(dialog->ShowModal(), row.result) << row.name;
        // Leaves time for a dialog that appears late to be noticed before the count is read.
        Pump(400);
        EXPECT_EQ(answer.shown, 0) << row.name << ": nothing shows";
        if (auto* edit = dynamic_cast<wxEditWarningDlg*>(dialog))
        {
            EXPECT_EQ(edit->GetEditState(), row.value) << row.name;
        }
        if (auto* reduce = dynamic_cast<wxReduceImagesDlg*>(dialog))
        {
            EXPECT_EQ(reduce->GetReduceSize(), row.value) << row.name;
            EXPECT_EQ(pages.GetReducePreset(), row.value) << row.name << ": the target gets it";
        }
        dialog->Destroy();
    }
}

TEST_F(Dialogs, ReduceDialogOpensFromTheStoredSizeAndStoresOnlyOnOK)
{
    SetHided(L"ReduceImageSize", 0);
    // Stored 0: keep cleared, small chosen, radios off; Cancel after changes stores nothing.
    {
        wxReduceImagesDlg dialog(nullptr, nullptr, m_options);
        // Each flag starts as the opposite of what is expected below, so the test also fails when
        // the lambda did not run.
        bool keep = true, small = false, radiosEnabled = true, enabledWhenTicked = false;
        WhenModal answer(
            [&](wxDialog& d)
            {
                keep = Control<wxCheckBox>(d, "ID_CHECKBOX_KEEP")->GetValue();
                small = Control<wxRadioButton>(d, "ID_RADIO_SMALL")->GetValue();
                // Reset and then combined by "or" over the three radios: it ends up false only if
                // each of them is disabled.
                radiosEnabled = false;
                for (const char* name : {"ID_RADIO_SMALL", "ID_RADIO_MEDIUM", "ID_RADIO_LARGE"})
                    radiosEnabled = radiosEnabled || d.FindWindow(XRCID(name))->IsEnabled();
                DialogScreenshot(d, "dialog-reduce-images");
                Tick(d, "ID_CHECKBOX_KEEP", true);
                enabledWhenTicked = d.FindWindow(XRCID("ID_RADIO_LARGE"))->IsEnabled();
                Tick(d, "ID_RADIO_LARGE", true);
                Tick(d, "ID_SHOW_AGAIN", true);
                Press(d, "ID_CANCEL_BTN");
            });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        EXPECT_FALSE(keep);
        EXPECT_TRUE(small);
        EXPECT_FALSE(radiosEnabled);
        EXPECT_TRUE(enabledWhenTicked);
        // Large was ticked before Cancel, and still the dialog reports the stored 0 and not the 3
        // of the abandoned choice.
        EXPECT_EQ(dialog.GetReduceSize(), 0) << "the stored size";
        EXPECT_EQ(Option(L"ReduceImageSize"), 0);
        EXPECT_EQ(Option(L"ReduceImageSizeDlg"), 0);
    }
    // OK stores the chosen size and the show-again box.
    SetHided(L"ReduceImageSize", 3);
    {
        wxReduceImagesDlg dialog(nullptr, nullptr, m_options);
        bool large = false;
        WhenModal answer(
            [&](wxDialog& d)
            {
                large = Control<wxRadioButton>(d, "ID_RADIO_LARGE")->GetValue() &&
                        Control<wxCheckBox>(d, "ID_CHECKBOX_KEEP")->GetValue();
                Tick(d, "ID_RADIO_MEDIUM", true);
                Tick(d, "ID_SHOW_AGAIN", true);
                Press(d, "ID_OK_BTN");
            });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_TRUE(large);
        EXPECT_EQ(dialog.GetReduceSize(), 2);
        EXPECT_EQ(Option(L"ReduceImageSize"), 2);
        EXPECT_EQ(Option(L"ReduceImageSizeDlg"), 1);
    }
    // OK with the box cleared stores no reduction.
    SetHided(L"ReduceImageSizeDlg", 0);
    {
        wxReduceImagesDlg dialog(nullptr, nullptr, m_options);
        WhenModal answer(
            [](wxDialog& d)
            {
                // The stored size is 2 at this point, so the 0 found afterwards comes from
                // clearing the box.
                Tick(d, "ID_CHECKBOX_KEEP", false);
                Press(d, "ID_OK_BTN");
            });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(Option(L"ReduceImageSize"), 0);
    }
}

TEST_F(Dialogs, WarningDialogsShowTheCountAndStoreTheirAnswers)
{
    // 1 stands for editing the current capture only, 0 for editing all of them.
    SetHided(L"EditWarningDlgState", 1);
    {
        wxEditWarningDlg dialog(nullptr, 4, m_options);
        wxString text;
        bool currentChosen = false;
        WhenModal answer(
            [&](wxDialog& d)
            {
                text = Control<wxStaticText>(d, "wxID_WARNING_STATIC")->GetLabel();
                currentChosen = Control<wxRadioButton>(d, "ID_EDIT_CURENT_RADIOBUTTON")->GetValue();
                DialogScreenshot(d, "dialog-edit-warning");
                // A change made before Cancel, so that the unchanged state below means something.
                Tick(d, "ID_EDIT_ALL_RADIOBUTTON", true);
                Press(d, "ID_CANCEL_BTN");
            });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        EXPECT_EQ(text, "4 captures are chosen. Which of them do you want to edit?");
        EXPECT_TRUE(currentChosen) << "the stored state";
        EXPECT_EQ(Option(L"EditWarningDlgState"), 1) << "Cancel stores nothing";
        EXPECT_EQ(dialog.GetEditState(), 1);
    }
    {
        wxEditWarningDlg dialog(nullptr, 2, m_options);
        WhenModal answer(
            [](wxDialog& d)
            {
                Tick(d, "ID_EDIT_ALL_RADIOBUTTON", true);
                Tick(d, "ID_SHOW_AGAIN", true);
                Press(d, "ID_OK_BTN");
            });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        EXPECT_EQ(dialog.GetEditState(), 0);
        EXPECT_EQ(Option(L"EditWarningDlgState"), 0);
        EXPECT_EQ(Option(L"ShowEditWarningDlg"), 1);
    }

    // A text without "{1}" stays as the layout has it.
    std::ifstream in(m_program / "wxWidgets/editwarningdlg.xrc");
    std::string layout((std::istreambuf_iterator<char>(in)), {});
    // Closed before the same file is opened for writing.
    in.close();
    const std::string placeholder = "{1} captures are chosen.";
    // The placeholder has to be in the layout: if find fails, replace throws std::out_of_range and
    // the test ends there.
    layout.replace(layout.find(placeholder), placeholder.size(), "Some captures are chosen.");
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the next dialog loads it.
    std::ofstream(m_program / "wxWidgets/editwarningdlg.xrc") << layout;
    {
        // The label is set when the dialog is built, so it need not be shown; with the flag stored
        // as 1 just above it would not be.
        wxEditWarningDlg dialog(nullptr, 4, m_options);
        EXPECT_EQ(Control<wxStaticText>(dialog, "wxID_WARNING_STATIC")->GetLabel(),
                  "Some captures are chosen. Which of them do you want to edit?");
    }

    // Unlike the other two dialogs, this one stores on Cancel as well: OK gives state 1, Cancel
    // gives state 0, and the box is stored in both cases.
    const struct
    {
        const char* button;
        bool showAgain;
        int result, state, show;
    } answers[] = {{"ID_OK_BTN", false, wxID_OK, 1, 0}, {"ID_CANCEL_BTN", true, wxID_CANCEL, 0, 1}};
    for (const auto& a : answers)
    {
        // Each row starts with the dialog allowed to show, whatever a row before it has stored.
        SetHided(L"ShowOwerwriteCapturesWarningDlg", 0);
        OwerwriteWarningDlg dialog(nullptr, m_options);
        WhenModal answer(
            [&a](wxDialog& d)
            {
                if (a.showAgain)
                    DialogScreenshot(d, "dialog-overwrite-warning");
                Tick(d, "ID_SHOW_AGAIN", a.showAgain);
                Press(d, a.button);
            });
        EXPECT_EQ(dialog.ShowModal(), a.result) << a.button;
        EXPECT_EQ(Option(L"OwerwriteCapturesState"), a.state) << a.button;
        EXPECT_EQ(Option(L"ShowOwerwriteCapturesWarningDlg"), a.show) << a.button;
    }
}

TEST_F(Dialogs, AMissingLayoutIsNamedAndNothingShows)
{
    // Removed before any dialog of this test is made, so each one fails to load its layout.
    for (const char* file : kLayouts)
        fs::remove(m_program / "wxWidgets" / file);
    const struct
    {
        const char* file;
        std::function<int()> run;
    } rows[] = {
        {"editwarningdlg.xrc", [this] { return wxEditWarningDlg(nullptr, 2, m_options).ShowModal(); }},
        {"owerwritewarningdlg.xrc", [this] { return OwerwriteWarningDlg(nullptr, m_options).ShowModal(); }},
        {"reduceimagesdlg.xrc",
         [this] { return wxReduceImagesDlg(nullptr, nullptr, m_options).ShowModal(); }},
        {"CaptionDialog.xrc", [] { return wxCaptionDlg(nullptr, "text").ShowModal(); }},
    };
    for (const auto& row : rows)
    {
        // Each row counts only its own message.
        m_boxes.clear();
        // If the dialog showed after all, it would return wxID_OK, which differs from the
        // wxID_CANCEL expected below.
        WhenModal answer([](wxDialog& d) { d.EndModal(wxID_OK); });
        EXPECT_EQ(row.run(), wxID_CANCEL) << row.file;
        Pump(400);
        EXPECT_EQ(answer.shown, 0) << row.file;
        ASSERT_EQ(m_boxes.size(), 1u) << row.file;
        EXPECT_EQ(m_boxes[0].text, L"The layout file \"" +
                                       snap::WideFromUtf8((m_program / "wxWidgets" / row.file).string()) +
                                       L"\" cannot be loaded.");
        EXPECT_EQ(m_boxes[0].caption, L"Snapcrest");
    }
    wxCaptionDlg caption(nullptr, "text");
    EXPECT_TRUE(caption.GetCaption().empty()) << "no layout: the caption stays empty";

    // The commands that need them do nothing.
    AddThree();
    wxSnapcrestToolBar* window = Make();
    // With a folder ready the handler would accept, so a save that got past the reduce dialog
    // would be recorded and would write its file.
    m_folderAnswer = snap::WideFromUtf8(m_root.string());
    window->SaveChosen();
    EXPECT_TRUE(m_folderRequests.empty()) << "no save";
    Item(0)->SetDescription(L"Kept");
    // Made current so that EditCaption has a capture to work on; the unchanged text is then due to
    // the missing layout.
    Collection().SetCurrentItem(Item(0));
    window->EditCaption();
    EXPECT_EQ(std::wstring(Item(0)->GetDescription().GetString()), L"Kept");
}
} // namespace
