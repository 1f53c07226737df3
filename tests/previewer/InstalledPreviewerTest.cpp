// The installed previewer: "cmake --install" of the build tree into a private folder puts the
// program beside the main program, with its version record, and a launcher of it in the
// program's "addins" folder, where the add-ins menu finds it.
#include "TestPaths.h"
#include "platform/win32/headless/Version.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

TEST(InstalledPreviewer, LaunchedFromTheAddinsFolderWithItsVersionRecord)
{
    // Staged under DESTDIR, as a package build installs.
    const fs::path destdir = fs::path(std::getenv("HOME")) / "staging";
    const std::string command = "DESTDIR='" + destdir.string() + "' cmake --install " +
                                std::string(SNAP_TEST_BINARY_DIR) + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const fs::path share = destdir / fs::path(SNAP_INSTALL_DATADIR).relative_path() / "snapcrest";
    const fs::path program = destdir / fs::path(SNAP_INSTALL_BINDIR).relative_path() / "peekwell";
    const fs::path launcher = share / "addins" / "peekwell";
    ASSERT_TRUE(fs::is_regular_file(program));
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(launcher))) << "a file, not a link";
    EXPECT_NE(fs::status(launcher).permissions() & fs::perms::others_exec, fs::perms::none);
    // Started from where it lies, so the installed tree can move as a whole.
    std::ifstream in(launcher);
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(script.rfind("#!/bin/sh\n", 0), 0u) << script;
    EXPECT_NE(script.find("exec \"$(dirname \"$0\")/../../../bin/peekwell\" \"$@\""), std::string::npos)
        << script;
    // Binaries stay out of the share folder.
    for (const auto& entry : fs::recursive_directory_iterator(share))
        EXPECT_FALSE(entry.is_symlink()) << entry.path();

    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.wstring().c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.wstring().c_str(), 0, size, block.data()));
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
