// The standard security handler of PDF (password-based, ISO 32000-1 section 7.6.3) for
// revisions 2 to 4: RC4 with 40-bit keys (method "V" 1, revision 2), RC4 with 40 to
// 128-bit keys (V 2, R 3) and AES-128 (V 4, R 4, crypt filter "AESV2").
//
// The free functions compute the "O" and "U" entries and the keys as the standard's
// algorithms do. Passwords are PDFDocEncoding bytes (PdfText.h converts text); at most 32
// bytes count and a zero byte ends them. Entries are 32 bytes; key lengths are in bytes
// (5 to 16). They throw CPdfLibException when the crypto library fails.
//
// The handler holds the file key of one document and encrypts the strings and streams of
// its objects (SecurityHandler.h). Decryption (direction 0) and the password checks serve
// the reading of such files; decryption refuses a bad AES padding.
// Threads: one handler, one thread.
#pragma once

#include "pdf/writer/SecurityHandler.h"

#include <functional>
#include <string>

namespace PDFExport
{
// The 32-byte padding string of the standard.
extern const uint8_t kPdfPasswordPadding[32];

void ComputeOwnerPasswordEntry(const std::string& ownerPassword, const std::string& userPassword,
                               int revision, int keyLength, uint8_t owner[32]);
void ComputeUserPasswordEntry(const uint8_t* userPassword, size_t userLength, const uint8_t owner[32],
                              int32_t permissions, const uint8_t* fileId, size_t fileIdLength, int revision,
                              int keyLength, uint8_t user[32], bool encryptMetadata);
// key receives keyLength bytes (revision 2 always uses 5; keyLength is then ignored).
void ComputeEncryptionKey(const uint8_t* password, size_t passwordLength, const uint8_t* owner,
                          size_t ownerLength, int32_t permissions, const uint8_t* fileId, size_t fileIdLength,
                          uint8_t* key, int keyLength, bool revision3OrMore, bool encryptMetadata);
// The standard's per-object encryption with key (keyLength bytes): RC4 in place, or AES
// on a buffer as CSecurityHandler::EncryptData describes. With passThrough the data are
// left alone. false when the data cannot be processed.
bool EncryptObjectData(const uint8_t* key, int keyLength, uint8_t* data, size_t length, uint32_t number,
                       uint32_t generation, bool passThrough, bool aes, int direction, size_t* resultLength);

class CStandardSecurityHandler : public CSecurityHandler
{
public:
    // fileId (the first element of the file's "ID") is copied. method is the "V" value,
    // keyLength in bits, revision the "R" value.
    CStandardSecurityHandler(const std::string& fileId, int method, int keyLength, int32_t permissions,
                             int revision, const uint8_t owner[32], const uint8_t user[32], int passThrough,
                             bool aesForStreams, bool aesForStrings, bool encryptMetadata);
    ~CStandardSecurityHandler() override;

    // Fills the file key from the user password; throws CPdfLibException when the crypto
    // library fails.
    void ComputeFileKey(const std::string& userPassword);

    int EncryptData(uint8_t* data, size_t length, const PdfObjectId* id, uint32_t kind, size_t* resultLength,
                    int direction) override;
    bool UsesAES(uint32_t kind) const override
    {
        return kind == kPdfKindString ? m_aesStrings : m_aesStreams;
    }

    // Whether P grants copying (bit 5); when it does not and notify is set, the copy
    // notification runs (it shows nothing in this system).
    virtual bool IsCopyAllowed(bool notify);
    // 1 when password is the user password of the file, else 0.
    virtual int CheckUserPassword(const std::string& password);
    // 1 when password is the owner password (the user password it unlocks then checks), else 0.
    virtual int CheckOwnerPassword(const std::string& password);
    // Tries the empty password, then every password the prompt gives (until it gives
    // false); on success computes the file key and returns 1, else 0.
    virtual int
    Authenticate(const std::function<bool(const std::wstring& prompt, std::string& password)>& prompt);

    const uint8_t* GetFileKey() const { return m_fileKey; }
    // The file key's length in bytes: 5 for revision 2, else key length / 8.
    int GetFileKeyLength() const { return m_revision == 2 ? 5 : m_keyLength / 8; }

private:
    std::string m_fileId;
    bool m_encryptMetadata;
    int m_passThrough;
    bool m_aesStreams;
    bool m_aesStrings;
    int m_method;
    int m_keyLength;
    int32_t m_permissions;
    int m_revision;
    uint8_t m_owner[32];
    uint8_t m_user[32];
    uint8_t m_fileKey[32] = {};
    std::wstring m_prompt;
};
} // namespace PDFExport
