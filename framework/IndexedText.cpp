/*
 * Fills numbered placeholders; the number and string forms convert their value and pass it to
 * ReplaceIndexedArgument.
 */
#include "framework/IndexedText.h"

BOOL ReplaceIndexedArgument(CString& text, long index, LPCWSTR value)
{
    CString placeholder;
    placeholder.Format(L"{%ld}", index);
    const int at = text.Find(placeholder);
    if (at < 0)
        return FALSE;
    // With index 1 and value "3", "{1} of {2}" becomes "3 of {2}"; a null value just removes the
    // placeholder.
    text = text.Left(at) + (value ? value : L"") + text.Mid(at + placeholder.GetLength());
    return TRUE;
}

BOOL ReplaceIndexedNumber(CString& text, long index, long number)
{
    CString value;
    value.Format(L"%ld", number);
    return ReplaceIndexedArgument(text, index, value);
}

BOOL ReplaceIndexedString(CString& text, long index, LPCWSTR string)
{
    CString value;
    value.Format(L"%s", string ? string : L"");
    return ReplaceIndexedArgument(text, index, value);
}
