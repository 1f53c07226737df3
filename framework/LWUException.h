// CLWUException: the framework's exception, an error code with an optional message.
// Codes: 0 success, 1 the XML component could not be set up, 2 the options file could not
// be loaded, 3 the options file is malformed (always thrown with its message filled in),
// 4 there is no options file to be had. Copyable; thrown and caught by value.
#pragma once

#include "platform/win32/headless/CString.h"

class CLWUException
{
public:
    explicit CLWUException(int code, CString message = CString());
    virtual ~CLWUException();

    int GetErrorCode() const { return m_code; }
    // The message when one was given, else the text of the code.
    virtual CString GetErrorMessage() const;

private:
    int m_code;
    CString m_message;
};
