// Colour spaces: each keeps a current colour, converts colours to RGB and makes the PDF
// object that names or describes it. Kinds as in PdfColor.h.
//
// Ownership: an Indexed space owns its base space, a Pattern space its pattern and its
// underlying space; Clone makes deep copies of both. MakePdfObject returns a new item owned
// by the caller; the objects it adds to the table belong to the table.
// Failures: a copy between spaces of different kinds throws CPdfLibInternalError (code 2);
// everything else answers 0, false or null.
#pragma once

#include "pdf/writer/PdfColor.h"
#include "pdf/writer/PdfObjectDataBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PDFExport
{
class CPdfPatternBase;

class CPdfColorSpaceCtr
{
public:
    virtual int GetType() const { return kPdfColorNone; }
    virtual ~CPdfColorSpaceCtr() = default;
    // The components as values of the space, from samples of bits bits through the decode
    // ranges; empty when the space does not decode.
    virtual std::vector<double> Decode(const std::vector<double>& samples, int bits) const;
    // components (samples when bits > 0) as red, green and blue in [0, 1].
    virtual void GetRGB(RgbTriple& out, const std::vector<double>& components, int bits) const = 0;
    virtual void SetDecodeRanges(const double* values, int count);
    virtual int GetComponentCount() const { return 0; }
    virtual bool IsSameAs(const CPdfColorSpaceCtr& other) const { return GetType() == other.GetType(); }
    // The name or the description of the space for a resource entry or a "ColorSpace".
    virtual CPdfItem* MakePdfObject(IPdfObjectDataBase* table) const;
};

class CPdfColorSpace : public CPdfColorSpaceCtr
{
public:
    CPdfColorSpace();

    virtual CPdfColorSpace* Clone() const = 0;
    virtual int IsPattern() const { return 0; }
    // Takes colour when its kind is the space's kind; 0 otherwise, current colour unchanged.
    virtual int SetColor(const CPdfColor& color);
    virtual const CPdfColor& GetColor() const { return m_color; }
    // The first GetComponentCount values become the current colour's components, with bits
    // and the space's kind. 0 for a null value list.
    virtual int SetComponents(const std::vector<double>* values, int bits, const std::string& name);
    // (0, 0, 0) when the current colour has no components.
    virtual void GetCurrentRGB(RgbTriple& out) const;
    virtual int GetBitsPerComponent(int& bits) const
    {
        bits = m_color.bitsPerComponent;
        return 1;
    }
    virtual int SetBitsPerComponent(int bits)
    {
        m_color.bitsPerComponent = bits;
        return 1;
    }

    // Copies the other's current colour. Throws CPdfLibInternalError (2, "Colorspace types
    // mismatch!") when the kinds differ and this space's kind is not 13.
    void Assign(const CPdfColorSpace& other);

protected:
    CPdfColorSpace(const CPdfColorSpace& other);
    CPdfColorSpace& operator=(const CPdfColorSpace&) = delete;

    CPdfColor m_color;
};

// The three device spaces share their decode ranges and initial colours.
class CCSDevice : public CPdfColorSpace
{
public:
    std::vector<double> Decode(const std::vector<double>& samples, int bits) const override;
    void SetDecodeRanges(const double* values, int count) override;
    // Decode ranges (0, 1) and the initial colour.
    virtual void ResetDefaults();

protected:
    explicit CCSDevice(int components);
    CCSDevice(const CCSDevice& other) = default;
    // Decoded components (when bits > 0) or the components as they are.
    std::vector<double> Values(const std::vector<double>& components, int bits) const;
    virtual void SetInitialColor() = 0;

    // min, max per component.
    std::vector<double> m_ranges;
};

class CCSDeviceGray : public CCSDevice
{
public:
    CCSDeviceGray();
    int GetType() const override { return kPdfColorGray; }
    void GetRGB(RgbTriple& out, const std::vector<double>& components, int bits) const override;
    int GetComponentCount() const override { return 1; }
    CPdfItem* MakePdfObject(IPdfObjectDataBase* table) const override;
    CPdfColorSpace* Clone() const override { return new CCSDeviceGray(*this); }

protected:
    void SetInitialColor() override;
};

class CCSDeviceRGB : public CCSDevice
{
public:
    CCSDeviceRGB();
    int GetType() const override { return kPdfColorRGB; }
    void GetRGB(RgbTriple& out, const std::vector<double>& components, int bits) const override;
    int GetComponentCount() const override { return 3; }
    CPdfItem* MakePdfObject(IPdfObjectDataBase* table) const override;
    CPdfColorSpace* Clone() const override { return new CCSDeviceRGB(*this); }

protected:
    void SetInitialColor() override;
};

class CCSDeviceCMYK : public CCSDevice
{
public:
    CCSDeviceCMYK();
    int GetType() const override { return kPdfColorCMYK; }
    // Through the colour profiles when they are available, else ConvertCMYKToRGB.
    void GetRGB(RgbTriple& out, const std::vector<double>& components, int bits) const override;
    int GetComponentCount() const override { return 4; }
    CPdfItem* MakePdfObject(IPdfObjectDataBase* table) const override;
    CPdfColorSpace* Clone() const override { return new CCSDeviceCMYK(*this); }

protected:
    void SetInitialColor() override;
};

class CCSIndexed : public CPdfColorSpace
{
public:
    // Takes ownership of base (which may be null: a space that converts to black and makes
    // no object).
    CCSIndexed(CPdfColorSpace* base, uint32_t highestIndex, std::string lookup);
    CCSIndexed(const CCSIndexed& other);

    int GetType() const override { return kPdfColorIndexed; }
    // The lookup entry of the index (the first component, truncated) through the base
    // space; positions beyond the table read 0.
    void GetRGB(RgbTriple& out, const std::vector<double>& components, int bits) const override;
    int GetComponentCount() const override { return 1; }
    bool IsSameAs(const CPdfColorSpaceCtr& other) const override;
    // Adds the array [/Indexed base hival ref] and the lookup stream as two indirect objects
    // and returns a reference to the array; null for a base other than the device spaces.
    CPdfItem* MakePdfObject(IPdfObjectDataBase* table) const override;
    CPdfColorSpace* Clone() const override { return new CCSIndexed(*this); }

    const CPdfColorSpace* GetBase() const { return m_base.get(); }
    uint32_t GetHighestIndex() const { return m_highestIndex; }
    const std::string& GetLookup() const { return m_lookup; }

private:
    std::unique_ptr<CPdfColorSpace> m_base;
    uint32_t m_highestIndex;
    std::string m_lookup;
};

class CCSPattern : public CPdfColorSpace
{
public:
    // Takes ownership of both (either may be null).
    CCSPattern(CPdfPatternBase* pattern, CPdfColorSpace* underlying);
    CCSPattern(const CCSPattern& other);
    ~CCSPattern() override;

    // 8 over a tiling pattern, 9 over a shading pattern, 13 without a pattern.
    int GetType() const override;
    void GetRGB(RgbTriple& out, const std::vector<double>& components, int bits) const override;
    int GetComponentCount() const override;
    bool IsSameAs(const CPdfColorSpaceCtr& other) const override;
    // The pattern's reference, or null without a pattern.
    CPdfItem* MakePdfObject(IPdfObjectDataBase* table) const override;
    CPdfColorSpace* Clone() const override { return new CCSPattern(*this); }
    int IsPattern() const override { return 1; }
    // A non-empty name makes the colour that pattern (kind 8); with an underlying space the
    // values then become its components as well.
    int SetComponents(const std::vector<double>* values, int bits, const std::string& name) override;

    CPdfPatternBase* GetPattern() const { return m_pattern.get(); }

private:
    std::unique_ptr<CPdfPatternBase> m_pattern;
    std::unique_ptr<CPdfColorSpace> m_underlying;
};

CPdfColorSpace* CreateDeviceGrayColorSpace();
CPdfColorSpace* CreateDeviceRGBColorSpace();
CPdfColorSpace* CreateDeviceCMYKColorSpace();
// A new Indexed space over a clone of base with a copy of the lookup bytes; null without
// a base.
CPdfColorSpace* CreateIndexedColorSpace(const CPdfColorSpace* base, uint32_t highestIndex,
                                        std::string_view lookup);

// The fixed conversion used when no colour profile is available; every input and output
// is clamped to [0, 1].
RgbTriple ConvertCMYKToRGB(double c, double m, double y, double k);
} // namespace PDFExport
