/*
 * Restores a page's default drawing state and turns its current colours into operator lines for
 * the content stream. Both getters pass their own colour space to WriteColorOperator, which
 * chooses the operator by the space's type.
 */
#include "pdf/writer/PdfGraphicsState.h"

#include "pdf/writer/PdfText.h"

namespace PDFExport
{
void CPdfGraphicsState::Reset()
{
    // The old colour spaces are deleted below, so pointers taken from them before a Reset must not
    // be used afterwards.
    m_textState = CPdfTextState{};
    m_ctm = CPdfMatrix{};
    m_strokeColorSpace.reset(CreateDeviceGrayColorSpace());
    m_fillColorSpace.reset(CreateDeviceGrayColorSpace());
}

std::string CPdfGraphicsState::GetFillColorOperator() const
{
    return WriteColorOperator(m_fillColorSpace.get(), true);
}

std::string CPdfGraphicsState::GetStrokeColorOperator() const
{
    return WriteColorOperator(m_strokeColorSpace.get(), false);
}

std::string WriteColorOperator(const CPdfColorSpace* colorSpace, bool fill)
{
    if (!colorSpace)
        return {};
    const char* op = nullptr;
    switch (colorSpace->GetType())
    {
    case kPdfColorGray:
        op = fill ? "g" : "G";
        break;
    case kPdfColorRGB:
        op = fill ? "rg" : "RG";
        break;
    case kPdfColorCMYK:
        op = fill ? "k" : "K";
        break;
    case kPdfColorIndexed:
        op = fill ? "sc" : "SC";
        break;
    case kPdfColorPattern:
    {
        const auto* pattern = dynamic_cast<const CCSPattern*>(colorSpace);
        if (!pattern || !pattern->GetPattern())
            return {};
        return "/" + colorSpace->GetColor().name + " " + (fill ? "scn" : "SCN") + "\n";
    }
    default:
        return {};
    }
    std::string text;
    // PDF operands come before their operator: an RGB fill gives three numbers, then "rg".
    for (double component : colorSpace->GetColor().components)
    {
        text += FormatPdfColorComponent(component);
        text += ' ';
    }
    text += op;
    text += '\n';
    return text;
}
} // namespace PDFExport
