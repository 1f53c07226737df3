// The input of the custom actions: the fields of "CustomActionData", the session's size
// protocol, the component table and the address of the feedback page.
#include "setup/ActionData.h"
#include "platform/msi/Msi.h"
#include "setup/Setwright.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using setwright::ActionFields;

namespace
{
struct SplitCase
{
    const char* text;
    ActionFields fields;
};

// Gives each test a fresh session holding no properties. Component paths and recorded messages are
// set without a session handle, so closing the session isn't relied on to drop them: TearDown
// clears both, or one test's entries could show up in the next.
class Session : public ::testing::Test
{
protected:
    void SetUp() override { m_session = snap::msi::OpenSession(); }
    void TearDown() override
    {
        MsiCloseHandle(m_session);
        snap::msi::ClearComponents();
        snap::msi::TakeMessages();
    }
    MSIHANDLE m_session = 0;
};
} // namespace

// The search for an opening parenthesis resumes after each closing one. In "(a(b)c)" the field
// opens at the first "(" and ends at the first ")", giving "a(b"; the rest, "c)", opens nothing.
// An unclosed field is dropped, and "()" is one empty field while an empty text has none.
TEST(ActionFields, SplitTakesTheTextBetweenEachOpeningAndTheNextClosingParenthesis)
{
    const SplitCase cases[] = {
        {"(a)(b)", {"a", "b"}},
        {"x(a)y(b)z", {"a", "b"}},
        {"(a)(b", {"a"}},
        {"()", {""}},
        {"(a(b)c)", {"a(b"}},
        {"", {}},
        {"no fields", {}},
        {")(a)", {"a"}},
        {"((", {}},
        {"(Acme)(Snapcrest)({6F1A-22})({C0-1})", {"Acme", "Snapcrest", "{6F1A-22}", "{C0-1}"}},
        // Multibyte characters around and inside the fields.
        {"\xC3\xA4(\xC3\xB6)(\xE2\x82\xAC)", {"\xC3\xB6", "\xE2\x82\xAC"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(setwright::SplitActionFields(c.text), c.fields) << c.text;
    // An index past the end reads as empty, so callers can ask for a field without checking the
    // count first.
    EXPECT_EQ(setwright::FieldAt({"a"}, 1), "");
}

// On the way in the size counts the whole buffer with its terminator; on the way out it is the
// text's length without it. A caller that was told 3 therefore has to come back with room for 4.
TEST_F(Session, GetPropertyFollowsTheWindowsSizeProtocol)
{
    ASSERT_TRUE(snap::msi::SetProperty(m_session, "P", "abc"));
    struct Case
    {
        DWORD size;
        UINT result;
        DWORD sizeAfter;
        const char* text;
    };
    const Case cases[] = {
        {0, ERROR_MORE_DATA, 3, "#"}, // nothing written into a buffer of size 0
        {1, ERROR_MORE_DATA, 3, ""},  {3, ERROR_MORE_DATA, 3, "ab"},
        {4, ERROR_SUCCESS, 3, "abc"}, {100, ERROR_SUCCESS, 3, "abc"},
    };
    for (const auto& c : cases)
    {
        // The "#" shows whether the call wrote at all: size 0 leaves it, size 1 replaces it with a
        // bare terminator, and size 3 yields "ab" cut short but terminated.
        char buffer[100] = "#";
        DWORD size = c.size;
        EXPECT_EQ(MsiGetPropertyA(m_session, "P", buffer, &size), c.result) << c.size;
        EXPECT_EQ(size, c.sizeAfter) << c.size;
        EXPECT_STREQ(buffer, c.text) << c.size;
    }
    DWORD size = 0;
    // A null buffer merely asks for the length and succeeds, whereas a real buffer of size 0
    // reports ERROR_MORE_DATA.
    EXPECT_EQ(MsiGetPropertyA(m_session, "P", nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);

    // Names keep their case; one never set reads as empty.
    char buffer[8] = "#";
    // The size is both input and output, so it must be set again before a call that is to use the
    // buffer.
    size = 8;
    EXPECT_EQ(MsiGetPropertyA(m_session, "p", buffer, &size), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(size, 0u);

    size = 8;
    EXPECT_EQ(MsiGetPropertyA(0, "P", buffer, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(MsiGetPropertyA(m_session + 1000, "P", buffer, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(MsiGetPropertyA(m_session, nullptr, buffer, &size), ERROR_INVALID_PARAMETER);
    // Closing a handle ends its use everywhere: reading, writing and a second close are all
    // refused.
    const MSIHANDLE closed = snap::msi::OpenSession();
    EXPECT_EQ(MsiCloseHandle(closed), ERROR_SUCCESS);
    EXPECT_EQ(MsiGetPropertyA(closed, "P", buffer, &size), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(snap::msi::SetProperty(closed, "P", "x"));
    EXPECT_EQ(MsiCloseHandle(closed), ERROR_INVALID_HANDLE);
}

TEST_F(Session, ComponentPathsAndModes)
{
    snap::msi::SetComponentPath("{ABC-1}", "{Comp-2}", "/opt/Acme/app");
    char path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    // Product and component codes match whatever their case, unlike property names.
    EXPECT_EQ(MsiGetComponentPathA("{abc-1}", "{COMP-2}", path, &size), INSTALLSTATE_LOCAL);
    EXPECT_STREQ(path, "/opt/Acme/app");
    EXPECT_EQ(size, 13u);
    // Five bytes cannot hold the path; the size still comes back as the full length, 13, from
    // which a caller can allocate.
    size = 5;
    EXPECT_EQ(MsiGetComponentPathA("{ABC-1}", "{Comp-2}", path, &size), INSTALLSTATE_MOREDATA);
    EXPECT_EQ(size, 13u);
    size = MAX_PATH;
    // An unknown component of a known product is a state of its own, apart from the null product
    // code on the next line, which is an invalid argument.
    EXPECT_EQ(MsiGetComponentPathA("{ABC-1}", "{Other}", path, &size), INSTALLSTATE_UNKNOWN);
    EXPECT_EQ(MsiGetComponentPathA(nullptr, "{Other}", path, &size), INSTALLSTATE_INVALIDARG);

    EXPECT_FALSE(MsiGetMode(m_session, MSIRUNMODE_REBOOTATEND));
    EXPECT_EQ(MsiSetMode(m_session, MSIRUNMODE_REBOOTATEND, TRUE), ERROR_SUCCESS);
    EXPECT_TRUE(MsiGetMode(m_session, MSIRUNMODE_REBOOTATEND));
    EXPECT_EQ(MsiSetMode(0, MSIRUNMODE_REBOOTATEND, TRUE), ERROR_INVALID_HANDLE);
    EXPECT_EQ(MsiSetMode(m_session, static_cast<MSIRUNMODE>(99), TRUE), ERROR_INVALID_PARAMETER);

    // A message box of an action is recorded and answered, never shown.
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", 0), 1);
    const auto messages = snap::msi::TakeMessages();
    // Asserted, since the next lines index the first message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "text");
    EXPECT_EQ(messages[0].caption, "caption");
    EXPECT_TRUE(snap::msi::TakeMessages().empty());
}

// The two readers differ in the length they accept: one has a fixed buffer, the other sizes its
// buffer to the text. Both return false for a property that was never set, although the property
// call itself reports success with an empty text in that case.
TEST_F(Session, ActionDataReadsFixedAndSized)
{
    std::string text;
    EXPECT_FALSE(setwright::ReadActionDataFixed(m_session, text)) << "not set";
    EXPECT_FALSE(setwright::ReadActionDataSized(m_session, text));
    EXPECT_FALSE(setwright::ReadActionDataFixed(0, text));
    EXPECT_FALSE(setwright::ReadActionDataSized(0, text));

    // The fixed buffer holds 2,047 bytes and the terminator; a longer text fails the read.
    const std::string fits(2047, 'x');
    snap::msi::SetProperty(m_session, "CustomActionData", fits);
    ASSERT_TRUE(setwright::ReadActionDataFixed(m_session, text));
    EXPECT_EQ(text, fits);
    // 2,048 bytes and the terminator need 2,049. The read fails instead of handing on a shortened
    // text, whose last field could be cut off.
    snap::msi::SetProperty(m_session, "CustomActionData", fits + "y");
    EXPECT_FALSE(setwright::ReadActionDataFixed(m_session, text));

    // 5,002 bytes, well beyond the fixed buffer, so this read depends on asking for the length.
    const std::string longer = "(" + std::string(5000, 'n') + ")";
    snap::msi::SetProperty(m_session, "CustomActionData", longer);
    ASSERT_TRUE(setwright::ReadActionDataSized(m_session, text));
    EXPECT_EQ(text, longer);

    snap::msi::SetProperty(m_session, "ProductName", "Snapcrest");
    EXPECT_EQ(setwright::GetMsiProperty(m_session, "ProductName"), "Snapcrest");
    // A failed read and an empty property look alike here; the caller gets no error code.
    EXPECT_EQ(setwright::GetMsiProperty(0, "ProductName"), "");
}

// The text is kept up to and including the last slash, so a file name can be appended directly,
// and "/" stays as it is.
TEST(ActionPaths, FolderOfAFileEndsWithTheSeparator)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/Acme/app.exe", "/opt/Acme/"},
        {"/opt/My Apps/bin/snapcrest", "/opt/My Apps/bin/"},
        {"/app", "/"},
        {"/", "/"},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(setwright::FolderOfFile(path), folder) << path;
    // A path that is too long gives an empty folder, not one cut somewhere in the middle.
    EXPECT_EQ(setwright::FolderOfFile("/" + std::string(300, 'a')), "") << "longer than MAX_PATH";
}

// The cut comes before the encoding and counts characters, not bytes. Thus no percent sequence or
// multibyte character is split, and the encoded name may be much longer than 49. A blank becomes
// %20, not a plus sign.
TEST(FeedbackAddress, TheNameIsCutTo49CharactersAndPercentEncoded)
{
    const std::string page = std::string(setwright::kFeedbackPage) + "?product=";
    const std::pair<std::string, std::string> cases[] = {
        {"Snapcrest", "Snapcrest"},
        {"Snapcrest 5 Pro", "Snapcrest%205%20Pro"},
        {"a\"b&c=d#e/f?g%h'i", "a%22b%26c%3Dd%23e%2Ff%3Fg%25h%27i"},
        {"-._~", "-._~"},
        {std::string(60, 'a'), std::string(49, 'a')},
        // 48 ASCII characters and a two-byte one make 49; the next is cut.
        {std::string(48, 'a') + "\xC3\xA4" + "b", std::string(48, 'a') + "%C3%A4"},
        {"", ""},
    };
    for (const auto& [name, encoded] : cases)
        EXPECT_EQ(setwright::FeedbackAddress(name), page + encoded) << name;
}
