// The installed previewer: "cmake --install" of the build tree into a private folder puts the
// program beside the main program and a link to it in the program's "addins" folder, where the
// add-ins menu finds it and lists it by the file description of its version record.
#include "platform/win32/Version.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::wstring QueryString(const std::vector<uint8_t>& block, const std::wstring& name)
{
    LPVOID p = nullptr;
    UINT len = 0;
    const std::wstring path = L"\\StringFileInfo\\040904b0\\" + name;
    if (!VerQueryValueW(block.data(), path.c_str(), &p, &len))
        return L"<none>";
    return static_cast<const wchar_t*>(p);
}

TEST(InstalledPreviewer, LinkedInTheAddinsFolderWithItsVersionRecord)
{
    // Staged under DESTDIR, as a package build installs.
    const fs::path destdir = fs::path(std::getenv("HOME")) / "staging";
    const std::string command = "DESTDIR='" + destdir.string() + "' cmake --install " +
                                std::string(SNAP_TEST_BINARY_DIR) + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const fs::path share = destdir / fs::path(SNAP_INSTALL_DATADIR).relative_path() / "snapcrest";
    const fs::path program = destdir / fs::path(SNAP_INSTALL_BINDIR).relative_path() / "peekwell";
    const fs::path link = share / "addins" / "peekwell";
    ASSERT_TRUE(fs::is_regular_file(program));
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::read_symlink(link).is_relative()) << "the installed tree can move as a whole";
    EXPECT_TRUE(fs::equivalent(link, program));
    // Binaries stay out of the share folder: the link is all the add-ins folder holds of it.
    for (const auto& entry : fs::recursive_directory_iterator(share))
    {
        if (entry.is_regular_file() && !entry.is_symlink())
        {
            EXPECT_NE(entry.path().filename(), "peekwell");
        }
    }

    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(link.wstring().c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(link.wstring().c_str(), 0, size, block.data()));
    EXPECT_EQ(QueryString(block, L"FileDescription"), L"Snapcrest Previewer");
    EXPECT_EQ(QueryString(block, L"ProductName"), L"Snapcrest Previewer");
    EXPECT_EQ(QueryString(block, L"InternalName"), L"peekwell");
    EXPECT_EQ(QueryString(block, L"OriginalFilename"), L"peekwell");
    EXPECT_EQ(QueryString(block, L"FileVersion"), L"1.0.0.1");
    EXPECT_EQ(QueryString(block, L"ProductVersion"), L"1.0.0.1");
    LPVOID p = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &p, &len));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(p);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwFileType, VFT_APP);
}
} // namespace
