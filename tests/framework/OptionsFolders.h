// A private program folder and per-user data folder for one test: SNAPCREST_PROGRAM_DIR
// and XDG_CONFIG_HOME point into a fresh temporary folder, removed again afterwards.
#pragma once

#include "TestPaths.h"
#include "platform/win32/headless/Time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A derived fixture that overrides SetUp calls this one first, since its own paths build on
// m_root, and calls this TearDown last, since that deletes the folder.
class OptionsFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp ? tmp : "/tmp") + "/options.XXXXXX";
        // mkdtemp fills in the X characters of templ itself, so m_root is taken from it only
        // afterwards.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        m_root = templ;
        m_program = m_root / "program";
        m_config = m_root / "config";
        std::filesystem::create_directories(m_program);
        std::filesystem::create_directories(m_config);
        setenv("SNAPCREST_PROGRAM_DIR", m_program.c_str(), 1);
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    }

    void TearDown() override
    {
        unsetenv("SNAPCREST_PROGRAM_DIR");
        std::filesystem::remove_all(m_root);
    }

    static std::filesystem::path Fixture(const std::string& name)
    {
        return std::filesystem::path(SNAP_TEST_FIXTURES) / "framework/options-store" / name / "options.xml";
    }

    std::filesystem::path ProgramFile() const { return m_program / "options.xml"; }
    // SetUp creates only m_config, not the two folders below it; Place and Write create them when
    // needed.
    std::filesystem::path DataFile() const { return m_config / "VarnelDocuments/Snapcrest/options.xml"; }

    // Puts the fixture folder's options.xml at target with a last-write time (seconds since
    // 1970).
    void Place(const std::string& fixture, const std::filesystem::path& target, long long seconds)
    {
        std::filesystem::create_directories(target.parent_path());
        // Overwriting allows a test to place another fixture over an earlier one.
        std::filesystem::copy_file(Fixture(fixture), target,
                                   std::filesystem::copy_options::overwrite_existing);
        // The time is set after the copy, because copying gives the target a new write time.
        SetTime(target, seconds);
    }

    static void SetTime(const std::filesystem::path& path, long long seconds)
    {
        // A FILETIME counts steps of 100 ns, so one second is 10,000,000 of them; a time of 2
        // seconds becomes the Unix epoch plus 20,000,000.
        const FILETIME ft =
            snap::FileTimeFromU64(snap::kFileTimeUnixEpoch + static_cast<uint64_t>(seconds) * 10000000ULL);
        ASSERT_TRUE(snap::SetFileLastWriteTime(path.wstring(), ft));
    }

    // Returns FILETIME steps and not seconds. EXPECT is used because ASSERT cannot leave a
    // function that returns a value.
    static uint64_t Time(const std::filesystem::path& path)
    {
        FILETIME ft{};
        EXPECT_TRUE(snap::GetFileLastWriteTime(path.wstring(), &ft));
        return snap::FileTimeToU64(ft);
    }

    static std::string Read(const std::filesystem::path& path)
    {
        // Binary mode keeps the bytes as they are, so files can be compared exactly.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static void Write(const std::filesystem::path& path, const std::string& bytes)
    {
        std::filesystem::create_directories(path.parent_path());
        // Replaces earlier content. The temporary stream closes at the end of the statement, so
        // the file is complete when Write returns.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::filesystem::path m_root, m_program, m_config;
};
