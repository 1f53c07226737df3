#include "pdf/writer/StreamObjectExpUI.h"

#include "pdf/writer/PdfImageExp.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfPattern.h"
#include "pdf/writer/PdfText.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace PDFExport
{
namespace
{
void PutNumber(std::string& out, double value)
{
    out += FormatPdfNumber(value);
    out += ' ';
}

bool NeedsHexBreak(uint8_t byte)
{
    return byte == '\\' || byte == '(' || byte == ')' || byte == '\r' || byte == '\n';
}

// Bytes that would end or escape the literal string close it instead and go into a
// hexadecimal string of their own, after which a new literal string starts.
void WriteLiteralBytes(std::string& out, const uint8_t* bytes, size_t count)
{
    bool breakOut = false;
    for (size_t i = 0; i < count; ++i)
        breakOut = breakOut || NeedsHexBreak(bytes[i]);
    if (!breakOut)
    {
        out.append(reinterpret_cast<const char*>(bytes), count);
        return;
    }
    static const char digits[] = "0123456789ABCDEF";
    out += ")<";
    for (size_t i = 0; i < count; ++i)
    {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    out += ">(";
}

// The glyphs of a run as one TJ: codes with the moves that take each glyph from where its
// width leaves it to where the layout puts it, in thousandths of the font size; pending
// carries the move after the last glyph into the next run. Only moves along the line are
// written: readers take a glyph raised or lowered from the baseline for a line of its own
// and lose it from the text, so marks keep the height their font gives them. A move under
// kSmallestMove (the rounding of a width to whole thousandths) is not written but carried
// on until the moves add up to one, so that glyphs share their strings.
constexpr double kSmallestMove = 0.5;

void WriteRunGlyphs(std::string& out, const PdfTextRun& run, double& pending)
{
    static const char digits[] = "0123456789ABCDEF";
    bool open = false; // within "[(" of a TJ array
    size_t inSpan = 0; // glyphs left in an /ActualText span
    for (const PdfLaidOutGlyph& glyph : run.glyphs)
    {
        if (!glyph.actualText.empty() && glyph.actualTextGlyphs > 0)
        {
            // The span's glyphs go into a TJ of their own between BDC and EMC.
            if (open)
                out += ")]TJ\n";
            open = false;
            out += "/Span<</ActualText<FEFF";
            for (char16_t unit : glyph.actualText)
                for (int shift = 12; shift >= 0; shift -= 4)
                    out += digits[(unit >> shift) & 15];
            out += ">>>BDC\n";
            inSpan = glyph.actualTextGlyphs;
        }
        pending -= glyph.xOffset;
        if (std::fabs(pending) >= kSmallestMove)
        {
            const std::string move = FormatPdfNumber(pending);
            out += open ? ")" + move + "(" : "[" + move + "(";
            pending = 0.0;
        }
        else if (!open)
            out += "[(";
        open = true;
        const uint8_t pair[2] = {static_cast<uint8_t>(glyph.code >> 8),
                                 static_cast<uint8_t>(glyph.code & 0xFF)};
        WriteLiteralBytes(out, pair, 2);
        pending += glyph.xOffset + glyph.width - glyph.advance;
        if (inSpan > 0 && --inSpan == 0)
        {
            out += ")]TJ\nEMC\n";
            open = false;
        }
    }
    if (open)
        out += ")]TJ\n";
}

float Radians(double degrees)
{
    return static_cast<float>(degrees) * std::numbers::pi_v<float> / 180.0f;
}
} // namespace

int CStreamObjectExpUI::SaveGraphicsState()
{
    return WriteContent("q\n");
}

int CStreamObjectExpUI::RestoreGraphicsState()
{
    return WriteContent("Q\n");
}

int CStreamObjectExpUI::SetColor(const CPdfColor& color)
{
    if (!m_state)
        return 0;
    std::unique_ptr<CPdfColorSpace>& fill = m_state->m_fillColorSpace;
    const int current = fill ? fill->GetType() : kPdfColorNone;
    switch (color.kind)
    {
    case kPdfColorGray:
    case kPdfColorRGB:
    case kPdfColorCMYK:
        if (current != color.kind)
            fill.reset(color.kind == kPdfColorGray  ? CreateDeviceGrayColorSpace()
                       : color.kind == kPdfColorRGB ? CreateDeviceRGBColorSpace()
                                                    : CreateDeviceCMYKColorSpace());
        break;
    case kPdfColorIndexed:
        if (current != kPdfColorIndexed)
            return 0;
        break;
    case kPdfColorPattern:
        if (!fill || !fill->IsPattern())
            fill.reset(new CCSPattern(MakeTilingPattern(false, nullptr), nullptr));
        break;
    default:
        break;
    }
    if (!fill)
        return 0;
    fill->SetColor(color);
    return WriteContent(m_state->GetFillColorOperator());
}

int CStreamObjectExpUI::DrawImage(const CPdfImageExp* image, const double* x, const double* y, double scaleX,
                                  double scaleY, double b, double c, double angle)
{
    if (!image)
        return 0;
    const double theta = angle * std::numbers::pi / 180.0;
    const double cosine = std::cos(theta), sine = std::sin(theta);
    CPdfMatrix m{image->GetWidth() * scaleX, b, c, image->GetHeight() * scaleY, 0, 0};
    m = m * CPdfMatrix{cosine, sine, -sine, cosine, 0, 0};
    m = m * CPdfMatrix{1, 0, 0, 1, x ? *x : 0.0, y ? *y : 0.0};

    std::string out = "q\n";
    for (double value : {m.a, m.b, m.c, m.d, m.e, m.f})
        PutNumber(out, value);
    out += "cm\n/";
    out += image->GetName();
    out += " Do\nQ\n";
    return WriteContent(out);
}

CPdfTextMatrix BuildTextMatrix(double x, double y, double angle, double skewA, double skewB)
{
    const float theta = Radians(angle);
    const CPdfTextMatrix scale{};
    const CPdfTextMatrix skew{1, std::tan(Radians(skewA)), std::tan(Radians(skewB)), 1, 0, 0};
    const CPdfTextMatrix rotation{std::cos(theta), std::sin(theta), -std::sin(theta), std::cos(theta), 0, 0};
    const CPdfTextMatrix translation{1, 0, 0, 1, static_cast<float>(x), static_cast<float>(y)};
    return scale * skew * rotation * translation;
}

int CStreamObjectExpUI::ShowText(const double* x, const double* y, const char16_t* text, double angle,
                                 uint32_t horizontalScaling, int mapGlyphIndices, double skewA, double skewB,
                                 int bold, int italic)
{
    // A font's failure inside (a CPdfLibException, memory) is this call's failure.
    try
    {
        return ShowTextChecked(x, y, text, angle, horizontalScaling, mapGlyphIndices, skewA, skewB, bold,
                               italic);
    }
    catch (...)
    {
        return 0;
    }
}

int CStreamObjectExpUI::ShowTextChecked(const double* x, const double* y, const char16_t* text, double angle,
                                        uint32_t horizontalScaling, int mapGlyphIndices, double skewA,
                                        double skewB, int bold, int italic)
{
    if (!m_state)
        return 0;
    CPdfTextState& textState = m_state->m_textState;
    ITextFont* font = textState.m_font;
    if (!font || !text)
        return 0;

    std::u16string units(text);
    if (mapGlyphIndices)
    {
        std::u16string mapped;
        for (char16_t glyph : units)
        {
            uint32_t code = 0;
            if (font->GetCodeOfGlyph(glyph, code))
                mapped.push_back(static_cast<char16_t>(code));
        }
        if (mapped.empty())
            return 0;
        units.swap(mapped);
    }
    const size_t last = units.find_last_not_of(u' ');
    if (last == std::u16string::npos)
        return 1;
    units.resize(last + 1);

    const bool simple = font->IsStandardFont() || font->IsSimpleTrueType();
    std::vector<PdfTextRun> runs;
    const int laidOut = simple || mapGlyphIndices ? -1 : font->LayoutText(units, runs);
    if (laidOut == 0 || (laidOut == 1 && runs.empty()))
        return 0;
    std::string codes;
    for (size_t i = 0; laidOut < 0 && i < units.size(); ++i)
    {
        const char16_t unit = units[i];
        int32_t code = 0;
        if (simple)
        {
            // Nothing of the call reaches the page: a text cut at the character would
            // show something the caller never asked for.
            if (!font->AddUsedChar(unit, &code, 0))
                return 0;
            const uint8_t byte = static_cast<uint8_t>(code);
            WriteLiteralBytes(codes, &byte, 1);
        }
        else
        {
            // A composite font takes whole characters: a surrogate pair is one character
            // with one two-byte code of the font's choice.
            uint32_t ch = unit;
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] <= 0xDFFF)
                ch = 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (units[++i] - 0xDC00u);
            if (!font->AddUsedChar(ch, &code, 0) || code < 0 || code > 0xFFFF)
                return 0;
            const uint8_t pair[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code & 0xFF)};
            WriteLiteralBytes(codes, pair, 2);
        }
    }

    const double size = textState.m_fontSize;
    CPdfTextMatrix matrix = BuildTextMatrix(x ? *x : 0.0, y ? *y : 0.0, angle, skewA, skewB);
    if (italic)
    {
        const float s = static_cast<float>(size);
        matrix = CPdfTextMatrix{s, 0, 0.342f * s, s, 0, 0} * matrix;
    }

    const double tfSize = italic ? 1.0 : size;
    const auto selectFont = [&](std::string& out, ITextFont* selected)
    {
        out += '/';
        if (const CPdfNamedObject* name = PdfItemAsName(selected->GetDictItem("Name")))
            out += name->Name();
        out += ' ';
        out += FormatPdfNumber(tfSize);
        out += " Tf\n";
    };
    std::string out = std::to_string(horizontalScaling);
    out += " Tz\nBT\n";
    selectFont(out, laidOut > 0 ? runs.front().font : font);
    for (float value : {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f})
        PutNumber(out, value);
    out += "Tm\n";
    if (bold)
    {
        // Render mode 2 also strokes the outlines; they are stroked in the fill colour.
        if (m_state->m_fillColorSpace)
            m_state->m_strokeColorSpace.reset(m_state->m_fillColorSpace->Clone());
        out += m_state->GetStrokeColorOperator();
        out += "2 Tr\n";
        out += FormatPdfNumber(0.02 * size);
        out += " w\n";
        textState.m_renderMode = 2;
    }
    if (laidOut > 0)
    {
        double pending = 0.0;
        for (size_t i = 0; i < runs.size(); ++i)
        {
            if (i > 0 && runs[i].font != runs[i - 1].font)
                selectFont(out, runs[i].font);
            WriteRunGlyphs(out, runs[i], pending);
        }
        out += "ET\n";
        return WriteContent(out);
    }
    out += "[(";
    out += codes;
    out += ")]TJ\nET\n";
    return WriteContent(out);
}
} // namespace PDFExport
