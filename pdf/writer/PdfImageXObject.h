// Image XObjects: a picture of the raster kit becomes an indirect stream object of subtype
// Image, written in colour (RGB or an Indexed palette), in gray, or with one bit per pixel,
// and encoded at once when it has filters. The analysis of the picture sorts it into
// colour, gray or two-colour and measures how often neighbouring pixels change, which
// chooses between FlateDecode and DCTDecode when the options ask for the automatic choice.
//
// Pixels are visited in the kit's coordinates (x from the left, y from the bottom row);
// the stream holds rows from the top. A picture with an alpha plane is first composited
// over white (what a viewer shows; images get no soft mask) and loses the plane, a palette
// picture with transparent pixels becoming 24 bits. The picture is changed by that and by
// gray and one-bit writing (converted in place), and must not be used elsewhere meanwhile.
// Failures: null results; nothing is thrown to the caller.
#pragma once

#include "pdf/writer/PdfExportOptions.h"
#include "pdf/writer/PdfImageExp.h"
#include "pdf/writer/PdfObjectDataBase.h"
#include "pdf/writer/PdfPageResource.h"
#include "platform/cximage/CxImage.h"

namespace PDFExport
{
struct ImageAnalysis
{
    // 1 colour, 2 gray, 3 at most two colours (black and white too).
    int kind = 1;
    int palette = 0;
    // (1 + changes between consecutive pixels) / pixels, in the visiting order x outer,
    // y inner.
    double changeRatio = 0.0;
    // The picture's size in pixels (0: not known).
    uint32_t width = 0, height = 0;
};

ImageAnalysis AnalyseImage(const CxImage& picture);
// 3 (Flate) for palette pictures, those whose change ratio is below 0.25 and those under
// kMinJpegSide pixels on a side, else 9 (DCT).
constexpr uint32_t kMinJpegSide = 16;
int ChooseImageFilter(const ImageAnalysis& analysis);
// Whether "Filter" names DCTDecode, CCITTFaxDecode or JPXDecode.
int FilterChainHasImageCodec(const CPdfDictionary* filter);

// The image stream object (filled by the writers below): into existing, or a new object.
CPdfObject* MakeImageStreamObject(CPdfPageResource* resources, double width, double height,
                                  const CPdfItem& colorSpace, int bitsPerComponent,
                                  const CPdfDictionary* filter, CPdfObject* existing);
CPdfObject* MakeColorImage(CPdfPageResource* resources, CxImage& picture, CPdfExportOptions* options,
                           const CPdfDictionary* filter, CPdfObject* existing);
CPdfObject* MakeGrayImage(CPdfPageResource* resources, CxImage& picture, CPdfExportOptions* options,
                          const CPdfDictionary* filter, CPdfObject* existing);
CPdfObject* MakeBilevelImage(CPdfPageResource* resources, CxImage& picture, const CPdfDictionary* filter,
                             const ImageAnalysis& analysis, CPdfObject* existing);

// The image XObject of picture with the document's resources and options; a new handle
// owned by the caller, or null when the picture cannot become an image (no resources or
// options, a zero size, an invalid picture, a failed conversion or encoding). A picture
// whose pixels cannot be read, or that an image codec alone in the chain cannot encode,
// throws CPdfLibException, which says why.
CPdfImageExp* MakeImageXObject(CPdfPageResource* resources, CxImage* picture, CPdfExportOptions* options,
                               CPdfObject* existing);
} // namespace PDFExport
