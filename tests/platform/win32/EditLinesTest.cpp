// The edit controls' line messages over a text: counts, indexes and lengths with every kind of
// line break, the caret's line, lines past the end, and EM_GETLINE's sized buffer.
#include "platform/win32/headless/EditLines.h"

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

// The messages as they cross to another process: EM_GETLINE's buffer on the wire (UTF-16LE,
// twice the caller's size in units), the line written back and given to the caller, cut to its
// size in characters and never inside a surrogate pair.
TEST(EditLinesTest, LineMessagesAcrossProcesses)
{
    // U+1F600 is two UTF-16 units.
    const std::wstring text = L"ab\r\nx\U0001F600y\U0001F600\r\n";
    struct Case
    {
        WPARAM line;
        WORD size;              // the caller's, in characters
        std::vector<BYTE> wire; // the request's buffer
        std::vector<BYTE> written;
        std::wstring given;
    };
    const Case cases[] = {
        {0, 5, {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {'a', 0, 'b', 0}, L"ab"},
        {1,
         4,
         {8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {'x', 0, 0x3D, 0xD8, 0x00, 0xDE, 'y', 0, 0x3D, 0xD8, 0x00, 0xDE},
         L"x\U0001F600y\U0001F600"},
        {1, 2, {4, 0, 0, 0, 0, 0, 0, 0}, {'x', 0, 0x3D, 0xD8, 0x00, 0xDE, 'y', 0}, L"x\U0001F600"},
        {2, 3, {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, L""},
        {9, 3, {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, L""},
        {0, 0, {0, 0}, {}, L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "line " << c.line << " size " << c.size);
        std::vector<wchar_t> caller(std::max<size_t>(c.size, 1) + 2, L'#');
        std::memcpy(caller.data(), &c.size, sizeof c.size);
        TransportMessage request;
        ASSERT_TRUE(
            snap::EditLineRequest(EM_GETLINE, c.line, reinterpret_cast<LPARAM>(caller.data()), request));
        EXPECT_EQ(request.message, EM_GETLINE);
        EXPECT_EQ(request.wParam, c.line);
        EXPECT_EQ(request.lParam, 0);
        EXPECT_TRUE(request.hasBuffer);
        EXPECT_EQ(request.buffer, c.wire);
        std::vector<BYTE> written;
        const LRESULT answer = snap::AnswerEditLineRequest(text, 0, request, written);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(answer, LRESULT(c.written.size() / 2));
        EXPECT_LE(written.size(), request.buffer.size());
        const LRESULT given =
            snap::EditLineResult(request, answer, written, reinterpret_cast<LPARAM>(caller.data()));
        EXPECT_EQ(std::wstring(caller.data(), size_t(given)), c.given);
        if (given > 0)
        {
            EXPECT_EQ(caller[size_t(given)], L'#') << "no terminator";
        }
    }

    // The receiver cuts to the units it was given, before a pair rather than inside it.
    TransportMessage narrow;
    narrow.message = EM_GETLINE;
    narrow.wParam = 1;
    narrow.hasBuffer = true;
    narrow.buffer = {2, 0, 0, 0};
    std::vector<BYTE> written;
    EXPECT_EQ(snap::AnswerEditLineRequest(text, 0, narrow, written), 1);
    EXPECT_EQ(written, (std::vector<BYTE>{'x', 0}));

    // The plain three go as they are and come back as answered.
    for (UINT message : {EM_GETLINECOUNT, EM_LINEINDEX, EM_LINELENGTH})
    {
        TransportMessage plain;
        ASSERT_TRUE(snap::EditLineRequest(message, 1, 0, plain));
        EXPECT_FALSE(plain.hasBuffer);
        written.assign(3, 0);
        const LRESULT answer = snap::AnswerEditLineRequest(text, 0, plain, written);
        EXPECT_TRUE(written.empty());
        EXPECT_EQ(answer, snap::AnswerEditLineMessage(text, 0, message, 1, 0));
        EXPECT_EQ(snap::EditLineResult(plain, answer, {}, 0), answer);
    }
    EXPECT_EQ(snap::AnswerEditLineRequest(
                  text, 0, TransportMessage{EM_GETLINECOUNT, 0, 0, false, 0, {}, false, {}}, written),
              3);
    TransportMessage none;
    EXPECT_FALSE(snap::EditLineRequest(EM_GETLINE, 0, 0, none)) << "no buffer";
    EXPECT_FALSE(snap::EditLineRequest(0x00B0, 0, 0, none));

    // What a receiver wrote back is outside input: a count that disagrees with the bytes, odd
    // bytes or a lone surrogate copy nothing.
    std::vector<wchar_t> caller(8, L'#');
    const WORD size = 6;
    std::memcpy(caller.data(), &size, sizeof size);
    TransportMessage request;
    ASSERT_TRUE(snap::EditLineRequest(EM_GETLINE, 0, reinterpret_cast<LPARAM>(caller.data()), request));
    struct Bad
    {
        const char* what;
        LRESULT answer;
        std::vector<BYTE> written;
    };
    const Bad bad[] = {
        {"count over the bytes", 3, {'a', 0, 'b', 0}},
        {"count under the bytes", 1, {'a', 0, 'b', 0}},
        {"odd bytes", 1, {'a', 0, 'b'}},
        {"negative count", -1, {}},
        {"lone high surrogate", 2, {'a', 0, 0x3D, 0xD8}},
        {"lone low surrogate", 2, {0x00, 0xDE, 'a', 0}},
    };
    for (const Bad& b : bad)
    {
        SCOPED_TRACE(b.what);
        EXPECT_EQ(snap::EditLineResult(request, b.answer, b.written, reinterpret_cast<LPARAM>(caller.data())),
                  0);
        EXPECT_EQ(caller[1], L'#');
    }
}
