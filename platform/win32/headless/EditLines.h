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
//
// Across processes (a window of another of our programs, reached through the window
// transport, WindowTransport.h), the three plain messages go as they are. EM_GETLINE carries
// its buffer: UTF-16LE units, the first of which is the size, in units; the receiver writes
// the line back as UTF-16LE, cut at a character boundary to that size, and answers with the
// number of units. The sender asks for twice its size in characters (capped at 0xFFFF), so
// that a line of characters outside the Basic Multilingual Plane fits, and gives its caller
// at most its size in characters. The three functions below are that convention; all pure.
#pragma once

#include "platform/win32/headless/WinTypes.h"
#include "platform/win32/headless/WindowTransport.h"

#include <string>
#include <vector>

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

// The sender's side: the message that goes over the transport for one of the four messages
// (lParam the caller's EM_GETLINE buffer, which must hold its size WORD). False for any other
// message and for EM_GETLINE without a buffer.
bool EditLineRequest(UINT message, WPARAM wParam, LPARAM lParam, TransportMessage& request);
// The sender's side: the caller's result from the receiver's, EM_GETLINE's line copied into
// the caller's buffer (lParam). A written buffer that disagrees with the receiver's count or
// is no whole UTF-16 gives 0 and copies nothing.
LRESULT EditLineResult(const TransportMessage& request, LRESULT answer, const std::vector<BYTE>& written,
                       LPARAM lParam);
// The receiver's side: the answer of a control holding text, with its caret at caret, to a
// request as EditLineRequest makes it; EM_GETLINE's line goes to written.
LRESULT AnswerEditLineRequest(const std::wstring& text, size_t caret, const TransportMessage& request,
                              std::vector<BYTE>& written);
} // namespace snap
