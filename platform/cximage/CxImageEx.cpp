/*
 * Recognises image formats either by the ending of a path or by letting the decoders try the data.
 * The name test reads no file. The content test makes a fresh decoder object for each format in a
 * fixed order, rewinds the file before each attempt, and the first decoder to accept decides the
 * type. The same probing serves two purposes: finding the type only, or also keeping the decoded
 * picture in the caller's image. A result of -1 means that no type was found.
 */
#include "platform/cximage/CxImageEx.h"

#include "platform/win32/headless/Path.h"

#include <cstdio>
#include <cwchar>
#include <initializer_list>

namespace
{
bool HasOneOf(LPCWSTR path, std::initializer_list<LPCWSTR> extensions)
{
    for (LPCWSTR ext : extensions)
        if (EndsWithNoCase(path, ext))
            return true;
    return false;
}

// Folds only A to Z, so the outcome does not depend on the locale; other letters have to match
// exactly.
wchar_t FoldAscii(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}
} // namespace

// Compares the last characters only: "PHOTO.JPG" with ".jpg" starts at position 9 - 4 = 5 and
// matches. A null argument or an ending longer than the path gives false; an empty ending matches
// any path.
bool EndsWithNoCase(LPCWSTR path, LPCWSTR extension)
{
    if (!path || !extension)
        return false;
    const size_t n = std::wcslen(path), k = std::wcslen(extension);
    if (k > n)
        return false;
    for (size_t i = 0; i < k; ++i)
        if (FoldAscii(path[n - k + i]) != FoldAscii(extension[i]))
            return false;
    return true;
}

bool CxImageExBMP::DecodeFile(CxFile* file)
{
    // Only a "BM" signature lets the bitmap decoder, which also takes headerless DIBs, try.
    char sig[2] = {0, 0};
    file->Seek(0, SEEK_SET);
    size_t n = file->Read(sig, 1, 2);
    // Reading the signature moved the position, and Decode has to see the header from its first
    // byte. A file shorter than two bytes is turned down by the count test that follows.
    file->Seek(0, SEEK_SET);
    if (n != 2 || sig[0] != 'B' || sig[1] != 'M')
        return false;
    return Decode(file);
}
bool CxImageExBMP::HasExtension(LPCWSTR path) const
{
    // The dot is part of the ending, so "a.wbmp" does not pass as a bitmap: its last four
    // characters are "wbmp".
    return HasOneOf(path, {L".bmp"});
}

bool CxImageExJPG::DecodeFile(CxFile* file)
{
    return Decode(file);
}
bool CxImageExJPG::HasExtension(LPCWSTR path) const
{
    return HasOneOf(path, {L".jpg", L".jpeg"});
}

bool CxImageExICO::DecodeFile(CxFile* file)
{
    return Decode(file);
}
bool CxImageExICO::HasExtension(LPCWSTR path) const
{
    return HasOneOf(path, {L".ico"});
}

bool CxImageExGIF::DecodeFile(CxFile* file)
{
    return Decode(file);
}
bool CxImageExGIF::HasExtension(LPCWSTR path) const
{
    return HasOneOf(path, {L".gif"});
}

bool CxImageExPNG::DecodeFile(CxFile* file)
{
    return Decode(file);
}
bool CxImageExPNG::HasExtension(LPCWSTR path) const
{
    return HasOneOf(path, {L".png"});
}

bool CxImageExTIF::DecodeFile(CxFile* file)
{
    return Decode(file);
}
bool CxImageExTIF::HasExtension(LPCWSTR path) const
{
    return HasOneOf(path, {L".tiff", L".tif"});
}

bool CxImageExTGA::DecodeFile(CxFile* file)
{
    return Decode(file);
}
bool CxImageExTGA::HasExtension(LPCWSTR path) const
{
    return HasOneOf(path, {L".tga"});
}

bool CxImageExPCX::DecodeFile(CxFile* file)
{
    return Decode(file);
}
bool CxImageExPCX::HasExtension(LPCWSTR path) const
{
    return HasOneOf(path, {L".pcx"});
}

bool CxImageExWBMP::DecodeFile(CxFile* file)
{
    return Decode(file);
}
bool CxImageExWBMP::HasExtension(LPCWSTR path) const
{
    return HasOneOf(path, {L".wbmp"});
}

bool CxImageExWMF::DecodeFile(CxFile* file)
{
    return Decode(file, 0, 0);
}
bool CxImageExWMF::HasExtension(LPCWSTR path) const
{
    // Both metafile endings lead to the one type CXIMAGE_FORMAT_WMF.
    return HasOneOf(path, {L".wmf", L".emf"});
}

// The JPEG 2000 family decoder finds the concrete format from the data; the type it is
// handed does not steer it.
bool CxImageExJasperJp2::DecodeFile(CxFile* file)
{
    return Decode(file, 1);
}
bool CxImageExJasperJp2::HasExtension(LPCWSTR path) const
{
    return HasOneOf(path, {L".jp2", L".j2k"});
}

