// The names of the filters the writer can apply, as they appear after "/Filter".
#pragma once

namespace PDFExport
{
inline constexpr char kFilterASCIIHexDecode[] = "ASCIIHexDecode";
inline constexpr char kFilterFlateDecode[] = "FlateDecode";
inline constexpr char kFilterCCITTFaxDecode[] = "CCITTFaxDecode";
inline constexpr char kFilterDCTDecode[] = "DCTDecode";
inline constexpr char kFilterRunLengthDecode[] = "RunLengthDecode";
inline constexpr char kFilterJPXDecode[] = "JPXDecode";
} // namespace PDFExport
