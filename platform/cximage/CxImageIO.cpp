// Decoding and encoding by format number, loading and saving files.
#include "platform/cximage/CxImage.h"
#include "platform/cximage/CxImageBMP.h"
#include "platform/cximage/CxImageGIF.h"
#include "platform/cximage/CxImageICO.h"
#include "platform/cximage/CxImageJAS.h"
#include "platform/cximage/CxImageJPG.h"
#include "platform/cximage/CxImagePCX.h"
#include "platform/cximage/CxImagePNG.h"
#include "platform/cximage/CxImageTGA.h"
#include "platform/cximage/CxImageTIF.h"
#include "platform/cximage/CxImageWBMP.h"
#include "platform/cximage/CxImageWMF.h"

#include "platform/win32/headless/AtomicFile.h"

#include <cstdlib>
#include <cstring>

namespace
{
// The table is indexed by format number, so its order has to follow the CXIMAGE_FORMAT_* values:
// 11 gives "JP2". Numbers from CMAX_IMAGE_FORMATS up get the neutral word, which keeps the index
// inside the table.
const char* FormatName(DWORD type)
{
    static const char* const names[] = {"image", "BMP",  "GIF", "JPEG", "PNG", "ICO", "TIFF", "TGA",
                                        "PCX",   "WBMP", "WMF", "JP2",  "JPC", "PGX", "PNM",  "RAS"};
    return type < CMAX_IMAGE_FORMATS ? names[type] : "image";
}

// The order in which format-less decoding tries the decoders: strong signatures first,
// the formats without one (TGA, WBMP) last.
constexpr DWORD kProbeOrder[] = {CXIMAGE_FORMAT_PNG, CXIMAGE_FORMAT_JPG, CXIMAGE_FORMAT_GIF,
                                 CXIMAGE_FORMAT_TIF, CXIMAGE_FORMAT_BMP, CXIMAGE_FORMAT_ICO,
                                 CXIMAGE_FORMAT_JP2, CXIMAGE_FORMAT_PCX, CXIMAGE_FORMAT_WMF,
                                 CXIMAGE_FORMAT_TGA, CXIMAGE_FORMAT_WBMP};
} // namespace

// A plain range test, which relies on the format numbers running without gaps from BMP to the
// maximum.
bool CxImage::IsTypeSupported(DWORD imagetype)
{
    return imagetype >= CXIMAGE_FORMAT_BMP && imagetype < CMAX_IMAGE_FORMATS;
}

