// Base of the stream encoders. Each concrete encoder exists once (GetEncoderByName,
// PdfFilterChain.h) and keeps the state of the run in progress (its output, the JPEG
// quality), so one encoding runs at a time: the writer uses them from one thread.
#pragma once

#include "pdf/writer/PdfItem.h"

#include <string>
#include <string_view>

namespace PDFExport::PDFEncoders
{
class CPdfEncoder;

class CPdfCompressor
{
public:
    virtual ~CPdfCompressor() = default;

    // Runs encoder over input with its decode parameters (a dictionary, a null item or
    // null). On success output holds the encoded bytes; on failure output is unchanged.
    // Exceptions of the encoder pass through.
    static bool Compress(CPdfEncoder& encoder, std::string_view input, std::string& output,
                         const CPdfItem* parameters);

protected:
    // Output of the run in progress; the encoders append to it.
    std::string* m_output = nullptr;
};

class CPdfEncoder : public CPdfCompressor
{
public:
    // Encodes all of input into the output of the run; false when it cannot.
    virtual bool Encode(std::string_view input, const CPdfItem* parameters) = 0;
};

// Encoders that take a quality (the JPEG family): 1 to 100, 100 at the start.
class CJpegEncode : public CPdfEncoder
{
public:
    int GetQuality() const { return m_quality; }
    // Values outside 1 to 100 are clamped to the nearer end.
    void SetQuality(int quality) { m_quality = quality < 1 ? 1 : quality > 100 ? 100 : quality; }

protected:
    int m_quality = 100;
};
} // namespace PDFExport::PDFEncoders
