// The interface by which strings and streams of a document are encrypted: the item hands
// its bytes and the identity of the indirect object that holds it to a handler
// (StandardSecurityHandler.h is the one there is).
// Threads: a handler is used by one thread at a time.
#pragma once

#include "pdf/writer/PdfItem.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace PDFExport
{
class CSecurityHandler
{
public:
    virtual ~CSecurityHandler() = default;

    // direction 1 encrypts, 0 decrypts the length bytes at data in place for the object
    // id; kind is the item kind (kPdfKindString or kPdfKindStream) and chooses the cipher.
    // With AES, data is the 16-byte vector part followed by the padded data when
    // encrypting, and the stored bytes when decrypting (the plaintext is written to its
    // start). resultLength (may be null) receives the length of the result. 1, or 0 when
    // the data cannot be processed (nothing reads as done then).
    virtual int EncryptData(uint8_t* data, size_t length, const PdfObjectId* id, uint32_t kind,
                            size_t* resultLength, int direction) = 0;
    // Whether items of kind go through AES (and so grow by vector and padding).
    virtual bool UsesAES(uint32_t kind) const = 0;
};

// Replaces bytes by their encrypted form for the object id: the same length with RC4; the
// vector, the bytes and their PKCS #5 padding with AES. 1, or 0 (bytes unchanged) when
// there is no handler or object id, or the handler fails.
int EncryptItemBytes(CSecurityHandler* handler, const PdfObjectId* id, uint32_t kind, std::string& bytes);

// The size of an AES-encrypted item of n bytes: vector plus whole blocks,
// 16 + 16 * (n / 16 + 1); padding receives the padding count 16 - n % 16 (may be null).
size_t AESEncryptedSize(size_t n, size_t* padding);
} // namespace PDFExport
