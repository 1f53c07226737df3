/*
 * Looks up program resources in one registered, constant table and decodes strings, pictures and
 * menus from it. RegisterProgramResources has to run first; until then look-ups fail. Find scans
 * the table and returns the address of the chosen entry as the handle. Functions that receive a
 * handle from a caller pass it through EntryOf, which checks that it lies within the table, while
 * those that have just called FindResourceW cast it directly. The only shared state is the atomic
 * table pointer.
 */
#include "platform/win32/headless/Resource.h"

#include "platform/win32/headless/Locale.h"
#include "platform/win32/headless/Module.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/detail/ResourceTable.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <cwctype>

namespace
{
using snap::resource::Entry;
using snap::resource::Table;

// Local to the function, so it is ready even when a registration runs during static
// initialisation.
std::atomic<const Table*>& ProgramTable()
{
    static std::atomic<const Table*> table{nullptr};
    return table;
}

// Sets the last error itself, so callers just return on null.
const Table* TableOf(HMODULE module)
{
    const Table* table = ProgramTable().load();
    if ((module && module != GetModuleHandleW(nullptr)) || !table)
    {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return table;
}

// A resource name or type as the caller gives it: a number, or an upper-cased text.
struct Key
{
    // 0 means that text is the key; a numeric key is therefore 1 or more.
    WORD id = 0;
    std::wstring text;
};

// "#123" becomes the number 123, while "#0", "#70000" and "#12x" stay names. Names are upper-cased
// in ASCII only and then compared exactly, so a table name with lower-case ASCII letters would not
// be found.
Key KeyOf(LPCWSTR p)
{
    Key k;
    if (IS_INTRESOURCE(p))
    {
        k.id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(p));
        return k;
    }
    if (p[0] == L'#' && p[1])
    {
        unsigned long v = 0;
        const wchar_t* q = p + 1;
        // Stopping once v passes 0xFFFF keeps a long run of digits from overflowing; the range
        // check below then rejects it.
        while (*q >= L'0' && *q <= L'9' && v <= 0xFFFF)
            v = v * 10 + static_cast<unsigned long>(*q++ - L'0');
        if (!*q && v >= 1 && v <= 0xFFFF)
        {
            k.id = static_cast<WORD>(v);
            return k;
        }
    }
    for (; *p; ++p)
        k.text += *p < 128 ? static_cast<wchar_t>(std::towupper(*p)) : *p;
    return k;
}

// A numeric key ignores the entry's text, and a text key does not match an entry whose text is
// null.
bool Matches(const Key& k, WORD id, const wchar_t* text)
{
    return k.id ? id == k.id : (text && k.text == text);
}

// Language: -1 for FindResourceW's order of preference.
HRSRC Find(HMODULE module, LPCWSTR type, LPCWSTR name, int language)
{
    const Table* table = TableOf(module);
    if (!table)
        return nullptr;
    if (!type || !name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const Key t = KeyOf(type), n = KeyOf(name);
    // These record how far the search came, so that the failure can name the missing part: type,
    // name or language.
    bool typeSeen = false, nameSeen = false;
    const Entry* best = nullptr;
    // Rank 0 cannot beat this start value, so an exact search passes over other languages. The
    // strict comparison lets the first of equal entries win.
    int bestRank = 0;
    const WORD ui = GetUserDefaultUILanguage();
    for (size_t i = 0; i < table->count; ++i)
    {
        const Entry& e = table->entries[i];
        if (!Matches(t, e.typeId, e.typeName))
            continue;
        typeSeen = true;
        if (!Matches(n, e.nameId, e.name))
            continue;
        nameSeen = true;
        int rank;
        if (language >= 0)
            rank = e.language == language ? 4 : 0;
        else
            rank = e.language == LANG_NEUTRAL ? 4 : e.language == ui ? 3 : e.language == 1033 ? 2 : 1;
        if (rank > bestRank)
            best = &e, bestRank = rank;
    }
    if (!best)
    {
        SetLastError(!typeSeen   ? ERROR_RESOURCE_TYPE_NOT_FOUND
                     : !nameSeen ? ERROR_RESOURCE_NAME_NOT_FOUND
                                 : ERROR_RESOURCE_LANG_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<Entry*>(best));
}

// The entry behind a handle, when it is one of the table's.
const Entry* EntryOf(HMODULE module, HRSRC resource)
{
    const Table* table = TableOf(module);
    const auto* e = reinterpret_cast<const Entry*>(resource);
    if (!table || e < table->entries || e >= table->entries + table->count)
    {
        // Without a table, TableOf has already set a more exact error, which must not be
        // overwritten.
        if (table)
            SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return e;
}

// Low byte first: 34 12 (hex) reads as 0x1234. The caller must have checked that two bytes are
// left.
uint16_t Get16(const BYTE* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Bounds the recursion, whose depth the data decides. The top level counts as 0.
constexpr int kMaxMenuDepth = 16;

// Reads the items of one level up to and with its MF_END item.
bool ParseMenuLevel(const BYTE* data, size_t size, size_t& pos, int depth,
                    std::vector<snap::MenuItemDescription>& items)
{
    if (depth > kMaxMenuDepth)
        return false;
    for (;;)
    {
        // pos does not exceed size at this point, so the subtraction cannot wrap.
        if (size - pos < 2)
            return false;
        snap::MenuItemDescription item;
        const UINT option = Get16(data + pos);
        pos += 2;
        // A popup has no id word; its text follows the flags directly.
        if (!(option & MF_POPUP))
        {
            if (size - pos < 2)
                return false;
            item.id = Get16(data + pos);
            pos += 2;
        }
        // The text: UTF-16LE up to its zero.
        size_t end = pos;
        // Testing end + 1 keeps both bytes of the unit inside the data.
        while (end + 1 < size && Get16(data + end) != 0)
            end += 2;
        if (end + 1 >= size)
            return false;
        item.text = snap::WideFromUtf16LeBytes(data + pos, end - pos);
        pos = end + 2;
        // MF_END only closes the level, so it is left out of the item; option still holds it for
        // the test at the end of the loop.
        item.flags = option & ~MF_END;
        // Six zero bytes, for example, are flags 0, id 0 and an empty text: a separator.
        if (!(option & MF_POPUP) && item.id == 0 && item.text.empty())
            item.flags |= MF_SEPARATOR;
        // A popup's items come right after its text and end with their own MF_END. Only then does
        // the popup's own MF_END decide whether this level ends too.
        if ((option & MF_POPUP) && !ParseMenuLevel(data, size, pos, depth + 1, item.items))
            return false;
        items.push_back(std::move(item));
        if (option & MF_END)
            return true;
    }
}
} // namespace

namespace snap::resource
{
// Only the first table is taken; a null or a later one gives false and changes nothing. Just the
// pointer is kept, so the table must outlive every look-up.
bool RegisterProgramResources(const Table* table)
{
    const Table* none = nullptr;
    return table && ProgramTable().compare_exchange_strong(none, table);
}
} // namespace snap::resource

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    // The public call takes the name first, Find the type first.
    return Find(module, type, name, -1);
}

HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language)
{
    return Find(module, type, name, language);
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    const Entry* e = EntryOf(module, resource);
    return e ? const_cast<uint8_t*>(e->data) : nullptr;
}

LPVOID LockResource(HGLOBAL data)
{
    // LoadResource already gave the data's address, so there is nothing to lock.
    return data;
}

DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    const Entry* e = EntryOf(module, resource);
    return e ? e->size : 0;
}

// Strings lie in blocks of 16, numbered from 1: id 100 is in block 100 / 16 + 1 = 7, slot 4. A
// slot is a 16-bit length in UTF-16 units followed by that many units, so earlier slots must be
// walked.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax)
{
    if (!buffer || bufferMax < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (bufferMax == 0)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    // Later failures thus leave an empty string in the buffer.
    buffer[0] = 0;
    // Otherwise the cast to WORD could wrap: 0x100000 gives block 65537, which would become block
    // 1.
    if (id > 0xFFFF)
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    const HRSRC block = FindResourceW(instance, MAKEINTRESOURCEW(static_cast<WORD>(id / 16 + 1)), RT_STRING);
    if (!block)
        return 0;
    const Entry* e = reinterpret_cast<const Entry*>(block);
    size_t pos = 0;
    for (UINT i = 0; i <= id % 16; ++i)
    {
        if (e->size - pos < 2)
            break;
        const size_t length = Get16(e->data + pos);
        pos += 2;
        if (e->size - pos < length * 2)
            break;
        // An empty slot is treated as a missing string and ends in the error below.
        if (i == id % 16 && length)
        {
            const std::wstring text = snap::WideFromUtf16LeBytes(e->data + pos, length * 2);
            // Clipped after the conversion, whose length may differ from the stored one. With
            // bufferMax 4, "Hello" gives "Hel" and 3.
            const size_t n = std::min(text.size(), static_cast<size_t>(bufferMax - 1));
            std::wmemcpy(buffer, text.data(), n);
            buffer[n] = 0;
            SetLastError(ERROR_SUCCESS);
            return static_cast<int>(n);
        }
        pos += length * 2;
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
}

namespace snap
{
BOOL LoadResourcePicture(HMODULE module, LPCWSTR name, LPCWSTR type, int wantedSize, ResourcePicture& out)
{
    const HRSRC found = FindResourceW(module, name, type);
    if (!found)
        return FALSE;
    const Entry* e = reinterpret_cast<const Entry*>(found);
    // Past this check there is at least one picture, so largest, and with it pick, cannot be null.
    if (!e->pictureCount)
    {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    const resource::Picture* largest = nullptr;
    const resource::Picture* fitting = nullptr; // the smallest at least wantedSize wide
    for (uint32_t i = 0; i < e->pictureCount; ++i)
    {
        const resource::Picture& p = e->pictures[i];
        if (!largest || p.width > largest->width)
            largest = &p;
        if (wantedSize > 0 && p.width >= wantedSize && (!fitting || p.width < fitting->width))
            fitting = &p;
    }
    // For widths 16, 32 and 48, a wanted 20 picks 32, while 64 or 0 picks 48.
    const resource::Picture* pick = fitting ? fitting : largest;
    out.width = pick->width;
    out.height = pick->height;
    out.hotX = pick->hotX;
    out.hotY = pick->hotY;
    // Widened to size_t before multiplying, so that a big picture does not overflow int; each
    // pixel takes 4 bytes.
    out.rgba.assign(pick->rgba, pick->rgba + size_t(pick->width) * pick->height * 4);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL ParseMenuTemplate(const BYTE* data, size_t size, std::vector<MenuItemDescription>& items)
{
    items.clear();
    // Header: version 0 and the offset of the items after it.
    if (!data || size < 4 || Get16(data) != 0 || size - 4 < Get16(data + 2))
    {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    // The offset counts from the end of the 4-byte header, and the check above keeps pos within
    // size, as ParseMenuLevel needs.
    size_t pos = 4 + Get16(data + 2);
    if (!ParseMenuLevel(data, size, pos, 0, items) || pos != size)
    {
        // A failed parse may have left some items, so the caller gets an empty list instead of
        // half a menu.
        items.clear();
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    return TRUE;
}

BOOL LoadMenuDescription(HMODULE module, LPCWSTR name, std::vector<MenuItemDescription>& items)
{
    items.clear();
    const HRSRC found = FindResourceW(module, name, RT_MENU);
    if (!found)
        return FALSE;
    const Entry* e = reinterpret_cast<const Entry*>(found);
    return ParseMenuTemplate(e->data, e->size, items);
}
} // namespace snap
