/*
 * Encryption runs on lookup tables built at compile time, while decryption works byte by byte with
 * the inverse S-box and field multiplications. The constructor expands the key into m_roundKeys,
 * which both block methods read, encryption from the first round key up and decryption from the
 * last down. The CBC methods call the block methods and chain each block to the ciphertext before
 * it. The destructor wipes both the key and its schedule.
 */
#include "pdf/writer/AES.h"

#include "pdf/writer/PdfCrypto.h"

#include <array>
#include <cstring>

namespace PDFExport
{
namespace
{
// The substitution table of FIPS-197 (figure 7).
constexpr uint8_t kSBox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16,
};

// Multiplies by 2 in the AES field: a bit shifted out of the top is folded back in as 0x1B, so
// 0x80 gives 0x1B and the result stays within a byte.
constexpr uint8_t XTime(uint8_t a)
{
    return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00));
}

// Adds, by exclusive or, the doublings of a that the set bits of b select. Multiply(0x80, 3) is
// 0x80 ^ 0x1B = 0x9B.
constexpr uint8_t Multiply(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    for (; b; b >>= 1, a = XTime(a))
        if (b & 1)
            product ^= a;
    return product;
}

constexpr std::array<uint8_t, 256> MakeInverseSBox()
{
    std::array<uint8_t, 256> inverse{};
    for (int i = 0; i < 256; ++i)
        inverse[kSBox[i]] = static_cast<uint8_t>(i);
    return inverse;
}
constexpr std::array<uint8_t, 256> kInverseSBox = MakeInverseSBox();

constexpr uint32_t RotateRight(uint32_t word, int bits)
{
    // Zero is handled apart because shifting a 32-bit word by 32 is undefined.
    return bits == 0 ? word : (word >> bits) | (word << (32 - bits));
}

// SubBytes, ShiftRows and MixColumns of one round fused into four lookups per column:
// kRound[r][x] is the column that byte x of row r contributes after substitution and
// mixing (the matrix rows 2 3 1 1 rotated), the standard table form of the cipher.
constexpr std::array<std::array<uint32_t, 256>, 4> MakeRoundTables()
{
    std::array<std::array<uint32_t, 256>, 4> tables{};
    for (int x = 0; x < 256; ++x)
    {
        const uint8_t s = kSBox[x];
        // For x = 0 the substituted byte is 0x63, which gives 0xC66363A5 for row 0 and, turned
        // right by one byte, 0xA5C66363 for row 1.
        const uint32_t word = (uint32_t{Multiply(s, 2)} << 24) | (uint32_t{s} << 16) | (uint32_t{s} << 8) |
                              uint32_t{Multiply(s, 3)};
        for (int r = 0; r < 4; ++r)
            tables[r][x] = RotateRight(word, 8 * r);
    }
    return tables;
}
constexpr std::array<std::array<uint32_t, 256>, 4> kRound = MakeRoundTables();

// Round constants of the key expansion, in the first byte of each word.
constexpr uint32_t kRcon[11] = {0x00000000, 0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
                                0x20000000, 0x40000000, 0x80000000, 0x1B000000, 0x36000000};

uint32_t SubWord(uint32_t word)
{
    return (uint32_t{kSBox[word >> 24]} << 24) | (uint32_t{kSBox[(word >> 16) & 0xFF]} << 16) |
           (uint32_t{kSBox[(word >> 8) & 0xFF]} << 8) | uint32_t{kSBox[word & 0xFF]};
}

uint32_t LoadWord(const uint8_t* bytes)
{
    // The first byte goes into the high byte whatever the host's byte order, so 01 02 03 04 loads
    // as 0x01020304; StoreWord and Byte count the same way.
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

void StoreWord(uint32_t word, uint8_t* bytes)
{
    bytes[0] = static_cast<uint8_t>(word >> 24);
    bytes[1] = static_cast<uint8_t>(word >> 16);
    bytes[2] = static_cast<uint8_t>(word >> 8);
    bytes[3] = static_cast<uint8_t>(word);
}

uint8_t Byte(uint32_t word, int row)
{
    return static_cast<uint8_t>(word >> (24 - 8 * row));
}
} // namespace

