// The exception of the PDF library: what failed (the object or step), the file concerned and
// what the system said, so that a failed save can tell the user why. Every unit of work
// catches it at its boundary and turns it into its result (0, null or 2); the exporter's
// Save keeps the text (CPdfExportBase::GetFailureReason). A few internal inconsistencies
// throw CPdfLibInternalError, which carries a code and a message of its own.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace PDFExport
{
class CPdfLibException : public std::runtime_error
{
public:
    // what: the failure in words ("object 12 cannot be written"); systemError: the Win32
    // code the system gave (0 for none); file: the file concerned (empty for none).
    explicit CPdfLibException(const std::string& what, DWORD systemError = 0, const std::wstring& file = {});
    CPdfLibException(uint32_t code, std::wstring message);

    uint32_t GetCode() const { return m_code; }
    const std::wstring& GetMessage() const { return m_message; }
    DWORD GetSystemError() const { return m_systemError; }
    const std::wstring& GetFile() const { return m_file; }

    // "file: what: the system's text", each part only when there is one.
    static std::string Describe(const std::string& what, DWORD systemError, const std::wstring& file);

private:
    uint32_t m_code = 0;
    std::wstring m_message;
    DWORD m_systemError = 0;
    std::wstring m_file;
};

class CPdfLibInternalError : public CPdfLibException
{
public:
    using CPdfLibException::CPdfLibException;
};
} // namespace PDFExport
