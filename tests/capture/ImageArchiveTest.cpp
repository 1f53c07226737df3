/*
 * Checks the archive that writes integers, bytes, strings and PNG pictures into one byte stream
 * and reads them back. An archive made without arguments stores, one made over bytes loads. The
 * stream carries no field tags, so reads must come in the order of the writes. Bad input has two
 * outcomes: a length that the data cannot hold fails the archive for good, while a complete blob
 * that is no usable picture only leaves an invalid image, and reading goes on behind it.
 */
#include "capture/ImageArchive.h"

#include "platform/cximage/CxImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
using Bytes = std::vector<BYTE>;

// Red follows the column and green the row, so a shifted or flipped picture shows. Pixel (4, 2) is
// red 160, green 120, blue 200; the products wrap at 256, so column 7 has red 24.
CxImage Picture(DWORD width, DWORD height)
{
    CxImage image;
    EXPECT_TRUE(image.Create(width, height, 24));
    for (DWORD y = 0; y < height; ++y)
        for (DWORD x = 0; x < width; ++x)
            image.SetPixelColor(long(x), long(y), RGB(BYTE(x * 40), BYTE(y * 60), 200));
    return image;
}

// Builds the expected blob without the archive: the PNG's size as four bytes, lowest first, then
// the PNG. A size of 300 is written 2C 01 00 00.
Bytes PngBlob(CxImage& image)
{
    std::vector<BYTE> png;
    EXPECT_TRUE(image.Encode(png, CXIMAGE_FORMAT_PNG));
    const uint32_t n = uint32_t(png.size());
    Bytes blob(4 + png.size());
    for (int i = 0; i < 4; ++i)
        blob[size_t(i)] = BYTE(n >> (8 * i));
    std::copy(png.begin(), png.end(), blob.begin() + 4);
    return blob;
}
} // namespace

TEST(ImageArchive, WritesLittleEndianIntegersBytesAndUtf16Strings)
{
    CImageArchive archive;
    ASSERT_TRUE(archive.IsStoring());
    archive.WriteInt32(7);
    archive.WriteInt32(-2);
    archive.WriteByte(0xAB);
    archive.WriteString(L"abc");
    archive.WriteString(L"");
    archive.WriteString(L"\U0001F600"); // one code point, two UTF-16 units
    // A string's length counts bytes, not characters, and no terminator follows: "abc" is 6 and
    // the smiley 4, its units D83D and DE00 each with the low byte first. The empty string is its
    // length alone.
    const Bytes expected{7, 0,   0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xAB, 6, 0, 0,    0,    'a',  0,   'b',
                         0, 'c', 0, 0, 0,    0,    0,    4,    0,    0, 0, 0x3D, 0xD8, 0x00, 0xDE};
    EXPECT_EQ(archive.GetBytes(), expected);
}

TEST(ImageArchive, ImageBlobIsItsPngOrNothing)
{
    CImageArchive archive;
    archive.WriteImage(CxImage());
    EXPECT_EQ(archive.GetBytes(), (Bytes{0, 0, 0, 0})) << "an invalid image is a blob of 0 bytes";

    CxImage picture = Picture(5, 3);
    CImageArchive withImage;
    withImage.WriteImage(picture);
    EXPECT_EQ(withImage.GetBytes(), PngBlob(picture));

    // The reader borrows these bytes, so withImage has to outlive it.
    const Bytes& bytes = withImage.GetBytes();
    CImageArchive reader(bytes.data(), bytes.size());
    CxImage back;
    // The two numbers are the largest size accepted; a picture of exactly that size passes.
    ASSERT_TRUE(reader.ReadImage(back, 5, 3));
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back.GetWidth(), 5u);
    EXPECT_EQ(back.GetHeight(), 3u);
    EXPECT_EQ(back.GetPixelColor(4, 2).rgbRed, 160);
    EXPECT_EQ(back.GetPixelColor(4, 2).rgbGreen, 120);
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

