// WM_GETTEXT's sized buffer as the default procedure and the dialog controls answer it: what
// fits before the terminator, nothing past the size, nothing at all without room.
#include "platform/win32/display/detail/WindowText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Case
{
    const wchar_t* text;
    WPARAM size;
    LRESULT copied;
    const wchar_t* buffer; // the buffer's first size + 1 characters after the answer
};

TEST(WindowTextTest, GetTextFillsAtMostTheBuffer)
{
    const Case cases[] = {
        {L"Capture", 0, 0, L"#"},
        {L"Capture", 1, 0, L"\0#"},
        {L"Capture", 4, 3, L"Cap\0#"},
        {L"Capture", 7, 6, L"Captur\0#"},
        {L"Capture", 8, 7, L"Capture\0#"},
        {L"Capture", 12, 7, L"Capture\0#####"},
        {L"", 3, 0, L"\0###"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.size) + " for " + std::string(c.text, c.text + std::wcslen(c.text)));
        std::vector<wchar_t> buffer(c.size + 1, L'#');
        EXPECT_EQ(snap::detail::AnswerTextMessage(c.text, WM_GETTEXT, c.size,
                                                  reinterpret_cast<LPARAM>(buffer.data())),
                  c.copied);
        EXPECT_EQ(std::wstring(buffer.data(), buffer.size()), std::wstring(c.buffer, c.size + 1));
    }
}

TEST(WindowTextTest, LengthAndNoBuffer)
{
    EXPECT_EQ(snap::detail::AnswerTextMessage(L"Capture", WM_GETTEXTLENGTH, 0, 0), 7);
    EXPECT_EQ(snap::detail::AnswerTextMessage(L"", WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(snap::detail::AnswerTextMessage(L"Capture", WM_GETTEXT, 8, 0), 0);
}
} // namespace
