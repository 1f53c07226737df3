/*
 * Codes a bilevel picture by letting libtiff write a TIFF into a memory buffer and then copying
 * just the coded strip to m_output. Encode reads the parameters, derives width and height, opens a
 * TIFF handle over a MemoryFile through the callbacks here, and finds the strip through its tags.
 * The picture is written as one strip, so a single offset and count describe it. m_output is
 * touched only at the end, after the checks have passed.
 */
#include "pdf/writer/CCITTFaxEncode.h"

#include "pdf/writer/PdfDictionary.h"
#include "pdf/writer/PdfNumericObject.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <tiffio.h>

namespace PDFExport::PDFEncoders
{
namespace
{
// A TIFF file in memory, for libtiff's client interface.
struct MemoryFile
{
    std::string bytes;
    uint64_t position = 0;
};

tmsize_t MemoryRead(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    if (size <= 0 || file->position >= file->bytes.size())
        return 0;
    const size_t count = std::min<uint64_t>(static_cast<uint64_t>(size), file->bytes.size() - file->position);
    std::memcpy(buffer, file->bytes.data() + file->position, count);
    file->position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t MemoryWrite(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    if (size <= 0)
        return 0;
    // Growing the buffer can throw, and an exception must not pass through libtiff's C code, so it
    // becomes the error result -1.
    try
    {
        // A write past the end grows the buffer, and a gap left by a forward seek is filled with
        // zero bytes; a write within the present size overwrites in place.
        const uint64_t end = file->position + static_cast<uint64_t>(size);
        if (end > file->bytes.size())
            file->bytes.resize(static_cast<size_t>(end));
        std::memcpy(file->bytes.data() + file->position, buffer, static_cast<size_t>(size));
        file->position = end;
        return size;
    }
    catch (...)
    {
        return -1;
    }
}

toff_t MemorySeek(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    const uint64_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->bytes.size() : 0;
    file->position = base + offset;
    return file->position;
}

// The buffer belongs to Encode, so there is nothing to release.
int MemoryClose(thandle_t)
{
    return 0;
}
toff_t MemorySize(thandle_t handle)
{
    return static_cast<MemoryFile*>(handle)->bytes.size();
}
// Zero says that mapping is not available, so libtiff uses the read callback.
int MemoryMap(thandle_t, void**, toff_t*)
{
    return 0;
}
void MemoryUnmap(thandle_t, void*, toff_t) {}

// libtiff's messages would go to stderr; the writer reports failures by its result only.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list)
{
    // A nonzero result stops libtiff from passing the message on to its global handler.
    return 1;
}

// Yields 0 for a missing dictionary, a missing key or a value that is not a number object, and
// fails only for an infinite or NaN value. A value of -1.7 becomes -1.
bool ReadParameter(const CPdfDictionary* parameters, const char* key, double& value)
{
    value = 0.0;
    if (!parameters)
        return true;
    const CPdfNumericObject* number = PdfItemAsNumeric(parameters->GetItem(key));
    if (!number)
        return true;
    if (!std::isfinite(number->GetValue()))
        return false;
    value = std::trunc(number->GetValue());
    return true;
}
} // namespace

bool CCCITTFaxEncode::Encode(std::string_view input, const CPdfItem* parameters)
{
    const size_t n = input.size();
    if (n == 0)
        return false;
    const CPdfDictionary* dictionary = PdfItemAsDictionary(parameters);
    double columns = 0, k = 0, rows = 0;
    if (!ReadParameter(dictionary, "Columns", columns) || !ReadParameter(dictionary, "Rows", rows) ||
        !ReadParameter(dictionary, "K", k))
        return false;
    // Five bytes without Columns become one row of 40 pixels. The height coded below comes from
    // the data, not from rows.
    if (columns == 0)
    {
        columns = 8.0 * static_cast<double>(n);
        rows = 1;
    }
    if (columns < 0 || rows < 0 || columns > 0x7FFFFFFF)
        return false;
    const uint32_t width = static_cast<uint32_t>(columns);
    // With 20 columns a row takes 3 bytes, so 12 bytes give 4 rows and 13 are refused.
    const size_t rowBytes = (size_t{width} + 7) / 8;
    if (n % rowBytes != 0 || n / rowBytes > 0x7FFFFFFF)
        return false;
    const uint32_t height = static_cast<uint32_t>(n / rowBytes);

    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                         TIFFOpenOptionsFree);
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), QuietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), QuietHandler, nullptr);

    // Declared before closer so that it outlives the handle: TIFFClose may still write through
    // these callbacks.
    MemoryFile file;
    TIFF* tif = TIFFClientOpenExt("TIFF IMAGE", "w", &file, MemoryRead, MemoryWrite, MemorySeek, MemoryClose,
                                  MemorySize, MemoryMap, MemoryUnmap, options.get());
    if (!tif)
        return false;
    std::unique_ptr<TIFF, void (*)(TIFF*)> closer(tif, TIFFClose);

    const bool fields =
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height) &&
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1) &&
        TIFFSetField(tif, TIFFTAG_COMPRESSION, k == 0 ? COMPRESSION_CCITTFAX3 : COMPRESSION_CCITTFAX4) &&
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) &&
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    if (!fields)
        return false;
    if (TIFFWriteEncodedStrip(tif, 0, const_cast<char*>(input.data()), static_cast<tmsize_t>(n)) < 0)
        return false;

    // The coded strip is in the memory file now; its place comes from the strip tags.
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) ||
        !TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) || !offsets || !counts)
        return false;
    const uint64_t offset = offsets[0];
    const uint64_t count = counts[0];
    // Compared by subtraction, so that offset + count cannot wrap round.
    if (count == 0 || offset > file.bytes.size() || count > file.bytes.size() - offset)
        return false;
    m_output->append(file.bytes, static_cast<size_t>(offset), static_cast<size_t>(count));
    return true;
}
} // namespace PDFExport::PDFEncoders
