// The save dialog shown for real (GTK's file chooser), a name typed into it as a person types
// (xdotool, from another process while the loop runs) and Return: a name without an extension
// gets the chosen filter's, as Windows' dialog adds its default extension; a name so made that
// exists is asked about. The rule itself on names and filters.
#include "platform/win32/display/CommonDialog.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"

#include "tests/support/RootScreenshot.h"
#include "tests/support/WxTestSuite.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/timer.h>

namespace
{
const wchar_t kPdfFilter[] = L"PDF files (*.pdf)|*.pdf|All files (*.*)|*.*";

class SaveDialogGui : public snaptest::WxTestSuite
{
protected:
    void SetUp() override
    {
        // GTK's chooser reads its settings' schemas and draws its icons through the MIME
        // database, which the test's own data folders do not hold.
        const char* data = std::getenv("XDG_DATA_DIRS");
        setenv("XDG_DATA_DIRS", ((data ? std::string(data) + ":" : std::string()) + "/usr/share").c_str(), 1);
        m_folder = std::string(std::getenv("HOME")) + "/save dialog";
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { snap::SetMessageBoxHandler(nullptr); }

    // The save dialog on the PDF filter (opened on its first pair, the given one chosen when
    // not 0): at each showing the next of names (the last again when they run out) typed into
    // its name field and Return pressed; the dialog's result and answer.
    int TypeNames(const std::vector<std::string>& names, int choose, std::wstring& answer)
    {
        size_t typed = 0;
        // The showing typed into last, held so that a new one cannot take its address.
        GtkWidget* last = nullptr;
        wxTimer timer;
        timer.Bind(
            wxEVT_TIMER,
            [&](wxTimerEvent&)
            {
                GtkWidget* dialog = ShownChooser();
                if (!dialog || dialog == last)
                    return;
                if (last)
                    g_object_unref(last);
                last = GTK_WIDGET(g_object_ref(dialog));
                const std::string name = names[std::min(typed++, names.size() - 1)];
                if (choose > 0)
                {
                    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog));
                    if (GSList* filter = g_slist_nth(filters, guint(choose)))
                        gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(dialog), GTK_FILE_FILTER(filter->data));
                    g_slist_free(filters);
                }
                // The keys come from another client while this loop runs on.
                const std::string window = std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(dialog)));
                std::system(("(xdotool windowactivate --sync " + window +
                             " && sleep 0.5 && xdotool key ctrl+a && xdotool type --delay 20 '" + name +
                             "' && sleep 0.3 && xdotool key Return) >/dev/null 2>&1 &")
                                .c_str());
            });
        timer.Start(100);
        const snap::FileDialogRequest request{snap::FileDialogKind::Save,
                                              nullptr,
                                              L"Snapcrest",
                                              snap::PathFromNative(m_folder),
                                              L"Untitled",
                                              kPdfFilter,
                                              -1,
                                              true,
                                              L""};
        const int result = snap::ShowSaveFileDialog(request, answer);
        timer.Stop();
        if (last)
            g_object_unref(last);
        return result;
    }

    // The shown file chooser dialog, or nullptr.
    static GtkWidget* ShownChooser()
    {
        GtkWidget* found = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next)
            if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
                found = GTK_WIDGET(w->data);
        g_list_free(windows);
        return found;
    }

    std::wstring InFolder(const char* name) const { return snap::PathFromNative(m_folder + "/" + name); }

    std::string m_folder;
};
} // namespace

// Names typed with Return, the filter shown first or the one for every file chosen: what the
// dialog answers.
TEST_F(SaveDialogGui, ANameTypedWithoutAnExtensionGetsTheFiltersOne)
{
    const struct
    {
        const char* typed;
        int choose;
        const char* answered;
    } cases[] = {
        {"report", 0, "report.pdf"},
        {"report.pdf", 0, "report.pdf"},
        {"archive.tar", 0, "archive.tar"},
        // Every file chosen: the extension of the filter the dialog opened on.
        {"notes", 1, "notes.pdf"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        std::wstring answer;
        ASSERT_EQ(TypeNames({c.typed}, c.choose, answer), snap::kDialogOk);
        EXPECT_EQ(answer, InFolder(c.answered));
    }
}

// A typed name that the extension makes the name of an existing file is asked about: No shows
// the dialog again on the whole name, Yes answers it.
TEST_F(SaveDialogGui, ANameMadeByTheExtensionThatExistsIsAskedAbout)
{
    std::ofstream(m_folder + "/older.pdf") << "older";
    std::vector<snap::MessageBoxRequest> boxes;
    snap::SetMessageBoxHandler(
        [&](const snap::MessageBoxRequest& box)
        {
            boxes.push_back(box);
            snaptest::SaveRootScreenshot("save-dialog-overwrite-asked");
            return boxes.size() == 1 ? IDNO : IDYES;
        });
    std::wstring shownName;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   // The second showing starts on the name with its extension.
                   if (!boxes.empty() && shownName.empty())
                       if (GtkWidget* dialog = ShownChooser())
                           if (gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog)))
                           {
                               shownName = snap::PathFromNative(name);
                               g_free(name);
                           }
               });
    watch.Start(50);
    // The same name typed into both showings.
    std::wstring answer;
    EXPECT_EQ(TypeNames({"older"}, 0, answer), snap::kDialogOk);
    watch.Stop();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find(L"older.pdf"), std::wstring::npos) << snap::Utf8FromWide(boxes[0].text);
    EXPECT_EQ(boxes[0].type & MB_YESNO, UINT(MB_YESNO));
    EXPECT_EQ(boxes[0].caption, L"Snapcrest");
    EXPECT_EQ(answer, InFolder("older.pdf"));
    EXPECT_EQ(shownName, L"older.pdf");
}

TEST(DefaultExtension, ComesFromTheChosenFilterElseTheDefault)
{
    const std::wstring images = L"PNG (*.png;*.PNG)|*.png;*.PNG|JPEG (*.jp*g)|*.jp*g|All (*.*)|*.*";
    const struct
    {
        const wchar_t* path;
        const wchar_t* filter;
        int chosen, opened;
        const wchar_t* fallback;
        const wchar_t* expected;
    } cases[] = {
        {L"/a/report", kPdfFilter, 0, -1, L"", L"/a/report.pdf"},
        {L"/a/report", kPdfFilter, 1, -1, L"", L"/a/report.pdf"},
        {L"/a/report.txt", kPdfFilter, 0, -1, L"", L"/a/report.txt"},
        {L"/a.b/report", kPdfFilter, 0, -1, L"", L"/a.b/report.pdf"},
        {L"/a/shot", images.c_str(), 0, 2, L"", L"/a/shot.png"},
        // A pattern that is no one extension names none: the one opened on.
        {L"/a/shot", images.c_str(), 1, 0, L"", L"/a/shot.png"},
        {L"/a/shot", images.c_str(), 2, 2, L"", L"/a/shot"},
        {L"/a/shot", images.c_str(), 2, 2, L"bmp", L"/a/shot.bmp"},
        {L"/a/shot", L"", -1, -1, L"", L"/a/shot"},
        {L"/a/shot", kPdfFilter, 7, 9, L"", L"/a/shot"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(snap::WithDefaultExtension(c.path, c.filter, c.chosen, c.opened, c.fallback), c.expected)
            << snap::Utf8FromWide(c.path) << " " << c.chosen << " " << c.opened;
}
