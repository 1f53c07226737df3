// The folder dialog shown for real (GTK's folder chooser): without a message it carries the
// folder picker's caption and a "Select" button, starts in the folder asked for, and answers
// the folder chosen with Return.
#include "platform/win32/display/CommonDialog.h"
#include "platform/win32/headless/Path.h"

#include "tests/support/RootScreenshot.h"
#include "tests/support/WxTestSuite.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <string>
#include <wx/app.h>
#include <wx/timer.h>

namespace
{
class FolderDialogGui : public snaptest::WxTestSuite
{
};

// The shown file chooser dialog, or nullptr.
GtkWidget* ShownChooser()
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            found = GTK_WIDGET(w->data);
    g_list_free(windows);
    return found;
}
} // namespace

TEST_F(FolderDialogGui, WithoutAMessageItIsTheFolderPickerAndStartsInTheFolderGiven)
{
    // GTK's chooser reads its settings' schemas and draws its icons through the MIME database,
    // which the test's own data folders do not hold.
    const char* data = std::getenv("XDG_DATA_DIRS");
    setenv("XDG_DATA_DIRS", ((data ? std::string(data) + ":" : std::string()) + "/usr/share").c_str(), 1);
    const std::string start = std::string(std::getenv("HOME")) + "/start folder";
    std::filesystem::create_directories(start + "/inner");
    std::string title, button, shownFolder;
    int waited = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   GtkWidget* dialog = ShownChooser();
                   // The chooser names its folder once it has started loading it.
                   gchar* current =
                       dialog ? gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog)) : nullptr;
                   if (current)
                   {
                       shownFolder = current;
                       g_free(current);
                   }
                   if ((!dialog || shownFolder.empty()) && (waited += 100) < 10000)
                       return;
                   timer.Stop();
                   if (!dialog)
                       return;
                   title = gtk_window_get_title(GTK_WINDOW(dialog));
                   if (GtkWidget* accept =
                           gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT))
                       button = gtk_button_get_label(GTK_BUTTON(accept));
                   while (gtk_events_pending())
                       gtk_main_iteration();
                   snaptest::SaveRootScreenshot("folder-dialog");
                   gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
               });
    timer.Start(100);
    snap::FileDialogRequest request{snap::FileDialogKind::Folder,
                                    nullptr,
                                    L"",
                                    snap::PathFromNative(start),
                                    L"",
                                    L"",
                                    -1,
                                    false,
                                    L"wxDirCtrl"};
    std::wstring answer = L"untouched";
    EXPECT_EQ(snap::ShowFolderDialog(request, answer), snap::kDialogCancel);
    EXPECT_EQ(answer, L"untouched");
    EXPECT_EQ(title, "Select Folder");
    EXPECT_EQ(button, "_Select");
    EXPECT_EQ(shownFolder, start);
}
