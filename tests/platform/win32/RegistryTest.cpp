/*
 * Exercises a registry kept in text files: the Win32-style calls on keys and values, the reader
 * and writer of the hive format, and the Run key, whose values are stored as desktop autostart
 * files. Several tests change a key and then call ResetRegistryForTesting, so that the following
 * read has to come from disk. Forked children and a second lock holder stand for other programs
 * using the same hive. Tests of damaged, oversized or unreadable files prepare the hive by hand
 * and check that sound data is kept and that a refused write leaves the file alone.
 */
#include "platform/win32/headless/WinReg.h"
#include "tests/support/ShellCommand.h"

#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/detail/Autostart.h"
#include "platform/win32/headless/detail/RegistryHive.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace snap;

namespace
{
using snap::test::ReadFile;

// Each test gets hives and an autostart folder of its own.
class Registry : public ::testing::Test
{
protected:
    // The variables are set before the reset, so that the registry starts over with this test's
    // paths. The folders user, machine and config are not created here; a test that writes a hive
    // by hand has to make its folder first.
    void SetUp() override
    {
        char templ[] = "/tmp/snapreg.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_dir = templ;
        setenv("SNAPCREST_USER_REGISTRY", (m_dir + "/user/user.reg").c_str(), 1);
        setenv("SNAPCREST_MACHINE_REGISTRY", (m_dir + "/machine/machine.reg").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir + "/config").c_str(), 1);
        ResetRegistryForTesting();
    }
    // Resets before the folder goes, so that no state of this test is carried into the next.
    void TearDown() override
    {
        ResetRegistryForTesting();
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }

    // A failure is recorded but does not stop the test. The caller owns the handle and closes it.
    HKEY Create(HKEY root, const wchar_t* path, DWORD* disposition = nullptr)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, disposition),
                  ERROR_SUCCESS);
        return key;
    }
    // Stores the text as UTF-16LE with a two-byte terminator that counts towards the size: "A"
    // becomes the four bytes 41 00 00 00.
    static LONG SetString(HKEY key, const wchar_t* name, const std::wstring& text)
    {
        auto bytes = Utf16LeBytesFromWide(text);
        bytes.push_back(0);
        bytes.push_back(0);
        return RegSetValueExW(key, name, 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
    }
    // Any failure gives "<missing>", also a value of more than 1024 bytes, which does not fit the
    // buffer. The text ends at the first null character, so the stored terminator is not part of
    // the result.
    static std::wstring GetString(HKEY key, const wchar_t* name)
    {
        BYTE buf[1024];
        DWORD size = sizeof buf, type = 0;
        if (RegQueryValueExW(key, name, nullptr, &type, buf, &size) != ERROR_SUCCESS)
            return L"<missing>";
        std::wstring s = WideFromUtf16LeBytes(buf, size);
        return s.substr(0, s.find(L'\0'));
    }

    std::string m_dir;
};
} // namespace

