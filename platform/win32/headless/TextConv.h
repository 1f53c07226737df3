// The one place where text changes form. In memory text is wide (wchar_t = UTF-32 on
// Linux); files and the "ANSI code page" are UTF-8; Windows byte formats (registry data,
// IPC blocks, clipboard, PDF text strings) are UTF-16LE.
// Bad input never fails: an invalid UTF-8 sequence, a lone surrogate or a code point
// beyond U+10FFFF becomes U+FFFD, so a conversion always returns something printable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace snap
{
std::string Utf8FromWide(std::wstring_view text);
std::wstring WideFromUtf8(std::string_view bytes);
// The UTF-8 form of text cut to at most maxBytes bytes at a character boundary: a fixed
// buffer of maxBytes + 1 bytes holds it with its terminating zero.
std::string Utf8PrefixFromWide(std::wstring_view text, size_t maxBytes);

// UTF-16 code units, host order, and their little-endian byte form.
std::u16string Utf16FromWide(std::wstring_view text);
std::wstring WideFromUtf16(std::u16string_view units);
std::vector<uint8_t> Utf16LeBytesFromWide(std::wstring_view text);
// An odd trailing byte is ignored.
std::wstring WideFromUtf16LeBytes(const uint8_t* bytes, size_t count);
} // namespace snap
