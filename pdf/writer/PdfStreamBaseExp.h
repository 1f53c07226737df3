// The data side of a stream: its bytes and its encoding state. The filters that were
// applied are named by the stream dictionary, not stored here.
//
// Encoding state: 0 raw, 1 encoded by its filters, 2 encrypted. Once it is not 0 the data
// are final and appending throws CPdfLibException.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace PDFExport
{
// Implemented by everything that owns a stream and can have it encoded: the stream's own
// data part (which does nothing), images, pages and patterns.
class IPdfEncodersExp
{
public:
    virtual ~IPdfEncodersExp() = default;
    // Encodes the stream with its filters; the stream's own data part returns 0.
    virtual int Encode() { return 0; }
    // The encoding state (0 when it cannot be read).
    virtual int IsEncoded() const = 0;
};

class CPdfStreamBaseExp : public IPdfEncodersExp
{
public:
    CPdfStreamBaseExp() = default;
    CPdfStreamBaseExp(const CPdfStreamBaseExp&) = delete;
    CPdfStreamBaseExp& operator=(const CPdfStreamBaseExp&) = delete;

    int IsEncoded() const override { return m_encoded; }
    // Appends bytes; throws CPdfLibException once the stream is encoded. 1 otherwise.
    virtual int AppendData(std::string_view bytes);
    // Stores the data length as "Length"; the base has no dictionary and does nothing.
    virtual int UpdateLength() { return 0; }
    virtual void SetEncoded(int state) { m_encoded = state; }
    virtual size_t GetSize() const { return 0; }

    // Takes over the other's state and appends its bytes (no-op for itself).
    void CopyData(const CPdfStreamBaseExp& other);

    std::string GetData() const { return m_data; }
    size_t GetDataLength() const { return m_data.size(); }
    // The buffer itself, for producers that fill it directly and for the encoders.
    std::string& Buffer() { return m_data; }
    const std::string& Buffer() const { return m_data; }

protected:
    std::string m_data;
    int m_encoded = 0;
};
} // namespace PDFExport
