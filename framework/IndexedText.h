// Numbered placeholders "{1}", "{2}" … in texts: each call fills the first placeholder of
// its number and leaves any later ones for another call.
#pragma once

#include "platform/win32/headless/CString.h"

// Replaces the first "{index}" of text by value; TRUE when there was one.
BOOL ReplaceIndexedArgument(CString& text, long index, LPCWSTR value);
BOOL ReplaceIndexedNumber(CString& text, long index, long number);
BOOL ReplaceIndexedString(CString& text, long index, LPCWSTR string);
