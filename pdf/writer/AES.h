// The AES block cipher (FIPS-197) with 128-, 192- and 256-bit keys, and CBC mode over
// buffers that begin with their 16-byte initialisation vector, as the "AESV2" crypt
// filter stores strings and streams.
//
// One CAES is made for one key and used for one buffer or a few blocks. EncryptCBC takes
// its vector from the cryptographically secure generator (PdfCrypto.h, with its test
// seam). Bad input (a length that is not a whole number of blocks, a bad padding) is
// answered with false, never with an exception.
// Threads: an object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PDFExport
{
class CAES
{
public:
    // keySize: 0 = 128-bit key (16 bytes), 1 = 192-bit (24), 2 = 256-bit (32); any other
    // code is taken as 0. key holds that many bytes; it is copied.
    CAES(int keySize, const uint8_t* key);
    CAES(const CAES&) = delete;
    CAES& operator=(const CAES&) = delete;
    virtual ~CAES();

    // One block each; in and out may be the same 16 bytes.
    void EncryptBlock(const uint8_t in[16], uint8_t out[16]) const;
    void DecryptBlock(const uint8_t in[16], uint8_t out[16]) const;

    // vector points to the first 16 bytes of a buffer of length bytes (a multiple of 16,
    // at least 32) and data to the 16 after them. Writes a fresh random vector and
    // encrypts the data part in place. false, with nothing changed, for a bad length or
    // when no random vector could be had.
    bool EncryptCBC(size_t length, uint8_t* data, uint8_t* vector) const;

    // cipher points to a buffer of length bytes: vector, then the cipher blocks. Writes
    // the plaintext (padding included) to output, which may be cipher itself, sets the
    // padding bytes to zero and stores the plaintext length without padding in
    // resultLength (may be null). false for a length that is not a multiple of 16 of at
    // least 32, or a padding that is not 1 to 16 bytes all of its own count; output may
    // then hold partial plaintext.
    bool DecryptCBC(size_t length, const uint8_t* cipher, uint8_t* output, size_t* resultLength) const;

private:
    void ExpandKey();

    int m_nb = 4;
    int m_nk;
    int m_nr;
    uint8_t m_key[32] = {};
    // Round keys as words, the first byte of each word in its high byte.
    uint32_t m_roundKeys[60] = {};
};
} // namespace PDFExport
