/*
 * Implements the password and per-object parts of PDF's standard security handler with RC4 and
 * 128-bit AES. ComputeOwnerPasswordEntry has to come first, since its result feeds
 * ComputeEncryptionKey, whose key in turn makes the user entry. The class keeps these values,
 * checks passwords by recomputing the user entry, and needs ComputeFileKey or a successful
 * Authenticate before EncryptData. EncryptItemBytes lays out an item's bytes for a handler, and
 * EncryptObjectData derives the object's own key from the file key. A missing MD5 or RC4 is thrown
 * by the helpers; class methods with a result turn it into 0.
 */
#include "pdf/writer/StandardSecurityHandler.h"

#include "pdf/writer/PdfLibException.h"

#include "pdf/writer/AES.h"
#include "pdf/writer/PdfCrypto.h"

#include <algorithm>
#include <cstring>

namespace PDFExport
{
// Fixed by the PDF standard and to be kept byte for byte: it fills short passwords, is the
// plaintext of the revision 2 user entry, and shows CheckOwnerPassword where a recovered password
// ends.
const uint8_t kPdfPasswordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                         0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                         0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

namespace
{
std::string_view Bytes(const uint8_t* data, size_t length)
{
    return {reinterpret_cast<const char*>(data), length};
}

// Hashes the parts as one message. Some callers pass the digest buffer as input too, so PdfMd5 has
// to finish reading before it writes the digest.
void Md5(std::initializer_list<std::string_view> parts, uint8_t digest[16])
{
    if (!PdfMd5(parts, digest))
        throw CPdfLibException("MD5 is not available");
}

void Rc4(const uint8_t* key, size_t keyLength, uint8_t* data, size_t length)
{
    if (!PdfRc4(key, keyLength, data, length))
        throw CPdfLibException("RC4 is not available");
}

// The password up to its zero byte and at most 32 bytes, filled up with the padding.
void PadPassword(const uint8_t* password, size_t length, uint8_t padded[32])
{
    size_t used = 0;
    while (used < length && used < 32 && password[used] != 0)
        ++used;
    if (used)
        std::memcpy(padded, password, used);
    std::memcpy(padded + used, kPdfPasswordPadding, 32 - used);
}

void PadPassword(const std::string& password, uint8_t padded[32])
{
    PadPassword(reinterpret_cast<const uint8_t*>(password.data()), password.size(), padded);
}

void LittleEndian(uint32_t value, uint8_t* bytes, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Nineteen more RC4 passes, each with the key whose bytes are XORed with i.
void TwentyPasses(const uint8_t* key, int keyLength, uint8_t* data, size_t length, bool down)
{
    uint8_t round[16];
    for (int step = 1; step <= 19; ++step)
    {
        // The pass with the unchanged key, i = 0, is the caller's. Upward, i runs from 1 to 19 for
        // encryption; down gives 19 at step 1 and 1 at step 19, undoing the passes in reverse.
        // round limits keyLength to 16.
        const int i = down ? 20 - step : step;
        for (int j = 0; j < keyLength; ++j)
            round[j] = static_cast<uint8_t>(key[j] ^ i);
        Rc4(round, static_cast<size_t>(keyLength), data, length);
    }
}

// The RC4 key of the owner entry: MD5 of the padded owner password, 50 more rounds from
// revision 3 on.
void OwnerKey(const std::string& ownerPassword, int revision, int keyLength, uint8_t key[16])
{
    uint8_t padded[32];
    PadPassword(ownerPassword, padded);
    Md5({Bytes(padded, 32)}, key);
    if (revision >= 3)
        for (int i = 0; i < 50; ++i)
            Md5({Bytes(key, static_cast<size_t>(keyLength))}, key);
}
} // namespace

int EncryptItemBytes(CSecurityHandler* handler, const PdfObjectId* id, uint32_t kind, std::string& bytes)
{
    if (!handler || !id)
        return 0;
    try
    {
        if (!handler->UsesAES(kind))
        {
            std::string data = bytes;
            if (!handler->EncryptData(reinterpret_cast<uint8_t*>(data.data()), data.size(), id, kind, nullptr,
                                      1))
                return 0;
            bytes.swap(data);
            return 1;
        }
        size_t padding = 0;
        // Works in a second buffer, so bytes stay as they were if the handler fails. Ten bytes
        // give a buffer of 32: 16 for the vector, the ten, and six padding bytes of value 6.
        std::string buffer(AESEncryptedSize(bytes.size(), &padding), '\0');
        std::memcpy(buffer.data() + 16, bytes.data(), bytes.size());
        std::memset(buffer.data() + 16 + bytes.size(), static_cast<int>(padding), padding);
        size_t length = 0;
        if (!handler->EncryptData(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size(), id, kind, &length,
                                  1) ||
            length != buffer.size())
            return 0;
        bytes.swap(buffer);
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

// Padding is 1 to 16 bytes, never none, so that decryption can always read its count from the last
// byte. For n = 16 a whole block is added: padding 16, size 16 + 16 * 2 = 48.
size_t AESEncryptedSize(size_t n, size_t* padding)
{
    if (padding)
        *padding = 16 - n % 16;
    return 16 + 16 * (n / 16 + 1);
}

void ComputeOwnerPasswordEntry(const std::string& ownerPassword, const std::string& userPassword,
                               int revision, int keyLength, uint8_t owner[32])
{
    // A leading zero byte counts as empty because PadPassword stops there. Without an owner
    // password the user password serves as both.
    const std::string& password =
        ownerPassword.empty() || ownerPassword[0] == '\0' ? userPassword : ownerPassword;
    const int rc4Length = revision == 2 ? 5 : keyLength;
    uint8_t key[16];
    OwnerKey(password, revision, rc4Length, key);
    PadPassword(userPassword, owner);
    Rc4(key, static_cast<size_t>(rc4Length), owner, 32);
    if (revision >= 3)
        TwentyPasses(key, rc4Length, owner, 32, false);
}

// Hashes padded password, owner entry, permissions and file identifier in this order; a change to
// one of them after encryption makes the key differ. keyLength is in bytes and at most 16, the
// size of the digest. Before revision 3 the key is 5 bytes whatever keyLength says.
void ComputeEncryptionKey(const uint8_t* password, size_t passwordLength, const uint8_t* owner,
                          size_t ownerLength, int32_t permissions, const uint8_t* fileId, size_t fileIdLength,
                          uint8_t* key, int keyLength, bool revision3OrMore, bool encryptMetadata)
{
    uint8_t padded[32], p[4], digest[16];
    PadPassword(password, passwordLength, padded);
    LittleEndian(static_cast<uint32_t>(permissions), p, 4);
    static const uint8_t kNoMetadata[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const std::string_view metadata =
        revision3OrMore && !encryptMetadata ? Bytes(kNoMetadata, 4) : std::string_view();
    Md5({Bytes(padded, 32), Bytes(owner, ownerLength), Bytes(p, 4), Bytes(fileId, fileIdLength), metadata},
        digest);
    const int n = revision3OrMore ? keyLength : 5;
    if (revision3OrMore)
        for (int i = 0; i < 50; ++i)
            Md5({Bytes(digest, static_cast<size_t>(n))}, digest);
    std::memcpy(key, digest, static_cast<size_t>(n));
}

void ComputeUserPasswordEntry(const uint8_t* userPassword, size_t userLength, const uint8_t owner[32],
                              int32_t permissions, const uint8_t* fileId, size_t fileIdLength, int revision,
                              int keyLength, uint8_t user[32], bool encryptMetadata)
{
    const int n = revision == 2 ? 5 : keyLength;
    uint8_t key[16];
    ComputeEncryptionKey(userPassword, userLength, owner, 32, permissions, fileId, fileIdLength, key, n,
                         revision >= 3, encryptMetadata);
    if (revision == 2)
    {
        std::memcpy(user, kPdfPasswordPadding, 32);
        Rc4(key, 5, user, 32);
        return;
    }
    // From revision 3 on, the entry is a hash of padding and file identifier, encrypted twenty
    // times. It fills 16 bytes; the other 16 are filler, which CheckUserPassword leaves out of its
    // comparison.
    Md5({Bytes(kPdfPasswordPadding, 32), Bytes(fileId, std::min<size_t>(fileIdLength, 16))}, user);
    Rc4(key, static_cast<size_t>(n), user, 16);
    TwentyPasses(key, n, user, 16, false);
    std::memcpy(user + 16, kPdfPasswordPadding, 16);
}

bool EncryptObjectData(const uint8_t* key, int keyLength, uint8_t* data, size_t length, uint32_t number,
                       uint32_t generation, bool passThrough, bool aes, int direction, size_t* resultLength)
{
    if (keyLength < 5 || keyLength > 16)
        return false;
    uint8_t identity[5], digest[16];
    // Only the low three bytes of the number and two of the generation enter the key, low byte
    // first: object 258 gives 2, 1, 0. Equal data in different objects thus get different keys.
    // The AES salt separates the two ciphers.
    LittleEndian(number, identity, 3);
    LittleEndian(generation, identity + 3, 2);
    static const uint8_t kSalt[4] = {0x73, 0x41, 0x6C, 0x54};
    Md5({Bytes(key, static_cast<size_t>(keyLength)), Bytes(identity, 5),
         aes ? Bytes(kSalt, 4) : std::string_view()},
        digest);
    if (passThrough)
    {
        if (resultLength)
            *resultLength = length;
        return true;
    }
    if (!aes)
    {
        // The object key is five bytes longer than the file key, up to the digest's 16: a 5-byte
        // file key uses 10 bytes, a 16-byte one uses 16.
        Rc4(digest, static_cast<size_t>(std::min(keyLength + 5, 16)), data, length);
        if (resultLength)
            *resultLength = length;
        return true;
    }
    // The object key of AESV2 always is 16 bytes; other file key lengths have no AES form.
    if (keyLength != 16)
        return false;
    const CAES cipher(0, digest);
    if (direction == 1)
    {
        if (!cipher.EncryptCBC(length, data + 16, data))
            return false;
        // The length does not grow here, since the caller has already counted in the vector and
        // padding, as EncryptItemBytes does.
        if (resultLength)
            *resultLength = length;
        return true;
    }
    return cipher.DecryptCBC(length, data, data, resultLength);
}

CStandardSecurityHandler::CStandardSecurityHandler(const std::string& fileId, int method, int keyLength,
                                                   int32_t permissions, int revision, const uint8_t owner[32],
                                                   const uint8_t user[32], int passThrough,
                                                   bool aesForStreams, bool aesForStrings,
                                                   bool encryptMetadata)
    : m_fileId(fileId), m_encryptMetadata(encryptMetadata), m_passThrough(passThrough),
      m_aesStreams(aesForStreams), m_aesStrings(aesForStrings), m_method(method), m_keyLength(keyLength),
      m_permissions(permissions), m_revision(revision)
{
    std::memcpy(m_owner, owner, 32);
    std::memcpy(m_user, user, 32);
}

CStandardSecurityHandler::~CStandardSecurityHandler()
{
    // Writing through volatile keeps the compiler from dropping the clearing of memory that is
    // about to end its life.
    volatile uint8_t* key = m_fileKey;
    for (size_t i = 0; i < sizeof m_fileKey; ++i)
        key[i] = 0;
}

// Does not check the password: a wrong one gives a wrong key without an error. Authenticate
// therefore calls CheckUserPassword first.
void CStandardSecurityHandler::ComputeFileKey(const std::string& userPassword)
{
    ComputeEncryptionKey(reinterpret_cast<const uint8_t*>(userPassword.data()), userPassword.size(), m_owner,
                         32, m_permissions, reinterpret_cast<const uint8_t*>(m_fileId.data()),
                         m_fileId.size(), m_fileKey, GetFileKeyLength(), m_revision >= 3, m_encryptMetadata);
}

int CStandardSecurityHandler::EncryptData(uint8_t* data, size_t length, const PdfObjectId* id, uint32_t kind,
                                          size_t* resultLength, int direction)
{
    if (!id || (!data && length))
        return 0;
    try
    {
        return EncryptObjectData(m_fileKey, GetFileKeyLength(), data, length, id->number, id->generation,
                                 m_passThrough != 0, UsesAES(kind), direction, resultLength)
                   ? 1
                   : 0;
    }
    catch (...)
    {
        return 0;
    }
}

bool CStandardSecurityHandler::IsCopyAllowed(bool notify)
{
    // Permissions of -1 have this bit set and allow copying; -17 differs in this bit alone and
    // denies it.
    const bool allowed = (m_permissions & 16) != 0;
    // The notification has nothing to show in this system.
    (void)notify;
    return allowed;
}

int CStandardSecurityHandler::CheckUserPassword(const std::string& password)
{
    try
    {
        uint8_t user[32];
        ComputeUserPasswordEntry(reinterpret_cast<const uint8_t*>(password.data()), password.size(), m_owner,
                                 m_permissions, reinterpret_cast<const uint8_t*>(m_fileId.data()),
                                 m_fileId.size(), m_revision, m_keyLength / 8, user, m_encryptMetadata);
        // Revision 2 encrypts all 32 bytes; later revisions have filler after the first 16, which
        // says nothing about the password.
        return std::memcmp(user, m_user, m_revision == 2 ? 32 : 16) == 0 ? 1 : 0;
    }
    catch (...)
    {
        return 0;
    }
}

// Reverses ComputeOwnerPasswordEntry: the key from the owner password decrypts the owner entry to
// the padded user password, which CheckUserPassword then judges. A wrong owner password yields
// other bytes and fails there. The file key is not set.
int CStandardSecurityHandler::CheckOwnerPassword(const std::string& password)
{
    try
    {
        const int rc4Length = GetFileKeyLength();
        uint8_t key[16], user[32];
        OwnerKey(password, m_revision, rc4Length, key);
        std::memcpy(user, m_owner, 32);
        if (m_revision >= 3)
        {
            TwentyPasses(key, rc4Length, user, 32, true);
        }
        Rc4(key, static_cast<size_t>(rc4Length), user, 32);
        // The user password ends where the padding string begins.
        size_t length = 32;
        // Takes the first position from which the rest equals the start of the padding. A
        // five-character password matches at 5, where 27 padding bytes follow; a match at 0 means
        // an empty password, and no match means all 32 bytes are used.
        for (size_t i = 0; i < 32; ++i)
            if (std::memcmp(user + i, kPdfPasswordPadding, 32 - i) == 0)
            {
                length = i;
                break;
            }
        return CheckUserPassword(std::string(reinterpret_cast<const char*>(user), length));
    }
    catch (...)
    {
        return 0;
    }
}

int CStandardSecurityHandler::Authenticate(
    const std::function<bool(const std::wstring& prompt, std::string& password)>& prompt)
{
    try
    {
        std::string password;
        // The first round tries the empty password without asking, so a document without user
        // password opens with no prompt. After that the loop has no limit of its own: it runs
        // until a password fits or prompt returns false.
        for (bool first = true;; first = false)
        {
            if (!first && (!prompt || !prompt(m_prompt, password)))
                return 0;
            if (CheckUserPassword(password))
            {
                ComputeFileKey(password);
                return 1;
            }
        }
    }
    catch (...)
    {
        return 0;
    }
}
} // namespace PDFExport
