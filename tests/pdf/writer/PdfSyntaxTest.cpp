// Exact text of every item kind, numbers and text strings.
#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfBooleanObject.h"
#include "pdf/writer/PdfDictionary.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNullObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfObject.h"
#include "pdf/writer/PdfObjectReference.h"
#include "pdf/writer/PdfRectangle.h"
#include "pdf/writer/PdfStreamObj.h"
#include "pdf/writer/PdfStringObject.h"
#include "pdf/writer/PdfText.h"
#include "pdf/writer/PdfWriter.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <locale>

using namespace PDFExport;

namespace
{
std::string TextOf(const CPdfItem& item)
{
    return PdfItemText(&item);
}

std::string NumberText(double value)
{
    const CPdfNumericObject number(value);
    return TextOf(number);
}

std::string NameText(std::string_view name)
{
    const CPdfNamedObject item(name);
    return TextOf(item);
}
} // namespace

TEST(PdfNumber, RoundsToThreeDecimalsWithTheFewestDigits)
{
    // Halves round away from zero: 1.2345 gives 1.235 and -0.0005 gives -0.001. Trailing zeros and
    // a bare point are dropped, so 72.00049 becomes 72. A negative value that rounds to nothing
    // loses its sign, as -0.0004 does.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {612, "612"},
        {0.5, "0.5"},
        {1.25, "1.25"},
        {1.2345, "1.235"},
        {-1.2345, "-1.235"},
        {72.00049, "72"},
        {0, "0"},
        {-0.0, "0"},
        {-0.0004, "0"},
        {1e-4, "0"},
        {0.0005, "0.001"},
        {-0.0005, "-0.001"},
        {2.5, "2.5"},
        {10.10, "10.1"},
        {1.0 / 3, "0.333"},
        {2.0 / 3, "0.667"},
        {-7, "-7"},
        {595.2744, "595.274"},
        {841.88808, "841.888"},
        {0.24, "0.24"},
        {123456789, "123456789"},
    };
    for (const auto& c : cases)
    {
        // The free function and the numeric item are checked against the same text, so that the
        // two ways of writing a number cannot drift apart.
        EXPECT_EQ(FormatPdfNumber(c.value), c.text) << c.value;
        EXPECT_EQ(NumberText(c.value), c.text) << c.value;
    }
}

TEST(PdfNumber, DecimalsAreChosenOnTheRoundedDouble)
{
    // The number of decimals is tested on the double n / 1000, so values whose hundredths
    // are not exact in binary keep a third digit: the form files of this writer have.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {{0.29, "0.290"}, {4.35, "4.350"}, {1.1, "1.1"}, {0.25, "0.25"}};
    // In doubles 0.29 * 100 is 28.999999999999996 and 4.35 * 100 is 434.99999999999994, so neither
    // passes for a whole number of hundredths. 0.25 * 100 is exactly 25 and the third digit goes.
    // Tidying 0.290 into 0.29 would change the bytes of the files.
    for (const auto& c : cases)
    {
        EXPECT_EQ(NumberText(c.value), c.text) << c.value;
    }
}

// Colour components keep eight decimals: every byte / 256 is written exactly.
TEST(PdfNumber, ColourComponentsKeepEightDecimals)
{
    // Eight decimals are enough because 256 is 2 to the 8th: 1 / 256 is exactly 0.00390625. With
    // the three decimals of other numbers it would turn into 0.004.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {{255 / 256.0, "0.99609375"},
                 {1 / 256.0, "0.00390625"},
                 {0.5, "0.5"},
                 {1.0, "1"},
                 {0.0, "0"},
                 {-0.000000001, "0"},
                 {1 / 3.0, "0.33333333"},
                 {2 / 3.0, "0.66666667"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatPdfColorComponent(c.value), c.text) << c.value;
    EXPECT_EQ(FormatPdfColorComponent(std::numeric_limits<double>::quiet_NaN()), "0");
}

TEST(PdfNumber, NonFiniteIsZeroAndHugeIsClamped)
{
    // Infinity and a huge finite value are treated differently: the first becomes 0, the second is
    // cut to 9e15 with its sign kept. That limit lies below 2 to the 53rd, about 9.007e15, up to
    // which a double holds whole numbers exactly.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FormatPdfNumber(std::numeric_limits<double>::quiet_NaN()), "0");
    EXPECT_EQ(FormatPdfNumber(inf), "0");
    EXPECT_EQ(FormatPdfNumber(-inf), "0");
    EXPECT_EQ(FormatPdfNumber(1e300), "9000000000000000");
    EXPECT_EQ(FormatPdfNumber(-1e300), "-9000000000000000");
    EXPECT_EQ(FormatPdfNumber(std::numeric_limits<double>::max()), "9000000000000000");
    EXPECT_EQ(FormatPdfNumber(9.0e15), "9000000000000000");
}

