/*
 * Encodes stream data with the filters a dictionary names, and builds small filter dictionaries.
 * EncodeFilterChain finds an encoder for each name, feeds it the result of the stage before and
 * records the filters that worked, in the order a reader has to undo them. A filter that is
 * unknown or reports failure is left out, and the chain goes on with the bytes it had. The
 * encoders are one set shared by all callers, so a setting made on one lasts until it is made
 * again.
 */
#include "pdf/writer/PdfFilterChain.h"

#include "pdf/writer/ASCIIHexEncode.h"
#include "pdf/writer/CCITTFaxEncode.h"
#include "pdf/writer/DCTEncode.h"
#include "pdf/writer/FlateEncode.h"
#include "pdf/writer/J2KEncode.h"
#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNullObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/RunLengthEncode.h"

#include <cmath>
#include <utility>
#include <vector>

namespace PDFExport
{
using namespace PDFEncoders;

namespace
{
struct Encoders
{
    CASCIIHexEncode asciiHex;
    CFlateEncode flate;
    CRunLengthEncode runLength;
    CCCITTFaxEncode ccittFax;
    CDCTEncode dct;
    CJ2KEncode j2k;
};

Encoders& TheEncoders()
{
    static Encoders encoders;
    return encoders;
}

int QualityOf(const CPdfDictionary& dictionary)
{
    const CPdfNumericObject* quality = PdfItemAsNumeric(dictionary.GetItem("quality"));
    if (!quality || !std::isfinite(quality->GetValue()))
        return 100;
    const double value = std::trunc(quality->GetValue());
    return value < 1 ? 1 : value > 100 ? 100 : static_cast<int>(value);
}

// Runs one filter over data (the bytes of the current stage: the input itself until a
// filter has run, so the input is not copied for nothing); true when it was applied.
bool ApplyFilter(std::string_view name, const CPdfItem* parameters, int quality, std::string_view& current,
                 std::string& data)
{
    CPdfEncoder* encoder = GetEncoderByName(name);
    if (!encoder)
        return false;
    // Set before each run, because the shared encoder still holds the quality of its last image.
    if (auto* jpeg = dynamic_cast<CJpegEncode*>(encoder))
        jpeg->SetQuality(quality);
    // A separate target is needed, as current may view data, and it keeps both unchanged when the
    // encoder fails.
    std::string encoded;
    if (!CPdfCompressor::Compress(*encoder, current, encoded, parameters))
        return false;
    data.swap(encoded);
    current = data;
    return true;
}
} // namespace

// Empty means null, an array of no items or an array of nothing but nulls. [null null] counts as
// empty; one real entry keeps the whole array, because each place belongs to the filter at the
// same index.
void DropEmptyDecodeParms(CPdfDictionary& dictionary)
{
    const CPdfItem* parms = dictionary.GetItem("DecodeParms");
    if (!parms)
        return;
    bool empty = PdfItemAsNull(parms) != nullptr;
    if (const CPdfArray* list = PdfItemAsArray(parms))
    {
        empty = true;
        for (size_t i = 0; i < list->GetCount() && empty; ++i)
            empty = PdfItemAsNull(list->GetAt(i)) != nullptr;
    }
    if (empty)
        dictionary.SetItemPtr("DecodeParms", nullptr);
}

// The whole name must match, upper and lower case included; other names give null. The encoder is
// shared and must not be deleted.
CPdfEncoder* GetEncoderByName(std::string_view name)
{
    Encoders& e = TheEncoders();
    if (name == kFilterASCIIHexDecode)
        return &e.asciiHex;
    if (name == kFilterFlateDecode)
        return &e.flate;
    if (name == kFilterCCITTFaxDecode)
        return &e.ccittFax;
    if (name == kFilterDCTDecode)
        return &e.dct;
    if (name == kFilterRunLengthDecode)
        return &e.runLength;
    if (name == kFilterJPXDecode)
        return &e.j2k;
    return nullptr;
}

// Kinds 6 and 7 lead to the same encoder, and the run-length encoder has no number, so it is
// reached by name only. HexEncode relies on kind 1 without a null test.
CPdfEncoder* GetEncoderByKind(int kind)
{
    Encoders& e = TheEncoders();
    switch (kind)
    {
    case 1:
        return &e.asciiHex;
    case 3:
        return &e.flate;
    case 6:
    case 7:
        return &e.ccittFax;
    case 9:
        return &e.dct;
    case 10:
        return &e.j2k;
    default:
        return nullptr;
    }
}

// A return of 1 means that the chain was gone through, even if no filter was applied: output is
// then the input, and applied gets null for both entries. With "Filter" [ASCIIHexDecode
// FlateDecode] the input is hex-coded, then deflated, and applied names [FlateDecode
// ASCIIHexDecode].
int EncodeFilterChain(const CPdfDictionary& dictionary, int state, std::string_view input,
                      std::string& output, CPdfDictionary* applied)
{
    if (state != 0)
        return 0;
    const CPdfItem* filter = dictionary.GetItem("Filter");
    if (!filter)
        return 0;
    try
    {
        const int quality = QualityOf(dictionary);
        std::string_view current = input;
        std::string data;
        std::unique_ptr<CPdfItem> appliedFilter;
        std::unique_ptr<CPdfItem> appliedParms;

        if (const CPdfArray* names = PdfItemAsArray(filter))
        {
            if (names->GetCount() == 0)
                return 0;
            const CPdfItem* parmsItem = dictionary.GetItem("DecodeParms");
            const CPdfArray* parms = PdfItemAsArray(parmsItem);
            std::vector<std::pair<const CPdfNamedObject*, const CPdfItem*>> kept;
            for (size_t i = 0; i < names->GetCount(); ++i)
            {
                const CPdfNamedObject* name = PdfItemAsName(names->GetAt(i));
                const CPdfItem* parameters = parms ? parms->GetAt(i) : nullptr;
                if (name && ApplyFilter(name->Name(), parameters, quality, current, data))
                    kept.emplace_back(name, parameters);
            }
            // A reader undoes the filters in the order the file names them, so the filter
            // applied last is named first.
            if (!kept.empty())
            {
                auto keptNames = std::make_unique<CPdfArray>();
                auto keptParms = std::make_unique<CPdfArray>();
                for (auto it = kept.rbegin(); it != kept.rend(); ++it)
                {
                    keptNames->Add(it->first);
                    keptParms->AddPtr(it->second ? it->second->Clone() : new CPdfNullObject);
                }
                appliedFilter = std::move(keptNames);
                // Without "DecodeParms" in the source none is reported; with it the list is as
                // long as the list of names.
                if (parmsItem)
                    appliedParms = std::move(keptParms);
            }
        }
        else if (const CPdfNamedObject* name = PdfItemAsName(filter))
        {
            // A single filter takes a single parameter dictionary.
            const CPdfItem* parmsItem = dictionary.GetItem("DecodeParms");
            const CPdfItem* parameters = PdfItemAsDictionary(parmsItem);
            if (ApplyFilter(name->Name(), parameters, quality, current, data))
            {
                appliedFilter.reset(name->Clone());
                if (parmsItem)
                    appliedParms.reset(parmsItem->Clone());
            }
        }
        else
            return 0;

        if (applied)
        {
            applied->SetItemPtr("Filter", appliedFilter.release());
            applied->SetItemPtr("DecodeParms", appliedParms.release());
        }
        // The view still points at the input only if no filter was applied.
        if (current.data() == input.data())
            output.assign(input);
        else
            output.swap(data);
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

// bytes must not view text, which is emptied first.
void HexEncode(std::string_view bytes, std::string& text)
{
    text.clear();
    CPdfCompressor::Compress(*GetEncoderByKind(1), bytes, text, nullptr);
}

namespace
{
std::unique_ptr<CPdfDictionary> MakeFilter(const char* name)
{
    auto filter = std::make_unique<CPdfDictionary>();
    filter->SetItemPtr("Filter", new CPdfNamedObject(name));
    return filter;
}
} // namespace

std::unique_ptr<CPdfDictionary> MakeFlateDecodeFilter()
{
    return MakeFilter(kFilterFlateDecode);
}
std::unique_ptr<CPdfDictionary> MakeDCTDecodeFilter()
{
    return MakeFilter(kFilterDCTDecode);
}
std::unique_ptr<CPdfDictionary> MakeJPXDecodeFilter()
{
    return MakeFilter(kFilterJPXDecode);
}
} // namespace PDFExport
