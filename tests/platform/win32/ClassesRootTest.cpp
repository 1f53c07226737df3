// HKEY_CLASSES_ROOT as Windows shows it: the XDG view, the machine's Software\Classes over
// it and the user's over both; changes go to the machine's hive when it may be written.
#include "platform/win32/headless/WinReg.h"

#include "platform/win32/headless/TextConv.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace snap;

namespace
{
class ClassesRoot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/snapcls.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_dir = templ;
        setenv("SNAPCREST_USER_REGISTRY", (m_dir + "/user/user.reg").c_str(), 1);
        setenv("SNAPCREST_MACHINE_REGISTRY", (m_dir + "/machine/machine.reg").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir + "/config").c_str(), 1);
        // An XDG view with one type, so that the layers can be told apart.
        setenv("XDG_DATA_HOME", (m_dir + "/data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (m_dir + "/nodata").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (m_dir + "/noconfig").c_str(), 1);
        mkdir((m_dir + "/data").c_str(), 0700);
        mkdir((m_dir + "/data/applications").c_str(), 0700);
        std::ofstream(m_dir + "/data/applications/viewer.desktop")
            << "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\nMimeType=image/png;\n";
        std::ofstream(m_dir + "/data/applications/mimeapps.list")
            << "[Default Applications]\nimage/png=viewer.desktop\n";
        mkdir((m_dir + "/data/mime").c_str(), 0700);
        std::ofstream(m_dir + "/data/mime/globs2") << "50:image/png:*.png\n";
        ResetRegistryForTesting();
    }
    void TearDown() override
    {
        ResetRegistryForTesting();
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }

    static LONG Set(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& text)
    {
        HKEY key = nullptr;
        LONG r = RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (r != ERROR_SUCCESS)
            return r;
        auto bytes = Utf16LeBytesFromWide(text);
        bytes.push_back(0);
        bytes.push_back(0);
        r = RegSetValueExW(key, name, 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
        RegCloseKey(key);
        return r;
    }
    // The value, or "<none>" when the key or value is missing.
    static std::wstring Get(HKEY root, const wchar_t* path, const wchar_t* name = nullptr)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return L"<none>";
        BYTE buf[1024];
        DWORD size = sizeof buf, type = 0;
        const LONG r = RegQueryValueExW(key, name, nullptr, &type, buf, &size);
        RegCloseKey(key);
        if (r != ERROR_SUCCESS)
            return L"<none>";
        std::wstring text = WideFromUtf16LeBytes(buf, size);
        text.resize(std::wcslen(text.c_str()));
        return text;
    }

    std::string m_dir;
};

TEST_F(ClassesRoot, WritesGoToTheUsersClassesWhenTheMachineHiveIsReadOnly)
{
    // No machine folder: its hive may not be written.
    ASSERT_EQ(Set(HKEY_CLASSES_ROOT, L"Snap.Test\\CLSID", nullptr, L"user"), ERROR_SUCCESS);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, L"Software\\Classes\\Snap.Test\\CLSID"), L"user");
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, L"Snap.Test\\CLSID"), L"user");
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Snap.Test\\CLSID"), L"<none>");
}

TEST_F(ClassesRoot, WritesGoToTheMachineWhenItsHiveMayBeWritten)
{
    mkdir((m_dir + "/machine").c_str(), 0755);
    ASSERT_EQ(Set(HKEY_CLASSES_ROOT, L"Snap.Test", nullptr, L"machine"), ERROR_SUCCESS);
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Snap.Test"), L"machine");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, L"Software\\Classes\\Snap.Test"), L"<none>");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Snap.Test", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, L"Snap.Test"), ERROR_SUCCESS);
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, L"Snap.Test"), L"<none>");
}

