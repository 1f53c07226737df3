/*
 * Implements the export settings that need more than storing a value: copying, the watermark
 * picture, the filter chains, the permission bits and the pairing of key length with encryption
 * method. Filters arrive one at a time as small dictionaries, and AppendFilter gathers them into
 * two parallel arrays, which EncodeFilterChain reads by index. The two encryption setters work on
 * the same pair of fields, so the order of the calls decides which values are accepted.
 */
#include "pdf/writer/PdfExportOptions.h"

#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfBooleanObject.h"
#include "pdf/writer/PdfFilterChain.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNullObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "platform/cximage/CxImage.h"

namespace PDFExport
{
namespace
{
// Null stays null, so a copy still tells a filter that was never set from an empty dictionary.
std::unique_ptr<CPdfDictionary> CopyOf(const std::unique_ptr<CPdfDictionary>& dictionary)
{
    return dictionary ? std::make_unique<CPdfDictionary>(*dictionary) : nullptr;
}
} // namespace

CPdfExportOptions& CPdfExportOptions::operator=(const CPdfExportOptions& other)
{
    if (&other == this)
        return *this;
    // Copies are made before anything changes, so a failure leaves this object whole.
    auto colorFilter = CopyOf(other.m_colorFilter);
    auto monochromeFilter = CopyOf(other.m_monochromeFilter);
    auto grayFilter = CopyOf(other.m_grayFilter);
    auto streamFilter = CopyOf(other.m_streamFilter);
    PdfFontNameSet noSubsetFonts = other.m_noSubsetFonts;
    PdfFontNameSet subsetFonts = other.m_subsetFonts;
    std::unique_ptr<CxImage> watermark =
        other.m_watermark ? std::make_unique<CxImage>(*other.m_watermark) : nullptr;

    m_exportReserved = other.m_exportReserved;
    m_defaultResolution[0] = other.m_defaultResolution[0];
    m_defaultResolution[1] = other.m_defaultResolution[1];
    m_colorFlag = other.m_colorFlag;
    m_grayFlag = other.m_grayFlag;
    m_monochromeFlag = other.m_monochromeFlag;
    m_colorResolution = other.m_colorResolution;
    m_grayResolution = other.m_grayResolution;
    m_monochromeResolution = other.m_monochromeResolution;
    m_convertColorToGray = other.m_convertColorToGray;
    m_convertToMonochrome = other.m_convertToMonochrome;
    m_colorQuality = other.m_colorQuality;
    m_grayQuality = other.m_grayQuality;
    m_encryption = other.m_encryption;
    m_permissions = other.m_permissions;
    m_keyLength = other.m_keyLength;
    m_encryptionMethod = other.m_encryptionMethod;
    m_ownerPassword = other.m_ownerPassword;
    m_userPassword = other.m_userPassword;
    m_colorAutoFilter = other.m_colorAutoFilter;
    m_grayAutoFilter = other.m_grayAutoFilter;
    m_colorFilter = std::move(colorFilter);
    m_monochromeFilter = std::move(monochromeFilter);
    m_grayFilter = std::move(grayFilter);
    m_streamFilter = std::move(streamFilter);
    m_subsetMode = other.m_subsetMode;
    m_subsetThreshold = other.m_subsetThreshold;
    m_subsetListMode = other.m_subsetListMode;
    m_fontReserved = other.m_fontReserved;
    m_noSubsetFonts.swap(noSubsetFonts);
    m_subsetFonts.swap(subsetFonts);
    m_watermarkValue = other.m_watermarkValue;
    m_watermark = std::move(watermark);
    m_exportReserved2 = other.m_exportReserved2;
    m_title = other.m_title;
    m_author = other.m_author;
    m_subject = other.m_subject;
    m_creator = other.m_creator;
    m_producer = other.m_producer;
    m_keywords = other.m_keywords;
    return *this;
}

CPdfExportOptions::~CPdfExportOptions() = default;

// The old picture goes first and the value is stored before the copy is tried, so a return of 0
// means no watermark picture but the new value. A null picture removes the watermark and counts as
// success.
int CPdfExportOptions::SetWatermark(const CxImage* picture, int value)
{
    m_watermark.reset();
    m_watermarkValue = value;
    if (!picture)
        return 1;
    try
    {
        m_watermark = std::make_unique<CxImage>(*picture);
    }
    catch (...)
    {
        m_watermark.reset();
        return 0;
    }
    // A picture that could not be copied in full is no copy.
    if (m_watermark->IsValid() != picture->IsValid())
    {
        m_watermark.reset();
        return 0;
    }
    return 1;
}

void CPdfExportOptions::SetNoSubsetFonts(const PdfFontNameSet& fonts)
{
    if (&fonts != &m_noSubsetFonts)
        m_noSubsetFonts = fonts;
}

void CPdfExportOptions::SetSubsetFonts(const PdfFontNameSet& fonts)
{
    if (&fonts != &m_subsetFonts)
        m_subsetFonts = fonts;
}

// Only a single name under "Filter" is accepted; a filter that is null or holds an array adds
// nothing, though field exists afterwards. Appending ASCIIHexDecode and then FlateDecode, both
// without parameters, gives "Filter" [ASCIIHexDecode FlateDecode] and "DecodeParms" [null null].
void CPdfExportOptions::AppendFilter(std::unique_ptr<CPdfDictionary>& field,
                                     const CPdfDictionary* filter) const
{
    if (!field)
        field = std::make_unique<CPdfDictionary>();
    const CPdfNamedObject* name = filter ? PdfItemAsName(filter->GetItem("Filter")) : nullptr;
    if (!name)
        return;

    // The extended arrays are built aside and stored together, so the two stay as long as
    // each other.
    const CPdfArray* oldNames = PdfItemAsArray(field->GetItem("Filter"));
    const CPdfArray* oldParms = PdfItemAsArray(field->GetItem("DecodeParms"));
    auto names = oldNames ? std::make_unique<CPdfArray>(*oldNames) : std::make_unique<CPdfArray>();
    auto parms = oldParms ? std::make_unique<CPdfArray>(*oldParms) : std::make_unique<CPdfArray>();
    names->AddPtr(new CPdfNamedObject(name->Name()));
    const CPdfItem* parameters = filter->GetItem("DecodeParms");
    // The null object holds the place: without it the parameters of a later filter would move to
    // an earlier index.
    parms->AddPtr(parameters ? parameters->Clone() : new CPdfNullObject);
    field->SetItemPtr("Filter", names.release());
    field->SetItemPtr("DecodeParms", parms.release());
}

void CPdfExportOptions::SetDefaultResolution(const double resolution[2])
{
    m_defaultResolution[0] = resolution[0];
    m_defaultResolution[1] = resolution[1];
}

// Starts from -4 (0xFFFFFFFC) and clears the bits of each refused right. Refusing only print
// clears 0x804 and gives -2056; refusing all four clears 0xF3C and gives -3904, the default of
// m_permissions.
int CPdfExportOptions::SetPermissionFlags(bool print, bool modify, bool copy, bool annotate)
{
    int p = -4;
    if (!print)
        p &= ~(0x004 | 0x800);
    if (!modify)
        p &= ~0x408;
    if (!copy)
        p &= ~0x210;
    if (!annotate)
        p &= ~0x120;
    return m_permissions = p;
}

// Method 2 takes either length. Method 1 refuses 128 and method 4 refuses 40; a refusal returns 0
// and keeps the old length.
int CPdfExportOptions::SetKeyLength(int bits)
{
    if (bits != 40 && bits != 128)
        return 0;
    // A file with such a pair would declare keys that its method does not use.
    if ((m_encryptionMethod == 1 && bits != 40) || (m_encryptionMethod == 4 && bits != 128))
        return 0;
    m_keyLength = bits;
    return 1;
}

// Methods 1 and 4 each fix the length; another method keeps the one in force, so going from 1 to 2
// leaves 40 bits until SetKeyLength(128). The method number itself is not checked.
int CPdfExportOptions::SetEncryptionMethod(int method)
{
    if (method == 1)
        m_keyLength = 40;
    else if (method == 4)
        m_keyLength = 128;
    return m_encryptionMethod = method;
}

// Builds the single-name form that AppendFilter accepts. The three numbers are stored unchecked; a
// negative k asks for Group 4 coding.
std::unique_ptr<CPdfDictionary> MakeCCITTFaxFilter(double k, double columns, double rows)
{
    auto parameters = std::make_unique<CPdfDictionary>();
    const CPdfNumericObject columnsItem(columns), rowsItem(rows), kItem(k);
    const CPdfBooleanObject blackIs1(1);
    parameters->SetItem("Columns", &columnsItem);
    parameters->SetItem("Rows", &rowsItem);
    parameters->SetItem("K", &kItem);
    parameters->SetItem("BlackIs1", &blackIs1);
    auto filter = std::make_unique<CPdfDictionary>();
    filter->SetItemPtr("Filter", new CPdfNamedObject(kFilterCCITTFaxDecode));
    filter->SetItemPtr("DecodeParms", parameters.release());
    return filter;
}
} // namespace PDFExport
