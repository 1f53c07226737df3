// The Debian package of this build tree: built from the install rules, checked by lintian, and
// its maintainer scripts run against a temporary root and HOME, with a running instance of the
// packaged program under Xvfb.
#include "TestPaths.h"
#include "capture/AddinPrograms.h"
#include "capture/DataFolder.h"
#include "capture/ImageCache.h"
#include "tests/support/RegistryString.h"
#include "tests/support/ShellCommand.h"

#include "platform/win32/display/Window.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WinReg.h"

#include "shellext/HearthletIds.h"
#include "tests/support/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using snap::test::GetString;
using snap::test::Output;
using snap::test::Quote;
using snap::test::ReadFile;
using snap::test::Shell;

// Splits text into lines and drops the empty ones, so back() gives the last line with content even
// if the output ends in blank lines. Empty text gives an empty list, on which back() must not be
// called.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Builds the package from the finished build tree and keeps its path, the output folder and the
// build log in static members, since a suite's set-up runs without a test object. Tests that need
// the unpacked files derive from this class.
class Package : public ::testing::Test
{
protected:
    // One package for every test of the binary: building it is the slow part.
    static void SetUpTestSuite()
    {
        s_out = std::string(std::getenv("HOME")) + "/package";
        const Output built = Shell(Quote(std::string(SNAP_SOURCE_DIR) + "/scripts/build-deb") +
                                   " --no-build --fast " + Quote(SNAP_TEST_BINARY_DIR) + " " + Quote(s_out));
        s_buildLog = built.text;
        // The build script prints the path of the package as its last line. When it fails, the
        // path is not set here and the log is kept for the message in SetUp.
        if (built.status == 0)
            s_deb = Lines(built.text).back();
    }

    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on
    // having a package path.
    void SetUp() override { ASSERT_FALSE(s_deb.empty()) << s_buildLog; }

    static std::string s_out;
    static std::string s_deb;
    static std::string s_buildLog;
};
std::string Package::s_out;
std::string Package::s_deb;
std::string Package::s_buildLog;

// The installed files of the package, as paths under "/".
std::set<std::string> PackageFiles(const std::string& deb)
{
    std::set<std::string> files;
    for (const auto& line : Lines(Shell("dpkg-deb --fsys-tarfile " + Quote(deb) + " | tar -t").text))
    {
        std::string path = line.substr(1); // "./usr/..." -> "/usr/..."
        // tar lists folders with a slash at the end; they are left out, so that the comparison is
        // about files alone.
        if (!path.empty() && path.back() != '/')
            files.insert(path);
    }
    return files;
}
} // namespace

TEST_F(Package, ItHoldsWhatTheInstallRulesInstallAndEveryDeliverable)
{
    const std::set<std::string> files = PackageFiles(s_deb);
    const auto listed = Lines(ReadFile(s_out + "/contents.txt"));
    // Both sides are sets, so the order in which tar and the list name the files does not matter.
    EXPECT_EQ(files, std::set<std::string>(listed.begin(), listed.end()));

    const std::string priv = SNAP_PRIVATE_DIR;
    for (const std::string& deliverable :
         {std::string("/usr/bin/snapcrest"), std::string("/usr/bin/snapcrest-clipboard"),
          priv + "/hearthlet.so", priv + "/snapcrest-shellext", priv + "/nautilus-script",
          priv + "/setwright.so", priv + "/clearway.so", priv + "/snapcrest-setup", priv + "/libsnapmsi.so",
          priv + "/libsnapcrest-ocr.so", std::string("/usr/share/applications/snapcrest-save.desktop"),
          std::string("/usr/share/snapcrest/options.xml"), std::string("/usr/share/doc/snapcrest/copyright"),
          std::string("/usr/share/doc/snapcrest/changelog.gz")})
        EXPECT_EQ(files.count(deliverable), 1u) << deliverable;

    const std::string control = Shell("dpkg-deb -f " + Quote(s_deb)).text;
    // The line break at the end of the pattern keeps a longer package name that merely begins with
    // snapcrest from matching.
    EXPECT_NE(control.find("Package: snapcrest\n"), std::string::npos) << control;
    // The line break in front ties the match to the start of a line, so a Pre-Depends field cannot
    // pass for this one.
    EXPECT_NE(control.find("\nDepends: "), std::string::npos) << control;
    const std::string scripts = Shell("dpkg-deb --ctrl-tarfile " + Quote(s_deb) + " | tar -t").text;
    for (const char* script : {"./postinst", "./prerm", "./postrm", "./md5sums", "./control"})
        EXPECT_NE(scripts.find(std::string(script) + "\n"), std::string::npos) << script;
}