CAES::CAES(int keySize, const uint8_t* key)
{
    m_nk = keySize == 1 ? 6 : keySize == 2 ? 8 : 4;
    m_nr = m_nk + 6;
    std::memcpy(m_key, key, static_cast<size_t>(4 * m_nk));
    ExpandKey();
}

CAES::~CAES()
{
    // Keys do not outlive the object in its memory.
    volatile uint8_t* key = m_key;
    for (size_t i = 0; i < sizeof m_key; ++i)
        key[i] = 0;
    // Also through volatile, because a compiler may drop plain stores to an object that is about
    // to end. The first m_nk words are the key itself.
    volatile uint32_t* words = m_roundKeys;
    for (size_t i = 0; i < sizeof m_roundKeys / sizeof m_roundKeys[0]; ++i)
        words[i] = 0;
}

// Fills 4 * (m_nr + 1) words: 44, 52 or 60, the last being the full size of m_roundKeys. Each word
// after the key builds on the one before it and the one m_nk places back, so they must be made in
// order.
void CAES::ExpandKey()
{
    for (int i = 0; i < m_nk; ++i)
        m_roundKeys[i] = LoadWord(m_key + 4 * i);
    for (int i = m_nk; i < m_nb * (m_nr + 1); ++i)
    {
        uint32_t word = m_roundKeys[i - 1];
        // At each multiple of m_nk the previous word is rotated by one byte, substituted and given
        // its round constant. Only 256-bit keys get the extra substitution halfway between.
        if (i % m_nk == 0)
            word = SubWord((word << 8) | (word >> 24)) ^ kRcon[i / m_nk];
        else if (m_nk > 6 && i % m_nk == 4)
            word = SubWord(word);
        m_roundKeys[i] = m_roundKeys[i - m_nk] ^ word;
    }
}

void CAES::EncryptBlock(const uint8_t in[16], uint8_t out[16]) const
{
    // Each word is one column of the state.
    uint32_t state[4], next[4];
    for (int c = 0; c < 4; ++c)
        state[c] = LoadWord(in + 4 * c) ^ m_roundKeys[c];
    for (int round = 1; round < m_nr; ++round)
    {
        const uint32_t* key = m_roundKeys + 4 * round;
        // ShiftRows is done by the indices: row r of the new column c comes from old column c + r,
        // modulo 4. The old columns are needed until the round is done, so results go to next
        // first.
        for (int c = 0; c < 4; ++c)
            next[c] = kRound[0][Byte(state[c], 0)] ^ kRound[1][Byte(state[(c + 1) % 4], 1)] ^
                      kRound[2][Byte(state[(c + 2) % 4], 2)] ^ kRound[3][Byte(state[(c + 3) % 4], 3)] ^
                      key[c];
        std::memcpy(state, next, sizeof state);
    }
    const uint32_t* key = m_roundKeys + 4 * m_nr;
    for (int c = 0; c < 4; ++c)
    {
        // The last round has no MixColumns, so it takes bare S-box bytes. The input is wholly in
        // state by now, which lets out be the same block.
        const uint32_t word = (uint32_t{kSBox[Byte(state[c], 0)]} << 24) |
                              (uint32_t{kSBox[Byte(state[(c + 1) % 4], 1)]} << 16) |
                              (uint32_t{kSBox[Byte(state[(c + 2) % 4], 2)]} << 8) |
                              uint32_t{kSBox[Byte(state[(c + 3) % 4], 3)]};
        StoreWord(word ^ key[c], out + 4 * c);
    }
}

