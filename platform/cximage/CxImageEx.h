// The image-format layer: which format a file name stands for, and which format a file's
// content is really in, in the raster kit's format numbers (CXIMAGE_FORMAT_*, -1 for none).
//
// Every format has a class that is the kit's format class and a CxImageEx: DecodeFile
// decodes a kit file object with that class's decoder, HasExtension tells whether a path
// ends with one of the class's extensions. The content test decodes the whole file with
// each format in a fixed order until one accepts it, so an unknown file is decoded up to
// fifteen times; the JPEG 2000 family shares one self-detecting decoder, which is why any
// JP2, JPC, PGX, PNM or RAS file is reported as JP2 (11), and loading with 11 reads it.
//
// No message is shown here; a file that cannot be opened, a decoder that fails or throws
// all end in -1. Threads: the functions keep no state; each call uses its own objects.
#pragma once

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
#include "platform/win32/headless/WinTypes.h"

class CxImageEx
{
public:
    // Decodes from the file's current position; true on success.
    virtual bool DecodeFile(CxFile* file) = 0;
    // True when the wide path ends with one of the class's extensions (case ignored).
    virtual bool HasExtension(LPCWSTR path) const = 0;

protected:
    ~CxImageEx() = default;
};

#define SNAP_DECLARE_IMAGE_EX(Name, Base)                                                                    \
    class Name : public Base, public CxImageEx                                                               \
    {                                                                                                        \
    public:                                                                                                  \
        bool DecodeFile(CxFile* file) override;                                                              \
        bool HasExtension(LPCWSTR path) const override;                                                      \
    }

SNAP_DECLARE_IMAGE_EX(CxImageExBMP, CxImageBMP);
SNAP_DECLARE_IMAGE_EX(CxImageExJPG, CxImageJPG);
SNAP_DECLARE_IMAGE_EX(CxImageExICO, CxImageICO);
SNAP_DECLARE_IMAGE_EX(CxImageExGIF, CxImageGIF);
SNAP_DECLARE_IMAGE_EX(CxImageExPNG, CxImagePNG);
SNAP_DECLARE_IMAGE_EX(CxImageExTIF, CxImageTIF);
SNAP_DECLARE_IMAGE_EX(CxImageExTGA, CxImageTGA);
SNAP_DECLARE_IMAGE_EX(CxImageExPCX, CxImagePCX);
SNAP_DECLARE_IMAGE_EX(CxImageExWBMP, CxImageWBMP);
SNAP_DECLARE_IMAGE_EX(CxImageExWMF, CxImageWMF);
SNAP_DECLARE_IMAGE_EX(CxImageExJasperJp2, CxImageJAS);
SNAP_DECLARE_IMAGE_EX(CxImageExJasperJpc, CxImageJAS);
SNAP_DECLARE_IMAGE_EX(CxImageExJasperPgx, CxImageJAS);
SNAP_DECLARE_IMAGE_EX(CxImageExJasperPnm, CxImageJAS);
SNAP_DECLARE_IMAGE_EX(CxImageExJasperRas, CxImageJAS);

#undef SNAP_DECLARE_IMAGE_EX

// Format number for a file name, -1 when no class claims its extension.
int GetImageTypeFromName(LPCWSTR path);
// Format number of the data in an open file, -1 when no decoder accepts them; the file is
// at position 0 afterwards. image is the picture that will be loaded: its frame number
// picks the frame of multi-image files.
int GetImageTypeFromContent(const CxImage& image, CxFile* file);
// The same for a file on disk; -1 when it cannot be opened.
int GetImageTypeOfFile(const CxImage& image, LPCWSTR path);
// For callers that will load the first frame.
int GetImageTypeOfFile(LPCWSTR path);
// The content test of GetImageTypeOfFile that keeps what the accepting decoder read: image
// (whose frame number picks the frame) holds the picture as loading it with the format found
// would, from one decode of the file instead of two. The format number; -1 leaves image
// invalid.
int LoadImageOfFile(CxImage& image, LPCWSTR path);
// Rewinds file to 0 and decodes it with probe; any exception counts as false.
bool TryDecodeFrom(CxImageEx& probe, CxFile* file);
// Whether path ends with extension, A to Z compared without regard to case.
bool EndsWithNoCase(LPCWSTR path, LPCWSTR extension);
