/*
 * Writes small INI files byte by byte, reads and changes them through the private-profile calls,
 * and compares values, return counts, last errors and, after a write, the exact bytes of the file.
 * The fixture's Write lays down the input and returns its wide path, which Read or a direct call
 * then takes. The rules for reading and for writing each have a table of cases, so a new rule can
 * be a new row. The last error is looked at straight after the call it belongs to, since a later
 * call may replace it.
 */
#include "platform/win32/headless/Profile.h"

#include "platform/win32/headless/Path.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace snap;

namespace
{
class Profile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/snapini.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_dir = templ;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    // The length comes from the string, so zero bytes in UTF-16 text are written too. The
    // temporary stream is closed when its statement ends, before the path is handed back.
    std::wstring Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(m_dir + "/" + name, std::ios::binary) << bytes;
        return PathFromNative(m_dir + "/" + name);
    }
    // The default "none" stands for a key that was not found, which an empty value must not be
    // confused with. Also checks that the count returned leaves out the terminator.
    static std::wstring Read(const std::wstring& file, const wchar_t* section, const wchar_t* key,
                             const wchar_t* def = L"none", DWORD size = 260)
    {
        std::vector<wchar_t> buf(size);
        const DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, file.c_str());
        EXPECT_EQ(n, std::wcslen(buf.data()));
        return buf.data();
    }
    std::string m_dir;
};
} // namespace

