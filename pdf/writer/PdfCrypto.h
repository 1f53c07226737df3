// MD5, RC4 and random bytes for the security handler, over OpenSSL's libcrypto. This is
// the one place that calls OpenSSL: its failures become false here, and RC4 (which
// OpenSSL 3 keeps in its legacy provider) comes from a library context of our own, so the
// program's default context is left as it is.
//
// Random bytes come from OpenSSL's cryptographically secure generator (RAND_bytes).
// Test seam: SetPdfRandomSourceForTest installs a source that replaces it, so that
// identifiers, vectors and made-up passwords can be predicted; null puts the real one back.
// Threads: every function may be called from any thread; the test seam is set while no
// other thread uses these functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace PDFExport
{
// digest = MD5 of the parts one after the other. false when the library fails.
bool PdfMd5(std::initializer_list<std::string_view> parts, uint8_t digest[16]);

// Encrypts (or, the same thing, decrypts) length bytes of data in place with RC4 under the
// key of keyLength bytes (1 to 256). false when RC4 is not available or fails; the data
// may then be partly changed.
bool PdfRc4(const uint8_t* key, size_t keyLength, uint8_t* data, size_t length);

// Fills out with length random bytes. false when no random bytes could be had.
bool PdfRandomBytes(uint8_t* out, size_t length);

using PdfRandomSource = bool (*)(uint8_t* out, size_t length);
void SetPdfRandomSourceForTest(PdfRandomSource source);
} // namespace PDFExport
