// The line messages of edit controls, in their Win32 shape: EM_GETLINECOUNT, EM_LINEINDEX,
// EM_LINELENGTH and EM_GETLINE, answered by the layer's "Edit" controls (Dialog.h) and by
// AnswerEditLineMessage for any text.
//
// Lines are the text's own lines as WM_GETTEXT gives it: "\r\n", "\n" and a lone "\r" each
// end one (a line wrapped on the screen is still one line). Character indexes count the
// text as WM_GETTEXT gives it, line breaks included. An empty text has one empty line.
// - EM_GETLINECOUNT: the number of lines.
// - EM_LINEINDEX (wParam line, or -1 for the caret's line): the index of the line's first
//   character; -1 for a line past the last.
// - EM_LINELENGTH (wParam a character index, or -1 for the caret's line): the length of
//   the line that holds the index, without its break; an index past the end is in the last
//   line.
// - EM_GETLINE (wParam line, lParam a buffer whose first WORD is its size in characters):
//   copies at most that many characters of the line, without a terminator, and returns how
//   many; 0 for a line past the last or a size of 0.
// GUI thread for controls; AnswerEditLineMessage is a pure function.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>

constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_LINEINDEX = 0x00BB;
constexpr UINT EM_LINELENGTH = 0x00C1;
constexpr UINT EM_GETLINE = 0x00C4;

namespace snap
{
// Whether message is one of the four above.
bool IsEditLineMessage(UINT message);
// The answer of a control holding text, with the caret at character index caret, to one of
// the four messages (0 for any other message).
LRESULT AnswerEditLineMessage(const std::wstring& text, size_t caret, UINT message, WPARAM wParam,
                              LPARAM lParam);
} // namespace snap
