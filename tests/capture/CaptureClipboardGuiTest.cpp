// A capture copied to the clipboard, and the text and colour writers, as another program
// pastes them (xclip).
#include "TestPaths.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureToolOptions.h"
#include "capture/ClipboardText.h"
#include "capture/ImageCache.h"

#include "platform/cximage/CxImage.h"
#include "platform/win32/headless/TextConv.h"
#include "tests/framework/OptionsFolders.h"
#include "tests/support/Xclip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using snaptest::PasteTarget;

namespace
{
CxImage Capture(DWORD width, DWORD height)
{
    CxImage image;
    image.Create(width, height, 24);
    for (DWORD y = 0; y < height; ++y)
        for (DWORD x = 0; x < width; ++x)
        {
            // Bytes go blue, green, red, so column 10 of row 4 holds 20, 20, 245. Blue and green
            // wrap at 256 in larger pictures, but the mix still changes with the column and the
            // row, so a flipped, shifted or channel-swapped copy does not compare equal.
            BYTE* p = image.GetBits(y) + 3 * x;
            p[0] = static_cast<BYTE>(x * 2);
            p[1] = static_cast<BYTE>(y * 5);
            p[2] = static_cast<BYTE>(255 - x);
        }
    return image;
}

// Expects 24-bit images, since three bytes a pixel are compared and the depth is not checked. An
// invalid image equals nothing, not even another invalid one, so a failed decode cannot pass for a
// match.
bool SamePixels(const CxImage& a, const CxImage& b)
{
    if (!a.IsValid() || !b.IsValid() || a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    // Goes row by row and stops at width * 3 bytes, which leaves any padding at the end of a row
    // out of the comparison.
    for (DWORD y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.GetBits(y), b.GetBits(y), a.GetWidth() * 3) != 0)
            return false;
    return true;
}

// Without bytes the image is returned as constructed, never decoded, so a clipboard target that is
// missing ends as a mismatch in SamePixels and needs no check of its own.
CxImage Decoded(const std::optional<std::string>& bytes, DWORD type)
{
    CxImage image;
    if (bytes)
        image.Decode(reinterpret_cast<const BYTE*>(bytes->data()), static_cast<DWORD>(bytes->size()), type);
    return image;
}

// Undoes the percent-encoding of a file URL, so "a%20b" becomes "a b". A '%' with fewer than two
// characters after it is copied as it stands; two characters that do not start with a hex digit
// would make std::stoi throw.
std::string Percent(const std::string& encoded)
{
    std::string out;
    for (size_t i = 0; i < encoded.size(); ++i)
        if (encoded[i] == '%' && i + 2 < encoded.size())
        {
            out += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits; the loop's own step then passes the '%'.
            i += 2;
        }
        else
            out += encoded[i];
    return out;
}

// The eight digits after name, or -1 when they are not exactly eight digits.
long Field(const std::string& text, const std::string& name)
{
    const size_t at = text.find(name + ":");
    if (at == std::string::npos)
        return -1;
    // Nine characters are taken so that the line end is checked with the digits: "00000097" and a
    // newline give 97, while a ninth digit in place of the newline gives -1.
    const std::string digits = text.substr(at + name.size() + 1, 9);
    if (digits.size() != 9 || digits[8] != '\n' ||
        !std::all_of(digits.begin(), digits.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    // std::stol reads base 10 by default, so the leading zeros do not turn the number into octal.
    return std::stol(digits.substr(0, 8));
}

class CaptureClipboardGuiTest : public ::testing::Test
{
protected:
    // The final 1 overwrites a value inherited from the environment, so the tests do not depend on
    // the shell that started them.
    void SetUp() override { setenv("SNAPCREST_CLIPBOARD_KEEPER", "", 1); }
};
} // namespace

TEST_F(CaptureClipboardGuiTest, CopiedCaptureIsBitmapAndHtml)
{
    CxImage capture = Capture(100, 50);
    CCaptureEngine engine;
    ASSERT_TRUE(engine.CopyToClipboard(capture));

    const std::vector<std::string> targets = snaptest::PasteTargets();
    for (const char* name : {"TARGETS", "image/png", "image/bmp", "HTML Format", "text/html"})
        EXPECT_NE(std::find(targets.begin(), targets.end(), name), targets.end()) << name;

    // Both formats are lossless for 24-bit pixels, so the pasted picture has to match the capture
    // exactly, not just closely.
    EXPECT_TRUE(SamePixels(Decoded(PasteTarget("image/png"), CXIMAGE_FORMAT_PNG), capture));
    EXPECT_TRUE(SamePixels(Decoded(PasteTarget("image/bmp"), CXIMAGE_FORMAT_BMP), capture));

    const std::optional<std::string> html = PasteTarget("HTML Format");
    ASSERT_TRUE(html.has_value());
    EXPECT_EQ(html->rfind("Version:1.0\nStartHTML:", 0), 0u);
    // The header's numbers are byte offsets from the start of the whole data, header included,
    // which is why they are compared with positions found in the same string. EndFragment lies
    // just past "</div>", hence the 6 for its length.
    EXPECT_EQ(Field(*html, "StartHTML"), static_cast<long>(html->find("<html>")));
    EXPECT_EQ(Field(*html, "EndHTML"), static_cast<long>(html->size()));
    EXPECT_EQ(Field(*html, "StartFragment"), static_cast<long>(html->find("<div>")));
    EXPECT_EQ(Field(*html, "EndFragment"), static_cast<long>(html->find("</div>") + 6));
    EXPECT_NE(html->find(" width=100 height=50></div>"), std::string::npos);

    // The picture of the fragment is a PNG file of the capture (no profile: ".png").
    const size_t src = html->find("src=\"file://") + 12;
    const std::string path = Percent(html->substr(src, html->find('"', src) - src));
    EXPECT_EQ(fs::path(path).extension(), ".png");
    std::ifstream in(path, std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_TRUE(SamePixels(Decoded(file.str(), CXIMAGE_FORMAT_PNG), capture)) << path;

    const std::optional<std::string> fragment = PasteTarget("text/html");
    ASSERT_TRUE(fragment.has_value());
    // "text/html" carries the fragment alone, both div tags included, without the offset header
    // that "HTML Format" puts in front.
    EXPECT_EQ(*fragment, html->substr(html->find("<div>"), html->find("</div>") + 6 - html->find("<div>")));
}

// With a collection, the HTML form's picture is written by its worker with the very bytes
// that "image/png" serves: the picture is encoded once.
TEST_F(CaptureClipboardGuiTest, TheHtmlPictureIsThePngThatIsPasted)
{
    CxImage capture = Capture(300, 200);
    CImageCache collection;
    CCaptureEngine engine(nullptr, &collection);
    ASSERT_TRUE(engine.CopyToClipboard(capture));
    const std::optional<std::string> png = PasteTarget("image/png");
    ASSERT_TRUE(png.has_value());
    EXPECT_TRUE(SamePixels(Decoded(png, CXIMAGE_FORMAT_PNG), capture));
    // The worker writes the file in the background, so reading it before the worker is idle could
    // find it absent or half written.
    collection.Worker().WaitIdle();

    const std::optional<std::string> html = PasteTarget("HTML Format");
    ASSERT_TRUE(html.has_value());
    const size_t src = html->find("src=\"file://") + 12;
    const std::string path = Percent(html->substr(src, html->find('"', src) - src));
    std::ifstream in(path, std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    // Compares the encoded bytes, not the decoded pixels, because a separate encoding could hold
    // the same picture in a different file.
    EXPECT_EQ(file.str(), *png) << path;
}

// A profile's other picture type is encoded by the collection's worker too, from a copy: what
// the caller does to the capture afterwards is not in the file.
class CaptureClipboardTypeGuiTest : public OptionsFolders
{
protected:
    void SetUp() override
    {
        setenv("SNAPCREST_CLIPBOARD_KEEPER", "", 1);
        OptionsFolders::SetUp();
        // The options file has to be in place before the options object below is constructed.
        fs::copy_file(fs::path(SNAP_RESOURCE_DIR) / "options.xml", ProgramFile());
        m_options = std::make_unique<CCaptureToolOptions>(true);
    }
    void TearDown() override
    {
        // The options go before the base class cleans up; left to the member's destructor, they
        // would outlive that cleanup.
        m_options.reset();
        OptionsFolders::TearDown();
    }
    // Owned here and lent to the engine as a plain pointer, so an engine must be gone before
    // TearDown. Those local to a test body are.
    std::unique_ptr<CCaptureToolOptions> m_options;
};

TEST_F(CaptureClipboardTypeGuiTest, TheHtmlPictureOfAnotherTypeIsTheCaptureAsCopied)
{
    m_options->SetValue(L"//Profiles/Profile[@Name='DefaultProfile']/TargetType", _variant_t(L"bmp"));
    CxImage capture = Capture(300, 200);
    // Keeps the expected pixels, because the test overwrites capture itself further down.
    const CxImage copied = capture;
    CImageCache collection;
    CCaptureEngine engine(m_options.get(), &collection);
    ASSERT_TRUE(engine.CopyToClipboard(capture));
    // Comes before WaitIdle on purpose: a worker still reading the caller's image could then pick
    // up black pixels, and the comparison at the end would fail.
    capture.Create(300, 200, 24); // black, in memory of its own
    collection.Worker().WaitIdle();

    const std::optional<std::string> html = PasteTarget("HTML Format");
    ASSERT_TRUE(html.has_value());
    const size_t src = html->find("src=\"file://") + 12;
    const std::string path = Percent(html->substr(src, html->find('"', src) - src));
    EXPECT_EQ(fs::path(path).extension(), ".bmp");
    std::ifstream in(path, std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_TRUE(SamePixels(Decoded(file.str(), CXIMAGE_FORMAT_BMP), copied)) << path;
}

TEST_F(CaptureClipboardGuiTest, TextComesBackUnchanged)
{
    // The first text mixes characters of two, three and four UTF-8 bytes, the last being U+1F600.
    // The second checks that an empty text is handled as well.
    for (const wchar_t* text : {L"Zoë ≠ Жар-птица 日本 \U0001F600", L""})
    {
        ASSERT_TRUE(PutTextOnClipboard(text));
        // An optional without a value equals no string, so the empty text has to come back as an
        // empty string, not as a missing target.
        EXPECT_EQ(PasteTarget("UTF8_STRING"), snap::Utf8FromWide(text));
    }
}

TEST_F(CaptureClipboardGuiTest, SwatchJoinsTheColourText)
{
    ASSERT_TRUE(PutTextOnClipboard(L"#123456"));
    // The order matters: the swatch is put second, so the paste below shows whether it replaced
    // the text. The colour has red in the high byte, 0x12 here, unlike a COLORREF, which has red
    // in the low one.
    ASSERT_TRUE(PutColorSwatchOnClipboard(0x00123456));
    EXPECT_EQ(PasteTarget("UTF8_STRING"), "#123456") << "the text stays beside the swatch";

    const std::optional<std::string> bmp = PasteTarget("image/bmp");
    ASSERT_TRUE(bmp.has_value());
    ASSERT_EQ(bmp->size(), 14u + 108u) << "a file header and the 108-byte DIB";
    const std::vector<uint8_t> dib = snap::ColorSwatchDib(0x00123456);
    // Skips the 14-byte file header; what follows has to be the DIB byte for byte.
    EXPECT_EQ(bmp->substr(14), std::string(dib.begin(), dib.end()));

    const CxImage swatch = Decoded(PasteTarget("image/png"), CXIMAGE_FORMAT_PNG);
    ASSERT_EQ(swatch.GetWidth(), 8u);
    ASSERT_EQ(swatch.GetHeight(), 8u);
    // The size assertions above keep (3, 5) inside the picture.
    const RGBQUAD colour = swatch.GetPixelColor(3, 5);
    EXPECT_EQ(colour.rgbRed, 0x12);
    EXPECT_EQ(colour.rgbGreen, 0x34);
    EXPECT_EQ(colour.rgbBlue, 0x56);
}
