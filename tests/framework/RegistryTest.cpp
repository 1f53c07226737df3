/*
 * Tests a registry wrapper against a registry stored in a file, with a new temporary folder for
 * each test. Keys are created under HKEY_CURRENT_USER and then read, listed or deleted, through
 * the same object or a second one. The root has to be set before a key is opened. The counts and
 * lengths in the object's fields are a snapshot taken when a key is opened or queried, and
 * creating a key leaves them at zero.
 */
#include "framework/Registry.h"

#include "platform/win32/headless/TextConv.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace
{
class CRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // chose.
        char templ[] = "/tmp/snapcreg.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_dir = templ;
        // The variable is set before the reset, so the registry starts afresh with this test's
        // file and not with what an earlier test used.
        setenv("SNAPCREST_USER_REGISTRY", (m_dir + "/user.reg").c_str(), 1);
        snap::ResetRegistryForTesting();
    }
    void TearDown() override
    {
        snap::ResetRegistryForTesting();
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    std::string m_dir;
};

// The caller owns the returned object: it is deleted at once where just the key's existence
// matters, or held in a unique_ptr. The root is set before the key is created so that it lands in
// the user's branch.
CRegistry* UserKey(const wchar_t* path)
{
    auto* reg = new CRegistry;
    reg->m_hRoot = HKEY_CURRENT_USER;
    EXPECT_TRUE(reg->CreateKey(path));
    return reg;
}
} // namespace

