// CCITTFaxDecode data through libtiff's fax coder: rows of Columns bits (each row rounded
// up to whole bytes, a 1 bit black, as BlackIs1 true declares), coded Group 3 one-
// dimensional for K = 0 and Group 4 for any other K.
// Parameters: "Columns", "Rows" and "K" of the parameter dictionary, truncated toward zero,
// 0 when absent; without parameters, or with Columns 0, the data are one row of 8n pixels.
// Every whole row of the data is coded; data that end inside a row, negative sizes and
// libtiff failures give false.
#pragma once

#include "pdf/writer/PdfEncoder.h"

namespace PDFExport::PDFEncoders
{
class CCCITTFaxEncode : public CPdfEncoder
{
public:
    bool Encode(std::string_view input, const CPdfItem* parameters) override;
};
} // namespace PDFExport::PDFEncoders
