/*
 * Builds the texts of the library's exceptions. The first constructor joins file, failure and
 * system text through Describe, which must be static because it runs before the object's members
 * exist.
 */
#include "pdf/writer/PdfLibException.h"

#include "platform/win32/headless/ErrorMessage.h"
#include "platform/win32/headless/TextConv.h"

namespace PDFExport
{
namespace
{
// The system's text of code without its line end, or the code's number.
std::string SystemText(DWORD code)
{
    char text[512];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        code, 0, text, sizeof text, nullptr);
    // When the system has no text for the code, length is 0 and the result empty, so code 5 would
    // read "system error 5".
    std::string result(text, length);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    return result.empty() ? "system error " + std::to_string(code) : result;
}
} // namespace

std::string CPdfLibException::Describe(const std::string& what, DWORD systemError, const std::wstring& file)
{
    std::string text = file.empty() ? what : snap::Utf8FromWide(file) + ": " + what;
    if (systemError != 0)
        text += ": " + SystemText(systemError);
    return text;
}

CPdfLibException::CPdfLibException(const std::string& what, DWORD systemError, const std::wstring& file)
    : std::runtime_error(Describe(what, systemError, file)), m_systemError(systemError), m_file(file)
{
}

// The base class is initialised first, so message is converted to UTF-8 before it is moved into
// m_message.
CPdfLibException::CPdfLibException(uint32_t code, std::wstring message)
    : std::runtime_error(snap::Utf8FromWide(message)), m_code(code), m_message(std::move(message))
{
}
} // namespace PDFExport