namespace
{
// A locale that writes "," as the decimal point and groups thousands with ".".
struct GermanPunct : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The grouping string is read as numbers, not as text: the character with value 3 means groups
    // of three digits, repeated to the left.
    std::string do_grouping() const override { return "\3"; }
};

// Object and reference numbers have four digits or more, because a thousands separator would not
// show in shorter ones: under the locale above 1234 would come out as 1.234 if a stream with that
// locale wrote it.
void ExpectNumbersWithAPoint()
{
    EXPECT_EQ(FormatPdfNumber(0.5), "0.5");
    EXPECT_EQ(FormatPdfNumber(1234567.25), "1234567.25");
    const CPdfObject object(1234, 0);
    EXPECT_EQ(TextOf(object), "1234 0 obj\n\nendobj\n");
    const CPdfObjectReference reference(12345, 0);
    EXPECT_EQ(TextOf(reference), "12345 0 R");
}
} // namespace

TEST(PdfNumber, IgnoresTheUsersCppLocale)
{
    // The new locale owns the facet, so it is not deleted here. The global locale reaches streams
    // created from now on, which is why it is in place before the numbers are written and is put
    // back afterwards for the other tests.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new GermanPunct));
    ExpectNumbersWithAPoint();
    std::locale::global(previous);
}

