// The raster kit's file interface over bytes held in memory, read-only: what the image
// encoders hand to the kit's decoders. The bytes are not copied and must outlive the
// stream. Positions count from the start of the bytes.
#pragma once

#include "platform/cximage/CxFile.h"

#include <string_view>

namespace PDFExport
{
class CxStream : public CxFile
{
public:
    explicit CxStream(std::string_view bytes) : m_bytes(bytes) {}

    bool Close() override { return true; }
    size_t Read(void* buffer, size_t size, size_t count) override;
    // Read-only: nothing is written.
    size_t Write(const void*, size_t, size_t) override { return 0; }
    // Clamped to the bytes.
    bool Seek(long offset, int origin) override;
    long Tell() override { return static_cast<long>(m_position); }
    long Size() override { return static_cast<long>(m_bytes.size()); }
    bool Flush() override { return true; }
    bool Eof() override { return m_position >= m_bytes.size(); }
    long Error() override { return 0; }
    bool PutC(unsigned char) override { return false; }
    long GetC() override;

private:
    std::string_view m_bytes;
    size_t m_position = 0;
};
} // namespace PDFExport
