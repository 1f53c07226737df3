// The edit controls' line messages over a text: counts, indexes and lengths with every kind of
// line break, the caret's line, lines past the end, and EM_GETLINE's sized buffer.
#include "platform/win32/EditLines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
LRESULT Ask(const std::wstring& text, UINT message, WPARAM wParam, size_t caret = 0)
{
    return snap::AnswerEditLineMessage(text, caret, message, wParam, 0);
}

// EM_GETLINE with a buffer of size characters (its first WORD the size), what it copied.
std::wstring GetLine(const std::wstring& text, WPARAM line, WORD size, LRESULT* copied = nullptr)
{
    std::vector<wchar_t> buffer(std::max<size_t>(size, 1) + 4, L'#');
    std::memcpy(buffer.data(), &size, sizeof size);
    const LRESULT n =
        snap::AnswerEditLineMessage(text, 0, EM_GETLINE, line, reinterpret_cast<LPARAM>(buffer.data()));
    if (copied)
        *copied = n;
    return std::wstring(buffer.data(), static_cast<size_t>(n));
}
} // namespace

TEST(EditLinesTest, LinesIndexesAndLengthsOverEveryBreak)
{
    struct Case
    {
        const wchar_t* text;
        std::vector<LRESULT> starts;
        std::vector<LRESULT> lengths;
    };
    const Case cases[] = {
        {L"", {0}, {0}},
        {L"one", {0}, {3}},
        {L"ab\r\ncde\r\n", {0, 4, 9}, {2, 3, 0}},
        {L"ab\ncde", {0, 3}, {2, 3}},
        {L"a\rb\n\nc", {0, 2, 4, 5}, {1, 1, 0, 1}},
        // "\n\r" is two breaks, "\r\n" one.
        {L"x\n\ry", {0, 2, 3}, {1, 0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        const std::wstring text = c.text;
        ASSERT_EQ(Ask(text, EM_GETLINECOUNT, 0), LRESULT(c.starts.size()));
        for (size_t i = 0; i < c.starts.size(); ++i)
        {
            EXPECT_EQ(Ask(text, EM_LINEINDEX, i), c.starts[i]) << "line " << i;
            EXPECT_EQ(Ask(text, EM_LINELENGTH, WPARAM(c.starts[i])), c.lengths[i]) << "line " << i;
            const std::wstring line = GetLine(text, i, 200);
            EXPECT_EQ(line, text.substr(size_t(c.starts[i]), size_t(c.lengths[i]))) << "line " << i;
        }
        EXPECT_EQ(Ask(text, EM_LINEINDEX, c.starts.size()), -1) << "past the last line";
        EXPECT_EQ(GetLine(text, c.starts.size(), 200), L"");
        // An index past the end is in the last line.
        EXPECT_EQ(Ask(text, EM_LINELENGTH, text.size() + 10), c.lengths.back());
    }
}

TEST(EditLinesTest, CaretLineAndSizedBuffer)
{
    const std::wstring text = L"first\r\nsecond line\r\nend";
    // -1 asks for the caret's line: the caret in "second line".
    EXPECT_EQ(Ask(text, EM_LINEINDEX, WPARAM(-1), 10), 7);
    EXPECT_EQ(Ask(text, EM_LINELENGTH, WPARAM(-1), 10), 11);
    // A caret on a line break belongs to the line it ends.
    EXPECT_EQ(Ask(text, EM_LINEINDEX, WPARAM(-1), 6), 0);

    LRESULT copied = 0;
    EXPECT_EQ(GetLine(text, 1, 6, &copied), L"second");
    EXPECT_EQ(copied, 6);
    EXPECT_EQ(GetLine(text, 1, 0, &copied), L"");
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(snap::AnswerEditLineMessage(text, 0, EM_GETLINE, 0, 0), 0) << "no buffer";

    // No terminator is written after the copied characters.
    std::vector<wchar_t> buffer(10, L'#');
    const WORD size = 9;
    std::memcpy(buffer.data(), &size, sizeof size);
    ASSERT_EQ(snap::AnswerEditLineMessage(text, 0, EM_GETLINE, 2, reinterpret_cast<LPARAM>(buffer.data())),
              3);
    EXPECT_EQ(std::wstring(buffer.data(), 4), L"end#");

    EXPECT_TRUE(snap::IsEditLineMessage(EM_GETLINE));
    EXPECT_FALSE(snap::IsEditLineMessage(0x00B0)); // EM_GETSEL is not a line message
    EXPECT_EQ(Ask(text, 0x00B0, 0), 0);
}