TEST(PdfNumber, IgnoresTheUsersCLocale)
{
    // Copied into a string because the returned pointer may refer to storage that the next
    // setlocale call overwrites.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* found = nullptr;
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point == std::string(","))
        {
            found = name;
            break;
        }
    if (!found)
    {
        // The loop may have switched to a locale that exists but has no decimal comma. GTEST_SKIP
        // returns from the test, so the old locale has to be restored before it.
        std::setlocale(LC_ALL, previous.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed (scripts/install-deps makes de_DE.UTF-8 "
                        "and fr_FR.UTF-8)";
    }
    ExpectNumbersWithAPoint();
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(PdfText, TextStringIsUtf16BigEndianWithByteOrderMark)
{
    EXPECT_EQ(MakePdfTextString(L""), std::string("\xFE\xFF"));
    // The length is given because the text holds NUL bytes: without it the string would end after
    // FE FF. Each of the two letters takes two bytes, high byte first, so A is 00 41.
    EXPECT_EQ(MakePdfTextString(L"Ab"), std::string("\xFE\xFF\x00\x41\x00\x62", 6));
    EXPECT_EQ(MakePdfTextString(L"\u00E9\u20AC"), std::string("\xFE\xFF\x00\xE9\x20\xAC", 6));
    // Beyond the basic plane: a surrogate pair.
    EXPECT_EQ(MakePdfTextString(L"\U0001F600"), std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6));
}

TEST(PdfSyntax, Strings)
{
    // Parentheses and backslashes are escaped so that they do not end or change the string. CR and
    // LF are escaped too, since a reader takes a bare line end in a string as LF whatever it was.
    // With hex set the text is already digits and goes between angle brackets unchanged.
    const struct
    {
        int hex;
        std::string text;
        std::string written;
    } cases[] = {
        {0, "a(b)c\\d\n", "(a\\(b\\)c\\\\d\\n)"},
        {0, "x\ry", "(x\\ry)"},
        {0, "", "()"},
        // Other control bytes, high bytes and NUL stay as they are.
        {0, std::string("\x00\x01\xE9\xFF\t", 5), std::string("(\x00\x01\xE9\xFF\t)", 7)},
        {1, "0A1B", "<0A1B>"},
        {1, "", "<>"},
    };
    for (const auto& c : cases)
    {
        const CPdfStringObject item(c.hex, c.text);
        EXPECT_EQ(TextOf(item), c.written);
    }
}

TEST(PdfSyntax, Names)
{
    // A byte outside the printable range, a delimiter, % or # becomes # and two upper-case digits;
    // # itself has to, or a reader would take it for the start of such an escape. The table also
    // fixes the edges: ! is escaped, while the quote right after it and ~ are not.
    const struct
    {
        std::string name;
        std::string written;
    } cases[] = {
        {"F1", "/F1"},
        {"Times New Roman", "/Times#20New#20Roman"},
        {"A!", "/A#21"},
        {"Quote\"", "/Quote\""},
        {std::string("caf\xE9", 4), "/caf#E9"},
        {"del\x7F", "/del#7F"},
        {"a#b", "/a#23b"},
        {"50%", "/50#25"},
        {"[]<>(){}/\\", "/#5B#5D#3C#3E#28#29#7B#7D#2F#5C"},
        {"tab\there", "/tab#09here"},
        {"~", "/~"},
        {"", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameText(c.name), c.written) << c.name;
}

TEST(PdfSyntax, ScalarsAndReferences)
{
    EXPECT_EQ(TextOf(CPdfBooleanObject(1)), "true");
    // The flag is an int, and a value other than 0 counts as true.
    EXPECT_EQ(TextOf(CPdfBooleanObject(7)), "true");
    EXPECT_EQ(TextOf(CPdfBooleanObject(0)), "false");
    EXPECT_EQ(TextOf(CPdfNullObject()), "null");
    EXPECT_EQ(TextOf(CPdfObjectReference(12, 0)), "12 0 R");
    EXPECT_EQ(TextOf(CPdfObjectReference(7, 3)), "7 3 R");
    EXPECT_EQ(PdfItemText(nullptr), "");
}

TEST(PdfSyntax, ArraysAndRectangles)
{
    CPdfArray box;
    for (double v : {0.0, 0.0, 612.0, 792.0})
        box.AddPtr(new CPdfNumericObject(v));
    EXPECT_EQ(TextOf(box), "[0 0 612 792 ]");
    EXPECT_EQ(TextOf(CPdfArray()), "[]");

    CPdfArray mixed;
    mixed.AddPtr(new CPdfNamedObject("DCTDecode"));
    mixed.AddPtr(new CPdfNullObject);
    mixed.AddPtr(new CPdfStringObject(0, "x"));
    // Add is given the address of a local, so the array must not take over that very object,
    // unlike the heap items handed to AddPtr. The space after each item also follows a nested
    // array, hence "] ]" at the end.
    mixed.Add(&box);
    EXPECT_EQ(TextOf(mixed), "[/DCTDecode null (x) [0 0 612 792 ] ]");

    EXPECT_EQ(TextOf(CPdfRectangle(0, 0, 595.2744, 841.88808)), "[0 0 595.274 841.888 ]");
    EXPECT_EQ(TextOf(CPdfRectangle()), "[0 0 0 0 ]");
}

TEST(PdfSyntax, DictionariesAreWrittenInKeyOrder)
{
    CPdfDictionary font;
    font.SetItemPtr("Type", new CPdfNamedObject("Font"));
    font.SetItemPtr("Subtype", new CPdfNamedObject("Type1"));
    font.SetItemPtr("BaseFont", new CPdfNamedObject("Helvetica"));
    font.SetItemPtr("FirstChar", new CPdfNumericObject(32));
    font.SetItemPtr("Encoding", new CPdfNamedObject("WinAnsiEncoding"));
    EXPECT_EQ(TextOf(font), "<</BaseFont /Helvetica\n/Encoding /WinAnsiEncoding\n/FirstChar 32\n"
                            "/Subtype /Type1\n/Type /Font\n>>");
    EXPECT_EQ(TextOf(CPdfDictionary()), "<<>>");

    // Bytes compare unsigned, a prefix comes first, upper case before lower case.
    CPdfDictionary keys;
    // The byte E9 is negative where char is signed and would then sort first. Compared as unsigned
    // it comes last, which keeps the order the same on each platform.
    for (const char* key : {"b", "a", "ab", "B", "\xE9", "A b"})
        keys.SetItemPtr(key, new CPdfNullObject);
    EXPECT_EQ(TextOf(keys), "<</A#20b null\n/B null\n/a null\n/ab null\n/b null\n/#E9 null\n>>");

    CPdfDictionary outer;
    outer.SetItemPtr("Inner", new CPdfDictionary);
    outer.SetItemPtr("Ref", new CPdfObjectReference(3, 0));
    EXPECT_EQ(TextOf(outer), "<</Inner <<>>\n/Ref 3 0 R\n>>");
}

TEST(PdfSyntax, StreamDataAreWrittenAsTheyAre)
{
    CPdfStreamObj stream;
    const std::string data("line\nbreak\r\n\x00\xFF", 14);
    stream.AppendData(data);
    // Has to come after the last append, since it takes the length from the data present. The 14
    // bytes include the CR LF, the NUL and FF; the line feed written before endstream is not
    // counted.
    stream.UpdateLength();
    stream.GetDictionary()->SetItemPtr("Filter", new CPdfNamedObject("FlateDecode"));
    EXPECT_EQ(TextOf(stream), "<</Filter /FlateDecode\n/Length 14\n>>\nstream\n" + data + "\nendstream");
}

TEST(PdfSyntax, IndirectObjects)
{
    CPdfObject object(7, 0);
    object.SetItem(new CPdfNumericObject(1.5));
    EXPECT_EQ(TextOf(object), "7 0 obj\n1.5\nendobj\n");
    CPdfObject empty(3, 0);
    EXPECT_EQ(TextOf(empty), "3 0 obj\n\nendobj\n");
    // Inside another item an indirect object writes nothing.
    CPdfArray array;
    // The object still counts as an entry and leaves its separating space, so the result is "[ ]"
    // and not "[]". To point at an indirect object from inside an array, add a
    // CPdfObjectReference.
    array.Add(&object);
    EXPECT_EQ(TextOf(array), "[ ]");
}