bool CxImageExJasperJpc::DecodeFile(CxFile* file)
{
    return Decode(file, 1);
}
bool CxImageExJasperJpc::HasExtension(LPCWSTR path) const
{
    return HasOneOf(path, {L".jpc", L".j2c"});
}

bool CxImageExJasperPgx::DecodeFile(CxFile* file)
{
    return Decode(file, 1);
}
bool CxImageExJasperPgx::HasExtension(LPCWSTR path) const
{
    return HasOneOf(path, {L".pgx"});
}

bool CxImageExJasperPnm::DecodeFile(CxFile* file)
{
    return Decode(file, 1);
}
bool CxImageExJasperPnm::HasExtension(LPCWSTR path) const
{
    return HasOneOf(path, {L".pnm", L".pgm", L".ppm"});
}

bool CxImageExJasperRas::DecodeFile(CxFile* file)
{
    return Decode(file, 1);
}
bool CxImageExJasperRas::HasExtension(LPCWSTR path) const
{
    return HasOneOf(path, {L".ras"});
}

// Goes by the name alone, so a PNG file called "a.bmp" is reported as BMP. Null or an unlisted
// ending gives -1.
int GetImageTypeFromName(LPCWSTR path)
{
    if (!path)
        return -1;
    // Each lambda makes a temporary object just to ask for its endings. No ending in the table is
    // the tail of another, so at most one class matches and the order does not affect the result.
    const std::pair<bool (*)(LPCWSTR), int> classes[] = {
        {[](LPCWSTR p) { return CxImageExBMP().HasExtension(p); }, CXIMAGE_FORMAT_BMP},
        {[](LPCWSTR p) { return CxImageExJPG().HasExtension(p); }, CXIMAGE_FORMAT_JPG},
        {[](LPCWSTR p) { return CxImageExICO().HasExtension(p); }, CXIMAGE_FORMAT_ICO},
        {[](LPCWSTR p) { return CxImageExGIF().HasExtension(p); }, CXIMAGE_FORMAT_GIF},
        {[](LPCWSTR p) { return CxImageExPNG().HasExtension(p); }, CXIMAGE_FORMAT_PNG},
        {[](LPCWSTR p) { return CxImageExTIF().HasExtension(p); }, CXIMAGE_FORMAT_TIF},
        {[](LPCWSTR p) { return CxImageExTGA().HasExtension(p); }, CXIMAGE_FORMAT_TGA},
        {[](LPCWSTR p) { return CxImageExPCX().HasExtension(p); }, CXIMAGE_FORMAT_PCX},
        {[](LPCWSTR p) { return CxImageExWBMP().HasExtension(p); }, CXIMAGE_FORMAT_WBMP},
        {[](LPCWSTR p) { return CxImageExWMF().HasExtension(p); }, CXIMAGE_FORMAT_WMF},
        {[](LPCWSTR p) { return CxImageExJasperJp2().HasExtension(p); }, CXIMAGE_FORMAT_JP2},
        {[](LPCWSTR p) { return CxImageExJasperJpc().HasExtension(p); }, CXIMAGE_FORMAT_JPC},
        {[](LPCWSTR p) { return CxImageExJasperPgx().HasExtension(p); }, CXIMAGE_FORMAT_PGX},
        {[](LPCWSTR p) { return CxImageExJasperPnm().HasExtension(p); }, CXIMAGE_FORMAT_PNM},
        {[](LPCWSTR p) { return CxImageExJasperRas().HasExtension(p); }, CXIMAGE_FORMAT_RAS},
    };
    for (const auto& [has, type] : classes)
        if (has(path))
            return type;
    return -1;
}

// Starts at the beginning of the file wherever the previous probe stopped. An exception counts as
// "not this format", so that one decoder giving up does not end the whole search.
bool TryDecodeFrom(CxImageEx& probe, CxFile* file)
{
    try
    {
        file->Seek(0, SEEK_SET);
        return probe.DecodeFile(file);
    }
    catch (...)
    {
        return false;
    }
}

