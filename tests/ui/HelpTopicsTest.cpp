// F1 in the output commands' dialogs, under Xvfb with openbox: each dialog runs modally with the
// program's help, F1 comes from another X client as a person presses it, and the fake xdg-open
// of tests/fixtures/openers records the page the help opened: the dialog's own topic page of
// the shipped help, not its index.
#include "TestPaths.h"
#include "ui/window/EmailDlg.h"
#include "ui/window/ImagesSelectionDialog.h"
#include "ui/window/PDFCreatorDlg.h"
#include "ui/window/PrintLayoutDialog.h"

#include "tests/ui/ToolBarWorld.h"

#include "platform/win32/headless/TextConv.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

namespace
{
namespace fs = std::filesystem;
using snaptest::ToolBarWorld;

// GTK draws the layout panel's spin buttons from the system's icon theme.
const bool g_iconThemes = setenv("XDG_DATA_DIRS", "/usr/share", 1) == 0;

class HelpTopics : public ToolBarWorld
{
protected:
    void SetUp() override
    {
        ToolBarWorld::SetUp();
        for (const char* file : {"ImagesSelectionDialog.xrc", "PrintLayout.xrc", "EmailDlg.xrc",
                                 "CreatePDFDlg.xrc", "LayoutPanel.xrc"})
            fs::copy_file(fs::path(SNAP_RESOURCE_DIR) / "wxWidgets" / file, m_program / "wxWidgets" / file);
        const char* path = std::getenv("PATH");
        m_path = path ? path : "";
        setenv("PATH", (std::string(SNAP_TEST_FIXTURES) + "/openers:" + m_path).c_str(), 1);
        m_opened = m_root / "opened";
        setenv("FAKE_OPEN_LOG", m_opened.c_str(), 1);
        m_help.Initialize(
            CString(snap::WideFromUtf8(std::string(SNAP_RESOURCE_DIR) + "/docs/en/index.htm").c_str()));
        for (int i = 0; i < 2; ++i)
            Collection().SetItemState(AddCapture(320, 200), 1);
    }

    void TearDown() override
    {
        // The panel's layout stays loaded, once per panel made, and its folder goes with this test.
        while (wxXmlResource::Get()->Unload(wxString((m_program / "wxWidgets/LayoutPanel.xrc").string())))
        {
        }
        setenv("PATH", m_path.c_str(), 1);
        unsetenv("FAKE_OPEN_LOG");
        ToolBarWorld::TearDown();
    }

    // Runs dialog modally; once it shows, F1 is pressed in it, and once the opener has run (or
    // 20 seconds went by) the dialog is cancelled. What the opener was handed.
    std::string PressF1In(wxDialog& dialog)
    {
        fs::remove(m_opened);
        bool pressed = false;
        int waited = 0;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER,
                   [&](wxTimerEvent&)
                   {
                       if (!dialog.IsModal() || !dialog.IsShownOnScreen())
                           return;
                       if (!pressed)
                       {
                           pressed = true;
                           const std::string title = dialog.GetTitle().ToStdString();
                           std::system(("(w=$(xdotool search --sync --onlyvisible --pid " +
                                        std::to_string(getpid()) + " --name '^" + title +
                                        "$' | tail -n1) && xdotool windowactivate --sync $w" +
                                        " && sleep 0.3 && xdotool key F1) >/dev/null 2>&1 &")
                                           .c_str());
                       }
                       if (fs::exists(m_opened) || (waited += 100) > 20000)
                       {
                           timer.Stop();
                           dialog.EndModal(wxID_CANCEL);
                       }
                   });
        timer.Start(100);
        dialog.ShowModal();
        timer.Stop();
        std::ifstream in(m_opened);
        std::string line;
        std::getline(in, line);
        return line;
    }

    CHelpController m_help;
    fs::path m_opened;
    std::string m_path;
};
} // namespace

TEST_F(HelpTopics, F1InEachOutputDialogOpensItsOwnTopic)
{
    const struct
    {
        const char* name;
        std::function<wxDialog*()> make;
        int topic;
    } dialogs[] = {
        {"image selection", [this] { return new wxImagesSelectionDialog(nullptr, Collection(), &m_help); },
         218},
        {"print layout", [this] { return new wxPrintLayoutDialog(nullptr, &m_help); }, 220},
        {"e-mail", [this] { return new wxEmailDlg(nullptr, m_options, &m_help); }, 221},
        {"PDF", [this] { return new wxPDFCreatorDlg(nullptr, m_options, &m_help, nullptr); }, 222},
    };
    for (const auto& d : dialogs)
    {
        SCOPED_TRACE(d.name);
        wxDialog* dialog = d.make();
        EXPECT_EQ(PressF1In(*dialog),
                  std::string(SNAP_RESOURCE_DIR) + "/docs/en/topic" + std::to_string(d.topic) + ".htm");
        dialog->Destroy();
        Pump(100);
    }
}
