/*
 * Computes MD5 digests, runs RC4 over a buffer in place and supplies random bytes, reporting
 * trouble as a plain false. The RC4 cipher is fetched once, on first use, and shared by later
 * calls, while digest and cipher contexts live only within one call. OpenSSL failures go through
 * Fail, which empties the thread's error queue so that later OpenSSL users do not find stale
 * entries. PdfRandomBytes asks an installed replacement source before it turns to OpenSSL.
 */
#include "pdf/writer/PdfCrypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <climits>

namespace PDFExport
{
namespace
{
std::atomic<PdfRandomSource> g_randomSource{nullptr};

// A library context with the default and the legacy provider, and RC4 fetched from it.
// Loading the legacy provider into the default context instead would make every other
// user of OpenSSL in the process see the legacy ciphers too.
class CRc4Library
{
public:
    CRc4Library()
    {
        m_context = OSSL_LIB_CTX_new();
        if (!m_context)
            return;
        m_legacy = OSSL_PROVIDER_load(m_context, "legacy");
        m_default = OSSL_PROVIDER_load(m_context, "default");
        if (m_legacy && m_default)
            m_rc4 = EVP_CIPHER_fetch(m_context, "RC4", nullptr);
        // A failed load or fetch leaves entries in the thread's error queue; after this the only
        // trace of it is a null m_rc4.
        ERR_clear_error();
    }
    ~CRc4Library()
    {
        // Released in the reverse order of creation: the cipher comes from a provider, and the
        // providers belong to the context.
        EVP_CIPHER_free(m_rc4);
        if (m_default)
            OSSL_PROVIDER_unload(m_default);
        if (m_legacy)
            OSSL_PROVIDER_unload(m_legacy);
        OSSL_LIB_CTX_free(m_context);
    }
    CRc4Library(const CRc4Library&) = delete;
    CRc4Library& operator=(const CRc4Library&) = delete;

    const EVP_CIPHER* Cipher() const { return m_rc4; }

private:
    OSSL_LIB_CTX* m_context = nullptr;
    OSSL_PROVIDER* m_legacy = nullptr;
    OSSL_PROVIDER* m_default = nullptr;
    EVP_CIPHER* m_rc4 = nullptr;
};

const EVP_CIPHER* Rc4Cipher()
{
    // Built on the first call, once even when threads race for it. A failed load is not retried,
    // so the result then stays null until the process ends.
    static const CRc4Library library;
    return library.Cipher();
}

bool Fail()
{
    ERR_clear_error();
    return false;
}
} // namespace

bool PdfMd5(std::initializer_list<std::string_view> parts, uint8_t digest[16])
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context)
        return Fail();
    bool ok = EVP_DigestInit_ex(context, EVP_md5(), nullptr) == 1;
    for (const std::string_view part : parts)
        ok = ok && EVP_DigestUpdate(context, part.data(), part.size()) == 1;
    unsigned int size = 0;
    ok = ok && EVP_DigestFinal_ex(context, digest, &size) == 1 && size == 16;
    EVP_MD_CTX_free(context);
    return ok ? true : Fail();
}

bool PdfRc4(const uint8_t* key, size_t keyLength, uint8_t* data, size_t length)
{
    const EVP_CIPHER* rc4 = Rc4Cipher();
    if (!rc4 || !key || keyLength == 0 || keyLength > 256 || (!data && length))
        return Fail();
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (!context)
        return Fail();
    // The cipher is set up without a key first, because the key length must be known before the
    // key is read. With RC4's default of 16 bytes, a 5-byte key would be read 11 bytes past its
    // end.
    bool ok = EVP_EncryptInit_ex(context, rc4, nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_set_key_length(context, static_cast<int>(keyLength)) == 1 &&
              EVP_EncryptInit_ex(context, nullptr, nullptr, key, nullptr) == 1;
    // The update takes an int count; larger buffers go through in pieces.
    for (size_t done = 0; ok && done < length;)
    {
        // The context carries the key stream on from piece to piece, so the split does not change
        // the result. 3000000000 bytes go through as 1073741823, 1073741823 and 852516354.
        const int piece = static_cast<int>(std::min<size_t>(length - done, INT_MAX / 2));
        int written = 0;
        ok = EVP_EncryptUpdate(context, data + done, &written, data + done, piece) == 1 && written == piece;
        done += static_cast<size_t>(piece);
    }
    EVP_CIPHER_CTX_free(context);
    return ok ? true : Fail();
}

bool PdfRandomBytes(uint8_t* out, size_t length)
{
    // Loaded once, so the pointer tested is the pointer called. The source's answer is returned as
    // it is, with no fallback to RAND_bytes.
    if (const PdfRandomSource source = g_randomSource.load())
        return source(out, length);
    for (size_t done = 0; done < length;)
    {
        const int piece = static_cast<int>(std::min<size_t>(length - done, INT_MAX / 2));
        if (RAND_bytes(out + done, piece) != 1)
            return Fail();
        done += static_cast<size_t>(piece);
    }
    return true;
}

void SetPdfRandomSourceForTest(PdfRandomSource source)
{
    g_randomSource.store(source);
}
} // namespace PDFExport
