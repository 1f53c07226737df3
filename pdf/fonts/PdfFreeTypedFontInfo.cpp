/*
 * Wraps the bytes of a font in an object that answers questions about metrics, names and glyphs
 * through a FreeType face. Each constructor first settles who keeps the bytes alive, then
 * LoadOrReset opens the face on them and copies the metrics it can supply. Later queries go to
 * that face and fall back to false, 0 or null when there is none. The GDI loaders at the end
 * obtain the bytes of a requested font, build such an object and keep it only if the bytes pass a
 * test. Objects are reference counted and leave construction holding one reference.
 */
#include "pdf/fonts/PdfFreeTypedFontInfo.h"

#include "pdf/fonts/FontEmbedding.h"
#include "pdf/fonts/FreeTypeFont.h"
#include "pdf/fonts/tables/GlyphListData.h"
#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/CaughtException.h"

#include <cstring>
#include <vector>

namespace PDFExport
{
CPdfFreeTypedFontInfo::CPdfFreeTypedFontInfo(const uint8_t* data, size_t length)
{
    try
    {
        if (data && length)
        {
            auto copy = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), length);
            // The view points into the string owned by the shared pointer; moving the pointer
            // afterwards does not move the string.
            m_bytes = *copy;
            m_holder = std::move(copy);
        }
    }
    catch (...)
    {
        // A failed copy leaves no bytes, but loading still runs below so that the object gets its
        // reference and the same state as one whose font cannot be opened.
        m_holder.reset();
        m_bytes = {};
    }
    LoadOrReset();
}

CPdfFreeTypedFontInfo::CPdfFreeTypedFontInfo(std::string&& bytes)
{
    auto kept = std::make_shared<const std::string>(std::move(bytes));
    // The view is taken from the string in its final place. One taken from the argument could
    // dangle, because moving a short string copies its characters.
    m_bytes = *kept;
    m_holder = std::move(kept);
    LoadOrReset();
}

CPdfFreeTypedFontInfo::CPdfFreeTypedFontInfo(std::shared_ptr<const void> holder, std::string_view bytes)
    : m_holder(std::move(holder)), m_bytes(bytes)
{
    LoadOrReset();
}

void CPdfFreeTypedFontInfo::LoadOrReset()
{
    try
    {
        Load();
    }
    catch (...)
    {
        // The family name belongs to the face and must go with it. The count is raised to 1 if the
        // exception came before AddRef had done so, because the creator will call Release once.
        DestroyFreeTypeFont(m_face);
        m_face = nullptr;
        m_familyName = nullptr;
        if (m_refCount == 0)
            m_refCount = 1;
    }
}

CPdfFreeTypedFontInfo::~CPdfFreeTypedFontInfo()
{
    // The body runs before the members are destroyed, so the face is gone before m_holder lets go
    // of the bytes it reads.
    DestroyFreeTypeFont(m_face);
}

bool CPdfFreeTypedFontInfo::Load()
{
    // Counted before the font is opened, so an object whose bytes are unusable still carries its
    // creator's reference.
    AddRef();
    m_face = CreateFreeTypeFont();
    if (!m_face->Open(m_bytes))
    {
        DestroyFreeTypeFont(m_face);
        m_face = nullptr;
        return false;
    }
    double value = 0.0;
    // Each metric is replaced only when the face supplies it; otherwise the default stays.
    if (m_face->GetLineSpacing(value))
        m_lineSpacing = value;
    if (m_face->GetAscent(value))
        m_ascent = value;
    if (m_face->GetDescent(value))
        m_descent = value;
    if (m_face->GetHeightRatio(value))
        m_heightRatio = value;
    m_familyName = m_face->GetFamilyName();
    // Read into a local array first, so a failed call cannot leave m_bbox half overwritten.
    int32_t box[4];
    if (m_face->GetBBox(box[0], box[1], box[2], box[3]))
        std::memcpy(m_bbox, box, sizeof(box));
    if (m_face->GetUnderlinePosition(value))
        m_underlinePosition = value;
    if (m_face->GetUnderlineThickness(value))
        m_underlineThickness = value;
    return true;
}

bool CPdfFreeTypedFontInfo::GetGlyphWidth(const char*, double&)
{
    // Glyph names are not used to measure this kind of font; CPdfTrueTypeFontInfo overrides this
    // with a lookup by name.
    return false;
}

bool CPdfFreeTypedFontInfo::GetCodeWidth(uint16_t code, double& width)
{
    return m_face && m_face->GetCodeWidth(code, width);
}

bool CPdfFreeTypedFontInfo::GetCharWidth(uint16_t ch, double& width)
{
    return m_face && m_face->GetCodeWidthUncached(ch, width);
}

bool CPdfFreeTypedFontInfo::IsFixedPitch()
{
    return m_face && m_face->IsFixedPitch() != 0;
}

const char* CPdfFreeTypedFontInfo::GetGlyphName(uint16_t code)
{
    return m_face ? m_face->GetGlyphName(code) : nullptr;
}

uint32_t CPdfFreeTypedFontInfo::GetGlyphIndexByName(const char* name)
{
    return m_face ? m_face->GetGlyphIndexByName(name) : 0;
}

uint32_t CPdfFreeTypedFontInfo::GetGlyphIndex(uint16_t code)
{
    return m_face ? m_face->GetGlyphIndex(code) : 0;
}

const uint8_t* CPdfFreeTypedFontInfo::GetFontData()
{
    return reinterpret_cast<const uint8_t*>(m_bytes.data());
}

void CPdfFreeTypedFontInfo::GetFontFile(std::string& bytes, int& format)
{
    bytes.assign(m_bytes);
    // Without a face the format is left as the caller set it, while the bytes are still delivered.
    if (m_face)
        format = m_face->GetFontFormat();
}

