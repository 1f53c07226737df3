/*
 * Answers the line messages of an edit control from its plain text and carries them between
 * processes. LinesOf splits the text afresh for every message, so no line table has to be kept in
 * step with edits. For another process, EditLineRequest packs the sender's message,
 * AnswerEditLineRequest runs it on the receiver through the same AnswerEditLineMessage, and
 * EditLineResult checks and unpacks the reply. The request passed to EditLineResult must be the
 * one that EditLineRequest filled.
 */
#include "platform/win32/headless/EditLines.h"

#include "platform/win32/headless/TextConv.h"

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

// Start and length exclude the break: "a\r\nb" gives {0, 1} and {3, 1}. Text after the last break
// is always added, even when empty, so "a\n" has two lines and the result is never empty.
std::vector<Line> LinesOf(const std::wstring& text)
{
    std::vector<Line> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != L'\r' && text[i] != L'\n')
            continue;
        lines.push_back(Line{start, i - start});
        // Skips the second half of "\r\n", which would otherwise count as another, empty line.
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
    // Used by EM_LINEINDEX and EM_LINELENGTH only; for EM_GETLINE a wParam of -1 becomes a huge
    // line number and gives 0.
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
        if (!buffer || line >= lines.size())
            return 0;
        // The size sits in the buffer's first character, as a WORD.
        WORD size = 0;
        // Must be read before the copy below, which overwrites it.
        std::memcpy(&size, buffer, sizeof size);
        const size_t n = std::min<size_t>(size, lines[line].length);
        text.copy(buffer, n, lines[line].start);
        return static_cast<LRESULT>(n);
    }
    default:
        return 0;
    }
}

bool EditLineRequest(UINT message, WPARAM wParam, LPARAM lParam, TransportMessage& request)
{
    if (!IsEditLineMessage(message) || (message == EM_GETLINE && !lParam))
        return false;
    // lParam is left out of the request: it is a pointer that means nothing in the receiver's
    // process.
    request = TransportMessage{};
    request.message = message;
    request.wParam = wParam;
    if (message != EM_GETLINE)
        return true;
    WORD size = 0;
    std::memcpy(&size, reinterpret_cast<const wchar_t*>(lParam), sizeof size);
    // A size of 10 asks for 20 units, sent as a 40-byte buffer starting with 0x14 0x00; 40000
    // would double to 80000 and is capped at 65535.
    const WORD units = static_cast<WORD>(std::min<size_t>(2 * size_t(size), 0xFFFF));
    request.hasBuffer = true;
    // Room for the size unit even when it is 0.
    request.buffer.assign(2 * std::max<size_t>(units, 1), 0);
    request.buffer[0] = static_cast<BYTE>(units & 0xFF);
    request.buffer[1] = static_cast<BYTE>(units >> 8);
    return true;
}

LRESULT EditLineResult(const TransportMessage& request, LRESULT answer, const std::vector<BYTE>& written,
                       LPARAM lParam)
{
    if (request.message != EM_GETLINE)
        return answer;
    // The reply comes from another process, so its count and its surrogates are checked before
    // anything reaches the caller's buffer.
    auto* buffer = reinterpret_cast<wchar_t*>(lParam);
    if (!buffer || answer < 0 || written.size() != 2 * static_cast<size_t>(answer))
        return 0;
    std::u16string units(written.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(written[2 * i] | written[2 * i + 1] << 8);
    // A surrogate without its partner: not what a receiver of ours writes.
    for (size_t i = 0; i < units.size(); ++i)
    {
        const bool high = units[i] >= 0xD800 && units[i] < 0xDC00;
        const bool low = units[i] >= 0xDC00 && units[i] < 0xE000;
        if (low || (high && (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] >= 0xE000)))
            return 0;
        // The pair was checked as a whole; without this step its low half would be taken for a
        // lone one.
        if (high)
            ++i;
    }
    const std::wstring line = WideFromUtf16(units);
    // Read again from the caller's buffer, which must therefore be unchanged since
    // EditLineRequest. The limit counts wide characters, not units: where wchar_t holds a whole
    // code point, 20 units may be 10 characters.
    WORD size = 0;
    std::memcpy(&size, buffer, sizeof size);
    const size_t n = std::min<size_t>(size, line.size());
    line.copy(buffer, n);
    return static_cast<LRESULT>(n);
}

LRESULT AnswerEditLineRequest(const std::wstring& text, size_t caret, const TransportMessage& request,
                              std::vector<BYTE>& written)
{
    written.clear();
    if (request.message != EM_GETLINE)
        return request.hasBuffer ? 0 : AnswerEditLineMessage(text, caret, request.message, request.wParam, 0);
    if (!request.hasBuffer || request.buffer.size() < 2)
        return 0;
    const size_t units = size_t(request.buffer[0]) | size_t(request.buffer[1]) << 8;
    std::wstring line(std::max<size_t>(units, 1), L'\0');
    const WORD size = static_cast<WORD>(units);
    std::memcpy(line.data(), &size, sizeof size);
    line.resize(static_cast<size_t>(AnswerEditLineMessage(text, caret, EM_GETLINE, request.wParam,
                                                          reinterpret_cast<LPARAM>(line.data()))));
    std::u16string utf16 = Utf16FromWide(line);
    // The line was limited to that many wide characters, which can take up to twice as many units.
    // With a limit of 3, two characters outside the Basic Multilingual Plane make 4 units, are cut
    // to 3, and then lose the dangling high surrogate, leaving 2.
    if (utf16.size() > units)
    {
        utf16.resize(units);
        // Never half a surrogate pair.
        if (!utf16.empty() && utf16.back() >= 0xD800 && utf16.back() < 0xDC00)
            utf16.pop_back();
    }
    for (char16_t unit : utf16)
    {
        written.push_back(static_cast<BYTE>(unit & 0xFF));
        written.push_back(static_cast<BYTE>(unit >> 8));
    }
    // Counts units, not bytes or characters; EditLineResult rejects the reply unless written holds
    // exactly twice this many bytes.
    return static_cast<LRESULT>(utf16.size());
}
} // namespace snap