TEST_F(ClassesRoot, ReadsLayTheUserOverTheMachineOverTheXdgView)
{
    // The XDG view alone names the default application of .png.
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, L".png"), L"viewer.desktop");
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, L".png", L"Content Type"), L"image/png");

    mkdir((m_dir + "/machine").c_str(), 0755);
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.png", nullptr, L"machine.png"), ERROR_SUCCESS);
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Snap.Both", nullptr, L"machine"), ERROR_SUCCESS);
    ASSERT_EQ(Set(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Snap.Both", L"Only", L"machine"), ERROR_SUCCESS);
    ASSERT_EQ(Set(HKEY_CURRENT_USER, L"Software\\Classes\\Snap.Both", nullptr, L"user"), ERROR_SUCCESS);

    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, L".png"), L"machine.png");
    // A value the machine's layer does not have still comes from below.
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, L".png", L"Content Type"), L"image/png");
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, L"Snap.Both"), L"user");
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, L"Snap.Both", L"Only"), L"machine");

    // A change made under the user's root shows at once through the classes root.
    ASSERT_EQ(Set(HKEY_CURRENT_USER, L"Software\\Classes\\Snap.Both", nullptr, L"user again"), ERROR_SUCCESS);
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, L"Snap.Both"), L"user again");
}

// Each program that handles a type is one value of the type's OpenWithProgids, however
// often the desktop files and mimeapps.list name it.
TEST_F(ClassesRoot, EachProgramOfATypeIsListedOnce)
{
    std::ofstream(m_dir + "/data/applications/editor.desktop")
        << "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %f\nMimeType=image/png;image/png;\n";
    std::ofstream(m_dir + "/data/applications/mimeapps.list")
        << "[Default Applications]\nimage/png=viewer.desktop\n"
           "[Added Associations]\nimage/png=editor.desktop;viewer.desktop;editor.desktop;\n";
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L".png\\OpenWithProgids", 0, KEY_READ, &key), ERROR_SUCCESS);
    std::vector<std::wstring> names;
    for (DWORD i = 0;; ++i)
    {
        wchar_t name[64];
        DWORD length = 64;
        if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"editor.desktop", L"viewer.desktop"}));
}