TEST(ImageArchive, ReadsWhatItWrote)
{
    CImageArchive archive;
    archive.WriteInt32(-123456);
    archive.WriteByte(9);
    archive.WriteString(L"Grüße \U0001F600");
    const BYTE raw[4] = {1, 2, 3, 0};
    archive.WriteBytes(raw, 4);

    const Bytes& bytes = archive.GetBytes();
    CImageArchive reader(bytes.data(), bytes.size());
    EXPECT_FALSE(reader.IsStoring());
    LONG i = 0;
    BYTE b = 0;
    CString s;
    BYTE four[4] = {};
    ASSERT_TRUE(reader.ReadInt32(i));
    ASSERT_TRUE(reader.ReadByte(b));
    ASSERT_TRUE(reader.ReadString(s));
    ASSERT_TRUE(reader.ReadBytes(four, 4));
    EXPECT_EQ(i, -123456);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(s.str(), L"Grüße \U0001F600");
    EXPECT_EQ(four[2], 3);
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

// Whatever text comes out, the whole stated length is used up, so the next field would start in
// the right place. In the second case all 6 bytes are consumed although the text ends after "a".
TEST(ImageArchive, StringReadingEdgeCases)
{
    const struct
    {
        const char* what;
        Bytes bytes;
        const wchar_t* expected;
    } cases[] = {
        {"an empty string leaves the target", {0, 0, 0, 0}, L"kept"},
        {"text ends at the first zero unit", {6, 0, 0, 0, 'a', 0, 0, 0, 'b', 0}, L"a"},
        {"an odd trailing byte is dropped", {3, 0, 0, 0, 'x', 0, 'y'}, L"x"},
        {"a lone surrogate becomes a replacement character", {2, 0, 0, 0, 0x3D, 0xD8}, L"\uFFFD"},
    };
    for (const auto& c : cases)
    {
        CImageArchive reader(c.bytes.data(), c.bytes.size());
        CString text(L"kept");
        EXPECT_TRUE(reader.ReadString(text)) << c.what;
        EXPECT_EQ(text.str(), c.expected) << c.what;
        EXPECT_EQ(reader.GetRemaining(), 0u) << c.what;
    }
}

TEST(ImageArchive, LengthsBeyondTheDataFailAndTheFailureSticks)
{
    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"a length larger than what is left", {9, 0, 0, 0, 'a', 0}},
        {"a huge length", {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}},
        {"a negative length", {0xFE, 0xFF, 0xFF, 0xFF, 'a', 0}},
        {"a length cut short", {2, 0}},
        {"nothing at all", {}},
    };
    for (const auto& c : cases)
    {
        CImageArchive strings(c.bytes.data(), c.bytes.size());
        CString text(L"kept");
        EXPECT_FALSE(strings.ReadString(text)) << c.what;
        EXPECT_EQ(text.str(), L"kept") << c.what;
        EXPECT_TRUE(strings.HasFailed()) << c.what;
        // Two of the cases with a bad length still have bytes behind it that a single-byte read
        // could take; the earlier failure has to stop it.
        BYTE b = 0;
        EXPECT_FALSE(strings.ReadByte(b)) << c.what << ": every later read fails";
        EXPECT_EQ(strings.GetRemaining(), 0u);

        // The first archive has failed for good, so the image read needs a fresh one over the same
        // bytes.
        CImageArchive images(c.bytes.data(), c.bytes.size());
        CxImage image = Picture(2, 2);
        EXPECT_FALSE(images.ReadImage(image, 370, 154)) << c.what;
    }

    // One byte short of an integer: the read fails and the target keeps its value.
    const Bytes three{1, 2, 3};
    CImageArchive reader(three.data(), three.size());
    LONG value = 99;
    EXPECT_FALSE(reader.ReadInt32(value));
    EXPECT_EQ(value, 99);
}