namespace
{
// keep, when given, takes the picture of a probe that accepted the file.
template <class Probe> bool RunProbe(CxFile* file, long frame, bool passFrame, CxImage* keep)
{
    Probe probe;
    // The frame has to be set before decoding, as it selects the picture to read; ProbeContent
    // asks for this with ICO, GIF and TIF.
    if (passFrame)
        probe.SetFrame(frame);
    if (!TryDecodeFrom(probe, file))
        return false;
    if (keep)
    {
        keep->Transfer(probe);
        // Set again after the transfer, so that the kept image carries the requested frame number
        // even for formats whose probe was not given it.
        keep->SetFrame(frame);
    }
    return true;
}

// image supplies only the frame number, while keep may be null. A match means a complete decode,
// not just a look at the signature, so probing costs as much as loading.
int ProbeContent(const CxImage& image, CxFile* file, CxImage* keep)
{
    if (!file)
        return -1;
    // Read before any probe runs, because LoadImageOfFile passes the same object as image and
    // keep, and a successful probe replaces its contents.
    const long frame = image.GetFrame();
    const std::pair<bool (*)(CxFile*, long, CxImage*), int> probes[] = {
        {[](CxFile* f, long n, CxImage* k) { return RunProbe<CxImageExJPG>(f, n, false, k); },
         CXIMAGE_FORMAT_JPG},
        {[](CxFile* f, long n, CxImage* k) { return RunProbe<CxImageExICO>(f, n, true, k); },
         CXIMAGE_FORMAT_ICO},
        {[](CxFile* f, long n, CxImage* k) { return RunProbe<CxImageExGIF>(f, n, true, k); },
         CXIMAGE_FORMAT_GIF},
        {[](CxFile* f, long n, CxImage* k) { return RunProbe<CxImageExPNG>(f, n, false, k); },
         CXIMAGE_FORMAT_PNG},
        {[](CxFile* f, long n, CxImage* k) { return RunProbe<CxImageExTIF>(f, n, true, k); },
         CXIMAGE_FORMAT_TIF},
        {[](CxFile* f, long n, CxImage* k) { return RunProbe<CxImageExTGA>(f, n, false, k); },
         CXIMAGE_FORMAT_TGA},
        {[](CxFile* f, long n, CxImage* k) { return RunProbe<CxImageExPCX>(f, n, false, k); },
         CXIMAGE_FORMAT_PCX},
        {[](CxFile* f, long n, CxImage* k) { return RunProbe<CxImageExWMF>(f, n, false, k); },
         CXIMAGE_FORMAT_WMF},
        {[](CxFile* f, long n, CxImage* k) { return RunProbe<CxImageExBMP>(f, n, false, k); },
         CXIMAGE_FORMAT_BMP},
        {[](CxFile* f, long n, CxImage* k) { return RunProbe<CxImageExWBMP>(f, n, false, k); },
         CXIMAGE_FORMAT_WBMP},
        {[](CxFile* f, long n, CxImage* k) { return RunProbe<CxImageExJasperJp2>(f, n, false, k); },
         CXIMAGE_FORMAT_JP2},
        {[](CxFile* f, long n, CxImage* k) { return RunProbe<CxImageExJasperJpc>(f, n, false, k); },
         CXIMAGE_FORMAT_JPC},
        {[](CxFile* f, long n, CxImage* k) { return RunProbe<CxImageExJasperPgx>(f, n, false, k); },
         CXIMAGE_FORMAT_PGX},
        {[](CxFile* f, long n, CxImage* k) { return RunProbe<CxImageExJasperPnm>(f, n, false, k); },
         CXIMAGE_FORMAT_PNM},
        {[](CxFile* f, long n, CxImage* k) { return RunProbe<CxImageExJasperRas>(f, n, false, k); },
         CXIMAGE_FORMAT_RAS},
    };
    // Order decides when more than one decoder would accept the data: the first match ends the
    // loop. PNG, for example, is tried only after JPG, ICO and GIF have refused.
    for (const auto& [probe, type] : probes)
        if (probe(file, frame, keep))
            return type;
    // After a failed search the file is back at its start; after a match the position stays where
    // the decoder left it.
    file->Seek(0, SEEK_SET);
    return -1;
}
} // namespace

int GetImageTypeFromContent(const CxImage& image, CxFile* file)
{
    return ProbeContent(image, file, nullptr);
}

namespace
{
// Null path, file that cannot be opened, no matching decoder and exception all give -1, so the
// caller cannot tell them apart.
int ProbeFile(const CxImage& image, LPCWSTR path, CxImage* keep)
{
    try
    {
        if (!path)
            return -1;
        FILE* stream = std::fopen(snap::NativePath(path).c_str(), "rb");
        if (!stream)
            return -1;
        int type;
        {
            CxIOFile file(stream, false);
            // Caught inside, so that an exception from the probing, such as one raised while
            // keeping the picture, still reaches fclose. The outer handler covers what happens
            // before the stream is open.
            try
            {
                type = ProbeContent(image, &file, keep);
            }
            catch (...)
            {
                type = -1;
            }
        }
        // Comes after the inner block, so the CxIOFile is gone before the stream it works on is
        // closed.
        std::fclose(stream);
        return type;
    }
    catch (...)
    {
        return -1;
    }
}
} // namespace

int GetImageTypeOfFile(const CxImage& image, LPCWSTR path)
{
    return ProbeFile(image, path, nullptr);
}

// Finds the type and loads the picture in one decode. The frame number already set in image
// selects the frame for formats that take one.
int LoadImageOfFile(CxImage& image, LPCWSTR path)
{
    const int type = ProbeFile(image, path, &image);
    // On failure the earlier picture is dropped too, so the caller cannot mistake it for the
    // contents of the file.
    if (type == -1)
        image.Destroy();
    return type;
}

// For callers without an image: a newly made one supplies its initial frame number.
int GetImageTypeOfFile(LPCWSTR path)
{
    CxImage first;
    return GetImageTypeOfFile(first, path);
}
