// The AES cipher against the vectors of FIPS-197 and NIST SP 800-38A, its CBC buffers and
// padding checks, and the MD5, RC4 and random-byte functions over the crypto library.
#include "pdf/writer/PdfCrypto.h"
#include "pdf/writer/AES.h"
#include "pdf/writer/SecurityHandler.h"
#include "tests/pdf/writer/CryptoTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace PDFExport;
using namespace PdfTestSupport;

namespace
{
// size is a code: 0, 1 and 2 stand for keys of 16, 24 and 32 bytes. The cipher gets a bare pointer
// without a length, so the key string must really hold that many.
std::string EncryptBlock(int size, const std::string& key, const std::string& block)
{
    const CAES aes(size, reinterpret_cast<const uint8_t*>(key.data()));
    std::string out(16, '\0');
    aes.EncryptBlock(reinterpret_cast<const uint8_t*>(block.data()), Data(out));
    return out;
}

// Takes the same size code and key as EncryptBlock, so the two undo each other.
std::string DecryptBlock(int size, const std::string& key, const std::string& block)
{
    const CAES aes(size, reinterpret_cast<const uint8_t*>(key.data()));
    std::string out(16, '\0');
    aes.DecryptBlock(reinterpret_cast<const uint8_t*>(block.data()), Data(out));
    return out;
}
} // namespace

