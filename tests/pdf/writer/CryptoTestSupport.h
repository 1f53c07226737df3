// A predictable random source for the tests of encryption: while a PredictableRandom
// lives, "random" bytes count up from a start value (one byte each, wrapping), so that
// identifiers, vectors and made-up passwords are known in advance.
#pragma once

#include "pdf/writer/PdfCrypto.h"

#include <cstdint>
#include <string>

namespace PdfTestSupport
{
class PredictableRandom
{
public:
    explicit PredictableRandom(uint8_t start = 0, bool fail = false)
    {
        Next() = start;
        Fails() = fail;
        PDFExport::SetPdfRandomSourceForTest(&Fill);
    }
    ~PredictableRandom() { PDFExport::SetPdfRandomSourceForTest(nullptr); }
    PredictableRandom(const PredictableRandom&) = delete;
    PredictableRandom& operator=(const PredictableRandom&) = delete;

    // Makes the next byte start.
    void Restart(uint8_t start) { Next() = start; }

private:
    static uint8_t& Next()
    {
        static uint8_t next = 0;
        return next;
    }
    static bool& Fails()
    {
        static bool fails = false;
        return fails;
    }
    static bool Fill(uint8_t* out, size_t length)
    {
        if (Fails())
            return false;
        for (size_t i = 0; i < length; ++i)
            out[i] = Next()++;
        return true;
    }
};

inline std::string FromHex(const std::string& digits)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline std::string ToHex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string digits;
    for (const char c : bytes)
    {
        digits.push_back(kDigits[static_cast<uint8_t>(c) >> 4]);
        digits.push_back(kDigits[static_cast<uint8_t>(c) & 15]);
    }
    return digits;
}

inline uint8_t* Data(std::string& bytes)
{
    return reinterpret_cast<uint8_t*>(bytes.data());
}
} // namespace PdfTestSupport