// With a definite number one codec object does the work, and its picture is moved into this object
// only on success. With CXIMAGE_FORMAT_UNKNOWN the function calls itself for each entry of
// kProbeOrder until one decoder accepts the data.
bool CxImage::Decode(CxFile* hFile, DWORD imagetype)
{
    m_lastError.clear();
    if (!hFile)
        return Fail("no file to read");
    // The image may begin in the middle of a file, so probing returns to this position and not to
    // 0.
    long start = hFile->Tell();
    if (start < 0)
        start = 0;
    if (imagetype == CXIMAGE_FORMAT_UNKNOWN)
    {
        for (DWORD type : kProbeOrder)
        {
            // The decoder tried before has moved the position, so each attempt has to seek back
            // first.
            hFile->Seek(start, SEEK_SET);
            if (Decode(hFile, type))
                return true;
        }
        Destroy();
        hFile->Seek(start, SEEK_SET);
        // Replaces the message of the last decoder tried, which would say nothing useful about
        // data of unknown format.
        return Fail("the data are in no known image format, or damaged");
    }

    // Common end of all cases. A failure drops the picture this object held before and puts the
    // format in front of the codec's text, as in "GIF: too many frames".
    auto finish = [&](CxImage& codec, bool ok)
    {
        if (!ok)
        {
            Destroy();
            return Fail(std::string(FormatName(imagetype)) + ": " + codec.m_lastError);
        }
        // Taken from the codec and not from imagetype, so a type that the decoder has set itself
        // is the one reported.
        DWORD found = codec.m_type;
        TakePixels(codec);
        m_type = found;
        m_lastError.clear();
        return true;
    };
#define SNAP_DECODE_WITH(Class)                                                                              \
    {                                                                                                        \
        Class codec;                                                                                         \
        codec.CopySettings(*this);                                                                           \
        codec.m_type = imagetype;                                                                            \
        bool ok = codec.Decode(hFile);                                                                       \
        return finish(codec, ok);                                                                            \
    }
    // Each case creates its own codec, which gets this object's settings before it decodes. The
    // macro ends in a return, so no case runs on into the next.
    switch (imagetype)
    {
    case CXIMAGE_FORMAT_BMP:
        SNAP_DECODE_WITH(CxImageBMP)
    case CXIMAGE_FORMAT_GIF:
        SNAP_DECODE_WITH(CxImageGIF)
    case CXIMAGE_FORMAT_JPG:
        SNAP_DECODE_WITH(CxImageJPG)
    case CXIMAGE_FORMAT_PNG:
        SNAP_DECODE_WITH(CxImagePNG)
    case CXIMAGE_FORMAT_ICO:
        SNAP_DECODE_WITH(CxImageICO)
    case CXIMAGE_FORMAT_TIF:
        SNAP_DECODE_WITH(CxImageTIF)
    case CXIMAGE_FORMAT_TGA:
        SNAP_DECODE_WITH(CxImageTGA)
    case CXIMAGE_FORMAT_PCX:
        SNAP_DECODE_WITH(CxImagePCX)
    case CXIMAGE_FORMAT_WBMP:
        SNAP_DECODE_WITH(CxImageWBMP)
    case CXIMAGE_FORMAT_WMF:
        SNAP_DECODE_WITH(CxImageWMF)
    case CXIMAGE_FORMAT_JP2:
    // These five numbers share one decoder, which is why kProbeOrder lists only JP2 of them.
    case CXIMAGE_FORMAT_JPC:
    case CXIMAGE_FORMAT_PGX:
    case CXIMAGE_FORMAT_PNM:
    case CXIMAGE_FORMAT_RAS:
        SNAP_DECODE_WITH(CxImageJAS)
    default:
        Destroy();
        return Fail("unknown image format number " + std::to_string(imagetype));
    }
#undef SNAP_DECODE_WITH
}

bool CxImage::Decode(FILE* hFile, DWORD imagetype)
{
    CxIOFile file(hFile);
    return Decode(&file, imagetype);
}

bool CxImage::Decode(const BYTE* buffer, DWORD size, DWORD imagetype)
{
    CxMemFile file(buffer, size);
    return Decode(&file, imagetype);
}

bool CxImage::Load(const wchar_t* filename, DWORD imagetype)
{
    CxIOFile file;
    if (!file.Open(filename, "rb"))
    {
        // A file that cannot be opened also clears the old picture, just as a failed decode does,
        // so no stale image remains after a failed Load.
        Destroy();
        return Fail("cannot open the file for reading");
    }
    return Decode(&file, imagetype);
}