void CAES::DecryptBlock(const uint8_t in[16], uint8_t out[16]) const
{
    // state[row * 4 + column], as FIPS-197 draws it.
    uint8_t state[16];
    const auto addRoundKey = [this, &state](int round)
    {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                state[r * 4 + c] ^= Byte(m_roundKeys[4 * round + c], r);
    };
    const auto inverseShiftAndSubstitute = [&state]
    {
        uint8_t shifted[16];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                shifted[r * 4 + (c + r) % 4] = kInverseSBox[state[r * 4 + c]];
        std::memcpy(state, shifted, sizeof state);
    };
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            state[r * 4 + c] = in[4 * c + r];
    addRoundKey(m_nr);
    // Encryption undone in reverse order: with the round keys as expanded, the key has to be
    // removed before the inverse column mixing.
    for (int round = m_nr - 1; round >= 1; --round)
    {
        inverseShiftAndSubstitute();
        addRoundKey(round);
        for (int c = 0; c < 4; ++c)
        {
            // The column is copied first because its bytes are overwritten one after another while
            // each result needs all four old values.
            const uint8_t a0 = state[c], a1 = state[4 + c], a2 = state[8 + c], a3 = state[12 + c];
            state[c] = Multiply(a0, 14) ^ Multiply(a1, 11) ^ Multiply(a2, 13) ^ Multiply(a3, 9);
            state[4 + c] = Multiply(a0, 9) ^ Multiply(a1, 14) ^ Multiply(a2, 11) ^ Multiply(a3, 13);
            state[8 + c] = Multiply(a0, 13) ^ Multiply(a1, 9) ^ Multiply(a2, 14) ^ Multiply(a3, 11);
            state[12 + c] = Multiply(a0, 11) ^ Multiply(a1, 13) ^ Multiply(a2, 9) ^ Multiply(a3, 14);
        }
    }
    inverseShiftAndSubstitute();
    addRoundKey(0);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[4 * c + r] = state[r * 4 + c];
}

// length counts the vector too, so 48 means two blocks of data. The data must already be padded to
// whole blocks; no padding is added here.
bool CAES::EncryptCBC(size_t length, uint8_t* data, uint8_t* vector) const
{
    if (!data || !vector || length < 32 || length % 16 != 0)
        return false;
    // Drawn into a local buffer so that a failing generator leaves the caller's vector as it was.
    uint8_t fresh[16];
    if (!PdfRandomBytes(fresh, sizeof fresh))
        return false;
    std::memcpy(vector, fresh, sizeof fresh);
    const uint8_t* previous = vector;
    for (uint8_t* block = data; block < data + (length - 16); block += 16)
    {
        for (int i = 0; i < 16; ++i)
            block[i] ^= previous[i];
        EncryptBlock(block, block);
        previous = block;
    }
    return true;
}

bool CAES::DecryptCBC(size_t length, const uint8_t* cipher, uint8_t* output, size_t* resultLength) const
{
    if (!cipher || !output || length < 32 || length % 16 != 0)
        return false;
    const size_t plainLength = length - 16;
    uint8_t previous[16], current[16];
    std::memcpy(previous, cipher, 16);
    for (size_t offset = 0; offset < plainLength; offset += 16)
    {
        // The block is read before output, which may overlap it, is written.
        std::memcpy(current, cipher + 16 + offset, 16);
        uint8_t plain[16];
        DecryptBlock(current, plain);
        for (int i = 0; i < 16; ++i)
            output[offset + i] = plain[i] ^ previous[i];
        std::memcpy(previous, current, 16);
    }
    // The last byte tells the padding's length. With 32 plaintext bytes ending in 5, offsets 27 to
    // 31 must all be 5 and resultLength becomes 27. At most 16 is subtracted from at least 16, so
    // the start cannot go below zero.
    const uint8_t padding = output[plainLength - 1];
    if (padding < 1 || padding > 16)
        return false;
    for (size_t i = plainLength - padding; i < plainLength; ++i)
    {
        if (output[i] != padding)
            return false;
        output[i] = 0;
    }
    if (resultLength)
        *resultLength = plainLength - padding;
    return true;
}
} // namespace PDFExport
