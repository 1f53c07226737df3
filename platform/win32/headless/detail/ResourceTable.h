// The resource table of a module, as the resource compiler (cmake/SnapResources.cmake)
// generates it into a C++ source of the program: entries of constant bytes, looked up by
// platform/win32/Resource.h. The generated source registers its table before main runs.
//
// What an entry holds, by type:
//   RT_GROUP_ICON    the bytes of an .ico file: one 32-bit image with an AND mask per size
//   RT_GROUP_CURSOR  the bytes of a .cur file: one 32-bit image with its hot spot
//   RT_BITMAP        a packed DIB: BITMAPINFOHEADER and 24-bit rows, bottom-up
//   RT_MENU          a menu template (header, then items; MF_POPUP, MF_END), text UTF-16LE
//   RT_STRING        a block of 16 strings (id / 16 + 1), each a 16-bit length and UTF-16LE
//   "WAVE"           a RIFF WAVE file, PCM
// Pictures (icons, cursors, bitmaps) also carry their pixels as straight RGBA rows, top-down,
// one per image size, so that the display layer need not decode the file bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace snap::resource
{
struct Picture
{
    uint16_t width;
    uint16_t height;
    uint16_t hotX;
    uint16_t hotY;
    const uint8_t* rgba; // width * height * 4 bytes
};

struct Entry
{
    uint16_t typeId;         // 0 for a named type
    const wchar_t* typeName; // upper case; nullptr for a numbered type
    uint16_t nameId;         // 0 for a named resource
    const wchar_t* name;     // upper case; nullptr for a numbered resource
    uint16_t language;
    const uint8_t* data;
    uint32_t size;
    const Picture* pictures;
    uint32_t pictureCount;
};

struct Table
{
    const Entry* entries;
    size_t count;
};

// Makes table the program module's resources. A program has one table: a second call
// returns false and changes nothing. Safe before main.
bool RegisterProgramResources(const Table* table);
} // namespace snap::resource