TEST_F(Package, LintianReportsNoError)
{
    const Output lintian = Shell("lintian --no-tag-display-limit " + Quote(s_deb));
    // Searching backwards from position 0 can match only at the very start of the line. Lintian
    // marks errors with "E: " there, so warnings, which start with "W: ", do not fail the test.
    for (const auto& line : Lines(lintian.text))
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
}

namespace
{
// Unpacks the package into a temporary root instead of installing it, and points the home, XDG and
// machine registry settings into that root. The maintainer scripts and programs started by a test
// inherit these variables, so they and the test process work on the same files.
class InstalledPackage : public Package
{
protected:
    void SetUp() override
    {
        Package::SetUp();
        char templ[] = "/tmp/snapdeb.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_root = templ;
        // -x unpacks the files of the package and -e its control files and scripts. Neither runs a
        // script nor touches the package database of the system.
        ASSERT_EQ(Shell("dpkg-deb -x " + Quote(s_deb) + " " + Quote(m_root) + " && dpkg-deb -e " +
                        Quote(s_deb) + " " + Quote(m_root + "/DEBIAN"))
                      .status,
                  0);
        const std::string home = m_root + "/home";
        // The runtime folder is made with mode 700 because the XDG rules demand that only its
        // owner has access.
        ASSERT_EQ(Shell("mkdir -p " + Quote(home + "/config") + " " + Quote(home + "/cache") + " " +
                        Quote(home + "/data") + " && mkdir -m 700 " + Quote(home + "/runtime"))
                      .status,
                  0);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
        // A value inherited from outside could lead to a user registry beyond the temporary root.
        unsetenv("SNAPCREST_USER_REGISTRY");
        setenv("SNAPCREST_MACHINE_REGISTRY", MachineHive().c_str(), 1);
        // Comes after all the variables are set, so that registry state from before the change is
        // not carried into this test.
        snap::ResetRegistryForTesting();
    }
    void TearDown() override
    {
        // The registry is reset while its files still exist; only then is the tree deleted.
        snap::ResetRegistryForTesting();
        Shell("rm -rf " + Quote(m_root));
    }

    std::string MachineHive() const { return m_root + "/etc/snapcrest/registry/machine.reg"; }

    // Runs one maintainer script from the unpacked control folder, with DPKG_ROOT telling it where
    // the installation lies. The script works in other processes, so the registry of this process
    // is reset afterwards; otherwise the checks could see values from before the run.
    Output Script(const std::string& name, const std::string& argument)
    {
        const Output out =
            Shell("DPKG_ROOT=" + Quote(m_root) + " " + Quote(m_root + "/DEBIAN/" + name) + " " + argument);
        snap::ResetRegistryForTesting();
        return out;
    }

    // Returns nothing because the ASSERT macros need a void function. The value is stored as a
    // DWORD and therefore as exactly 4 bytes.
    static void SetNeedReboot(DWORD flag)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\VarnelDocuments", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, L"NeedReboot", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flag), 4);
        RegCloseKey(key);
    }

    std::string m_root;
};

// InprocServer32 is where COM looks up the module of an in-process server; its unnamed default
// value holds the path, which is why the tests read it with a null name.
const std::wstring kHandlerKey = std::wstring(L"CLSID\\") + hearthlet::kClassId + L"\\InprocServer32";
} // namespace

