// The filter chain: applies the filters a stream dictionary names, in order, and the
// lookup of the six encoders. The encoders are single process-wide instances with run
// state (PdfEncoder.h), so chains run one at a time, on one thread.
#pragma once

#include "pdf/writer/PdfDictionary.h"
#include "pdf/writer/PdfEncoder.h"
#include "pdf/writer/PdfFilterNames.h"

#include <memory>
#include <string>
#include <string_view>

namespace PDFExport
{
// Encodes input with the filters of dictionary: "Filter" a name or an array of names,
// "DecodeParms" (for an array: an array of parameter dictionaries or nulls in the same
// order; for a single name: a dictionary) the parameters of each. The filters are applied
// in array order, each encoder reading its predecessor's output; the JPEG and JPEG 2000
// encoders take "quality" of dictionary, truncated and clamped to 1..100, 100 without it.
// A filter without an encoder, or whose encoder fails, is passed over. applied (when
// given) receives the "Filter" and "DecodeParms" entries that describe output: exactly
// the filters it went through, in the order a reader undoes them (the one applied last
// first), in the form dictionary had them; neither entry when no filter worked.
// Returns 1 with output holding the result (input itself when no filter worked); 0, with
// output untouched, when state is not 0, "Filter" is missing, of another kind or an empty
// array, or an exception was raised on the way.
int EncodeFilterChain(const CPdfDictionary& dictionary, int state, std::string_view input,
                      std::string& output, CPdfDictionary* applied = nullptr);

// Removes "DecodeParms" from dictionary when it is null or an array of nulls only: such
// parameters say nothing, and some readers refuse to decode an image with [null].
void DropEmptyDecodeParms(CPdfDictionary& dictionary);

// The encoder for a filter name (exact bytes), or null.
PDFEncoders::CPdfEncoder* GetEncoderByName(std::string_view name);
// The encoder for a filter kind: 1 ASCIIHex, 3 Flate, 6 and 7 CCITT fax, 9 DCT, 10 JPEG
// 2000; null for every other value.
PDFEncoders::CPdfEncoder* GetEncoderByKind(int kind);

// text = the upper-case hexadecimal digits of bytes.
void HexEncode(std::string_view bytes, std::string& text);

// New filter dictionaries holding only "Filter" with the filter's name.
std::unique_ptr<CPdfDictionary> MakeFlateDecodeFilter();
std::unique_ptr<CPdfDictionary> MakeDCTDecodeFilter();
std::unique_ptr<CPdfDictionary> MakeJPXDecodeFilter();
} // namespace PDFExport
