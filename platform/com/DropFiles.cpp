/*
 * Builds dropped-file blocks and answers queries about them. CreateDropFiles writes a header and a
 * wide name list into global memory. Both query functions parse the whole block anew through
 * ReadNames on each call, then let Answer choose between count, length and copied text, so no
 * state is kept between calls.
 */
#include "platform/com/DropFiles.h"

#include "platform/win32/headless/TextConv.h"

#include <algorithm>
#include <cstring>

namespace
{
// The names of the block, read within its size.
std::vector<std::wstring> ReadNames(HDROP drop)
{
    std::vector<std::wstring> names;
    const HGLOBAL memory = reinterpret_cast<HGLOBAL>(drop);
    const SIZE_T size = GlobalSize(memory);
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(memory));
    // An unusable handle gives no names; nothing was locked, so there is nothing to unlock.
    if (!bytes)
        return names;
    DROPFILES header{};
    if (size >= sizeof header)
        std::memcpy(&header, bytes, sizeof header);
    // size is checked again because a short block leaves header zeroed. The offset may not point
    // into the header or past the block.
    if (size >= sizeof header && header.pFiles >= sizeof header && header.pFiles <= size)
    {
        size_t at = header.pFiles;
        const size_t unit = header.fWide ? 2 : 1;
        // For the wide name "ab" at offset 20, end stops at 24, four bytes are converted, and at
        // moves past the terminator to 26.
        while (at + unit <= size)
        {
            size_t end = at;
            // A wide name ends only where both bytes are zero, since ASCII letters in UTF-16 have
            // one zero byte.
            while (end + unit <= size && (bytes[end] != 0 || (unit == 2 && bytes[end + 1] != 0)))
                end += unit;
            if (end == at)
                break; // the empty name ends the list
            names.push_back(header.fWide ? snap::WideFromUtf16LeBytes(bytes + at, end - at)
                                         : snap::WideFromUtf8(std::string_view(
                                               reinterpret_cast<const char*>(bytes + at), end - at)));
            at = end + unit;
        }
    }
    GlobalUnlock(memory);
    return names;
}

template <typename Text>
UINT Answer(const std::vector<std::wstring>& names, UINT file, Text text, size_t length,
            typename Text::value_type* buffer, UINT size)
{
    if (file == 0xFFFFFFFFu)
        return static_cast<UINT>(names.size());
    if (file >= names.size())
        return 0;
    if (!buffer)
        return static_cast<UINT>(length);
    if (size == 0)
        return 0;
    // One place is kept for the terminator.
    size_t copy = std::min<size_t>(length, size - 1);
    // With size 3, "aé" (61 C3 A9) is first cut to two bytes; the next byte, A9, continues a
    // character, so the cut moves back to one.
    if constexpr (sizeof(typename Text::value_type) == 1)
        while (copy > 0 && copy < length && (static_cast<unsigned char>(text[copy]) & 0xC0) == 0x80)
            --copy; // never half a character
    std::copy_n(text.data(), copy, buffer);
    buffer[copy] = 0;
    return static_cast<UINT>(copy);
}
} // namespace

UINT DragQueryFileA(HDROP drop, UINT file, LPSTR buffer, UINT size)
{
    const std::vector<std::wstring> names = ReadNames(drop);
    // The count query 0xFFFFFFFF is past the last index, so it takes the empty name and Answer
    // returns the count.
    const std::string name = file < names.size() ? snap::Utf8FromWide(names[file]) : std::string();
    return Answer(names, file, name, name.size(), buffer, size);
}

UINT DragQueryFileW(HDROP drop, UINT file, LPWSTR buffer, UINT size)
{
    const std::vector<std::wstring> names = ReadNames(drop);
    const std::wstring name = file < names.size() ? names[file] : std::wstring();
    return Answer(names, file, name, name.size(), buffer, size);
}

namespace snap
{
// Paths must not be empty, because an empty name reads as the end of the list.
HGLOBAL CreateDropFiles(const std::vector<std::wstring>& paths)
{
    std::vector<BYTE> list;
    for (const auto& path : paths)
    {
        const std::vector<uint8_t> bytes = snap::Utf16LeBytesFromWide(path);
        list.insert(list.end(), bytes.begin(), bytes.end());
        list.push_back(0);
        list.push_back(0);
    }
    list.push_back(0);
    list.push_back(0);
    // One path "ab" needs 20 bytes of header and 8 of list: four for the text, two for its
    // terminator, two for the end mark.
    const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size());
    auto* bytes = memory ? static_cast<BYTE*>(GlobalLock(memory)) : nullptr;
    if (!bytes)
    {
        // Reached when either the allocation or the lock failed; only the second leaves a block to
        // free.
        if (memory)
            GlobalFree(memory);
        return nullptr;
    }
    const DROPFILES header{sizeof(DROPFILES), {0, 0}, FALSE, TRUE};
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + sizeof header, list.data(), list.size());
    GlobalUnlock(memory);
    return memory;
}
} // namespace snap
