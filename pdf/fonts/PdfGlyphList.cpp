/*
 * Builds two name-to-text lists from static tables and answers lookups in both directions. Each
 * accessor fills a local list through AddPairs, derives the reverse map from the forward one with
 * BuildReverse, and keeps the result as a function-local static that is handed out by const
 * reference. GetUnicode and GetUnicodes read the forward map, GetGlyphNames the reverse one.
 */
#include "pdf/fonts/PdfGlyphList.h"

#include "pdf/fonts/tables/GlyphListData.h"

#include <iterator>

namespace PDFExport
{
namespace
{
const FontTables::GlyphListPair kGeneralExtras[] = {
    {"ff", u"\xFB00"},  {"fi", u"\xFB01"},  {"fl", u"\xFB02"},
    {"ffi", u"\xFB03"}, {"ffl", u"\xFB04"}, {"bullet", u"\xF0B7"},
};

// Add is private and this helper is no friend: access is checked where the accessors name the
// member, so they pass it in as a pointer.
void AddPairs(CPdfGlyphList& list, const FontTables::GlyphListPair* pairs, size_t count,
              void (CPdfGlyphList::*add)(const char*, const char16_t*))
{
    for (size_t i = 0; i < count; ++i)
        (list.*add)(pairs[i].name, pairs[i].text);
}
} // namespace

void CPdfGlyphList::Add(const char* name, const char16_t* text)
{
    // multimap::insert places an equal key after the existing ones: insertion order holds.
    m_forward.emplace(name, text);
}

void CPdfGlyphList::BuildReverse()
{
    m_reverse.clear();
    for (const auto& [name, text] : m_forward)
        m_reverse.emplace(text, name);
}

const char16_t* CPdfGlyphList::GetUnicode(const char* name) const
{
    if (!name)
        return nullptr;
    auto it = m_forward.find(name);
    // find may land anywhere in an equal range; the first inserted entry is its start.
    if (it == m_forward.end())
        return nullptr;
    return m_forward.lower_bound(it->first)->second.c_str();
}

std::set<std::u16string> CPdfGlyphList::GetUnicodes(const char* name) const
{
    std::set<std::u16string> result;
    if (!name)
        return result;
    const std::string key(name);
    for (const auto& [entryName, text] : m_forward)
        if (entryName == key)
            result.insert(text);
    return result;
}

std::set<std::string> CPdfGlyphList::GetGlyphNames(const char16_t* text) const
{
    std::set<std::string> result;
    if (!text)
        return result;
    const std::u16string key(text);
    // Equal texts sit side by side in the reverse map, so the walk stops at the first other key;
    // the set drops a name entered twice with the same text.
    for (auto it = m_reverse.lower_bound(key); it != m_reverse.end() && it->first == key; ++it)
        result.insert(it->second);
    return result;
}

const CPdfGlyphList& GetGlyphList()
{
    static const CPdfGlyphList list = []
    {
        CPdfGlyphList made;
        AddPairs(made, FontTables::kAdobeGlyphList, FontTables::kAdobeGlyphListSize, &CPdfGlyphList::Add);
        AddPairs(made, kGeneralExtras, std::size(kGeneralExtras), &CPdfGlyphList::Add);
        // Must follow the last AddPairs: Add fills the forward map alone, and later entries would
        // be missing from GetGlyphNames.
        made.BuildReverse();
        return made;
    }();
    return list;
}

const CPdfGlyphList& GetDingbatsGlyphList()
{
    static const CPdfGlyphList list = []
    {
        CPdfGlyphList made;
        AddPairs(made, FontTables::kAdobeGlyphList, FontTables::kAdobeGlyphListSize, &CPdfGlyphList::Add);
        AddPairs(made, FontTables::kZapfDingbatsGlyphList, FontTables::kZapfDingbatsGlyphListSize,
                 &CPdfGlyphList::Add);
        made.BuildReverse();
        return made;
    }();
    return list;
}
} // namespace PDFExport
