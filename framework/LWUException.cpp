/*
 * Carries an error code with optional text; a message given at construction wins, otherwise the
 * code picks a fixed English sentence, and codes outside the list share one general text.
 */
#include "framework/LWUException.h"

CLWUException::CLWUException(int code, CString message) : m_code(code), m_message(std::move(message)) {}

CLWUException::~CLWUException() = default;

CString CLWUException::GetErrorMessage() const
{
    if (!m_message.IsEmpty())
        return m_message;
    switch (m_code)
    {
    case 0:
        return L"Success";
    case 1:
        return L"Unable to initialize MSXML.";
    case 2:
        return L"Unable to load options file.";
    case 3:
        return L"Invalid format of options file: %s";
    case 4:
        return L"There is no options file.";
    default:
        return L"Unknown Error";
    }
}