TEST(PdfAES, BlocksOfFips197)
{
    struct Case
    {
        int size;
        // Hexadecimal in lower case, the form ToHex returns, so the results compare as text.
        const char *key, *plain, *cipher;
    };
    const Case cases[] = {
        // Appendix B.
        {0, "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
         "3925841d02dc09fbdc118597196a0b32"},
        // Appendix C.1 to C.3.
        {0, "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {1, "000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {2, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ToHex(EncryptBlock(c.size, FromHex(c.key), FromHex(c.plain))), c.cipher) << c.key;
        EXPECT_EQ(ToHex(DecryptBlock(c.size, FromHex(c.key), FromHex(c.cipher))), c.plain) << c.key;
    }
}

TEST(PdfAES, CbcOfSp80038a)
{
    // Four blocks, 64 bytes, so the chaining from block to block is covered and not just the use
    // of the vector.
    const std::string plain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
    struct Case
    {
        int size;
        const char *key, *cipher;
    };
    // F.2.1, F.2.3 and F.2.5; the vector is 00 01 ... 0f.
    const Case cases[] = {
        {0, "2b7e151628aed2a6abf7158809cf4f3c",
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
        {1, "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
         "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
        {2, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
    };
    for (const Case& c : cases)
    {
        const std::string key = FromHex(c.key);
        const CAES aes(c.size, reinterpret_cast<const uint8_t*>(key.data()));
        // Supplies the bytes 00 to 0f that the published vectors use. It is made anew in each
        // round so that the sequence starts from 0 again.
        PredictableRandom random(0);
        // The first 16 bytes are room for the vector and the plaintext follows. EncryptCBC gets
        // the total size, 80, writes the vector to the front and encrypts the rest in place.
        std::string buffer(16, '\0');
        buffer += FromHex(plain);
        ASSERT_TRUE(aes.EncryptCBC(buffer.size(), Data(buffer) + 16, Data(buffer)));
        EXPECT_EQ(ToHex(buffer), "000102030405060708090a0b0c0d0e0f" + std::string(c.cipher)) << c.key;

        // The decrypted blocks end in no valid padding (the vectors carry none), so only
        // a padded buffer decrypts; the plaintext is written all the same.
        std::string out(buffer.size() - 16, '\0');
        EXPECT_FALSE(aes.DecryptCBC(buffer.size(), Data(buffer), Data(out), nullptr));
        // Compares 48 bytes, which are 96 hex digits: the first three of the four blocks.
        EXPECT_EQ(ToHex(out.substr(0, 48)), plain.substr(0, 96)) << c.key;
    }
}

TEST(PdfAES, CbcRoundTripWithPaddingAndFreshVectors)
{
    const std::string key = FromHex("000102030405060708090a0b0c0d0e0f");
    const CAES aes(0, reinterpret_cast<const uint8_t*>(key.data()));
    // The lengths lie on both sides of a block boundary. 0 and 16 matter most, since a full block
    // of padding must be added there.
    for (const size_t n : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{100}})
    {
        const std::string text(n, 'x');
        size_t padding = 0;
        // The size counts the vector and the padding. For 17 bytes that is 16 + 32 = 48 with 15 of
        // padding; for 16 it is also 48, with 16 of padding.
        std::string buffer(AESEncryptedSize(n, &padding), '\0');
        EXPECT_EQ(buffer.size(), 16 + 16 * (n / 16 + 1));
        EXPECT_EQ(padding, 16 - n % 16);
        buffer.replace(16, n, text);
        // The caller writes the padding, as EncryptCBC takes whole blocks and adds nothing. Every
        // padding byte holds the padding's length.
        buffer.replace(16 + n, padding, std::string(padding, static_cast<char>(padding)));
        ASSERT_TRUE(aes.EncryptCBC(buffer.size(), Data(buffer) + 16, Data(buffer)));
        // The same plaintext once more: if the vector were reused, both the vector and the cipher
        // text would come out equal.
        std::string again = std::string(16, '\0') + text + std::string(padding, static_cast<char>(padding));
        ASSERT_TRUE(aes.EncryptCBC(again.size(), Data(again) + 16, Data(again)));
        EXPECT_NE(buffer.substr(0, 16), again.substr(0, 16)) << "every buffer gets its own vector";
        EXPECT_NE(buffer.substr(16), again.substr(16));

        size_t length = 99;
        // Input and output are the same buffer. The plaintext lands 16 bytes before its cipher
        // text, at the place of the vector, so decryption in place must not overwrite a block it
        // still needs.
        ASSERT_TRUE(aes.DecryptCBC(buffer.size(), Data(buffer), Data(buffer), &length)) << n;
        EXPECT_EQ(length, n);
        EXPECT_EQ(buffer.substr(0, n), text);
        EXPECT_EQ(buffer.substr(n, padding), std::string(padding, '\0')) << "padding cleared";
    }
}

TEST(PdfAES, BadBuffersAndPaddingsAreRefused)
{
    const std::string key(16, 'k');
    const CAES aes(0, reinterpret_cast<const uint8_t*>(key.data()));
    // Encrypts one block of plaintext whose last bytes are given, under a known vector.
    const auto cipherOf = [&aes](const std::string& tail)
    {
        // Lives only inside the lambda. Decryption needs no random bytes, because it reads the
        // vector from the buffer.
        PredictableRandom random(0);
        std::string buffer(32, 'p');
        buffer.replace(32 - tail.size(), tail.size(), tail);
        EXPECT_TRUE(aes.EncryptCBC(buffer.size(), Data(buffer) + 16, Data(buffer)));
        return buffer;
    };
    struct Case
    {
        std::string tail;
        bool ok;
        size_t length;
    };
    // The last byte names the padding's length and must be 1 to 16, so 0 and 17 are refused. All
    // named bytes must agree: 03 02 03 fails on its middle byte. In 02 03 03 03 the 02 is already
    // data, which leaves 16 - 3 = 13 bytes.
    const Case cases[] = {
        {std::string(1, '\x01'), true, 15},      {std::string(16, '\x10'), true, 0},
        {std::string(1, '\0'), false, 0},        {std::string(1, '\x11'), false, 0},
        {std::string("\x03\x02\x03"), false, 0}, {std::string("\x02\x03\x03\x03"), true, 13},
    };
    for (const Case& c : cases)
    {
        std::string buffer = cipherOf(c.tail);
        size_t length = 99;
        EXPECT_EQ(aes.DecryptCBC(buffer.size(), Data(buffer), Data(buffer), &length), c.ok) << ToHex(c.tail);
        if (c.ok)
        {
            EXPECT_EQ(length, c.length);
        }
    }

    // Sixteen bytes are a vector with no block behind it, and 40 is no multiple of 16.
    std::string shortBuffer(16, '\0'), odd(40, '\0'), out(40, '\0');
    EXPECT_FALSE(aes.DecryptCBC(shortBuffer.size(), Data(shortBuffer), Data(out), nullptr));
    EXPECT_FALSE(aes.DecryptCBC(odd.size(), Data(odd), Data(out), nullptr));
    EXPECT_FALSE(aes.EncryptCBC(odd.size(), Data(odd) + 16, Data(odd)));
    // The size is checked before anything is written, so not even a vector appears at the front.
    EXPECT_EQ(odd, std::string(40, '\0'));

    // Without random bytes there is no vector, and nothing is encrypted.
    PredictableRandom failing(0, true);
    // The plaintext must stay exactly as it was, so a caller has to look at the result before
    // using the buffer as cipher text.
    std::string buffer(32, 'a');
    EXPECT_FALSE(aes.EncryptCBC(buffer.size(), Data(buffer) + 16, Data(buffer)));
    EXPECT_EQ(buffer, std::string(32, 'a'));
}

TEST(PdfCrypto, Md5Rc4AndRandomBytes)
{
    uint8_t digest[16];
    // No parts at all give the digest of the empty message.
    ASSERT_TRUE(PdfMd5({}, digest));
    EXPECT_EQ(ToHex(std::string(reinterpret_cast<char*>(digest), 16)), "d41d8cd98f00b204e9800998ecf8427e");
    // Parts hash as one message (RFC 1321 test suite: "abc").
    ASSERT_TRUE(PdfMd5({"a", "", "bc"}, digest));
    EXPECT_EQ(ToHex(std::string(reinterpret_cast<char*>(digest), 16)), "900150983cd24fb0d6963f7d28e17f72");

    // The classic vectors of RC4.
    struct Case
    {
        const char *key, *plain, *cipher;
    };
    const Case cases[] = {{"Key", "Plaintext", "bbf316e8d940af0ad3"},
                          {"Wiki", "pedia", "1021bf0420"},
                          {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"}};
    for (const Case& c : cases)
    {
        // PdfRc4 works in place, so each vector gets its own copy of the plaintext.
        std::string data = c.plain;
        ASSERT_TRUE(
            PdfRc4(reinterpret_cast<const uint8_t*>(c.key), std::strlen(c.key), Data(data), data.size()));
        EXPECT_EQ(ToHex(data), c.cipher);
        ASSERT_TRUE(
            PdfRc4(reinterpret_cast<const uint8_t*>(c.key), std::strlen(c.key), Data(data), data.size()));
        // RC4 combines the data with a key stream by exclusive or. This restores the text only
        // because each call starts the key stream from its beginning and carries no state over.
        EXPECT_EQ(data, c.plain) << "the same call decrypts";
    }
    std::string data = "x";
    EXPECT_FALSE(PdfRc4(reinterpret_cast<const uint8_t*>("k"), 0, Data(data), 1)) << "no key";

    // The real generator: two draws differ.
    std::string first(32, '\0'), second(32, '\0');
    // Equal draws, or 32 zero bytes, have a chance of 1 in 2 to the power 256, so the checks below
    // do not fail by accident.
    ASSERT_TRUE(PdfRandomBytes(Data(first), first.size()));
    ASSERT_TRUE(PdfRandomBytes(Data(second), second.size()));
    EXPECT_NE(first, second);
    EXPECT_NE(first, std::string(32, '\0'));
}
