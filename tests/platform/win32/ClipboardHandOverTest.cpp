// The stream that hands an owned clipboard set to the keeper process, byte for byte.
#include "platform/win32/display/Clipboard.h"
#include "platform/win32/display/detail/ClipboardParts.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using snap::clipboard::Bytes;

// Built from the iterators, so zero bytes inside the string are kept; a literal holding them needs
// its length spelled out, as in std::string("hi\0", 3).
Bytes Of(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::string Text(std::span<const uint8_t> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Text, a registered format and a made PNG, as the keeper is given them.
const std::string kStream = std::string("SNAPCLIP1") +                                      //
                            std::string("\x02\0\0\0#1\x03\0\0\0\0\0\0\0hi\0", 17) +         //
                            std::string("\x0b\0\0\0HTML Format\x03\0\0\0\0\0\0\0<b>", 26) + //
                            std::string("\x04\0\0\0#png\x03\0\0\0\0\0\0\0PNG", 19);
} // namespace

TEST(ClipboardHandOver, ASetIsWrittenAndReadBackExactly)
{
    using namespace snap::clipboard;
    const UINT html = RegisterFormat(kHtmlFormat);
    Content set;
    set.formats[CF_TEXT] = std::make_shared<const FormatBytes>(Of(std::string("hi\0", 3)));
    set.formats[html] = std::make_shared<const FormatBytes>(Of("<b>"));
    // The promise is fulfilled before the future is shared, so the picture is ready when the set
    // is written.
    std::promise<SharedBytes> png;
    png.set_value(std::make_shared<const Bytes>(Of("PNG")));
    set.pngMade = png.get_future().share();

    const Bytes stream = WriteHandOver(set);
    // After the 9-byte magic, each record is a 4-byte little-endian name length, the name, an
    // 8-byte little-endian data length and the data. CF_TEXT goes by its number, "#1", giving 4 +
    // 2 + 8 + 3 = 17 bytes; the registered format goes by its name.
    EXPECT_EQ(Text(stream), kStream);

    const auto read = ReadHandOver(stream);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->formats.size(), 2u);
    EXPECT_EQ(Text(read->formats.at(CF_TEXT)->View()), std::string("hi\0", 3));
    EXPECT_EQ(Text(read->formats.at(html)->View()), "<b>");
    ASSERT_TRUE(read->pngMade.valid());
    EXPECT_EQ(Text(*read->pngMade.get()), "PNG");
    // Writing the read set again must give the same bytes, which catches any loss the checks above
    // don't look at.
    EXPECT_EQ(Text(WriteHandOver(*read)), kStream);
}

TEST(ClipboardHandOver, ABrokenStreamGivesNoSet)
{
    using snap::clipboard::ReadHandOver;
    // Each stream breaks one rule. 9 + 2 keeps the magic and half of the first name length; 01 01
    // 00 00 is 257, one over the limit; ff announces 255 bytes where two follow.
    const struct
    {
        const char* what;
        std::string stream;
    } cases[] = {
        {"another magic", "SNAPCLIP2" + kStream.substr(9)},
        {"cut in a length", kStream.substr(0, 9 + 2)},
        {"cut in the bytes", kStream.substr(0, kStream.size() - 1)},
        {"an empty name", std::string("SNAPCLIP1") + std::string("\0\0\0\0\0\0\0\0\0\0\0\0", 12)},
        {"a name over 256 bytes", std::string("SNAPCLIP1") + std::string("\x01\x01\0\0", 4) +
                                      std::string(257, 'a') + std::string(8, '\0')},
        {"a length past the end",
         std::string("SNAPCLIP1") + std::string("\x02\0\0\0#1\xff\0\0\0\0\0\0\0hi", 16)},
        {"a standard format other than text and DIB",
         std::string("SNAPCLIP1") + std::string("\x02\0\0\0#2\0\0\0\0\0\0\0\0", 14)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadHandOver(Of(c.stream)), nullptr) << c.what;
    EXPECT_NE(ReadHandOver(Of("SNAPCLIP1")), nullptr) << "an empty set is a set";
}
