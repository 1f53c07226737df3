/*
 * Turns the bytes of an extended dialog template into a DialogTemplateDescription, reading
 * strictly front to back through one ByteReader. The header comes first, then the optional font
 * block, then the entries, because each variable-length text decides where the next field starts.
 * Fixed fields are read in runs and checked once with Failed() before their values are relied on.
 * Every refusal goes through Invalid(), which sets the last error.
 */
#include "platform/win32/headless/DialogTemplate.h"

#include "platform/win32/headless/ByteReader.h"
#include "platform/win32/headless/TextConv.h"

namespace
{
// The smallest entry: its fixed fields, a class ordinal, an empty title and no extra bytes.
constexpr size_t kSmallestEntry = 24 + 4 + 2 + 2;

// A zero-terminated UTF-16LE text; false when it does not end inside the bytes.
bool ReadText(snap::ByteReader& in, std::wstring& text)
{
    // Two passes: the first only proves that a terminating zero lies inside the bytes, so the
    // second, started again from the same position, can stop at that zero without checking each
    // unit.
    const size_t start = in.Pos();
    for (;;)
    {
        const WORD unit = in.U16LE();
        if (in.Failed())
            return false;
        if (unit == 0)
            break;
    }
    in.Seek(start);
    const size_t units = (in.Left() / 2);
    std::u16string buffer;
    buffer.reserve(units);
    for (WORD unit = in.U16LE(); unit != 0; unit = in.U16LE())
        buffer.push_back(static_cast<char16_t>(unit));
    text = snap::WideFromUtf16(buffer);
    return !in.Failed();
}

// A text or 0xFFFF and an ordinal.
bool ReadNameOrOrdinal(snap::ByteReader& in, WORD& ordinal, std::wstring& text)
{
    ordinal = 0;
    text.clear();
    const size_t start = in.Pos();
    const WORD first = in.U16LE();
    if (in.Failed())
        return false;
    if (first == 0xFFFF)
    {
        ordinal = in.U16LE();
        return !in.Failed();
    }
    // The first unit was already part of the text, or its terminator, so step back and read it
    // again; a lone 0x0000 gives ordinal 0 and an empty text.
    in.Seek(start);
    return ReadText(in, text);
}

bool Invalid()
{
    SetLastError(ERROR_INVALID_DATA);
    return false;
}
} // namespace

namespace snap
{
BOOL ParseDialogTemplate(const BYTE* data, size_t size, DialogTemplateDescription& out)
{
    out = DialogTemplateDescription{};
    if (!data)
        return Invalid();
    ByteReader in(data, size);
    const WORD version = in.U16LE();
    const WORD signature = in.U16LE();
    if (in.Failed() || version != 1 || signature != 0xFFFF)
        return Invalid();
    out.helpId = in.U32LE();
    out.exStyle = in.U32LE();
    out.style = in.U32LE();
    const WORD count = in.U16LE();
    out.x = static_cast<short>(in.U16LE());
    out.y = static_cast<short>(in.U16LE());
    out.cx = static_cast<short>(in.U16LE());
    out.cy = static_cast<short>(in.U16LE());
    if (in.Failed() || !ReadNameOrOrdinal(in, out.menuOrdinal, out.menuName) ||
        !ReadNameOrOrdinal(in, out.classOrdinal, out.className) || !ReadText(in, out.title))
        return Invalid();
    if (out.style & DS_SETFONT)
    {
        out.hasFont = true;
        out.pointSize = in.U16LE();
        out.weight = in.U16LE();
        out.italic = in.U8();
        out.charSet = in.U8();
        if (in.Failed() || !ReadText(in, out.faceName))
            return Invalid();
    }
    // Bounds the reserve below: with 100 bytes left, at most 100 / 32 = 3 entries are accepted.
    // Passing does not prove that the entries fit, as their texts may be longer, so each one is
    // still checked as it is read.
    if (count > in.Left() / kSmallestEntry)
        return Invalid();
    out.items.reserve(count);
    for (WORD i = 0; i < count; ++i)
    {
        // Rounds up to a multiple of 4 counted from the template's start, not from its address in
        // memory: position 30 becomes 32, and 32 stays.
        const size_t aligned = (in.Pos() + 3) & ~size_t(3);
        if (!in.Seek(aligned))
            return Invalid();
        DialogItemDescription item;
        item.helpId = in.U32LE();
        item.exStyle = in.U32LE();
        item.style = in.U32LE();
        item.x = static_cast<short>(in.U16LE());
        item.y = static_cast<short>(in.U16LE());
        item.cx = static_cast<short>(in.U16LE());
        item.cy = static_cast<short>(in.U16LE());
        item.id = in.U32LE();
        if (in.Failed() || !ReadNameOrOrdinal(in, item.classAtom, item.className) ||
            !ReadNameOrOrdinal(in, item.titleOrdinal, item.title))
            return Invalid();
        // An entry without a title is accepted, but one with neither a class ordinal nor a class
        // name is refused.
        if (item.classAtom == 0 && item.className.empty())
            return Invalid();
        const WORD extra = in.U16LE();
        const BYTE* bytes = in.Take(extra);
        if (in.Failed())
            return Invalid();
        // The bytes are copied, so the description does not point into the caller's template.
        item.extra.assign(bytes, bytes + extra);
        out.items.push_back(std::move(item));
    }
    return TRUE;
}
} // namespace snap