TEST_F(CRegistryTest, OpenWithoutRootUsesClassesRoot)
{
    delete UserKey(L"Software\\Only\\In\\User");
    CRegistry reg;
    EXPECT_FALSE(reg.Open(L"Software\\Only\\In\\User"));
    // The failed Open leaves its fallback root in the object, so the root must be set again before
    // the next attempt.
    EXPECT_EQ(reg.m_hRoot, HKEY_CLASSES_ROOT);
    EXPECT_EQ(reg.GetLastErrorCode(), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    reg.m_hRoot = HKEY_CURRENT_USER;
    EXPECT_TRUE(reg.Open(L"Software\\Only\\In\\User"));
}

TEST_F(CRegistryTest, FinalBackslashOpensTheSameKey)
{
    std::unique_ptr<CRegistry> writer(UserKey(L"Software\\VarnelDocuments\\Snapcrest"));
    ASSERT_TRUE(writer->SetStringValue(L"LogPath", L"/tmp/log.txt"));
    CRegistry reg;
    reg.m_hRoot = HKEY_CURRENT_USER;
    ASSERT_TRUE(reg.Open(L"Software\\VarnelDocuments\\Snapcrest\\"));
    EXPECT_EQ(reg.GetKeyName(), L"Software\\VarnelDocuments\\Snapcrest");
    CString value;
    EXPECT_TRUE(reg.GetStringValue(L"LogPath", value));
    EXPECT_EQ(value, L"/tmp/log.txt");
    EXPECT_EQ(reg.m_valueCount, 1u);
    // The text has 12 characters; with its terminator that is 13 units of two bytes, 26 in all,
    // whatever the size of wchar_t.
    EXPECT_EQ(reg.m_maxValueDataLength, 26u);
}

TEST_F(CRegistryTest, StringValues)
{
    std::unique_ptr<CRegistry> reg(UserKey(L"Software\\Strings"));
    ASSERT_TRUE(reg->SetStringValue(L"Empty", L""));
    DWORD type = 0, size = 64;
    BYTE buf[64];
    ASSERT_TRUE(reg->QueryValue(L"Empty", type, buf, size));
    // Empty text is stored as its two-byte terminator and not as zero bytes.
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(type, REG_SZ);

    CString out(L"stale");
    EXPECT_FALSE(reg->GetStringValue(L"Missing", out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(reg->GetLastErrorCode(), static_cast<LONG>(ERROR_FILE_NOT_FOUND));

    // A number is not a string, and a string without its terminator ends at the byte count.
    ASSERT_TRUE(reg->SetDwordValue(L"Number", 0x00410041));
    out = L"stale";
    EXPECT_FALSE(reg->GetStringValue(L"Number", out));
    EXPECT_TRUE(out.IsEmpty());
    const BYTE unterminated[] = {'a', 0, 'b', 0};
    ASSERT_TRUE(reg->SetValueRaw(L"Cut", REG_SZ, unterminated, 4));
    EXPECT_TRUE(reg->GetStringValue(L"Cut", out));
    EXPECT_EQ(out, L"ab");

    EXPECT_FALSE(reg->GetStringValue(nullptr, out));
    // 87 is ERROR_INVALID_PARAMETER: a null name is refused for reading and writing, and does not
    // mean the key's default value.
    EXPECT_EQ(reg->GetLastErrorCode(), 87);
    EXPECT_FALSE(reg->SetValue(nullptr, L"x"));
    EXPECT_EQ(reg->GetLastErrorCode(), 87);
}

TEST_F(CRegistryTest, MultiStringsAreExactAndBounded)
{
    std::unique_ptr<CRegistry> reg(UserKey(L"Software\\Multi"));
    ASSERT_TRUE(reg->SetMultiStringValue(L"List", {L"a", L"bc"}));
    DWORD type = 0, size = 64;
    BYTE buf[64];
    ASSERT_TRUE(reg->QueryValue(L"List", type, buf, size));
    // Each string has its own terminator and one more ends the list: 4 + 6 + 2 = 12 bytes.
    const std::vector<BYTE> expected{'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<BYTE>(buf, buf + size), expected);

    // Without the final empty string the list still ends at the data's end.
    const BYTE open[] = {'x', 0, 0, 0, 'y', 0};
    ASSERT_TRUE(reg->SetValueRaw(L"Open", REG_MULTI_SZ, open, sizeof open));
    std::vector<CString> values;
    ASSERT_TRUE(reg->GetMultiStringValue(L"Open", values));
    EXPECT_EQ(values, (std::vector<CString>{L"x", L"y"}));
    ASSERT_TRUE(reg->GetValue(L"List", values));
    EXPECT_EQ(values, (std::vector<CString>{L"a", L"bc"}));
}

// A key made by CreateKey has no statistics read; the value reads still give its bytes.
TEST_F(CRegistryTest, ValuesReadBackOnAKeyJustCreated)
{
    std::unique_ptr<CRegistry> reg(UserKey(L"Software\\Fresh"));
    // With a recorded length of zero, a read cannot size its buffer from this field and has to
    // find the size of the value itself.
    ASSERT_EQ(reg->m_maxValueDataLength, 0u);
    const std::vector<BYTE> bytes{1, 2, 0, 255, 7};
    ASSERT_TRUE(reg->SetBinaryValue(L"Bytes", bytes));
    ASSERT_TRUE(reg->SetMultiStringValue(L"List", {L"one", L"two words"}));
    ASSERT_TRUE(reg->SetBinaryValue(L"Nothing", {}));

    std::vector<BYTE> readBytes{9};
    EXPECT_TRUE(reg->GetBinaryValue(L"Bytes", readBytes));
    EXPECT_EQ(readBytes, bytes);
    // A value of zero bytes is a success, and it empties the vector that still held the five bytes
    // read before.
    EXPECT_TRUE(reg->GetValue(L"Nothing", readBytes));
    EXPECT_TRUE(readBytes.empty());
    std::vector<CString> strings;
    EXPECT_TRUE(reg->GetMultiStringValue(L"List", strings));
    EXPECT_EQ(strings, (std::vector<CString>{L"one", L"two words"}));

    // A value that grew after the statistics were read is read whole as well.
    ASSERT_TRUE(reg->QueryInfo());
    // At the time of the query the longest value was List: 4 + 10 + 1 units of two bytes, 30
    // bytes. A buffer of that size would not hold these 300.
    const std::vector<BYTE> longer(300, 0x5A);
    ASSERT_TRUE(reg->SetBinaryValue(L"Bytes", longer));
    EXPECT_TRUE(reg->GetBinaryValue(L"Bytes", readBytes));
    EXPECT_EQ(readBytes, longer);

    readBytes = {9};
    EXPECT_FALSE(reg->GetBinaryValue(L"Missing", readBytes));
    EXPECT_EQ(reg->GetLastErrorCode(), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    // A failed binary read leaves the caller's vector as it was, whereas GetStringValue empties
    // its output.
    EXPECT_EQ(readBytes, std::vector<BYTE>{9});
    EXPECT_FALSE(reg->GetMultiStringValue(L"Bytes", strings)) << "not a string list";
    EXPECT_EQ(reg->GetLastErrorCode(), static_cast<LONG>(ERROR_INVALID_DATA));
}

TEST_F(CRegistryTest, EnumerationEndsWithNoMoreItems)
{
    delete UserKey(L"Software\\Enum\\One");
    delete UserKey(L"Software\\Enum\\Two");
    CRegistry reg;
    reg.m_hRoot = HKEY_CURRENT_USER;
    ASSERT_TRUE(reg.Open(L"Software\\Enum"));
    EXPECT_EQ(reg.m_subKeyCount, 2u);
    CString name;
    EXPECT_TRUE(reg.EnumKey(0, name));
    EXPECT_EQ(name, L"One");
    EXPECT_TRUE(reg.EnumKey(1, name));
    EXPECT_FALSE(reg.EnumKey(2, name));
    // 259 is ERROR_NO_MORE_ITEMS, the normal end of a listing; a loop over subkeys should treat
    // other codes as real failures.
    EXPECT_EQ(reg.GetLastErrorCode(), 259);
}

TEST_F(CRegistryTest, ConnectRules)
{
    CRegistry reg;
    EXPECT_FALSE(reg.Connect(HKEY_CURRENT_USER, L"OTHERHOST"));
    // 6 is ERROR_INVALID_HANDLE: this root cannot be reached on another computer. Without a
    // computer name, Connect uses the local registry.
    EXPECT_EQ(reg.GetLastErrorCode(), 6);
    ASSERT_TRUE(reg.Connect(HKEY_LOCAL_MACHINE));
    EXPECT_EQ(reg.GetRootName(), L"HKEY_LOCAL_MACHINE");
    EXPECT_FALSE(reg.GetComputerName().IsEmpty());
    EXPECT_EQ(CRegistry::RootFromName(L"HKEY_DYN_DATA"), HKEY_DYN_DATA);
    // A root name the lookup does not know gives null.
    EXPECT_EQ(CRegistry::RootFromName(L"HKEY_PERFORMANCE_DATA"), nullptr);
}

TEST_F(CRegistryTest, RecursiveDeleteRemovesTheBranch)
{
    // Creating a deep path also creates the keys above it. A gets two subkeys, one with a child of
    // its own, so deleting it has to go down more than one level and past the first subkey.
    delete UserKey(L"Software\\Tree\\A\\A1\\Deep");
    delete UserKey(L"Software\\Tree\\A\\A2");
    delete UserKey(L"Software\\Tree\\B");
    delete UserKey(L"Software\\Keep");

    // From a connected root, by path from the root.
    CRegistry reg;
    ASSERT_TRUE(reg.Connect(HKEY_CURRENT_USER));
    EXPECT_FALSE(reg.DeleteKey(L"Software\\Tree", false)); // has subkeys
    EXPECT_TRUE(reg.DeleteKey(L"Software\\Tree\\A", true));
    CRegistry check;
    check.m_hRoot = HKEY_CURRENT_USER;
    EXPECT_FALSE(check.Open(L"Software\\Tree\\A"));
    EXPECT_TRUE(check.Open(L"Software\\Tree\\B"));

    // Below an open key whose root was set directly.
    CRegistry below;
    below.m_hRoot = HKEY_CURRENT_USER;
    ASSERT_TRUE(below.Open(L"Software", KEY_ALL_ACCESS));
    // The path is relative to the open key, so this removes Software\\Tree and leaves its
    // neighbour Keep.
    EXPECT_TRUE(below.DeleteKey(L"Tree", true));
    EXPECT_FALSE(check.Open(L"Software\\Tree"));
    EXPECT_TRUE(check.Open(L"Software\\Keep"));

    // An empty path is refused even with the recursive flag, so it cannot stand for the whole
    // connected root.
    EXPECT_FALSE(reg.DeleteKey(L"", true));
    EXPECT_EQ(reg.GetLastErrorCode(), 87);
}
