// The bytes of an XML document turned into the UTF-8 text the parser reads.
// Recognised: UTF-8 (with or without byte-order mark), UTF-16 and UTF-32 in either byte
// order (by byte-order mark or by the zero bytes around the first character), and, when
// the declaration names them, ISO-8859-1 and US-ASCII. Malformed sequences, lone
// surrogates, code points beyond U+10FFFF and U+0000 are errors, as are other declared
// encodings: a document is never read with characters silently replaced.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace snap::xml
{
struct DecodeResult
{
    bool ok = true;
    std::wstring reason;    // why the bytes were refused
    size_t errorOffset = 0; // where, as an offset into the UTF-8 text made so far
};

// utf8 receives the text without a byte-order mark. On failure it holds what could be
// made: the whole input when that was UTF-8 (so the offending line can be shown), else the
// text up to the error.
DecodeResult DecodeXmlBytes(std::string_view bytes, std::string& utf8);
} // namespace snap::xml