TEST_F(Profile, ReadsValuesByTheIniRules)
{
    // Blanks around names and values go, but those inside quotes stay, and quote marks are removed
    // only as a pair. Of two keys or two sections with the same name the first counts: the URL
    // comes from the first ProductURL line, and Later is not found although the second
    // ProductInformation section holds it.
    const std::wstring file = Write("config.dat", "; shipped with the product\r\n"
                                                  "orphan=before any section\r\n"
                                                  "[Other]\r\n"
                                                  "ProductURL=wrong section\r\n"
                                                  "  [ ProductInformation ]  \r\n"
                                                  "ProductURL = https://example.org/snapcrest  \r\n"
                                                  "SupportEmail=\"  support@example.org \"\r\n"
                                                  "Quoted='single'\r\n"
                                                  "Unbalanced=\"open\r\n"
                                                  "Empty=\r\n"
                                                  "productURL=second of the name\r\n"
                                                  ";Commented=yes\r\n"
                                                  "NoEquals\r\n"
                                                  "[ProductInformation]\r\n"
                                                  "Later=second section of the name\r\n");
    struct Case
    {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* expected;
    } cases[] = {
        {L"ProductInformation", L"ProductURL", L"https://example.org/snapcrest"},
        {L"productinformation", L"PRODUCTURL", L"https://example.org/snapcrest"},
        {L"ProductInformation", L"SupportEmail", L"  support@example.org "},
        {L"ProductInformation", L"Quoted", L"single"},
        {L"ProductInformation", L"Unbalanced", L"\"open"},
        {L"ProductInformation", L"Empty", L""},
        {L"ProductInformation", L"Commented", L"none"},
        {L"ProductInformation", L"NoEquals", L"none"},
        {L"ProductInformation", L"Later", L"none"},
        {L"ProductInformation", L"orphan", L"none"},
        {L"Other", L"ProductURL", L"wrong section"},
        {L"Missing", L"ProductURL", L"none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(file, c.section, c.key), c.expected) << c.section << L"/" << c.key;
}

TEST_F(Profile, DefaultsAndLastError)
{
    const std::wstring file = Write("a.ini", "[S]\nK=v\n");
    wchar_t buf[16];
    EXPECT_EQ(GetPrivateProfileStringW(L"S", L"K", L"d", buf, 16, file.c_str()), 1u);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    // The default loses its trailing blanks: nine characters go in and seven are returned.
    EXPECT_EQ(GetPrivateProfileStringW(L"S", L"X", L"default  ", buf, 16, file.c_str()), 7u);
    EXPECT_STREQ(buf, L"default");
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(GetPrivateProfileStringW(L"S", L"K", nullptr, buf, 16, (file + L".missing").c_str()), 0u);
    EXPECT_STREQ(buf, L"");
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // A null section, which on Windows lists the section names, is not supported here and gives 0,
    // not the length of the default.
    EXPECT_EQ(GetPrivateProfileStringW(nullptr, L"K", L"d", buf, 16, file.c_str()), 0u);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST_F(Profile, LongValueIsCutToTheBuffer)
{
    const std::wstring file = Write("long.ini", "[S]\nK=" + std::string(300, 'x') + "\n");
    wchar_t buf[260];
    // Of 300 characters 259 fit, with the last place kept for the terminator.
    EXPECT_EQ(GetPrivateProfileStringW(L"S", L"K", L"", buf, 260, file.c_str()), 259u);
    EXPECT_EQ(std::wstring(buf), std::wstring(259, L'x'));
}

TEST_F(Profile, EncodingsOfTheFile)
{
    // UTF-16LE with its byte-order mark, as Windows tools write Unicode INI files.
    std::string utf16 = "\xFF\xFE";
    // Adding a zero byte to each character gives UTF-16LE because all of them are below U+0100.
    // The literal is split before the e, which would otherwise be read as part of the hex escape
    // \xDF.
    for (char c : std::string("[S]\r\nName=Gr\xFC\xDF"
                              "e\r\n"))
    {
        utf16 += c;
        utf16 += '\0';
    }
    EXPECT_EQ(Read(Write("u16.ini", utf16), L"S", L"Name"), L"Gr\u00FC\u00DFe");
    EXPECT_EQ(Read(Write("u8bom.ini", "\xEF\xBB\xBF[S]\nName=Gr\xC3\xBC\xC3\x9F"
                                      "e\n"),
                   L"S", L"Name"),
              L"Gr\u00FC\u00DFe");
    EXPECT_EQ(Read(Write("u8.ini", "[S]\nName=\xC3\xA9t\xC3\xA9\n"), L"S", L"Name"), L"\u00E9t\u00E9");
}

TEST_F(Profile, OversizedFileReadsAsMissing)
{
    // The key stands at the very start, yet a file of 8 + 1048577 bytes is over 1 MiB and is
    // refused as a whole.
    const std::wstring file = Write("big.ini", "[S]\nK=v\n" + std::string((1 << 20) + 1, ';'));
    EXPECT_EQ(Read(file, L"S", L"K"), L"none");
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST_F(Profile, WritingChangesOnlyTheKeyAndEndsLinesWithCrLf)
{
    struct Case
    {
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    };
    // In the third row the new key lands behind x=1, before the empty line that ends the section.
    // A replaced line takes the caller's spelling: " K = old " becomes "k=new", while the second k
    // stays. Removing a key that is not there succeeds and, as the last row shows, adds no
    // section.
    const Case cases[] = {
        // A missing file, a missing section, a missing key, a key to replace.
        {nullptr, "S", "k", "1", "[S]\r\nk=1\r\n"},
        {"[A]\nx=1\n", "S", "k", "1", "[A]\r\nx=1\r\n[S]\r\nk=1\r\n"},
        {"[S]\nx=1\n\n[T]\ny=2\n", "s", "k", "v", "[S]\r\nx=1\r\nk=v\r\n\r\n[T]\r\ny=2\r\n"},
        {"; c\r\n[S]\r\n K = old \r\nk=second\r\n", "S", "k", "new", "; c\r\n[S]\r\nk=new\r\nk=second\r\n"},
        // Only the first section of the name counts; a comment is never a key.
        {"[S]\n;k=c\n[S]\nk=2\n", "S", "k", "1", "[S]\r\n;k=c\r\nk=1\r\n[S]\r\nk=2\r\n"},
        // A null value removes the key, a null key the section.
        {"[S]\nk=1\nj=2\n", "S", "k", nullptr, "[S]\r\nj=2\r\n"},
        {"[A]\na=1\n[S]\nk=1\n[B]\nb=1\n", "S", nullptr, nullptr, "[A]\r\na=1\r\n[B]\r\nb=1\r\n"},
        {"[A]\na=1\n", "S", "k", nullptr, "[A]\r\na=1\r\n"},
    };
    for (const auto& c : cases)
    {
        const std::string path = m_dir + "/w.ini";
        // Each row starts without the file the row before left, whatever the order of the rows.
        std::remove(path.c_str());
        if (c.before)
            Write("w.ini", c.before);
        ASSERT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, path.c_str())) << c.after;
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text, c.after) << (c.before ? c.before : "(no file)");
    }
}

TEST_F(Profile, WritingKeepsTheEncodingAndFailsWithoutTouchingTheFile)
{
    // UTF-16LE with its mark stays UTF-16LE; the value is read back as written.
    const std::wstring wide = Write("wide.ini", std::string("\xFF\xFE[\0S\0]\0\r\0\n\0", 12));
    const std::string widePath = NativePath(wide);
    ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "\xC3\xA4", widePath.c_str()));
    std::ifstream in(widePath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The old 12 bytes come first, then ten for k, =, the value and the line end; the UTF-8 bytes
    // C3 A4 have become the one unit E4 00.
    EXPECT_EQ(bytes, std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xE4\0\r\0\n\0", 22));
    EXPECT_EQ(Read(wide, L"S", L"k"), L"\u00e4");

    // A file over 1 MiB is not rewritten.
    const std::string big(1100000, 'x');
    const std::wstring large = Write("large.ini", big);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", NativePath(large).c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    std::ifstream again(NativePath(large), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}).size(), big.size());

    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", (m_dir + "/missing/folder.ini").c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", (m_dir + "/x.ini").c_str()));
}