// Desktop files as the desktop reads them: ids from subfolders, the first folder's file of
// an id (usable or not), only applications that are not hidden, the "Desktop Entry" group's
// first of each key, blanks around "=", CRLF lines, a file longer than one read; a line
// without a file field code takes the file last, as the desktop's launchers give it one.
TEST_F(ClassesRoot, DesktopFilesAreReadAsTheDesktopReadsThem)
{
    setenv("XDG_DATA_DIRS", (m_dir + "/shared").c_str(), 1);
    const std::string apps = m_dir + "/data/applications/", shared = m_dir + "/shared/applications/";
    mkdir((m_dir + "/shared").c_str(), 0700);
    mkdir(shared.c_str(), 0700);
    mkdir((apps + "kde").c_str(), 0700);
    const std::string entry = "[Desktop Entry]\nType=Application\n";
    const std::pair<std::string, std::string> files[] = {
        {apps + "kde/sub.desktop", entry + "Exec=/bin/sub %u\n"},
        {apps + "hidden.desktop", entry + "Exec=/bin/hidden\nHidden=true\n"},
        {shared + "hidden.desktop", entry + "Exec=/bin/hidden-shared\n"},
        {shared + "viewer.desktop", entry + "Exec=/bin/other-viewer\n"},
        {shared + "shared.desktop", entry + "Exec=/bin/shared --new-window\n"},
        {apps + "link.desktop", "[Desktop Entry]\nType=Link\nExec=/bin/link\n"},
        {apps + "noexec.desktop", entry + "Name=None\n"},
        {apps + "spaced.desktop", "# a comment\r\n[Other]\r\nExec=/bin/wrong\r\n[Desktop Entry]\r\n"
                                  "Type=Application\r\nExec = /bin/spaced %F\r\nExec=/bin/second\r\n"
                                  "Name=Spaced\r\n"},
        {apps + "long.desktop", "[Desktop Entry]\n#" + std::string(40000, 'x') +
                                    "\nType=Application\n"
                                    "Exec=/bin/long\nName=Long\n"},
        // String escapes come off before the command's own quoting is read.
        {apps + "escaped.desktop",
         entry + "Exec=\"/opt/my\\\\\\\\apps/ed\\sit\" \"a\\\"b\" %f\nName=Edit\\sPro\\\\X\n"},
        {apps + "Case.desktop", entry + "Exec=/bin/upper\n"},
        {apps + "case.desktop", entry + "Exec=/bin/lower\n"},
    };
    for (const auto& [path, text] : files)
        std::ofstream(path, std::ios::binary) << text;
    const struct
    {
        const wchar_t* key;
        const wchar_t* name;
        const wchar_t* expected;
    } cases[] = {
        {L"kde-sub.desktop\\shell\\open\\command", L"", L"/bin/sub \"%1\""},
        {L"Applications\\kde-sub.desktop\\shell\\open\\command", L"", L"/bin/sub \"%1\""},
        {L"hidden.desktop", L"", L"<none>"},
        {L"Applications\\hidden.desktop", L"", L"<none>"},
        {L"viewer.desktop\\shell\\open\\command", L"", L"viewer \"%1\""},
        {L"shared.desktop\\shell\\open\\command", L"", L"/bin/shared --new-window \"%1\""},
        {L"link.desktop", L"", L"<none>"},
        {L"noexec.desktop", L"", L"<none>"},
        {L"spaced.desktop\\shell\\open\\command", L"", L"/bin/spaced \"%1\""},
        {L"spaced.desktop\\shell", L"FriendlyCache", L"Spaced"},
        {L"long.desktop\\shell\\open\\command", L"", L"/bin/long \"%1\""},
        {L"escaped.desktop\\shell\\open\\command", L"", L"\"/opt/my\\apps/ed it\" \"a\\\"b\" \"%1\""},
        {L"escaped.desktop\\shell", L"FriendlyCache", L"Edit Pro\\X"},
        {L"Applications\\long.desktop\\shell", L"FriendlyCache", L"Long"},
        // Ids that differ in case only are one key: the later file's command holds.
        {L"CASE.desktop\\shell\\open\\command", L"", L"/bin/lower \"%1\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Get(HKEY_CLASSES_ROOT, c.key, c.name), c.expected) << c.key;
}

TEST_F(ClassesRoot, AScanReadsTheDesktopFilesAsTheyWereAtItsStart)
{
    auto install = [&](const std::string& id)
    {
        std::ofstream(m_dir + "/data/applications/" + id + ".desktop")
            << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=" << id << " %f\n";
    };
    auto known = [](const wchar_t* id) { return Get(HKEY_CLASSES_ROOT, id, L"") != L"<none>"; };
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, L"viewer.desktop\\shell\\open\\command"), L"viewer \"%1\"");
    install("before");
    {
        RegistryScan scan;
        EXPECT_TRUE(known(L"before.desktop\\shell\\open\\command"));
        install("during");
        EXPECT_FALSE(known(L"during.desktop\\shell\\open\\command"));
    }
    EXPECT_TRUE(known(L"during.desktop\\shell\\open\\command"));
}

TEST_F(ClassesRoot, AValueOnAKeySeenFromBelowCreatesItWhereChangesGo)
{
    // ".png" exists only in the XDG view; setting a value makes the key in the user's classes.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L".png", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    const auto bytes = Utf16LeBytesFromWide(L"x");
    EXPECT_EQ(RegSetValueExW(key, L"Mine", 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_NE(Get(HKEY_CURRENT_USER, L"Software\\Classes\\.png", L"Mine"), L"<none>");
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, L".png"), L"viewer.desktop");
}

TEST_F(ClassesRoot, AHiveThatCannotBeWrittenFailsTheChange)
{
    // A folder in the hive file's place is refused even to root.
    mkdir((m_dir + "/machine").c_str(), 0755);
    mkdir((m_dir + "/machine/machine.reg").c_str(), 0755);
    EXPECT_NE(Set(HKEY_CLASSES_ROOT, L"Snap.Test", nullptr, L"x"), ERROR_SUCCESS);
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, L"Snap.Test"), L"<none>");
}
} // namespace
