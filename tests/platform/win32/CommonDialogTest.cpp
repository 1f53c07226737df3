// The save-file and folder dialogs' test seams: the handler, and the answers file with its
// log for programs run as processes. No wx application runs here, so a dialog that nobody
// answers cannot be shown and is cancelled.
#include "platform/win32/display/CommonDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// The names are fixed, so a file from an earlier run may still be there; the caller has to
// overwrite or remove it.
std::string TempPath(const char* name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/" + name;
}

snap::FileDialogRequest Folder(const wchar_t* start)
{
    return {snap::FileDialogKind::Folder, nullptr, L"", start, L"", L"", -1, false, L"wxDirCtrl"};
}
} // namespace

TEST(CommonDialogTest, TheHandlerAnswersBothKinds)
{
    std::vector<snap::FileDialogKind> kinds;
    // The handler holds a reference to kinds, so it must be unset before this test returns, as is
    // done right after the two calls.
    snap::SetFileDialogHandler(
        [&](const snap::FileDialogRequest& request, std::wstring& answer)
        {
            kinds.push_back(request.kind);
            answer = request.kind == snap::FileDialogKind::Save
                         ? request.folder + L"/" + request.file + L".png"
                         : request.folder + L"/sub";
            return snap::kDialogOk;
        });
    std::wstring path, folder;
    const snap::FileDialogRequest save{
        snap::FileDialogKind::Save, nullptr, L"Snapcrest", L"/p", L"Capture3", L"", -1, true, L""};
    EXPECT_EQ(snap::ShowSaveFileDialog(save, path), snap::kDialogOk);
    EXPECT_EQ(snap::ShowFolderDialog(Folder(L"/q"), folder), snap::kDialogOk);
    snap::SetFileDialogHandler(nullptr);
    EXPECT_EQ(path, L"/p/Capture3.png");
    EXPECT_EQ(folder, L"/q/sub");
    EXPECT_EQ(kinds,
              (std::vector<snap::FileDialogKind>{snap::FileDialogKind::Save, snap::FileDialogKind::Folder}));

    // Nobody to answer and nothing to show on: Cancel, the answer untouched.
    folder = L"kept";
    // Cleared first, so the ERROR_NOT_READY checked below can only have been set by this call.
    SetLastError(0);
    EXPECT_EQ(snap::ShowFolderDialog(Folder(L"/q"), folder), snap::kDialogCancel);
    EXPECT_EQ(folder, L"kept");
    EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
}

TEST(CommonDialogTest, TheAnswersFileIsTakenLineByLineAndLogged)
{
    const std::string answers = TempPath("dialog-answers"), log = TempPath("dialog-log");
    // The temporary stream closes at the end of this statement, so the three lines are in the file
    // before the first dialog reads it.
    std::ofstream(answers) << "/first\n\n/third\n";
    // Removed because the whole log is compared at the end, and lines left from an earlier run
    // would fail it.
    std::filesystem::remove(log);
    setenv("SNAPCREST_FILE_DIALOG_ANSWERS", answers.c_str(), 1);
    setenv("SNAPCREST_FILE_DIALOG_LOG", log.c_str(), 1);
    std::wstring folder;
    std::vector<std::pair<int, std::wstring>> got;
    // Four calls for three lines, so the last one finds the file used up.
    for (int i = 0; i < 4; ++i)
    {
        // Emptied each time, so a cancelled call records an empty path and not the previous
        // answer.
        folder.clear();
        const int result = snap::ShowFolderDialog(Folder((L"/start" + std::to_wstring(i)).c_str()), folder);
        got.emplace_back(result, folder);
    }
    // The environment belongs to the whole process; left set, it would answer dialogs in tests
    // that run later.
    unsetenv("SNAPCREST_FILE_DIALOG_ANSWERS");
    unsetenv("SNAPCREST_FILE_DIALOG_LOG");
    const std::vector<std::pair<int, std::wstring>> expected{{snap::kDialogOk, L"/first"},
                                                             {snap::kDialogCancel, L""},
                                                             {snap::kDialogOk, L"/third"},
                                                             {snap::kDialogCancel, L""}};
    EXPECT_EQ(got, expected) << "an empty line and the end of the file cancel";
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // Cancelled calls are logged as well, each with the folder it was asked to start in.
    EXPECT_EQ(text.str(), "folder /start0\nfolder /start1\nfolder /start2\nfolder /start3\n");
}
