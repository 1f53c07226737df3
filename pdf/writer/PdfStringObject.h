// A string item: a byte string and a flag that chooses the hexadecimal form. The bytes
// are kept as given; a hexadecimal string holds its hexadecimal digits itself (the writer
// puts them between < and > unchanged).
#pragma once

#include "pdf/writer/PdfItem.h"

#include <string>
#include <string_view>

namespace PDFExport
{
class CPdfStringObject : public CPdfItem, public IPdfEncryptExp
{
public:
    explicit CPdfStringObject(int hexadecimal = 0) : CPdfItem(kPdfKindString), m_hex(hexadecimal) {}
    CPdfStringObject(int hexadecimal, std::string_view text)
        : CPdfItem(kPdfKindString), m_hex(hexadecimal), m_text(text)
    {
    }
    CPdfStringObject(const CPdfStringObject&) = default;

    CPdfItem* Clone() const override { return new CPdfStringObject(*this); }
    // Replaces the bytes (a hexadecimal string's: the bytes its digits stand for) by their
    // encrypted form for the object id and makes the string literal. Without a handler the
    // call fails rather than leave the text in the clear.
    int Encrypt(CSecurityHandler* handler, const PdfObjectId* id) override;
    size_t GetSize() const override { return 48 + m_text.size(); }

    int IsHexadecimal() const { return m_hex; }
    void SetHexadecimal(int hexadecimal) { m_hex = hexadecimal; }
    const std::string& GetText() const { return m_text; }
    void SetText(std::string_view text) { m_text = text; }

private:
    int m_hex = 0;
    std::string m_text;
};

// The bytes that hexadecimal digits stand for; other characters (white space) are
// skipped and an odd last digit counts as followed by 0.
std::string HexDigitsToBytes(std::string_view digits);
} // namespace PDFExport
