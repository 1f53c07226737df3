// The dialog seams of a build that ships (SNAP_TEST_SEAMS=OFF): with every setting of the
// test builds in the environment, no box is logged and no file dialog is answered, so what
// the program asks its user is shown to the user.
#include "platform/win32/display/detail/ProcessDialogSeams.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(ShippedDialogSeams, NothingIsTakenFromTheEnvironment)
{
    const fs::path folder = fs::temp_directory_path() / ("snapseams." + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "answers") << "/tmp\n";
    setenv("SNAPCREST_MESSAGE_BOX_LOG", (folder / "boxes.log").c_str(), 1);
    setenv("SNAPCREST_FILE_DIALOG_ANSWERS", (folder / "answers").c_str(), 1);
    setenv("SNAPCREST_FILE_DIALOG_LOG", (folder / "dialogs.log").c_str(), 1);

    EXPECT_FALSE(
        snap::detail::LogMessageBoxInstead(snap::MessageBoxRequest{nullptr, L"Delete?", L"T", MB_YESNO}));
    std::wstring answer = L"unchanged";
    int result = 0;
    snap::FileDialogRequest request{};
    request.kind = snap::FileDialogKind::Folder;
    EXPECT_FALSE(snap::detail::AnswerFileDialogFromFile(request, answer, result));
    EXPECT_EQ(answer, L"unchanged");
    EXPECT_FALSE(fs::exists(folder / "boxes.log"));
    EXPECT_FALSE(fs::exists(folder / "dialogs.log"));

    for (const char* name :
         {"SNAPCREST_MESSAGE_BOX_LOG", "SNAPCREST_FILE_DIALOG_ANSWERS", "SNAPCREST_FILE_DIALOG_LOG"})
        unsetenv(name);
    fs::remove_all(folder);
}