bool CPdfFreeTypedFontInfo::GetCodeOfGlyph(const uint32_t& glyph, uint16_t& code)
{
    return m_face && m_face->GetCodeOfGlyph(glyph, code);
}

uint32_t CPdfFreeTypedFontInfo::GetFontMapGlyphIndex(uint16_t code)
{
    return m_face ? m_face->GetFontMapGlyphIndex(code) : 0;
}

std::map<uint32_t, std::set<uint16_t>> CPdfFreeTypedFontInfo::GetGlyphUnicodeMap()
{
    if (!m_face)
        return {};
    std::unique_ptr<GlyphUnicodeMap> map = m_face->BuildGlyphUnicodeMap();
    return map ? std::move(*map) : GlyphUnicodeMap{};
}

long CPdfFreeTypedFontInfo::IsBold()
{
    return m_face ? m_face->IsBold() : 0;
}

long CPdfFreeTypedFontInfo::IsItalic()
{
    return m_face ? m_face->IsItalic() : 0;
}

size_t CPdfFreeTypedFontInfo::GetMappedGlyphCount() const
{
    return m_face ? m_face->GetMappedGlyphCount() : 0;
}

size_t CPdfFreeTypedFontInfo::GetMappedCodeCount() const
{
    return m_face ? m_face->GetMappedCodeCount() : 0;
}

uint32_t CPdfFreeTypedFontInfo::GetCodePointGlyph(uint32_t codePoint)
{
    return m_face ? m_face->GetCodePointGlyph(codePoint) : 0;
}

bool CPdfFreeTypedFontInfo::GetCodePointWidth(uint32_t codePoint, double& width)
{
    width = 0.0;
    return m_face && m_face->GetCodePointWidth(codePoint, width);
}

void CPdfFreeTypedFontInfo::LoadFont(const LOGFONTW* request)
{
    try
    {
        // The cast gives null for a missing face as well as for a face of another class, and then
        // nothing is loaded.
        if (auto* face = dynamic_cast<CFreeTypeFontCtr*>(m_face))
            face->LoadFromLogFont(request);
    }
    catch (const std::exception&)
    {
        // A font that cannot be read stays unloaded, which the callers see.
        snap::LogCaughtException(L"Font load");
    }
}

bool CPdfTrueTypeFontInfo::GetGlyphWidth(const char* glyphName, double& width)
{
    return m_face && m_face->GetGlyphWidthByName(glyphName, width);
}

int CPdfTrueTypeFontInfo::GetFontKind()
{
    if (!m_face)
        return 0;
    return m_face->HasGlyphNames() ? 23 : 21;
}

// Tries the face's own name first. If that is missing or ".notdef", the glyph index selects a name
// from the standard Macintosh order, where glyph 3 is "space".
const char* CPdfTrueTypeFontInfo::GetGlyphName(uint16_t code)
{
    if (!m_face)
        return nullptr;
    const char* name = m_face->GetGlyphName(code);
    if (name && std::strcmp(name, ".notdef") != 0)
        return name;
    const uint32_t glyph = GetGlyphIndex(code);
    // The order has 258 names, indexed 0 to 257. Glyph 0 is left out because it is ".notdef"
    // itself; outside the range the face's answer is returned unchanged.
    if (glyph >= 1 && glyph <= 257)
        return FontTables::kMacintoshGlyphOrder[glyph];
    return name;
}

const char* CPdfTrueTypeFontInfo::GetFamilyName()
{
    return m_face ? m_face->GetFamilyName() : nullptr;
}

namespace
{
// Shared by both loaders, which differ in the class they create and in the test the bytes must
// pass. The caller owns the one reference of the result.
template <typename Info>
Info* CreateFromGdi(const LOGFONTW* request, double* descent, int (*test)(const uint8_t*, size_t))
{
    if (!request)
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirectW(request);
    Info* info = nullptr;
    try
    {
        if (dc && font && SelectObject(dc, font))
        {
            // The selected face, never the whole collection it may belong to: embedding a
            // collection, or its first face in place of the requested one, would be wrong.
            // Its bytes are shared with the GDI layer, not copied: a CJK face is megabytes.
            GdiFontBytes bytes;
            if (GetFontBytes(dc, 0, bytes) && bytes.size != 0)
            {
                // The holder is passed on with the view, so the bytes stay valid after the device
                // context and the font handle are deleted below.
                info = new Info(bytes.holder,
                                std::string_view(reinterpret_cast<const char*>(bytes.data), bytes.size));
                if (descent)
                    *descent = info->GetDescent();
                if (!test(info->GetFontData(), info->GetFontDataSize()))
                {
                    // The object is dropped through its reference count, and info is cleared so
                    // that null is returned.
                    info->Release();
                    info = nullptr;
                }
            }
        }
    }
    catch (...)
    {
        // Covers an exception thrown after the object was made, for example by the test.
        if (info)
            info->Release();
        info = nullptr;
    }
    // The device context goes first: the font is still selected into it, and GDI does not delete a
    // selected font.
    if (dc)
        DeleteDC(dc);
    if (font)
        DeleteObject(font);
    return info;
}
} // namespace

CPdfFreeTypedFontInfo* CreateFreeTypedFontInfo(const LOGFONTW* request, double* descent)
{
    return CreateFromGdi<CPdfFreeTypedFontInfo>(request, descent, &CanEmbedAsSubset);
}

CPdfTrueTypeFontInfo* CreateTrueTypeFontInfo(const LOGFONTW* request, double* descent)
{
    return CreateFromGdi<CPdfTrueTypeFontInfo>(request, descent, &CanParseTrueType);
}
} // namespace PDFExport
