/*
 * Converts colours of device, Indexed and Pattern spaces to RGB and builds the PDF items that
 * stand for these spaces. The device spaces turn samples into values through their decode ranges
 * and then convert them. An Indexed space looks up bytes and passes them to its base space as
 * 8-bit samples, while a Pattern space leaves conversion to its underlying space. Each space also
 * holds a current colour, which the setters replace and GetCurrentRGB converts with the space's
 * own GetRGB.
 */
#include "pdf/writer/PdfColorSpace.h"

#include "pdf/writer/ICMConverter.h"
#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfLibException.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfPattern.h"
#include "pdf/writer/PdfStreamObj.h"

#include <cmath>

namespace PDFExport
{
// Default for spaces without decode ranges: the empty result means no decoding, and
// SetDecodeRanges below ignores its input.
std::vector<double> CPdfColorSpaceCtr::Decode(const std::vector<double>&, int) const
{
    return {};
}

void CPdfColorSpaceCtr::SetDecodeRanges(const double*, int) {}

CPdfItem* CPdfColorSpaceCtr::MakePdfObject(IPdfObjectDataBase*) const
{
    return nullptr;
}

// The device spaces replace this colour in their constructors; Indexed and Pattern spaces keep it
// until a colour is set.
CPdfColorSpace::CPdfColorSpace()
{
    m_color.kind = kPdfColorGray;
    m_color.components = {1.0};
}

CPdfColorSpace::CPdfColorSpace(const CPdfColorSpace& other) : CPdfColorSpaceCtr(other)
{
    m_color = other.m_color;
}

void CPdfColorSpace::Assign(const CPdfColorSpace& other)
{
    // The kinds are asked through the virtual GetType, so a Pattern space without a pattern, being
    // kind 13, accepts a colour from any space.
    if (other.GetType() != GetType() && GetType() != kPdfColorNone)
        throw CPdfLibInternalError(2, L"Colorspace types mismatch!");
    m_color = other.m_color;
}

int CPdfColorSpace::SetColor(const CPdfColor& color)
{
    // Only the kind is compared; the number of components is not checked here, since the device
    // conversions pad or cut the list themselves.
    if (color.kind != GetType())
        return 0;
    m_color = color;
    return 1;
}

int CPdfColorSpace::SetComponents(const std::vector<double>* values, int bits, const std::string&)
{
    if (!values)
        return 0;
    // An RGB space given five values keeps the first three; given two, it stores two and the
    // conversion later reads the third as 0. A negative component count is taken as 0.
    const size_t count = std::min(values->size(), static_cast<size_t>(std::max(GetComponentCount(), 0)));
    m_color.components.assign(values->begin(), values->begin() + static_cast<std::ptrdiff_t>(count));
    m_color.bitsPerComponent = bits;
    m_color.kind = GetType();
    return 1;
}

void CPdfColorSpace::GetCurrentRGB(RgbTriple& out) const
{
    if (m_color.components.empty())
    {
        out = RgbTriple{};
        return;
    }
    GetRGB(out, m_color.components, m_color.bitsPerComponent);
}

// Device spaces.

CCSDevice::CCSDevice(int components) : m_ranges(static_cast<size_t>(components) * 2)
{
    // Two entries per component, so CMYK has eight: 0, 1, 0, 1 and so on.
    for (size_t i = 0; i < m_ranges.size(); i += 2)
    {
        m_ranges[i] = 0.0;
        m_ranges[i + 1] = 1.0;
    }
}

void CCSDevice::ResetDefaults()
{
    for (size_t i = 0; i < m_ranges.size(); i += 2)
    {
        m_ranges[i] = 0.0;
        m_ranges[i + 1] = 1.0;
    }
    SetInitialColor();
}

void CCSDevice::SetDecodeRanges(const double* values, int count)
{
    if (!values || count <= 0)
        return;
    // A short list replaces only the leading entries: two values on an RGB space change the range
    // of the first component alone.
    const size_t n = std::min(static_cast<size_t>(count), m_ranges.size());
    std::copy(values, values + n, m_ranges.begin());
}

std::vector<double> CCSDevice::Decode(const std::vector<double>& samples, int bits) const
{
    // 2^b - 1 is exact in a double for every bit count a sample can have.
    if (bits <= 0 || bits > 32)
        return {};
    // The largest sample value, 255 for 8 bits, which maps to the upper end of the range.
    const double top = std::ldexp(1.0, bits) - 1.0;
    std::vector<double> values(m_ranges.size() / 2, 0.0);
    // Surplus samples are dropped, and a component without a sample stays 0.0 whatever its range
    // is.
    for (size_t i = 0; i < values.size() && i < samples.size(); ++i)
    {
        const double low = m_ranges[2 * i], high = m_ranges[2 * i + 1];
        // With 8 bits, sample 51 gives 0.2 in the range (0, 1) and 0.8 in the reversed range (1,
        // 0).
        values[i] = (high - low) / top * samples[i] + low;
    }
    return values;
}

std::vector<double> CCSDevice::Values(const std::vector<double>& components, int bits) const
{
    std::vector<double> values = bits > 0 ? Decode(components, bits) : components;
    // Guarantees one value per component, so the GetRGB methods can index the result without
    // checks. A bit count above 32 makes Decode return nothing, and all values are then 0.
    values.resize(m_ranges.size() / 2, 0.0);
    return values;
}

CCSDeviceGray::CCSDeviceGray() : CCSDevice(1)
{
    // Each device class does this in its own constructor, because during the CCSDevice constructor
    // the virtual call would not reach the derived class.
    SetInitialColor();
}

void CCSDeviceGray::SetInitialColor()
{
    m_color = CPdfColor{};
    m_color.kind = kPdfColorGray;
    m_color.components = {0.0};
}

void CCSDeviceGray::GetRGB(RgbTriple& out, const std::vector<double>& components, int bits) const
{
    const std::vector<double> v = Values(components, bits);
    out.Set(v[0], v[0], v[0]);
}

CPdfItem* CCSDeviceGray::MakePdfObject(IPdfObjectDataBase*) const
{
    return new CPdfNamedObject("DeviceGray");
}

CCSDeviceRGB::CCSDeviceRGB() : CCSDevice(3)
{
    SetInitialColor();
}

void CCSDeviceRGB::SetInitialColor()
{
    m_color = CPdfColor{};
    m_color.SetRGB(0.0, 0.0, 0.0);
}

void CCSDeviceRGB::GetRGB(RgbTriple& out, const std::vector<double>& components, int bits) const
{
    const std::vector<double> v = Values(components, bits);
    out.Set(v[0], v[1], v[2]);
}

CPdfItem* CCSDeviceRGB::MakePdfObject(IPdfObjectDataBase*) const
{
    return new CPdfNamedObject("DeviceRGB");
}

CCSDeviceCMYK::CCSDeviceCMYK() : CCSDevice(4)
{
    SetInitialColor();
}

void CCSDeviceCMYK::SetInitialColor()
{
    m_color = CPdfColor{};
    // Black is full K with no other ink; all zeros would be white.
    m_color.SetCMYK(0.0, 0.0, 0.0, 1.0);
}

void CCSDeviceCMYK::GetRGB(RgbTriple& out, const std::vector<double>& components, int bits) const
{
    const std::vector<double> v = Values(components, bits);
    // The profile conversion scales each component to 16 bits; out-of-range values would
    // wrap around there, so they are clamped first.
    uint8_t bgr[3] = {0, 0, 0};
    if (ConvertCMYKToRGBByProfile(ClampUnit(v[0]), ClampUnit(v[1]), ClampUnit(v[2]), ClampUnit(v[3]), bgr))
    {
        // The profile conversion delivers its bytes as blue, green, red, hence the reversed
        // indexes.
        out.Set(bgr[2] / 255.0, bgr[1] / 255.0, bgr[0] / 255.0);
        return;
    }
    // The raw values can be passed on here because the fallback clamps its sums itself.
    out = ConvertCMYKToRGB(v[0], v[1], v[2], v[3]);
}

CPdfItem* CCSDeviceCMYK::MakePdfObject(IPdfObjectDataBase*) const
{
    return new CPdfNamedObject("DeviceCMYK");
}

RgbTriple ConvertCMYKToRGB(double C, double M, double Y, double K)
{
    // K is added to each of the three inks, so K = 1 makes all three full and the result black.
    const double c = ClampUnit(C + K), m = ClampUnit(M + K), y = ClampUnit(Y + K);
    // The products are the shares of paper covered by each combination of the three inks. Each
    // share adds its own fixed colour to the sum; the share with all three inks is black and adds
    // nothing, so it is left out. Pure cyan (1, 0, 0, 0) makes ac 1 and the rest 0, which gives
    // (0, 0.6196, 0.7804).
    const double aw = (1 - c) * (1 - m) * (1 - y);
    const double ac = c * (1 - m) * (1 - y);
    const double am = (1 - c) * m * (1 - y);
    const double ay = (1 - c) * (1 - m) * y;
    const double ar = (1 - c) * m * y;
    const double ag = c * (1 - m) * y;
    const double ab = c * m * (1 - y);
    RgbTriple out;
    out.Set(aw + 0.9137 * am + 0.9961 * ay + 0.9882 * ar, aw + 0.6196 * ac + ay + 0.5176 * ag,
            aw + 0.7804 * ac + 0.5412 * am + 0.0667 * ar + 0.2118 * ag + 0.4863 * ab);
    return out;
}

// Indexed.

CCSIndexed::CCSIndexed(CPdfColorSpace* base, uint32_t highestIndex, std::string lookup)
    : m_base(base), m_highestIndex(highestIndex), m_lookup(std::move(lookup))
{
}

// The base space is cloned, so the copy shares nothing with other and either can be destroyed
// first.
CCSIndexed::CCSIndexed(const CCSIndexed& other)
    : CPdfColorSpace(other), m_base(other.m_base ? other.m_base->Clone() : nullptr),
      m_highestIndex(other.m_highestIndex), m_lookup(other.m_lookup)
{
}

void CCSIndexed::GetRGB(RgbTriple& out, const std::vector<double>& components, int) const
{
    if (!m_base)
    {
        out = RgbTriple{};
        return;
    }
    const int n = m_base->GetComponentCount();
    const double first = components.empty() ? 0.0 : components[0];
    // A negative or absurd index reads beyond the table like any other.
    const double index = std::isfinite(first) && first >= 0.0 ? std::trunc(first) : -1.0;
    std::vector<double> entry(static_cast<size_t>(std::max(n, 0)), 0.0);
    for (int j = 0; j < n; ++j)
    {
        // Entries lie one after another, n bytes each: index 2 over an RGB base reads bytes 6, 7
        // and 8. The position stays a double until it has passed the size check, so a huge index
        // cannot overflow the cast.
        const double position = index * n + j;
        if (index >= 0.0 && position < static_cast<double>(m_lookup.size()))
            entry[static_cast<size_t>(j)] =
                static_cast<unsigned char>(m_lookup[static_cast<size_t>(position)]);
    }
    // The bytes go in as 8-bit samples, so the base's decode ranges apply: with the default range,
    // 255 becomes 1.0.
    m_base->GetRGB(out, entry, 8);
}

bool CCSIndexed::IsSameAs(const CPdfColorSpaceCtr& other) const
{
    // The cast gives access to the table and the base for the comparison. The current colours play
    // no part in it.
    const auto* indexed = dynamic_cast<const CCSIndexed*>(&other);
    if (!indexed || GetType() != other.GetType() || m_highestIndex != indexed->m_highestIndex ||
        m_lookup != indexed->m_lookup)
        return false;
    if (!m_base || !indexed->m_base)
        return !m_base && !indexed->m_base;
    return m_base->IsSameAs(*indexed->m_base);
}

CPdfItem* CCSIndexed::MakePdfObject(IPdfObjectDataBase* table) const
{
    if (!table || !m_base)
        return nullptr;
    const int baseKind = m_base->GetType();
    // The device spaces are described by a bare name, which can stand directly inside the array.
    if (baseKind != kPdfColorGray && baseKind != kPdfColorRGB && baseKind != kPdfColorCMYK)
        return nullptr;
    std::unique_ptr<CPdfItem> baseName(m_base->MakePdfObject(table));
    auto lookup = std::make_unique<CPdfStreamObj>();
    const CPdfNumericObject zero(0);
    lookup->GetDictionary()->SetItem("Length", &zero);
    lookup->AppendData(m_lookup);

    auto array = std::make_unique<CPdfArray>();
    array->AddPtr(new CPdfNamedObject("Indexed"));
    array->AddPtr(baseName.release());
    array->AddPtr(new CPdfNumericObject(m_highestIndex));
    // Both objects are added before either is filled, because the array has to hold a reference to
    // the lookup object.
    CPdfObject* arrayObject = table->AddObject();
    CPdfObject* lookupObject = table->AddObject();
    lookupObject->SetItem(lookup.release());
    // AddPtr takes ownership, so it is given a clone of the reference.
    array->AddPtr(table->MakeReference(*lookupObject).Clone());
    arrayObject->SetItem(array.release());
    return table->MakeReference(*arrayObject).Clone();
}

// Pattern.

CCSPattern::CCSPattern(CPdfPatternBase* pattern, CPdfColorSpace* underlying)
    : m_pattern(pattern), m_underlying(underlying)
{
}

CCSPattern::CCSPattern(const CCSPattern& other)
    : CPdfColorSpace(other), m_pattern(other.m_pattern ? other.m_pattern->Clone() : nullptr),
      m_underlying(other.m_underlying ? other.m_underlying->Clone() : nullptr)
{
}

// Defined here because the header only declares CPdfPatternBase, and the owning pointer needs the
// full class to delete it.
CCSPattern::~CCSPattern() = default;

int CCSPattern::GetType() const
{
    if (!m_pattern)
        return kPdfColorNone;
    // The kind follows the pattern held, so SetColor and Assign accept different colours depending
    // on it.
    switch (m_pattern->GetPatternType())
    {
    case 1:
        return kPdfColorPattern;
    case 2:
        return kPdfColorShading;
    default:
        return kPdfColorNone;
    }
}

void CCSPattern::GetRGB(RgbTriple& out, const std::vector<double>& components, int bits) const
{
    // The pattern itself has no single colour; the components are read in the underlying space,
    // and without one the answer is black.
    if (m_underlying)
        m_underlying->GetRGB(out, components, bits);
    else
        out = RgbTriple{};
}

int CCSPattern::GetComponentCount() const
{
    // This count also limits how many values SetComponents keeps.
    return m_underlying ? m_underlying->GetComponentCount() : 0;
}

bool CCSPattern::IsSameAs(const CPdfColorSpaceCtr& other) const
{
    const auto* pattern = dynamic_cast<const CCSPattern*>(&other);
    if (!pattern || GetType() != other.GetType())
        return false;
    // The patterns are compared only when both spaces have one. The underlying spaces must then be
    // both absent or equal.
    if (m_pattern && pattern->m_pattern && !m_pattern->IsSameAs(*pattern->m_pattern))
        return false;
    if (!m_underlying || !pattern->m_underlying)
        return !m_underlying && !pattern->m_underlying;
    return m_underlying->IsSameAs(*pattern->m_underlying);
}

CPdfItem* CCSPattern::MakePdfObject(IPdfObjectDataBase* table) const
{
    return m_pattern ? m_pattern->MakeReference(table) : nullptr;
}

int CCSPattern::SetComponents(const std::vector<double>* values, int bits, const std::string& name)
{
    int result = 0;
    if (!name.empty())
    {
        // SetKind empties the name, so the new name has to be stored after it.
        m_color.SetKind(kPdfColorPattern);
        m_color.name = name;
        result = 1;
    }
    // The base version sets the kind again from GetType, which makes it 9 over a shading pattern,
    // and leaves the name alone. Its result replaces the earlier one, so null values give 0 even
    // when a name was stored.
    if (m_underlying)
        result = CPdfColorSpace::SetComponents(values, bits, name);
    return result;
}

// The caller owns the new space; like the RGB and CMYK ones below, it starts out black.
CPdfColorSpace* CreateDeviceGrayColorSpace()
{
    return new CCSDeviceGray;
}
CPdfColorSpace* CreateDeviceRGBColorSpace()
{
    return new CCSDeviceRGB;
}
CPdfColorSpace* CreateDeviceCMYKColorSpace()
{
    return new CCSDeviceCMYK;
}

CPdfColorSpace* CreateIndexedColorSpace(const CPdfColorSpace* base, uint32_t highestIndex,
                                        std::string_view lookup)
{
    if (!base)
        return nullptr;
    return new CCSIndexed(base->Clone(), highestIndex, std::string(lookup));
}
} // namespace PDFExport
