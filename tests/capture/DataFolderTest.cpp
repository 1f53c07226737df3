/*
 * Checks where the program puts its temporary outputs, how it names them and which ones a clean-up
 * deletes. The fixture removes the data folder before and after a test, and asking for the folder
 * makes it anew, so a test starts with an empty one. Output names are built from the tick count
 * and ages are measured against the file time, so a test that depends on either puts a fixed clock
 * in place before its first call.
 */
#include "capture/DataFolder.h"

#include "framework/FolderInfo.h"
#include "platform/win32/headless/Time.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
// Asking for the folder also makes it when it is missing, which the tests rely on after SetUp has
// removed it.
fs::path DataFolder()
{
    return fs::path(GetCaptureDataFolder().str());
}

void Touch(const fs::path& path)
{
    std::ofstream(path) << "x";
}

// A FILETIME counts units of 100 nanoseconds, so the seconds since 1970 are multiplied by
// 10,000,000 and added to the FILETIME value of the Unix epoch. One minute past midnight on 2
// January 1970 is 86,460 seconds.
FILETIME At(int64_t year, unsigned month, unsigned day, int hour, int minute)
{
    const int64_t seconds = snap::DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60;
    return snap::FileTimeFromU64(snap::kFileTimeUnixEpoch + static_cast<uint64_t>(seconds) * 10000000ULL);
}

// A set, because a directory is listed in no fixed order. Subfolders are named but not entered.
std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class DataFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Local time becomes UTC, the zone At counts in; tzset makes the C library take up the new
        // value.
        setenv("TZ", "UTC", 1);
        tzset();
        fs::remove_all(DataFolder());
    }
    void TearDown() override
    {
        // The clock is a local variable of the test body and is gone by now, so the pointer to it
        // must be dropped before anything asks for the time.
        snap::SetTestClock(nullptr);
        fs::remove_all(DataFolder());
        unsetenv("TZ");
        tzset();
    }
};
} // namespace

TEST_F(DataFolderTest, IsAPrivateFolderBelowTheTemporaryFolder)
{
    const CString folder = GetCaptureDataFolder();
    EXPECT_EQ(folder, GetTempFolder(false) + L"VarnelDocuments/Snapcrest/");
    // The path ends in a slash: the first parent_path only strips that, the second reaches
    // VarnelDocuments.
    for (const fs::path& level : {DataFolder(), DataFolder().parent_path().parent_path()})
    {
        struct stat st;
        ASSERT_EQ(lstat(level.c_str(), &st), 0) << level;
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u) << level;
    }
}

TEST_F(DataFolderTest, RefusesALinkPlantedInItsPlace)
{
    const fs::path company = fs::path(GetTempFolder(false).str()) / "VarnelDocuments";
    fs::remove_all(company);
    const fs::path elsewhere = fs::path(GetTempFolder(false).str()) / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, company);
    EXPECT_TRUE(MakeTempPdfPath().IsEmpty());
    EXPECT_TRUE(fs::is_empty(elsewhere));
    // This deletes the link itself, not its target. Left in place, it would have the folder
    // refused to later tests.
    fs::remove(company);
    fs::remove_all(elsewhere);
}

