// The exception classes of the PDF library. Most failures inside the library are thrown as
// the integer 0; a few internal inconsistencies throw CPdfLibInternalError. Every unit of
// work catches both at its boundary, so none of them reaches a caller of the library.
#pragma once

#include <cstdint>
#include <string>

namespace PDFExport
{
class CPdfLibException
{
public:
    CPdfLibException(uint32_t code, std::wstring message) : m_code(code), m_message(std::move(message)) {}
    virtual ~CPdfLibException() = default;

    uint32_t GetCode() const { return m_code; }
    const std::wstring& GetMessage() const { return m_message; }

private:
    uint32_t m_code;
    std::wstring m_message;
};

class CPdfLibInternalError : public CPdfLibException
{
public:
    using CPdfLibException::CPdfLibException;
};
} // namespace PDFExport
