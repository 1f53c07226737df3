/*
 * Asks fontconfig for all fonts ordered by closeness to a wanted weight and slant, then walks that
 * list and collects the families that really contain the character. The walk ends at limit, and a
 * failure in fontconfig gives an empty list.
 */
#include "pdf/fonts/FontFallback.h"

#include "platform/win32/headless/TextConv.h"

#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <memory>

namespace PDFExport
{
namespace
{
// The destroy function is a template argument, so these pointers store nothing extra and release
// on every early return.
template <typename T, void (*Free)(T*)> struct FcDeleter
{
    void operator()(T* p) const
    {
        if (p)
            Free(p);
    }
};
using PatternPtr = std::unique_ptr<FcPattern, FcDeleter<FcPattern, FcPatternDestroy>>;
using CharSetPtr = std::unique_ptr<FcCharSet, FcDeleter<FcCharSet, FcCharSetDestroy>>;
using FontSetPtr = std::unique_ptr<FcFontSet, FcDeleter<FcFontSet, FcFontSetDestroy>>;
} // namespace

std::vector<std::wstring> FindFamiliesWithChar(uint32_t ch, long weight, bool italic, size_t limit)
{
    std::vector<std::wstring> families;
    if (!FcInit())
        return families;
    PatternPtr pattern(FcPatternCreate());
    CharSetPtr wanted(FcCharSetCreate());
    if (!pattern || !wanted || !FcCharSetAddChar(wanted.get(), ch))
        return families;
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // Weight 0 means unspecified and counts as 400. Fontconfig has its own scale, where 400
    // becomes 80 and 700 becomes 200.
    FcPatternAddInteger(
        pattern.get(), FC_WEIGHT,
        FcWeightFromOpenType(static_cast<int>(std::clamp(weight ? weight : 400L, 1L, 1000L))));
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FontSetPtr sorted(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (!sorted)
        return families;
    for (int i = 0; i < sorted->nfont && families.size() < limit; ++i)
    {
        FcPattern* font = sorted->fonts[i];
        FcCharSet* charset = nullptr;
        FcChar8* family = nullptr;
        // Sorting only ranks, so fonts without ch are in the list too and must be dropped here.
        // charset and family belong to the font set.
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch ||
            !FcCharSetHasChar(charset, ch) ||
            FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch)
            continue;
        const std::wstring name = snap::WideFromUtf8(reinterpret_cast<const char*>(family));
        // Regular and bold faces of one family are separate entries; the best-placed one decides
        // the position.
        if (std::find(families.begin(), families.end(), name) == families.end())
            families.push_back(name);
    }
    return families;
}
} // namespace PDFExport