TEST_F(DataFolderTest, TemporaryOutputsAreNamedByKind)
{
    const snap::TestClock clock{4242, 0};
    snap::SetTestClock(&clock);
    // The names all differ, so no number is counted up although the calls share one tick. Kind 77
    // gets no word before the number.
    const struct
    {
        CString path;
        const char* name;
    } cases[] = {
        {MakeTempJpgPath(), "SnapcrestImage4242.jpg"},
        {MakeTempPathOfKind(L".gif"), "SnapcrestImage4242.gif"},
        {MakeTempHtmlPath(), "SnapcrestHTML4242.html"},
        {MakeTempPdfPath(), "SnapcrestPDF4242.pdf"},
        {MakeTempTxtPath(), "SnapcrestTXT4242.txt"},
        {MakeTempOutputPath(77, L".bin"), "4242.bin"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fs::path(c.path.str()), DataFolder() / c.name);
}

// Each call leaves an empty file under the name it returns. The second call finds number 100 taken
// and moves on to 101, so outputs of one tick cannot write over each other.
TEST_F(DataFolderTest, TwoOutputsWithinOneTickGetTwoFiles)
{
    const snap::TestClock clock{100, 0};
    snap::SetTestClock(&clock);
    const CString first = MakeTempPdfPath();
    const CString second = MakeTempPdfPath();
    EXPECT_EQ(fs::path(first.str()), DataFolder() / "SnapcrestPDF100.pdf");
    EXPECT_EQ(fs::path(second.str()), DataFolder() / "SnapcrestPDF101.pdf");
    for (const CString& path : {first, second})
    {
        struct stat st;
        ASSERT_EQ(lstat(fs::path(path.str()).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST_F(DataFolderTest, OutputNamesNeverFollowALinkOrLeaveTheFolder)
{
    const snap::TestClock clock{7, 0};
    snap::SetTestClock(&clock);
    const fs::path target = fs::path(GetTempFolder(false).str()) / "target";
    // The link points to nothing, so a check that follows links would take the name for free and
    // make the file at target.
    fs::create_symlink(target, DataFolder() / "SnapcrestTXT7.txt");
    EXPECT_EQ(fs::path(MakeTempTxtPath().str()), DataFolder() / "SnapcrestTXT8.txt");
    EXPECT_FALSE(fs::exists(target));
    // The extension becomes part of the path, so one with a separator of either kind is refused.
    EXPECT_TRUE(MakeTempPathOfKind(L"/../../escape").IsEmpty());
    EXPECT_TRUE(MakeTempPathOfKind(L".a\\b").IsEmpty());
}

TEST_F(DataFolderTest, CleanUpDeletesOutputsADayOldAndKeepsTheRest)
{
    const fs::path folder = DataFolder();
    const struct
    {
        const char* name;
        FILETIME created;
        bool deleted;
    } files[] = {
        {"SnapcrestPDF1.pdf", At(2025, 3, 9, 9, 0), true},
        {"SnapcrestPDF2.pdf", At(2025, 3, 9, 10, 0), true}, // exactly one day
        {"SnapcrestPDF3.pdf", At(2025, 3, 9, 10, 30), false},
        {"SnapcrestImage4.png", At(2025, 1, 1, 0, 0), true},
        {"SnapcrestHTML5.html", At(2025, 3, 8, 0, 0), true},
        {"SnapcrestTXT6.txt", At(2025, 3, 10, 9, 0), false},
        {"captureclip7.bmp", At(2024, 12, 31, 0, 0), true},
        {"sourceimage_001.png", At(2024, 1, 1, 0, 0), false},
        {"ImageCache.bin", At(2024, 1, 1, 0, 0), false},
        {"notes.txt", At(2024, 1, 1, 0, 0), false},
    };
    for (const auto& f : files)
    {
        Touch(folder / f.name);
        ASSERT_TRUE(snap::SetFileLastWriteTime((folder / f.name).wstring(), f.created));
    }
    // Named like an output, but a folder: both clean-ups leave it.
    fs::create_directory(folder / "SnapcrestPDFfolder");
    // The limit falls on 9 March 10:00: PDF1 is 25 hours old and goes, PDF2 is exactly 24 and goes
    // too, PDF3 is 23.5 and stays.
    const snap::TestClock clock{0, snap::FileTimeToU64(At(2025, 3, 10, 10, 0))};
    snap::SetTestClock(&clock);

    EXPECT_EQ(CleanTempFolders(false), 0);
    std::set<std::string> expected{"SnapcrestPDFfolder"};
    for (const auto& f : files)
        if (!f.deleted)
            expected.insert(f.name);
    EXPECT_EQ(Names(folder), expected);

    // With true the age no longer counts, so PDF3 and TXT6 go as well; names that are not an
    // output's still stay.
    EXPECT_EQ(CleanTempFolders(true), 0);
    EXPECT_EQ(Names(folder), (std::set<std::string>{"SnapcrestPDFfolder", "sourceimage_001.png",
                                                    "ImageCache.bin", "notes.txt"}));
}

TEST_F(DataFolderTest, NumberedNamesSkipTakenNamesAndKeepTheCounter)
{
    // The counter belongs to the process; this is the only test that moves it.
    const fs::path folder = DataFolder();
    const CString base((folder / "base").wstring());
    Touch(folder / "base1.png");
    EXPECT_EQ(fs::path(MakeNumberedFileName(base, L"png").str()), folder / "base2.png");
    // The call makes no file, so the same name comes back until something is saved there.
    EXPECT_EQ(fs::path(MakeNumberedFileName(base, L"png").str()), folder / "base2.png");
    Touch(folder / "base2.png");
    EXPECT_EQ(fs::path(MakeNumberedFileName(base, L"png").str()), folder / "base3.png");
    // A dangling link is a taken name: saving there would write where it points.
    fs::create_symlink(folder / "nowhere", folder / "base3.png");
    EXPECT_EQ(fs::path(MakeNumberedFileName(base, L"png").str()), folder / "base4.png");
    // The counter stays where it is for another base.
    EXPECT_EQ(fs::path(MakeNumberedFileName(CString((folder / "other").wstring()), L"jpg").str()),
              folder / "other4.jpg");
}

TEST(AppEnvironment, NamesTheProgramFolderAndTheCompanyWord)
{
    CAppEnvironment* environment = GetAppEnvironment();
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(environment->GetBaseFolder(),
              CString(fs::read_symlink("/proc/self/exe").parent_path().wstring()));
    EXPECT_TRUE(environment->GetReserved().IsEmpty());
    EXPECT_EQ(environment->GetCompanyFolderWord(), CString(L"VarnelDocuments"));
    // An object made directly starts from a fixed folder, not from the program's.
    CAppEnvironment plain;
    EXPECT_EQ(plain.GetBaseFolder(), CString(L"/usr/share/color/icc"));
}
