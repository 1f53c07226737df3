// Captures handed over (a second start's "-i", the file manager's "Save to Snapcrest") while
// the toolbar writes a PDF of the chosen captures or prints them, with the collection at its
// limit: each new capture would push out a chosen one, whose pages the PDF and print workers
// still read. The hand-over waits for the command's end and is opened then; the output has
// every chosen capture in it. The test's own wx application under Xvfb with openbox, the
// dialogs answered from their own loops, printing to the private CUPS scheduler.
#include "ui/window/SnapcrestToolBar.h"

#include "TestPaths.h"
#include "tests/support/PrivateCups.h"
#include "tests/ui/ToolBarWorld.h"

#include "platform/mfc/PrintDialog.h"
#include "platform/win32/display/CommonDialog.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/TextConv.h"

#include <wx/log.h>

namespace
{
namespace fs = std::filesystem;
using snaptest::Press;
using snaptest::ToolBarWorld;
using snaptest::WhenModal;

// GTK draws the layout panel's spin buttons from the system's icon theme.
const bool g_iconThemes = setenv("XDG_DATA_DIRS", "/usr/share", 1) == 0;

class HandOverDuringOutput : public ToolBarWorld
{
protected:
    static void SetUpTestSuite()
    {
        ToolBarWorld::SetUpTestSuite();
        delete wxLog::SetActiveTarget(new wxLogStderr);
    }

    void SetUp() override
    {
        ToolBarWorld::SetUp();
        for (const char* file : {"CreatePDFDlg.xrc", "PrintLayout.xrc", "LayoutPanel.xrc", "ProgressDlg.xrc",
                                 "reduceimagesdlg.xrc"})
            fs::copy_file(fs::path(SNAP_RESOURCE_DIR) / "wxWidgets" / file, m_program / "wxWidgets" / file);
        snap::SetMessageBoxHandler(
            [this](const snap::MessageBoxRequest& request)
            {
                m_boxes.push_back(request.text);
                return IDOK;
            });
        // No reduce dialog: the stored size applies.
        SetOption(L"//ToolOptions/HidedSection/ReduceImageSizeDlg", L"1");
        SetOption(L"//ToolOptions/HidedSection/ImagesInFilmStrip", L"3");
        for (COLORREF colour : {RGB(200, 30, 30), RGB(30, 200, 30), RGB(30, 30, 200)})
        {
            CImageItem* item = AddCapture(320, 200, colour);
            ASSERT_NE(item, nullptr);
            Collection().SetItemState(item, 1);
        }
        m_chosen = Collection().GetItems();
        for (const char* name : {"d", "e", "f"})
        {
            CxImage picture;
            picture.Create(50, 30, 24);
            const fs::path path = m_root / (std::string(name) + ".png");
            ASSERT_TRUE(picture.Save(path.wstring().c_str(), CXIMAGE_FORMAT_PNG));
            m_handedOver.push_back(path.wstring());
        }
        m_window = new wxSnapcrestToolBar(*m_app, Collection());
        m_window->Move(20, 20);
        ShowAndWait(m_window);
    }

    void TearDown() override
    {
        while (wxXmlResource::Get()->Unload(wxString((m_program / "wxWidgets/LayoutPanel.xrc").string())))
        {
        }
        snap::SetMessageBoxHandler(nullptr);
        snap::SetFileDialogHandler(nullptr);
        snap::SetPrintDialogAnswer(nullptr);
        ToolBarWorld::TearDown();
    }

    // What a second start hands over, as the hidden window passes it on; whether the
    // collection still holds just the chosen captures afterwards.
    bool HandOverKeepsTheChosen()
    {
        m_window->OpenImageFiles(m_handedOver);
        return Collection().GetItems() == m_chosen;
    }

    // Once the command has ended, the handed-over captures are the collection.
    void ExpectTheHandOverOpened()
    {
        std::vector<std::wstring> texts;
        for (CImageItem* item : Collection().GetItems())
            texts.push_back(item->GetText().GetString());
        EXPECT_EQ(texts, (std::vector<std::wstring>{L"d", L"e", L"f"}));
    }

    static int ImagesIn(const fs::path& pdf)
    {
        const std::string command = "pdfimages -list '" + pdf.string() + "' | tail -n +3 | wc -l";
        FILE* pipe = popen(command.c_str(), "r");
        int count = -1;
        if (pipe)
        {
            if (fscanf(pipe, "%d", &count) != 1)
                count = -1;
            pclose(pipe);
        }
        return count;
    }

    wxSnapcrestToolBar* m_window = nullptr;
    ImageItemList m_chosen;
    std::vector<std::wstring> m_handedOver;
    std::vector<std::wstring> m_boxes;
};

TEST_F(HandOverDuringOutput, APdfOfCapturesAtTheLimitHasThemAllAndTheHandOverFollows)
{
    const fs::path pdf = m_root / "captures.pdf";
    bool kept = false;
    // The hand-over comes while the PDF dialog asks for the file name.
    snap::SetFileDialogHandler(
        [&](const snap::FileDialogRequest&, std::wstring& answer)
        {
            kept = HandOverKeepsTheChosen();
            answer = pdf.wstring();
            return snap::kDialogOk;
        });
    WhenModal ok([](wxDialog& dialog) { Press(dialog, "ID_OK_BTN"); });
    m_window->CreatePdf();
    EXPECT_EQ(ok.shown, 1);
    EXPECT_TRUE(kept) << "the hand-over waits while the command runs";
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(ImagesIn(pdf), 3) << "every chosen capture is in the PDF";
    ExpectTheHandOverOpened();
    EXPECT_TRUE(m_boxes.empty()) << snap::Utf8FromWide(m_boxes.front());
}

TEST_F(HandOverDuringOutput, APrintOfCapturesAtTheLimitHasThemAllAndTheHandOverFollows)
{
    SNAP_REQUIRE_CUPS();
    const std::string out = snaptest::PrivateCups::Get().OutFolder();
    const auto printed = [&out]
    {
        size_t files = 0;
        if (fs::exists(out))
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out))
                ++files;
        return files;
    };
    const size_t before = printed();
    bool kept = false;
    // The hand-over comes while the print dialog runs; Print on the default printer.
    snap::SetPrintDialogAnswer(
        [&](HWND dialog)
        {
            kept = HandOverKeepsTheChosen();
            SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        });
    WhenModal ok([](wxDialog& dialog) { Press(dialog, "ID_OK_BTN"); });
    m_window->PrintChosen();
    EXPECT_EQ(ok.shown, 1);
    EXPECT_TRUE(kept) << "the hand-over waits while the command runs";
    ExpectTheHandOverOpened();
    EXPECT_TRUE(PumpUntil([&] { return printed() > before; }, 60000)) << "the pages reached the printer";
    EXPECT_TRUE(m_boxes.empty()) << snap::Utf8FromWide(m_boxes.front());
}
} // namespace