// The encoders are static functions that take this image as const and report through error, so
// only the last-error text changes here. Output goes straight to hFile; an encoder that writes as
// it goes, like the GIF one, can leave part of a file behind when it fails.
bool CxImage::Encode(CxFile* hFile, DWORD imagetype)
{
    m_lastError.clear();
    if (!IsValid())
        return Fail("there is no image to write");
    if (!hFile)
        return Fail("no file to write");
    std::string error;
    bool ok = false;
    switch (imagetype)
    {
    case CXIMAGE_FORMAT_BMP:
        ok = CxImageBMP::EncodeImage(*this, hFile, error);
        break;
    case CXIMAGE_FORMAT_GIF:
        ok = CxImageGIF::EncodeImage(*this, hFile, error);
        break;
    case CXIMAGE_FORMAT_JPG:
        ok = CxImageJPG::EncodeImage(*this, hFile, error);
        break;
    case CXIMAGE_FORMAT_PNG:
        ok = CxImagePNG::EncodeImage(*this, hFile, error);
        break;
    case CXIMAGE_FORMAT_ICO:
        ok = CxImageICO::EncodeImage(*this, hFile, error);
        break;
    case CXIMAGE_FORMAT_TIF:
        ok = CxImageTIF::EncodeImage(*this, hFile, error);
        break;
    case CXIMAGE_FORMAT_TGA:
        ok = CxImageTGA::EncodeImage(*this, hFile, error);
        break;
    case CXIMAGE_FORMAT_PCX:
        ok = CxImagePCX::EncodeImage(*this, hFile, error);
        break;
    case CXIMAGE_FORMAT_WBMP:
        ok = CxImageWBMP::EncodeImage(*this, hFile, error);
        break;
    case CXIMAGE_FORMAT_WMF:
        ok = CxImageWMF::EncodeImage(*this, hFile, error);
        break;
    case CXIMAGE_FORMAT_JP2:
    case CXIMAGE_FORMAT_JPC:
    case CXIMAGE_FORMAT_PGX:
    case CXIMAGE_FORMAT_PNM:
    case CXIMAGE_FORMAT_RAS:
        // The only encoder that also gets the format number, since it serves five of them.
        ok = CxImageJAS::EncodeImage(*this, hFile, imagetype, error);
        break;
    default:
        error = "unknown image format number " + std::to_string(imagetype);
        // Returns directly, because a number without a format has no name to put in front.
        return Fail(error);
    }
    if (!ok)
        return Fail(std::string(FormatName(imagetype)) + ": " + error);
    return true;
}

bool CxImage::Encode(FILE* hFile, DWORD imagetype)
{
    CxIOFile file(hFile);
    return Encode(&file, imagetype);
}

bool CxImage::Encode(std::vector<BYTE>& out, DWORD imagetype)
{
    // The vector's storage is handed to the memory file and fetched back after encoding, whether
    // or not that succeeded.
    CxMemFile file(std::move(out));
    const bool encoded = Encode(&file, imagetype);
    out = file.TakeData();
    // Half-written output must not be taken for a file, so a failure leaves out empty.
    if (!encoded)
        out.clear();
    return encoded;
}

// For callers that want a raw block. On success the caller owns buffer and releases it with
// FreeMemory; on failure it is null and size is 0.
bool CxImage::Encode(BYTE*& buffer, long& size, DWORD imagetype)
{
    buffer = nullptr;
    size = 0;
    std::vector<BYTE> bytes;
    if (!Encode(bytes, imagetype))
        return false;
    // malloc(0) may return null, which would look like lack of memory, so at least one byte is
    // requested.
    buffer = static_cast<BYTE*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!buffer)
        return Fail("out of memory");
    std::memcpy(buffer, bytes.data(), bytes.size());
    size = static_cast<long>(bytes.size());
    return true;
}

// Counterpart of the malloc above. Going through this function keeps both calls in the same C
// runtime, which matters on Windows when the caller is linked to another one. Null is allowed.
void CxImage::FreeMemory(void* memblock)
{
    std::free(memblock);
}

bool CxImage::Save(const wchar_t* filename, DWORD imagetype)
{
    if (!filename || !*filename)
        return Fail("no file name");
    // The image is encoded completely in memory before the disk is touched, so an encoding error
    // leaves an existing file of that name as it was. The reason set by Encode stays in the last
    // error.
    std::vector<BYTE> bytes;
    if (!Encode(bytes, imagetype))
        return false;
    if (!snap::ReplaceFileContent(filename, bytes.data(), bytes.size()))
        return Fail("cannot write the file (error " + std::to_string(::GetLastError()) + ")");
    return true;
}
