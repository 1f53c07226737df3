/*
 * Moves whole files between a CxFile and memory for the codecs. Reading starts at the current
 * position and goes on in chunks until a read returns nothing, with the total held to the byte
 * limit.
 */
#include "platform/cximage/detail/Codec.h"

#include "platform/cximage/CxImage.h"

namespace cximage
{
bool ReadAll(CxFile* file, std::vector<BYTE>& out, std::string& error)
{
    out.clear();
    if (!file)
    {
        error = "no file";
        return false;
    }
    const uint64_t cap = CxImage::GetLimits().maxBytes;
    long start = file->Tell();
    long size = file->Size();
    // The reported size serves only to refuse early and to reserve space; the loop below enforces
    // the limit on the bytes really read.
    if (start >= 0 && size >= start)
    {
        if (uint64_t(size - start) > cap)
        {
            error = "the file is larger than allowed";
            return false;
        }
        out.reserve(static_cast<size_t>(size - start));
    }
    BYTE chunk[65536];
    for (;;)
    {
        size_t n = file->Read(chunk, 1, sizeof chunk);
        if (n == 0)
            break;
        if (out.size() + n > cap)
        {
            error = "the file is larger than allowed";
            out.clear();
            return false;
        }
        out.insert(out.end(), chunk, chunk + n);
    }
    if (out.empty())
    {
        error = "the file is empty";
        return false;
    }
    return true;
}

bool WriteAll(CxFile* file, const void* data, size_t size)
{
    // Writing nothing succeeds even without a file.
    return size == 0 || (file && file->Write(data, 1, size) == size);
}
} // namespace cximage