TEST(ImageArchive, UnusableBlobsLeaveAnInvalidImageAndTheStreamGoesOn)
{
    // One pixel wider than the box of 370 x 154; its small height does not help.
    CxImage tooLarge = Picture(371, 10);
    CxImage fits = Picture(370, 154);
    const struct
    {
        const char* what;
        Bytes blob;
        bool valid;
    } cases[] = {
        {"empty", {0, 0, 0, 0}, false},
        {"not a PNG", {4, 0, 0, 0, 'B', 'M', 0, 0}, false},
        {"larger than the box", PngBlob(tooLarge), false},
        {"as large as the box", PngBlob(fits), true},
    };
    for (const auto& c : cases)
    {
        Bytes bytes = c.blob;
        // The integer 42 behind the blob shows that the reader moved past exactly the blob,
        // whether or not a picture came of it.
        bytes.insert(bytes.end(), {0x2A, 0, 0, 0});
        CImageArchive reader(bytes.data(), bytes.size());
        // Starts out valid, so that an invalid image afterwards can only come from the read.
        CxImage image = Picture(2, 2);
        EXPECT_TRUE(reader.ReadImage(image, 370, 154)) << c.what;
        EXPECT_EQ(image.IsValid(), c.valid) << c.what;
        LONG after = 0;
        EXPECT_TRUE(reader.ReadInt32(after)) << c.what;
        EXPECT_EQ(after, 42) << c.what;
    }

    // A damaged PNG of the right size decodes to nothing.
    Bytes damaged = PngBlob(fits);
    // 60 bytes are the 4 of the length and 56 of PNG, and the length is rewritten to match, so the
    // blob itself is complete. The PNG's signature and header take 33 bytes and survive, so the
    // size still reads 370 x 154 and the fault lies in the picture data.
    damaged.resize(60);
    damaged[0] = 56;
    damaged[1] = damaged[2] = damaged[3] = 0;
    CImageArchive reader(damaged.data(), damaged.size());
    CxImage image;
    EXPECT_TRUE(reader.ReadImage(image, 370, 154));
    EXPECT_FALSE(image.IsValid());
}

TEST(ImageArchive, WritingIntoALoadingArchiveIsNotReading)
{
    CImageArchive storing;
    LONG value = 0;
    EXPECT_FALSE(storing.ReadInt32(value));
}

// Blobs read from bytes the archive was given a share of refer to those bytes and keep them
// alive once everybody else let go; blobs read from borrowed bytes are copies, which the
// owner of the bytes may change or free as soon as the archive is gone.
TEST(ImageArchive, BlobsShareTheBytesTheyWereGivenAndCopyBorrowedOnes)
{
    CxImage picture = Picture(5, 3);
    Bytes stream = PngBlob(picture);
    const Bytes png(stream.begin() + 4, stream.end());
    stream.insert(stream.end(), stream.begin(), stream.end());

    // Declared outside the block, so that they outlive both the reader and the test's own share of
    // the bytes.
    CImageBlob first, second;
    {
        auto shared = std::make_shared<Bytes>(stream);
        CImageArchive reader(shared, shared->data(), shared->size());
        ASSERT_TRUE(reader.ReadImageBytes(first, 5, 3));
        ASSERT_TRUE(reader.ReadImageBytes(second, 5, 3));
        EXPECT_EQ(first.data(), shared->data() + 4) << "a share, not a copy";
        // Half the stream is the first blob; the second's PNG starts 4 bytes later, after its
        // length.
        EXPECT_EQ(second.data(), shared->data() + stream.size() / 2 + 4);
    }
    EXPECT_EQ(Bytes(first.data(), first.data() + first.size()), png);
    first.clear();
    EXPECT_EQ(Bytes(second.data(), second.data() + second.size()), png) << "the last blob keeps the bytes";

    CImageBlob copy;
    {
        Bytes borrowed = stream;
        CImageArchive reader(borrowed.data(), borrowed.size());
        ASSERT_TRUE(reader.ReadImageBytes(copy, 5, 3));
        // Overwritten while the reader still exists: a blob that referred to these bytes would now
        // read as zeros.
        std::fill(borrowed.begin(), borrowed.end(), BYTE(0));
    }
    EXPECT_EQ(Bytes(copy.data(), copy.data() + copy.size()), png);

    CImageArchive storing;
    // The blob holds only the PNG, so the length in front of it is written anew.
    storing.WriteImageBytes(second);
    EXPECT_EQ(storing.GetBytes(), Bytes(stream.begin(), stream.begin() + long(stream.size() / 2)));
}