TEST_F(InstalledPackage, PostinstRegistersAndRecordsTheFolderAndFlagsARebootOnlyWhenAsked)
{
    ASSERT_EQ(Script("postinst", "configure").status, 0);
    std::wstring value;
    ASSERT_TRUE(GetString(HKEY_LOCAL_MACHINE, L"Software\\Varnel\\Snapcrest", L"App Dir", value));
    // The recorded folder lies inside the temporary root and ends in a slash.
    EXPECT_EQ(value, snap::WideFromUtf8(m_root + "/usr/bin/"));
    ASSERT_TRUE(GetString(HKEY_CLASSES_ROOT, kHandlerKey, nullptr, value));
    EXPECT_EQ(value, snap::WideFromUtf8(m_root + SNAP_PRIVATE_DIR + "/hearthlet.so"));
    EXPECT_NE(access((m_root + "/run/reboot-required").c_str(), F_OK), 0) << "no flag was left";

    // A flag that exists but is 0 must behave like the absent flag of the first run.
    SetNeedReboot(0);
    ASSERT_EQ(Script("postinst", "configure").status, 0);
    EXPECT_NE(access((m_root + "/run/reboot-required").c_str(), F_OK), 0);

    SetNeedReboot(1);
    ASSERT_EQ(Script("postinst", "configure").status, 0);
    EXPECT_EQ(access((m_root + "/run/reboot-required").c_str(), F_OK), 0);
    // The whole content is compared, so a second line, even with the same name, would fail here
    // and after the next run.
    EXPECT_EQ(ReadFile(m_root + "/run/reboot-required.pkgs"), "snapcrest\n");
    // The flag was taken: a second run neither asks again nor lists the package twice.
    SetNeedReboot(1);
    ASSERT_EQ(Script("postinst", "configure").status, 0);
    EXPECT_EQ(ReadFile(m_root + "/run/reboot-required.pkgs"), "snapcrest\n");
}

