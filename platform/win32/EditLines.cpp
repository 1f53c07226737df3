/*
 * Answers the edit control line messages for a plain string, keeping no state between calls. Each
 * call splits the text afresh into start and length pairs, then looks up the asked line by number
 * or by character index.
 */
#include "platform/win32/EditLines.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
struct Line
{
    size_t start;
    size_t length;
};

// Never returns an empty list, which the lookups rely on. "a\r\nb" gives {0,1} and {3,1}; "a\n"
// gives {0,1} and {2,0}, the empty line after the final break.
std::vector<Line> LinesOf(const std::wstring& text)
{
    std::vector<Line> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != L'\r' && text[i] != L'\n')
            continue;
        lines.push_back(Line{start, i - start});
        // Skips the second half of a "\r\n" pair, which would otherwise count as an extra empty
        // line.
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
            ++i;
        start = i + 1;
    }
    lines.push_back(Line{start, text.size() - start});
    return lines;
}

// The line holding the character index; an index past the end (or within a break) belongs
// to the line it follows.
size_t LineOfIndex(const std::vector<Line>& lines, size_t index)
{
    size_t found = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].start <= index)
            found = i;
    return found;
}
} // namespace

namespace snap
{
bool IsEditLineMessage(UINT message)
{
    return message == EM_GETLINECOUNT || message == EM_LINEINDEX || message == EM_LINELENGTH ||
           message == EM_GETLINE;
}

LRESULT AnswerEditLineMessage(const std::wstring& text, size_t caret, UINT message, WPARAM wParam,
                              LPARAM lParam)
{
    const std::vector<Line> lines = LinesOf(text);
    // WPARAM is unsigned, so -1 arrives as its largest value and is recognised after the signed
    // cast.
    const bool caretLine = static_cast<LONG_PTR>(wParam) == -1;
    switch (message)
    {
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(lines.size());
    case EM_LINEINDEX:
    {
        const size_t line = caretLine ? LineOfIndex(lines, caret) : static_cast<size_t>(wParam);
        return line < lines.size() ? static_cast<LRESULT>(lines[line].start) : -1;
    }
    case EM_LINELENGTH:
    {
        const size_t index = caretLine ? caret : static_cast<size_t>(wParam);
        return static_cast<LRESULT>(lines[LineOfIndex(lines, index)].length);
    }
    case EM_GETLINE:
    {
        auto* buffer = reinterpret_cast<wchar_t*>(lParam);
        const size_t line = static_cast<size_t>(wParam);
        // There is no caret meaning here: a wParam of -1 becomes a huge line number and returns 0.
        if (!buffer || line >= lines.size())
            return 0;
        // The size sits in the buffer's first character, as a WORD.
        WORD size = 0;
        // Must be read before the copy below overwrites it.
        std::memcpy(&size, buffer, sizeof size);
        const size_t n = std::min<size_t>(size, lines[line].length);
        text.copy(buffer, n, lines[line].start);
        return static_cast<LRESULT>(n);
    }
    default:
        return 0;
    }
}
} // namespace snap