TEST_F(Registry, KeysAreCaseBlindAndKeepTheirCase)
{
    DWORD disposition = 0;
    // Parent keys are created on the way, and the trailing backslash does not add a level: the
    // same path without it opens this key below.
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\VarnelDocuments\\Snapcrest\\", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(SetString(key, L"LogPath", L"/tmp/a b.txt"), ERROR_SUCCESS);
    RegCloseKey(key);

    HKEY again = Create(HKEY_CURRENT_USER, L"SOFTWARE\\varneldocuments\\SNAPCREST", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(GetString(again, L"logpath"), L"/tmp/a b.txt");
    RegCloseKey(again);

    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"software", 0, KEY_READ, &software), ERROR_SUCCESS);
    wchar_t name[64];
    // The length is both input and output: it gives the room and comes back as the length of the
    // name, so it must be set again before the next call.
    DWORD length = 64;
    // "Microsoft" (always there for the Run key) sorts before "VarnelDocuments".
    ASSERT_EQ(RegEnumKeyExW(software, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(name, length), L"VarnelDocuments");
    length = 64;
    EXPECT_EQ(RegEnumKeyExW(software, 2, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(software);
}

TEST_F(Registry, ValuesPersistAcrossProcessesAndNoChangeIsLost)
{
    // The key has to exist before the forks, because the children only open it.
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Test");
    RegCloseKey(key);
    // Two processes add values at the same time; both survive.
    pid_t children[2];
    for (int i = 0; i < 2; ++i)
    {
        children[i] = fork();
        if (children[i] == 0)
        {
            // Drops the state copied by fork, so that the child works from the hive file like a
            // separate program.
            ResetRegistryForTesting();
            HKEY k = nullptr;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Test", 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS)
                _exit(1);
            for (int n = 0; n < 20; ++n)
            {
                const DWORD v = static_cast<DWORD>(n);
                const std::wstring name = L"p" + std::to_wstring(i) + L"_" + std::to_wstring(n);
                if (RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4) !=
                    ERROR_SUCCESS)
                    _exit(2);
            }
            // Leaves without going back into the test framework, whose TearDown would delete the
            // folder the other processes still use.
            _exit(0);
        }
    }
    for (pid_t c : children)
    {
        int status = 0;
        waitpid(c, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ResetRegistryForTesting();
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Test", 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &maxName,
                               &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    // Two children with 20 values each make 40; the longest name has five characters, such as
    // p0_10, and a DWORD takes four bytes.
    EXPECT_EQ(values, 40u);
    EXPECT_EQ(maxName, 5u);
    EXPECT_EQ(maxData, 4u);
    RegCloseKey(k);
}

TEST_F(Registry, QueryAndEnumerationReportSizes)
{
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Sizes");
    ASSERT_EQ(SetString(key, L"", L""), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, L"Text", L"héllo"), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // A null name means the default value, stored above under the empty name. Without a buffer the
    // call only reports type and size.
    ASSERT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 2u); // the empty string is its terminator
    EXPECT_EQ(type, REG_SZ);
    BYTE small[4];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key, L"Text", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    // Five characters and the terminator take 6 x 2 = 12 bytes; the size needed is reported
    // although the buffer is too small.
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(RegQueryValueExW(key, L"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    wchar_t name[3];
    DWORD length = 3;
    // Index 1 is "Text", which needs five places with the terminator. Index 2 lies past the two
    // values, and that is reported instead of the small buffer.
    EXPECT_EQ(RegEnumValueW(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    length = 3;
    EXPECT_EQ(RegEnumValueW(key, 2, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegDeleteValueW(key, L"text"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, L"text"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(Registry, HandlesAndAccessAreChecked)
{
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\A\\B");
    HKEY reader = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\A\\B", 0, KEY_READ, &reader), ERROR_SUCCESS);
    const DWORD one = 1;
    // The right to write is fixed when the handle is opened, here with KEY_READ only.
    EXPECT_EQ(RegSetValueExW(reader, L"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_ACCESS_DENIED);

    // A key with subkeys is not deleted; once empty it is, and open handles see it gone.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\A"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\A\\B"), ERROR_SUCCESS);
    // The handle outlives its key: a write reports the deletion, but the handle still has to be
    // closed, and just once.
    EXPECT_EQ(RegSetValueExW(key, L"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExW(reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x12345)), L"x", nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    RegCloseKey(reader);
    // A whole root is never deleted.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L""), ERROR_ACCESS_DENIED);
}

TEST_F(Registry, HandlesFollowChangesAndEnumerateInAnyOrder)
{
    for (const wchar_t* name : {L"Software\\E\\c", L"Software\\E\\a", L"Software\\E\\b"})
        RegCloseKey(Create(HKEY_CURRENT_USER, name));
    HKEY list = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\E", 0, KEY_READ, &list), ERROR_SUCCESS);
    // An error is turned into its number in angle brackets; 259 is ERROR_NO_MORE_ITEMS.
    auto nameAt = [&](DWORD index)
    {
        wchar_t name[16];
        DWORD length = 16;
        const LONG r = RegEnumKeyExW(list, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        return r == ERROR_SUCCESS ? std::wstring(name, length) : L"<" + std::to_wstring(r) + L">";
    };
    // Forward, backward and skipping, and after keys came and went between two calls.
    const std::pair<std::function<void()>, std::vector<std::pair<DWORD, std::wstring>>> steps[] = {
        {[] {}, {{0, L"a"}, {1, L"b"}, {2, L"c"}, {3, L"<259>"}, {1, L"b"}, {0, L"a"}, {2, L"c"}}},
        {[&] { RegCloseKey(Create(HKEY_CURRENT_USER, L"Software\\E\\aa")); },
         {{1, L"aa"}, {2, L"b"}, {3, L"c"}}},
        {[] { ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\E\\b"), ERROR_SUCCESS); },
         {{2, L"c"}, {3, L"<259>"}, {0, L"a"}}},
    };
    for (const auto& [change, expected] : steps)
    {
        // Starts an enumeration before the change, so that the change falls between two calls on
        // the same handle. The steps build on each other: with aa added the keys are a, aa, b, c,
        // and once b is gone index 2 is c and index 3 is past the end.
        nameAt(0);
        change();
        for (const auto& [index, name] : expected)
            EXPECT_EQ(nameAt(index), name) << "index " << index;
    }
    RegCloseKey(list);

    // A reading handle sees values set through another handle, and its key deleted.
    HKEY reader = nullptr, writer = Create(HKEY_CURRENT_USER, L"Software\\E\\c");
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\E\\c", 0, KEY_READ, &reader), ERROR_SUCCESS);
    // This first read comes before the value exists, so the second one fails if the handle goes on
    // using what it saw earlier.
    EXPECT_EQ(GetString(reader, L"v"), L"<missing>");
    ASSERT_EQ(SetString(writer, L"v", L"one"), ERROR_SUCCESS);
    EXPECT_EQ(GetString(reader, L"v"), L"one");
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\E\\c"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(reader, L"v", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    RegCloseKey(reader);
    RegCloseKey(writer);
}

TEST_F(Registry, AScanSeesOtherProcessesChangesOnlyFromItsStart)
{
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Scan");
    ASSERT_EQ(SetString(key, L"v", L"before"), ERROR_SUCCESS);
    // Another process changes the value while this one reads.
    auto elsewhere = [](const wchar_t* text)
    {
        // The change is made in a forked child that first drops the inherited state; the parent
        // waits for it, so the hive file has been changed when the lambda returns.
        const pid_t child = fork();
        if (child == 0)
        {
            ResetRegistryForTesting();
            HKEY k = nullptr;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Scan", 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS)
                _exit(1);
            _exit(SetString(k, L"v", text) == ERROR_SUCCESS ? 0 : 2);
        }
        int status = -1;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    };
    elsewhere(L"at the start");
    {
        // From the first read to the end of this scope, reads are answered without regard to what
        // other processes write.
        RegistryScan scan;
        // The scan's first read looks at the disk, later ones keep what it found...
        EXPECT_EQ(GetString(key, L"v"), L"at the start");
        elsewhere(L"during the scan");
        EXPECT_EQ(GetString(key, L"v"), L"at the start");
        {
            // A scan inside a scan neither looks at the disk again when it starts nor ends the
            // outer one when it goes.
            RegistryScan nested;
            EXPECT_EQ(GetString(key, L"v"), L"at the start");
        }
        EXPECT_EQ(GetString(key, L"v"), L"at the start");
        // ...but the process's own changes show at once.
        ASSERT_EQ(SetString(key, L"own", L"mine"), ERROR_SUCCESS);
        EXPECT_EQ(GetString(key, L"own"), L"mine");
    }
    elsewhere(L"after");
    EXPECT_EQ(GetString(key, L"v"), L"after");
    RegCloseKey(key);
}

TEST_F(Registry, MachineHiveIsReadOnlyUnlessItsFolderIsWritable)
{
    HKEY key = nullptr;
    // The machine folder does not exist yet, so keys can be neither created nor opened for
    // writing, while the root still opens for reading.
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"", 0, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);

    mkdir((m_dir + "/machine").c_str(), 0755);
    HKEY created = Create(HKEY_LOCAL_MACHINE, L"SYSTEM\\X");
    EXPECT_NE(created, nullptr);
    RegCloseKey(created);
}

TEST_F(Registry, DamagedHiveLoadsWhatIsSound)
{
    mkdir((m_dir + "/user").c_str(), 0700);
    // A K record holds the path of a key and its time of last write, a V record the name, type and
    // hex data of a value of the key before it. Damage is limited to the record that has it: Name
    // is sound and read as "A", while Bad, with an odd number of hex digits, is left out.
    std::ofstream(m_dir + "/user/user.reg") << "snapcrest-registry 1\n"
                                            << "K =Software\\Good =0 =\n"
                                            << "V =Name =1 =41000000\n"
                                            << "V =Bad =1 =4\n"               // odd hex
                                            << "K =Software\\Broken%4 =0 =\n" // cut escape
                                            << "V =Orphan =4 =01000000\n"
                                            << "garbage line\n"
                                            << "K =Software\\Later =x =\n"; // bad time
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Good", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(GetString(key, L"Name"), L"A");
    EXPECT_EQ(GetString(key, L"Bad"), L"<missing>");
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Later", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

namespace
{
// A key path of depth components, each the name given.
std::string DeepPath(size_t depth, const std::string& name = "a")
{
    std::string path;
    for (size_t i = 0; i < depth; ++i)
        path += (i ? "\\" : "") + name;
    return path;
}

// Puts the given records behind a sound key, Software\Kept with the value Name = "A", whose
// survival the tests check.
std::string HiveWith(const std::string& records)
{
    return "snapcrest-registry 1\nK =Software\\Kept =0 =\nV =Name =1 =41000000\n" + records;
}
} // namespace

// The reader keeps to the limits of Windows; a record beyond them is skipped, the rest kept.
TEST(RegistryHive, RecordsBeyondTheLimitsAreSkipped)
{
    // Each limit is tried with the largest size allowed and the next one: 512 and 513 levels, 255
    // and 256 characters for a key, 16383 and 16384 for a value.
    const std::string longName(255, 'n'), tooLong(256, 'n');
    const std::string longValue(16383, 'v'), tooLongValue(16384, 'v');
    const struct
    {
        const char* what;
        std::string record;
        bool kept;
    } cases[] = {
        {"512 levels", "K =" + DeepPath(512) + " =0 =\nV =x =4 =01000000\n", true},
        {"513 levels", "K =" + DeepPath(513) + " =0 =\nV =x =4 =01000000\n", false},
        {"400,000 levels", "K =" + DeepPath(400000) + " =0 =\nV =x =4 =01000000\n", false},
        {"name of 255", "K =" + longName + " =0 =\nV =x =4 =01000000\n", true},
        {"name of 256", "K =Software\\" + tooLong + " =0 =\nV =x =4 =01000000\n", false},
        {"value name of 16383", "K =Software\\Kept =0 =\nV =" + longValue + " =4 =01000000\n", true},
        {"value name of 16384", "K =Software\\Kept =0 =\nV =" + tooLongValue + " =4 =01000000\n", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto root = registry::ParseHive(HiveWith(c.record));
        const registry::Node* kept =
            root->Child(L"Software") ? root->Child(L"Software")->Child(L"Kept") : nullptr;
        ASSERT_NE(kept, nullptr);
        EXPECT_NE(const_cast<registry::Node*>(kept)->FindValue(L"Name"), nullptr);
        size_t values = 0, depth = 0;
        std::vector<const registry::Node*> pending{root.get()};
        std::vector<size_t> depths{0};
        // Walks the tree with a stack of its own instead of recursion; depths runs in step with
        // pending and holds the level of each node, the root being 0.
        while (!pending.empty())
        {
            const registry::Node* node = pending.back();
            const size_t d = depths.back();
            pending.pop_back();
            depths.pop_back();
            depth = std::max(depth, d);
            for (const auto& v : node->values)
                values += v.name != L"Name";
            for (const auto& [k, child] : node->children)
            {
                pending.push_back(child.get());
                depths.push_back(d + 1);
            }
        }
        // Every value not called Name was counted, so this is the x of the record under test. When
        // its key is skipped the x must go too and not end up under the key read before.
        EXPECT_EQ(values, c.kept ? 1u : 0u);
        EXPECT_LE(depth, registry::kMaxKeyDepth);
    }
}

// A hive of many values in one key is read in time that grows with its size, not in a scan per
// value: eight times the values take about eight times as long, far from the sixty-four times of
// a scan. Each size is read five times, the two sizes in turn, and the fastest of each counts, so
// that a loaded machine (whose slow moments fall on either) does not decide. A later value of the
// same name (in any case) still replaces the earlier one.
namespace
{
// The extra last line names v000007 again in capitals with other data, so it has to replace the
// value at index 7 rather than add one.
std::string HiveOfValues(int count)
{
    std::string text = "snapcrest-registry 1\nK =A =0 =\n";
    char line[64];
    for (int i = 0; i < count; ++i)
    {
        std::snprintf(line, sizeof line, "V =v%06d =4 =01000000\n", i);
        text += line;
    }
    return text + "V =V000007 =4 =02000000\n";
}

// The time is taken before root is destroyed, so freeing the tree is not measured.
double ParseSeconds(const std::string& text)
{
    const auto start = std::chrono::steady_clock::now();
    const auto root = registry::ParseHive(text);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

TEST(RegistryHive, ManyValuesInOneKeyAreReadInLinearTime)
{
    const std::string small = HiveOfValues(6250), large = HiveOfValues(50000);
    double fastestSmall = 1e9, fastestLarge = 1e9;
    for (int run = 0; run < 5; ++run)
    {
        fastestSmall = std::min(fastestSmall, ParseSeconds(small));
        fastestLarge = std::min(fastestLarge, ParseSeconds(large));
    }
    const double ratio = fastestLarge / fastestSmall;
    // 50000 values are eight times 6250. The bound of 24 allows three times the linear ratio and
    // is still well below the 64 of a quadratic reader.
    EXPECT_LT(ratio, 24.0) << "eight times the values took " << ratio << " times as long";
    const auto root = registry::ParseHive(large);
    const registry::Node* key = root->Child(L"a");
    ASSERT_NE(key, nullptr);
    // The replacement keeps the place of the earlier value and takes over the later spelling and
    // data, so the count stays at 50000.
    EXPECT_EQ(key->values.size(), 50000u);
    EXPECT_EQ(key->values[7].name, L"V000007");
    EXPECT_EQ(key->values[7].data, (std::vector<uint8_t>{2, 0, 0, 0}));
}

// Built in memory a tree may be deeper than any file gives: copying and freeing it must not
// take a stack frame per level.
TEST(RegistryHive, DeepTreeIsCopiedAndFreedWithoutRecursion)
{
    auto root = std::make_unique<registry::Node>();
    registry::Node* node = root.get();
    // Building with ChildOrCreate does not meet the depth limit the file reader keeps, which lets
    // the test go far past it.
    for (int i = 0; i < 200000; ++i)
        node = node->ChildOrCreate(L"k");
    node->values.push_back({L"leaf", REG_DWORD, {1, 0, 0, 0}});
    auto copy = root->Clone();
    // The original goes first, so the walk below shows that the copy owns its own nodes down to
    // the leaf.
    root.reset();
    const registry::Node* walk = copy.get();
    size_t depth = 0;
    while (!walk->children.empty())
    {
        walk = walk->children.begin()->second.get();
        ++depth;
    }
    EXPECT_EQ(depth, 200000u);
    ASSERT_EQ(walk->values.size(), 1u);
    copy.reset();
}

// An 800 KB hive holding a 400,000-level key: the first write of a process neither crashes
// nor loses the sound keys.
TEST_F(Registry, DeepKeyInTheHiveFileDoesNotStopWrites)
{
    mkdir((m_dir + "/user").c_str(), 0700);
    std::ofstream(m_dir + "/user/user.reg", std::ios::binary)
        << HiveWith("K =" + DeepPath(400000) + " =0 =\nV =x =4 =01000000\n");
    // Creating the key is the first change, so the file with the deep record has to be read and
    // written out anew.
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\New");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(SetString(key, L"v", L"1"), ERROR_SUCCESS);
    RegCloseKey(key);
    ResetRegistryForTesting();
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Kept", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(GetString(key, L"Name"), L"A");
    RegCloseKey(key);
    // The deep record alone is about 800,000 characters long; a file this small shows that it was
    // not written back.
    EXPECT_LT(ReadFile(m_dir + "/user/user.reg").size(), 1000u);
}

// What could not be created within the limits is refused, so every key written reads back.
TEST_F(Registry, KeysAndNamesBeyondTheLimitsAreRefused)
{
    HKEY key = nullptr;
    // 512 levels are the most a path can have. The limit counts from the root: b below the deepest
    // key would be level 513 and is refused although its own path is short.
    const std::wstring deep = WideFromUtf8(DeepPath(512)), tooDeep = WideFromUtf8(DeepPath(513));
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, deep.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    HKEY below = nullptr;
    EXPECT_EQ(RegCreateKeyExW(key, L"b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &below, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, tooDeep.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &below, nullptr),
              ERROR_INVALID_PARAMETER);
    const std::wstring tooLong(256, L'n');
    EXPECT_EQ(RegCreateKeyExW(key, tooLong.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &below, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetString(key, std::wstring(16384, L'v').c_str(), L"x"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetString(key, std::wstring(16383, L'v').c_str(), L"x"), ERROR_SUCCESS);
    RegCloseKey(key);
    // After the reset both the deepest key and the longest value name have to come back from the
    // file.
    ResetRegistryForTesting();
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, deep.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(GetString(key, std::wstring(16383, L'v').c_str()), L"x");
    RegCloseKey(key);
}

// A hive that cannot be read is never replaced: writes fail and the file stays as it was.
// A process that stopped while it held the hive's lock makes a change fail in bounded time,
// the hive unchanged; once the lock is free the change goes through.
TEST_F(Registry, ALockHeldByAStoppedProcessFailsTheChangeInTime)
{
    // These writes also leave the lock file behind, which the open below expects to exist.
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Held");
    ASSERT_EQ(SetString(key, L"v", L"before"), ERROR_SUCCESS);
    const std::string hive = m_dir + "/user/user.reg";
    const std::string before = ReadFile(hive);
    // flock conflicts between open files, even within one process: this one stands for the
    // other process.
    const int holder = open((hive + ".lock").c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SetString(key, L"v", L"after"), static_cast<LONG>(ERROR_TIMEOUT));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The change waits for the lock for about two seconds before it gives up; the upper bound
    // leaves room for a slow machine.
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_EQ(ReadFile(hive), before);
    // Closing the only descriptor releases the lock, and the same key handle can then write.
    close(holder);
    EXPECT_EQ(SetString(key, L"v", L"after"), ERROR_SUCCESS);
    EXPECT_EQ(GetString(key, L"v"), L"after");
    RegCloseKey(key);
}

TEST_F(Registry, HiveThatCannotBeReadIsNeverReplaced)
{
    const std::string hive = m_dir + "/user/user.reg";
    const std::string sound = HiveWith("");
    // make puts something unreadable in the hive's place, and check proves that it is still there
    // afterwards.
    const struct
    {
        const char* what;
        std::function<void()> make;
        std::function<void()> check;
    } cases[] = {
        {"over the size limit",
         [&]
         {
             std::ofstream(hive, std::ios::binary) << sound;
             // One byte over 64 MiB. The sound text at the front lets check tell whether the
             // beginning of the file was touched.
             ASSERT_EQ(truncate(hive.c_str(), (64 << 20) + 1), 0); // sparse: costs no disk
         },
         [&]
         {
             struct stat st;
             ASSERT_EQ(stat(hive.c_str(), &st), 0);
             EXPECT_EQ(st.st_size, (64 << 20) + 1);
             std::ifstream in(hive, std::ios::binary);
             std::string head(sound.size(), '\0');
             in.read(head.data(), static_cast<std::streamsize>(head.size()));
             EXPECT_EQ(head, sound);
         }},
        {"a socket", [&] { ASSERT_EQ(mknod(hive.c_str(), S_IFSOCK | 0600, 0), 0); },
         [&]
         {
             struct stat st;
             ASSERT_EQ(lstat(hive.c_str(), &st), 0);
             EXPECT_TRUE(S_ISSOCK(st.st_mode));
         }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(hive.c_str(), 0600), 0); },
         [&]
         {
             struct stat st;
             // Opening a FIFO that has no writer normally blocks, so this case also shows that the
             // reader does not hang on one.
             ASSERT_EQ(lstat(hive.c_str(), &st), 0);
             EXPECT_TRUE(S_ISFIFO(st.st_mode));
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetRegistryForTesting();
        std::system(("rm -rf '" + m_dir + "/user'").c_str());
        mkdir((m_dir + "/user").c_str(), 0700);
        c.make();
        HKEY key = nullptr;
        EXPECT_NE(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        // Opening works although the file cannot be read, since Software is there without it; the
        // attempt to store something is what fails.
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        EXPECT_EQ(SetString(key, L"v", L"1"), static_cast<LONG>(ERROR_CANTREAD));
        RegCloseKey(key);
        c.check();
    }
}

TEST_F(Registry, UnreadableHiveIsNeverReplaced)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not stop root from reading";
    mkdir((m_dir + "/user").c_str(), 0700);
    const std::string hive = m_dir + "/user/user.reg";
    std::ofstream(hive, std::ios::binary) << HiveWith("");
    chmod(hive.c_str(), 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // Missing permission is reported as such, unlike the ERROR_CANTREAD for a file of the wrong
    // size or kind.
    EXPECT_EQ(SetString(key, L"v", L"1"), static_cast<LONG>(ERROR_ACCESS_DENIED));
    RegCloseKey(key);
    chmod(hive.c_str(), 0600);
    EXPECT_EQ(ReadFile(hive), HiveWith(""));
}

// One 33 MB value would make a 66 MB hive, which no reader would take back: it is refused
// and the hive stays as it was.
TEST_F(Registry, ValueThatWouldPassTheHiveLimitIsRefused)
{
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Big");
    ASSERT_EQ(SetString(key, L"small", L"kept"), ERROR_SUCCESS);
    const std::string before = ReadFile(m_dir + "/user/user.reg");
    // The file stores each byte as two hex digits, so 33 MiB become 66 MiB and pass the limit of
    // 64 MiB.
    const std::vector<BYTE> big(33u << 20, 0x5A);
    EXPECT_EQ(RegSetValueExW(key, L"big", 0, REG_BINARY, big.data(), static_cast<DWORD>(big.size())),
              static_cast<LONG>(ERROR_NOT_ENOUGH_QUOTA));
    EXPECT_EQ(ReadFile(m_dir + "/user/user.reg"), before);
    DWORD size = 0;
    // The refused value must not linger in memory either, or this process would see something the
    // file does not hold.
    EXPECT_EQ(RegQueryValueExW(key, L"big", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetString(key, L"small"), L"kept");
    RegCloseKey(key);
}

TEST(RegistryHive, FileFormIsExact)
{
    // Names are written as UTF-8 with percent escapes: a space is %20, the percent sign %25 and é
    // %C3%A9. With spaces escaped, the " =" between fields cannot occur in a name. The root has a
    // record too, with an empty path, and each parent comes before its child.
    registry::Node root;
    registry::Node* key = root.ChildOrCreate(L"Soft ware")->ChildOrCreate(L"K%");
    key->lastWrite = 42;
    key->values.push_back({L"", REG_SZ, {0x41, 0, 0, 0}});
    key->values.push_back({L"n\u00E9", REG_DWORD, {1, 2, 3, 4}});
    const std::string text = registry::SerializeHive(root);
    EXPECT_EQ(text, "snapcrest-registry 1\n"
                    "K = =0 =\n"
                    "K =Soft%20ware =0 =\n"
                    "K =Soft%20ware\\K%25 =42 =\n"
                    "V = =1 =41000000\n"
                    "V =n%C3%A9 =4 =01020304\n");
    EXPECT_EQ(registry::SerializeHive(*registry::ParseHive(text)), text);
}

TEST_F(Registry, RunValuesAreAutostartEntries)
{
    HKEY run = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                            KEY_READ | KEY_WRITE, &run),
              ERROR_SUCCESS);
    const std::wstring command = L"\"/opt/My Apps/snapcrest\" -i \"/home/u/100% $(x).png\"";
    ASSERT_EQ(SetString(run, L"Snapcrest", command), ERROR_SUCCESS);

    const std::string file = m_dir + "/config/autostart/snapcrest-run-snapcrest.desktop";
    const std::string text = ReadFile(file);
    // In an Exec line % starts a field code and is doubled. The $ needs a backslash inside quotes,
    // and that backslash is itself escaped in the file, so two of them stand before it.
    EXPECT_NE(text.find("\nExec=\"/opt/My Apps/snapcrest\" -i \"/home/u/100%% \\\\$(x).png\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
    // A log-in skips the entry once the program has gone.
    EXPECT_NE(text.find("\nTryExec=/opt/My Apps/snapcrest\n"), std::string::npos) << text;

    // Comes back exactly as it was set, without the escapes of the Exec line.
    EXPECT_EQ(GetString(run, L"SNAPCREST"), command);
    wchar_t name[64];
    DWORD length = 64;
    ASSERT_EQ(RegEnumValueW(run, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(name, length), L"Snapcrest");

    // Somebody else's autostart file is not one of our values.
    std::ofstream(m_dir + "/config/autostart/other.desktop") << "[Desktop Entry]\nExec=other\n";
    length = 64;
    EXPECT_EQ(RegEnumValueW(run, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    EXPECT_EQ(RegDeleteValueW(run, L"Snapcrest"), ERROR_SUCCESS);
    // Deleting the value deletes its file and leaves the foreign one in place; the Run key itself
    // cannot be deleted.
    EXPECT_NE(access(file.c_str(), F_OK), 0);
    EXPECT_EQ(access((m_dir + "/config/autostart/other.desktop").c_str(), F_OK), 0);
    EXPECT_EQ(RegDeleteValueW(run, L"Snapcrest"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
              ERROR_ACCESS_DENIED);
    RegCloseKey(run);
}

// Names that differ in more than letter case are values of their own, whatever characters
// they hold; a file written under the earlier reduced name is still read and replaced.
TEST_F(Registry, RunValueNamesKeepTheirOwnFiles)
{
    HKEY run = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                            KEY_READ | KEY_WRITE, &run),
              ERROR_SUCCESS);
    const struct
    {
        const wchar_t* name;
        const wchar_t* command;
    } values[] = {{L"A B", L"/bin/first"},
                  {L"a_b", L"/bin/second"},
                  {L"a/b", L"/bin/third"},
                  {L"\u00C4 b", L"/bin/fourth"}};
    // All four are set before one is read back, so two names sharing a file would show as a wrong
    // command.
    for (const auto& v : values)
        ASSERT_EQ(SetString(run, v.name, v.command), ERROR_SUCCESS) << v.name;
    for (const auto& v : values)
        EXPECT_EQ(GetString(run, v.name), v.command) << v.name;
    EXPECT_EQ(GetString(run, L"a b"), L"/bin/first") << "letter case still does not count";
    EXPECT_EQ(GetString(run, L"\u00E4 B"), L"/bin/fourth");
    DWORD count = 0;
    ASSERT_EQ(RegQueryInfoKeyW(run, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(count, 4u);
    // A space becomes _20 and the underscore, which starts such an escape, becomes _5f, so "A B"
    // and "a_b" cannot meet in one file. Letters are written in lower case.
    EXPECT_EQ(autostart::FileNameFor(L"A B"), L"snapcrest-run-a_20b.desktop");
    EXPECT_EQ(autostart::FileNameFor(L"a_b"), L"snapcrest-run-a_5fb.desktop");
    EXPECT_EQ(RegDeleteValueW(run, L"a_b"), ERROR_SUCCESS);
    EXPECT_EQ(GetString(run, L"A B"), L"/bin/first");

    // An entry of the earlier form, where every other character became "_".
    const std::string old = m_dir + "/config/autostart/snapcrest-run-old_name.desktop";
    std::ofstream(old) << "[Desktop Entry]\nType=Application\nExec=/bin/old\n"
                          "X-Snapcrest-RunValue=Old Name\nX-Snapcrest-RunCommand=/bin/old\n";
    EXPECT_EQ(GetString(run, L"Old Name"), L"/bin/old");
    ASSERT_EQ(SetString(run, L"old name", L"/bin/new"), ERROR_SUCCESS);
    EXPECT_NE(access(old.c_str(), F_OK), 0) << "replaced by the entry under the new file name";
    EXPECT_EQ(GetString(run, L"Old Name"), L"/bin/new");
    // Puts the old file back beside the new one. Deleting has to remove both, or the old command
    // would come back to life once the new file is gone.
    std::ofstream(old) << "[Desktop Entry]\nX-Snapcrest-RunValue=Old Name\nX-Snapcrest-RunCommand=/bin/old\n";
    EXPECT_EQ(RegDeleteValueW(run, L"Old Name"), ERROR_SUCCESS);
    EXPECT_EQ(GetString(run, L"Old Name"), L"<missing>") << "both files are gone";
    EXPECT_NE(access(old.c_str(), F_OK), 0);
    RegCloseKey(run);
}

TEST(Registry_, ConnectIsLocalOnly)
{
    HKEY result = nullptr;
    // A null name and the computer's own name both mean this machine; for the null name the
    // predefined root itself is handed back. The name of a host that does not exist is refused.
    EXPECT_EQ(RegConnectRegistryW(nullptr, HKEY_LOCAL_MACHINE, &result), ERROR_SUCCESS);
    EXPECT_EQ(result, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(RegConnectRegistryW(L"\\\\no-such-host-here", HKEY_LOCAL_MACHINE, &result), ERROR_BAD_NETPATH);
    wchar_t host[256];
    DWORD size = 256;
    ASSERT_TRUE(GetComputerNameW(host, &size));
    EXPECT_EQ(RegConnectRegistryW(host, HKEY_USERS, &result), ERROR_SUCCESS);
}
