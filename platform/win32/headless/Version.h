// Version resources in their Win32 shape. A program or library of this system carries a
// version record that the build writes into it (cmake/SnapVersion.cmake): an ELF note
// "Snapcrest" in the section ".note.snapcrest.version" with the fixed file version, the
// translations and the string table. Any file can be asked: one without the record (a
// script, a foreign program) has no version resource, as on Windows.
//
// The data block that GetFileVersionInfoW fills is the layer's own layout; callers read it
// only through VerQueryValueW with the Windows sub-block paths:
//   "\"                                   the VS_FIXEDFILEINFO
//   "\VarFileInfo\Translation"            the translations, pairs of WORD language, WORD code page
//   "\StringFileInfo\<llllcccc>\<name>"   a string (hex language and code page, any case)
// Thread-safe.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VS_FIXEDFILEINFO
{
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x0000003F;
constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004;
constexpr DWORD VFT_UNKNOWN = 0;
constexpr DWORD VFT_APP = 1;
constexpr DWORD VFT_DLL = 2;

// The size of the data block, 0 (ERROR_RESOURCE_TYPE_NOT_FOUND, or why the file could not
// be read) when the file has no version record. handle is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
// Fills data (at least the size above, 4-byte aligned); FALSE when the record is missing
// or the buffer too small (ERROR_INSUFFICIENT_BUFFER).
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);
// A pointer into the block and the length: bytes for "\" and the translations, characters
// with the terminator for strings. FALSE when the block has no such entry.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);

namespace snap::version
{
// The record as the build writes it: UTF-8 lines "key=value" —
//   FileVersion=a.b.c.d, ProductVersion=a.b.c.d (four decimal parts of at most 65535),
//   FileType=<decimal VFT_ value>, Translation=<llllcccc> (one line per translation),
//   String.<llllcccc>.<name>=<text>.
struct Record
{
    VS_FIXEDFILEINFO fixed{};
    std::vector<DWORD> translations; // language in the low word, code page in the high word
    struct String
    {
        DWORD translation;
        std::wstring name;
        std::wstring value;
    };
    std::vector<String> strings;
};
// False for a text that is not a record: an unknown or malformed line, a version part out
// of range, a string of a translation that is not listed.
bool ParseRecordText(std::string_view text, Record& record);

// Reads bytes of a file at an offset; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, void* buffer, size_t size)>;
// The record's text from the note of an ELF file of the given size. Every offset and
// count is checked against the file; false for a file without the note.
bool FindRecordText(const ReadAt& read, uint64_t fileSize, std::string& text);
// The data block for a record, as GetFileVersionInfoW fills it.
std::vector<uint8_t> BuildBlock(const Record& record);
} // namespace snap::version