TEST_F(InstalledPackage, PrermEndsTheRunningInstanceWithItsCollectionSavedAndPurgeCleansUp)
{
    // Registers the program first, so that prerm has something to undo.
    ASSERT_EQ(Script("postinst", "configure").status, 0);
    const std::string images = m_root + "/images";
    ASSERT_EQ(Shell("mkdir -p " + Quote(images) + " && convert -size 40x20 xc:red " +
                    Quote(images + "/a.png") + " && convert -size 30x30 xc:blue " + Quote(images + "/b.png"))
                  .status,
              0);
    const std::string program = m_root + "/usr/bin/snapcrest";
    snaptest::ChildProcess instance({program});
    ASSERT_TRUE(instance.Started());
    HWND window = nullptr;
    // Looks for the window every 50 ms, up to 400 times, which is about 20 seconds. The loop ends
    // as soon as the window is found.
    for (int waited = 0; waited < 20000 && !window; waited += 50)
    {
        window = FindWindowW(nullptr, L"SnapcrestShellIconWND");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(window, nullptr) << "the packaged program made no window";
    // A second start passes two pictures to the instance that is already running. It has to end by
    // itself with status 0, and the collection loaded below shows that both files arrived.
    snaptest::ChildProcess second({program, "-i", images + "/a.png", images + "/b.png"});
    ASSERT_EQ(second.WaitFor(20000), 0);
    HKEY run = nullptr;
    // Opens the key without creating it, so this also requires that the Run key is already there.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                            KEY_WRITE, &run),
              ERROR_SUCCESS);
    const std::wstring command = snap::WideFromUtf8(program);
    // Registry strings are UTF-16, while wchar_t has 4 bytes on Linux, so the text is converted
    // and not copied as it lies in memory.
    auto bytes = snap::Utf16LeBytesFromWide(command);
    // Two zero bytes form the terminator and count towards the stored size: a text of two letters
    // takes 4 + 2 = 6 bytes.
    bytes.insert(bytes.end(), {0, 0});
    RegSetValueExW(run, L"Snapcrest", 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(run);
    // Leaves the running instance half a second to take in the pictures before the screen is
    // captured and prerm ends it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The picture goes to the build folder because the temporary root is deleted in TearDown. It
    // is there for people to look at; a failed capture does not fail the test.
    const std::string shots = std::string(SNAP_TEST_BINARY_DIR) + "/screenshots";
    Shell("mkdir -p " + Quote(shots) + " && import -window root " +
          Quote(shots + "/package-before-prerm.png"));

    ASSERT_EQ(Script("prerm", "remove").status, 0);
    // With a waiting time of 0 this passes only if the process is already gone, so prerm itself
    // has to wait for the end. The expected status is 1, unlike the 0 of the second start.
    EXPECT_EQ(instance.WaitFor(0), 1) << "the instance still ran when prerm returned";
    CImageCache collection;
    // Reads the saved collection from disk in this process, which shows that the instance stored
    // it before it ended. The order is that of the command line, and the texts are the file names
    // without their extension.
    collection.Load();
    ASSERT_EQ(collection.GetItems().size(), 2u);
    EXPECT_EQ(collection.GetItems()[0]->GetText(), L"a");
    EXPECT_EQ(collection.GetItems()[1]->GetText(), L"b");
    std::wstring value;
    EXPECT_FALSE(GetString(HKEY_CLASSES_ROOT, kHandlerKey, nullptr, value)) << "still registered";
    // The Run value written above appears as a desktop file in the autostart folder, and prerm
    // must take it away too.
    EXPECT_NE(
        access((std::string(std::getenv("XDG_CONFIG_HOME")) + "/autostart/snapcrest-run-snapcrest.desktop")
                   .c_str(),
               F_OK),
        0);

    // As is usual for Debian packages, remove keeps the configuration and purge deletes it. The
    // order matters, because after the purge there would be nothing left to check.
    ASSERT_EQ(Script("postrm", "remove").status, 0);
    EXPECT_EQ(access(MachineHive().c_str(), F_OK), 0) << "removal keeps the configuration";
    ASSERT_EQ(Script("postrm", "purge").status, 0);
    EXPECT_NE(access((m_root + "/etc/snapcrest").c_str(), F_OK), 0);
}

// The add-ins menu of the installed program lists the previewer, and what it lists starts the
// previewer of the same installed tree, showing the picture.
TEST_F(InstalledPackage, TheAddinsFolderOffersThePreviewerWhichShowsThePicture)
{
    const std::string share = m_root + "/usr/share/snapcrest";
    const std::vector<CString> addins = CollectAddinPrograms(CString(snap::WideFromUtf8(share).c_str()));
    // Stops the test if the list has another size, since the lines below read its first element.
    ASSERT_EQ(addins.size(), 1u);
    EXPECT_EQ(addins[0].str(), snap::WideFromUtf8(share + "/addins/peekwell"));
    EXPECT_EQ(GetAddinLabel(addins[0]).str(), L"peekwell");

    const std::string picture = m_root + "/shown.png";
    ASSERT_EQ(Shell("convert -size 60x40 xc:green " + Quote(picture)).status, 0);
    snaptest::ChildProcess previewer({snap::Utf8FromWide(addins[0].str()), picture});
    ASSERT_TRUE(previewer.Started());
    std::string window;
    // Asks xdotool again after each pause of 100 ms until it prints a window number. No output
    // means that the process shows no window yet.
    for (int waited = 0; waited < 20000 && window.empty(); waited += 100)
    {
        window =
            Shell("xdotool search --onlyvisible --pid " + std::to_string(previewer.Pid()) + " 2>/dev/null")
                .text;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(window.empty()) << "the previewer shows the picture";
    std::error_code error;
    // The exe link under /proc leads to the file that is really running, and equivalent compares
    // file identity, not path text. With the error argument a process that has already ended gives
    // false instead of an exception.
    EXPECT_TRUE(std::filesystem::equivalent("/proc/" + std::to_string(previewer.Pid()) + "/exe",
                                            m_root + "/usr/bin/peekwell", error))
        << "the previewer of this tree";
    // The previewer stays open until it is told to end; waiting for it afterwards makes sure it is
    // gone before TearDown deletes its files.
    kill(previewer.Pid(), SIGTERM);
    previewer.Wait();
}
