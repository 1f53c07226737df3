// The clipboard over the X CLIPBOARD selection, seen from other programs through xclip.
#include "TestPaths.h"
#include "platform/cximage/CxImage.h"
#include "platform/win32/display/Clipboard.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Xclip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <poll.h>

namespace fs = std::filesystem;
using snaptest::PasteTarget;
using snaptest::PasteTargets;

namespace
{
// The size comes from the string, so zero bytes inside or at the end are copied too. The block
// belongs to the caller until SetClipboardData accepts it.
HGLOBAL Block(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Copies GlobalSize bytes rather than stopping at a zero, so the terminator of a text block is
// part of the result and expectations have to include it. The block itself is left to its owner.
std::string BlockBytes(HANDLE block)
{
    const char* bytes = static_cast<const char*>(GlobalLock(block));
    std::string out(bytes, GlobalSize(block));
    GlobalUnlock(block);
    return out;
}

// The pixels the copier fixture makes too: blue x, green y, red x + y.
CxImage Pattern(DWORD width, DWORD height)
{
    CxImage image;
    image.Create(width, height, 24);
    for (DWORD y = 0; y < height; ++y)
    {
        BYTE* row = image.GetBits(y);
        for (DWORD x = 0; x < width; ++x)
        {
            // The casts keep the low 8 bits: x = 299, y = 100 gives blue 43, green 100 and red 143
            // (399 - 256).
            row[3 * x] = static_cast<BYTE>(x);
            row[3 * x + 1] = static_cast<BYTE>(y);
            row[3 * x + 2] = static_cast<BYTE>(x + y);
        }
    }
    return image;
}

// Pixels that deflate cannot shrink, so that their PNG takes a while to make.
CxImage Noise(DWORD width, DWORD height)
{
    CxImage image;
    image.Create(width, height, 24);
    // A fixed seed gives the same pixels on each run.
    uint32_t seed = 7;
    for (DWORD y = 0; y < height; ++y)
    {
        BYTE* row = image.GetBits(y);
        for (DWORD i = 0; i < width * 3; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            // Takes the top byte because the low bits of such a sequence repeat quickly; the
            // lowest one merely alternates, which deflate could shrink.
            row[i] = static_cast<BYTE>(seed >> 24);
        }
    }
    return image;
}

// A request for the clipboard's "image/png" from a connection of its own that never reads
// the answer; the owner has it once the constructor returns (a round trip later), ahead of
// whatever is asked after it.
class PngRequest
{
public:
    PngRequest()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        const Window window =
            XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        XConvertSelection(m_display, XInternAtom(m_display, "CLIPBOARD", False),
                          XInternAtom(m_display, "image/png", False),
                          XInternAtom(m_display, "SNAP_TEST", False), window, CurrentTime);
        XSync(m_display, False);
    }
    ~PngRequest()
    {
        // Closing the connection also destroys the window made on it, so the window needs no call
        // of its own.
        if (m_display)
            XCloseDisplay(m_display);
    }
    // A copy would close the same connection a second time.
    PngRequest(const PngRequest&) = delete;
    PngRequest& operator=(const PngRequest&) = delete;

private:
    Display* m_display = nullptr;
};

// A wait of zero seconds looks at the state without blocking. The future must have a shared state,
// and a deferred one would count as pending too.
bool Pending(const std::shared_future<std::shared_ptr<const std::vector<BYTE>>>& png)
{
    return png.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

// What a requestor of its own got for "image/png".
struct RawPaste
{
    // Set when the answer's type was INCR, that is, when the data followed in pieces.
    bool incr = false;
    unsigned long lowerBound = 0; // the INCR property's value
    // The pieces joined in order for INCR, otherwise the content of the single property.
    std::string bytes;
    // Counts pieces that held data; the empty one that ends the stream is left out, and a whole
    // answer leaves it at 0.
    size_t pieces = 0;
    // Sampled once the request has reached the server. When false, the encoding finished too early
    // for the timing to prove anything, and the test skips.
    bool askedWhilePending = false;
    bool firstPieceWhilePending = false;
};

// Until an event that wanted takes, at most 20 s.
bool AwaitEvent(Display* display, XEvent& event, const std::function<bool(const XEvent&)>& wanted)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until)
    {
        // Events that Xlib has already read into its queue no longer make the socket readable, so
        // the queue is drained before poll; otherwise a waiting event could go unseen.
        while (XPending(display))
        {
            // An event that wanted refuses is dropped here, so no later call can find it.
            XNextEvent(display, &event);
            if (wanted(event))
                return true;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        // Waits at most 100 ms at a time, so that the deadline is checked even when the connection
        // stays silent.
        poll(&fd, 1, 100);
    }
    return false;
}

// The whole property in reads of 16 KiB, as some toolkits take it, then deleted.
std::string TakeProperty(Display* display, Window window, Atom property, Atom& type)
{
    std::string bytes;
    // The server sets after to the number of bytes still unread; the starting 1 only lets the loop
    // begin.
    for (unsigned long after = 1; after > 0;)
    {
        int format = 0;
        unsigned long items = 0;
        unsigned char* data = nullptr;
        // Offset and length count units of 4 bytes: 4096 units are 16,384 bytes, so the second
        // read starts at unit 4096. The delete flag stays False because the property must survive
        // until its last part has been read.
        if (XGetWindowProperty(display, window, property, static_cast<long>(bytes.size() / 4), 4096, False,
                               AnyPropertyType, &type, &format, &items, &after, &data) != 0)
            return bytes;
        // Xlib hands out items of format 32 as an array of long, which takes 8 bytes an item on
        // 64-bit Linux although the property holds 4.
        const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
        if (format == 32 && items > 0)
            for (unsigned long i = 0; i < items; ++i)
            {
                // Cut back to 4 bytes an item, which also keeps bytes.size() / 4 the right offset
                // for the next read.
                const auto value = static_cast<uint32_t>(reinterpret_cast<const long*>(data)[i]);
                bytes.append(reinterpret_cast<const char*>(&value), 4);
            }
        else if (data)
            bytes.append(reinterpret_cast<const char*>(data), items * unit);
        XFree(data);
    }
    // For an INCR transfer the delete is the signal that the piece was taken; the owner waits for
    // it before sending the next one.
    XDeleteProperty(display, window, property);
    XFlush(display);
    return bytes;
}

// "image/png" taken by Xlib calls alone, the way ICCCM has it: the answer, and for INCR the
// pieces until the empty one. pending tells whether the clipboard's PNG is still being made.
std::optional<RawPaste> PasteRaw(const std::function<bool()>& pending)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // Selected before the request, since a PropertyNotify for an early piece would otherwise be
    // lost. SelectionNotify needs no mask.
    XSelectInput(display, window, PropertyChangeMask);
    const Atom property = XInternAtom(display, "SNAP_RAW", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    RawPaste paste;
    XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False),
                      XInternAtom(display, "image/png", False), property, window, CurrentTime);
    XSync(display, False);
    paste.askedWhilePending = pending();
    XEvent event;
    // A refused request also sends SelectionNotify, but with the property None, so the comparison
    // turns it into a failure.
    bool ok = AwaitEvent(display, event, [](const XEvent& e) { return e.type == SelectionNotify; }) &&
              event.xselection.property == property;
    Atom type = None;
    // For INCR this reads the announced size, and the delete inside TakeProperty starts the
    // transfer.
    if (ok)
        paste.bytes = TakeProperty(display, window, property, type);
    if (ok && type == incr)
    {
        paste.incr = true;
        // Fills 4 bytes of a longer variable; the others keep the zero they started with.
        if (paste.bytes.size() == 4)
            std::memcpy(&paste.lowerBound, paste.bytes.data(), 4);
        // The announced size is no image data and must not end up in front of the pieces.
        paste.bytes.clear();
        for (;;)
        {
            // Deleting a piece raises PropertyNotify for the same atom as well, so the state has
            // to be checked. The event for the INCR property itself came before SelectionNotify
            // and was dropped while waiting for that.
            ok = AwaitEvent(display, event,
                            [&](const XEvent& e)
                            {
                                return e.type == PropertyNotify && e.xproperty.atom == property &&
                                       e.xproperty.state == PropertyNewValue;
                            });
            if (!ok)
                break;
            const std::string piece = TakeProperty(display, window, property, type);
            // A property of zero length ends the stream. TakeProperty has deleted it by now, which
            // completes the exchange.
            if (piece.empty())
                break;
            // The old value is tested, so pending is asked for the first piece alone.
            if (paste.pieces++ == 0)
                paste.firstPieceWhilePending = pending();
            paste.bytes += piece;
        }
    }
    XCloseDisplay(display);
    // A timeout at any stage gives no result at all, rather than the pieces received so far.
    if (!ok)
        return std::nullopt;
    return paste;
}

// Both images must have 24 bits a pixel, as the depth is not compared. Only width * 3 bytes of a
// row count, which leaves out the padding: a width of 5 has 15 bytes of pixels in a row of 16.
bool SamePixels(const CxImage& a, const CxImage& b)
{
    if (!a.IsValid() || !b.IsValid() || a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    for (DWORD y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.GetBits(y), b.GetBits(y), a.GetWidth() * 3) != 0)
            return false;
    return true;
}

// With empty set to false the data joins what the clipboard already holds. SetClipboardData takes
// over the block on success.
bool Put(UINT format, const std::string& bytes, bool empty = true)
{
    if (!OpenClipboard(nullptr))
        return false;
    const bool ok = (!empty || EmptyClipboard()) && SetClipboardData(format, Block(bytes));
    // CloseClipboard stands first so that it runs even when the put failed; with the operands
    // swapped, a failure would leave the clipboard open for the tests that follow.
    return CloseClipboard() && ok;
}

std::string Dib(const CxImage& image)
{
    return std::string(static_cast<const char*>(image.GetDIB()), image.GetSize());
}

// The stream is a temporary that closes at the end of its statement, so the file is complete
// before another program gets the path. An earlier file of that name is overwritten.
std::string TempFile(const std::string& name, const std::string& bytes)
{
    const fs::path path = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

bool Lists(const std::vector<std::string>& targets, const std::string& name)
{
    return std::find(targets.begin(), targets.end(), name) != targets.end();
}

class ClipboardGuiTest : public ::testing::Test
{
protected:
    // What this test process owns at its exit is nobody's concern: only the copier fixture
    // hands over to the keeper.
    void SetUp() override { setenv("SNAPCREST_CLIPBOARD_KEEPER", "", 1); }
};
} // namespace

TEST_F(ClipboardGuiTest, TextReachesEveryTextTarget)
{
    // The literal is split before "e" because a hex escape takes every hex digit that follows:
    // "\x9fe" would be read as one number.
    const std::string text = "Gr\xc3\xbc\xc3\x9f"
                             "e \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac \xe2\x9c\x93";
    ASSERT_TRUE(Put(CF_TEXT, text + '\0'));

    const std::vector<std::string> targets = PasteTargets();
    for (const char* name :
         {"TARGETS", "TIMESTAMP", "UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "TEXT", "STRING"})
        EXPECT_TRUE(Lists(targets, name)) << name;
    EXPECT_FALSE(Lists(targets, "image/png"));
    EXPECT_EQ(PasteTarget("UTF8_STRING"), text) << "the zero byte stays behind";
    EXPECT_EQ(PasteTarget("text/plain;charset=utf-8"), text);
    // Latin-1 keeps what it can hold.
    EXPECT_EQ(PasteTarget("STRING"), std::string("Gr\xfc\xdf"
                                                 "e ? ?? ?"));
    EXPECT_FALSE(PasteTarget("image/bmp").has_value());
}

TEST_F(ClipboardGuiTest, ImageIsOfferedAsPngAndBmp)
{
    const CxImage image = Pattern(300, 200);
    ASSERT_TRUE(Put(CF_DIB, Dib(image)));
    const std::vector<std::string> targets = PasteTargets();
    EXPECT_TRUE(Lists(targets, "image/png"));
    EXPECT_TRUE(Lists(targets, "image/bmp"));

    const std::optional<std::string> png = PasteTarget("image/png");
    ASSERT_TRUE(png.has_value());
    ASSERT_GE(png->size(), 8u);
    // A PNG starts with a signature of 8 bytes whose second to fourth are these letters; the first
    // is not ASCII.
    EXPECT_EQ(png->substr(1, 3), "PNG");
    CxImage fromPng;
    ASSERT_TRUE(fromPng.Decode(reinterpret_cast<const BYTE*>(png->data()), static_cast<DWORD>(png->size()),
                               CXIMAGE_FORMAT_PNG));
    EXPECT_TRUE(SamePixels(fromPng, image));

    // 180,054 bytes: less than one piece, so it comes whole in one property.
    const std::optional<std::string> bmp = PasteTarget("image/bmp");
    // The size is 14 bytes of file header, 40 of DIB header and 200 rows of 900 bytes.
    ASSERT_TRUE(bmp.has_value());
    EXPECT_EQ(bmp->substr(0, 2), "BM");
    CxImage fromBmp;
    ASSERT_TRUE(fromBmp.Decode(reinterpret_cast<const BYTE*>(bmp->data()), static_cast<DWORD>(bmp->size()),
                               CXIMAGE_FORMAT_BMP));
    EXPECT_TRUE(SamePixels(fromBmp, image));
}

// The DIBs that captures put (24 bits from the bottom row up; 32 bits from the top row down,
// as a screen read lays them out, or from the bottom) paste as the PNG of their pixels,
// byte for byte the one that a copy of the DIB encodes.
TEST_F(ClipboardGuiTest, CapturesPasteAsThePngOfTheirPixels)
{
    const CxImage pattern = Pattern(640, 480);
    CxImage bottomUp32 = pattern;
    ASSERT_TRUE(bottomUp32.IncreaseBpp(32));
    // The memory that topDown32 is laid over; declared before the image so that it is destroyed
    // after it.
    std::vector<BYTE> screen(CxImage::DibSizeOver(640, 480));
    CxImage topDown32;
    ASSERT_TRUE(topDown32.CreateOver(640, 480, CxImageMemory{screen.data(), screen.size(), {}}));
    // Copies by coordinates instead of by rows, because the two images store their rows in
    // opposite order.
    for (long y = 0; y < 480; ++y)
        for (long x = 0; x < 640; ++x)
            topDown32.SetPixelColor(x, y, pattern.GetPixelColor(x, y));
    for (const CxImage* image : std::initializer_list<const CxImage*>{&pattern, &bottomUp32, &topDown32})
    {
        SCOPED_TRACE(std::to_string(image->GetBpp()) + (image->IsTopDown() ? " bits top-down" : " bits"));
        ASSERT_TRUE(Put(CF_DIB, Dib(*image)));
        const std::optional<std::string> png = PasteTarget("image/png");
        ASSERT_TRUE(png.has_value());
        CxImage copied;
        std::vector<BYTE> expected;
        ASSERT_TRUE(copied.CreateFromDIB(image->GetDIB(), image->GetSize()));
        ASSERT_TRUE(copied.Encode(expected, CXIMAGE_FORMAT_PNG));
        EXPECT_EQ(*png, std::string(expected.begin(), expected.end()));
        // Equal bytes alone would also result if both encodings shared a mistake, such as rows
        // upside down, so the decoded pixels are compared with the pattern as well.
        CxImage fromPng;
        ASSERT_TRUE(fromPng.Decode(reinterpret_cast<const BYTE*>(png->data()),
                                   static_cast<DWORD>(png->size()), CXIMAGE_FORMAT_PNG));
        EXPECT_TRUE(SamePixels(fromPng, pattern));
    }
}

// A paste of the PNG that comes while it is being encoded waits for those bytes alone:
// meanwhile the clipboard answers other requests and takes a new copy.
TEST_F(ClipboardGuiTest, PasteDuringTheEncodingWaitsForItAlone)
{
    // 3840 x 2160 pixels are 24,883,200 bytes of noise, enough work to keep the encoder busy while
    // the requests below arrive.
    const CxImage image = Noise(3840, 2160);
    ASSERT_TRUE(Put(CF_DIB, Dib(image)));
    const auto png = snap::OwnedClipboardPng();
    ASSERT_TRUE(png.valid());
    // Runs on a thread of its own, since this paste blocks until the PNG is made and the checks
    // below have to happen before that.
    auto paste = std::async(std::launch::async, [] { return PasteTarget("image/png"); });
    {
        const PngRequest waiting;
        // On this early return the future from std::async still waits in its destructor for the
        // paste to end.
        if (!Pending(png))
            GTEST_SKIP() << "the PNG was made before anything could ask for it";
        EXPECT_TRUE(Lists(PasteTargets(), "image/png"));
        // Asked after the list of targets came back: if the PNG is still pending now, the answer
        // cannot have waited for it.
        EXPECT_TRUE(Pending(png)) << "TARGETS was answered only once the PNG was made";
        const std::optional<std::string> pasted = paste.get();
        ASSERT_TRUE(pasted.has_value());
        // get() blocks until the encoding is over; a null pointer would mean there are no bytes to
        // compare.
        ASSERT_NE(png.get(), nullptr);
        EXPECT_EQ(*pasted, std::string(png.get()->begin(), png.get()->end())) << "the bytes made once";
        CxImage fromPng;
        ASSERT_TRUE(fromPng.Decode(reinterpret_cast<const BYTE*>(pasted->data()),
                                   static_cast<DWORD>(pasted->size()), CXIMAGE_FORMAT_PNG));
        EXPECT_TRUE(SamePixels(fromPng, image));
    }

    ASSERT_TRUE(Put(CF_DIB, Dib(image)));
    // This copy of the future follows the second image's PNG even after the text below has
    // replaced that image on the clipboard.
    const auto next = snap::OwnedClipboardPng();
    const PngRequest waiting;
    if (!Pending(next))
        GTEST_SKIP() << "the PNG was made before anything could ask for it";
    EXPECT_TRUE(Put(CF_TEXT, std::string("next") + '\0'));
    // Has to come right after the put, before a paste gives the encoder more time to finish.
    EXPECT_TRUE(Pending(next)) << "the copy waited for the PNG of the one before";
    EXPECT_EQ(PasteTarget("UTF8_STRING"), "next");
}

// A paste that comes while the PNG is being made is sent as INCR from the first piece made
// on, while the rest is encoded; the pieces join into the very bytes made, and the INCR
// value is a lower bound of their size. xclip takes such a stream in the test above.
TEST_F(ClipboardGuiTest, PngIsSentInPiecesWhileItIsMade)
{
    const CxImage image = Noise(3840, 2160);
    ASSERT_TRUE(Put(CF_DIB, Dib(image)));
    const auto png = snap::OwnedClipboardPng();
    ASSERT_TRUE(png.valid());
    // The callback lets PasteRaw note the encoder's state at the two moments that matter: after
    // the request and at the first piece.
    const std::optional<RawPaste> pasted = PasteRaw([&] { return Pending(png); });
    ASSERT_TRUE(pasted.has_value());
    if (!pasted->askedWhilePending)
        GTEST_SKIP() << "the PNG was made before anything could ask for it";
    ASSERT_NE(png.get(), nullptr);
    const std::vector<BYTE>& made = *png.get();
    EXPECT_TRUE(pasted->incr);
    EXPECT_GT(pasted->lowerBound, 0u);
    // INCR announces a lower bound, so a smaller value than the final size is correct and a larger
    // one is not.
    EXPECT_LE(pasted->lowerBound, made.size());
    EXPECT_GT(pasted->pieces, 1u);
    EXPECT_TRUE(pasted->firstPieceWhilePending) << "nothing was sent before the whole PNG was made";
    // Asserted rather than expected, because memcmp below reads made.size() bytes from both sides.
    ASSERT_EQ(pasted->bytes.size(), made.size());
    EXPECT_EQ(std::memcmp(made.data(), pasted->bytes.data(), made.size()), 0) << "the bytes differ";
}

TEST_F(ClipboardGuiTest, LargeImageArrivesWholeInPieces)
{
    const CxImage image = Pattern(1200, 900); // 3.2 MB of pixels
    ASSERT_TRUE(Put(CF_DIB, Dib(image)));
    const std::optional<std::string> bmp = PasteTarget("image/bmp");
    ASSERT_TRUE(bmp.has_value());
    // The DIB has 40 + 1200 * 900 * 3 = 3,240,040 bytes, so the file should have 3,240,054.
    ASSERT_EQ(bmp->size(), 14 + image.GetSize());
    EXPECT_EQ(bmp->substr(14), Dib(image)) << "the file header, then the DIB as it was put";
}

TEST_F(ClipboardGuiTest, RegisteredFormatKeepsItsNameAndBytes)
{
    const UINT format = RegisterClipboardFormatW(L"Snap Test Format");
    // Win32 gives registered formats the numbers from 0xC000 to 0xFFFF, apart from the predefined
    // ones such as CF_TEXT.
    EXPECT_GE(format, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatW(L"snap test FORMAT"), format) << "names compare without case";
    EXPECT_EQ(RegisterClipboardFormatW(L""), 0u);
    // The length is passed because the second byte is zero; without it the string would end after
    // one byte.
    const std::string bytes("\x01\x00\x02\xff", 4);
    ASSERT_TRUE(Put(format, bytes));
    EXPECT_EQ(PasteTarget("Snap Test Format"), bytes);
}

TEST_F(ClipboardGuiTest, AddingWithoutEmptyingKeepsWhatWasPut)
{
    ASSERT_TRUE(Put(CF_TEXT, std::string("kept") + '\0'));
    // The false skips EmptyClipboard, which would have thrown away the text put just before.
    ASSERT_TRUE(Put(CF_DIB, Dib(Pattern(8, 8)), false));
    const std::vector<std::string> targets = PasteTargets();
    EXPECT_TRUE(Lists(targets, "UTF8_STRING"));
    EXPECT_TRUE(Lists(targets, "image/png"));
    EXPECT_EQ(PasteTarget("UTF8_STRING"), "kept");

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    // The handle remains the clipboard's, so it is not freed here, and its bytes are copied out
    // before the clipboard is closed.
    HANDLE text = GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(BlockBytes(text), std::string("kept") + '\0');
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardGuiTest, OneCallerAtATime)
{
    HGLOBAL closed = Block("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, closed), nullptr) << "not open";
    // The refused block was never handed over, so the test has to free it.
    GlobalFree(closed);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Opening does not nest: even the caller that holds the clipboard is refused until it closes
    // it.
    EXPECT_FALSE(OpenClipboard(nullptr));
    // Read directly after the failed call, before another call can replace the error.
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    HGLOBAL unknown = Block("x");
    EXPECT_EQ(SetClipboardData(0x7777, unknown), nullptr) << "a format nobody registered";
    EXPECT_EQ(GlobalSize(unknown), 1u) << "a refused block stays the caller's";
    GlobalFree(unknown);
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardGuiTest, ReadsWhatOtherProgramsPut)
{
    const std::string text = "from xclip \xe2\x9c\x93";
    ASSERT_TRUE(snaptest::CopyAsOtherProgram(TempFile("clip.txt", text), "UTF8_STRING"));
    // Asking for a format works without opening the clipboard; fetching its data below does not.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE block = GetClipboardData(CF_TEXT);
    ASSERT_NE(block, nullptr);
    // The file holds no terminator, so the zero expected here is added when the text is read as
    // CF_TEXT.
    EXPECT_EQ(BlockBytes(block), text + '\0');
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    EXPECT_TRUE(CloseClipboard());

    const CxImage image = Pattern(64, 40);
    std::vector<BYTE> png;
    ASSERT_TRUE(const_cast<CxImage&>(image).Encode(png, CXIMAGE_FORMAT_PNG));
    ASSERT_TRUE(
        snaptest::CopyAsOtherProgram(TempFile("clip.png", std::string(png.begin(), png.end())), "image/png"));
    // The other program offers image/png alone, yet the image has to be available as a DIB.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE dib = GetClipboardData(CF_DIB);
    ASSERT_NE(dib, nullptr);
    CxImage pasted;
    const std::string bytes = BlockBytes(dib);
    ASSERT_TRUE(pasted.CreateFromDIB(bytes.data(), bytes.size()));
    EXPECT_TRUE(SamePixels(pasted, image));
    EXPECT_TRUE(CloseClipboard());
}

// The copier puts and exits; the keeper serves what it put.
TEST_F(ClipboardGuiTest, CopyOutlivesTheProgram)
{
    // The args follow the copier's path on its command line; target is what is then requested from
    // the clipboard.
    struct Case
    {
        std::vector<std::string> args;
        std::string target;
    };
    for (const Case& c :
         {Case{{"text", "after exit \xe2\x9c\x93"}, "UTF8_STRING"}, Case{{"dib", "320", "240"}, "image/png"}})
    {
        SCOPED_TRACE(c.args[0]);
        // The copier is to find the keeper through this variable. It is emptied again after the
        // run, so that this process gets no keeper of its own.
        setenv("SNAPCREST_CLIPBOARD_KEEPER", SNAP_CLIPBOARD_KEEPER, 1);
        std::vector<std::string> argv{SNAP_CLIPBOARD_COPIER};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        snaptest::ChildProcess copier(argv);
        ASSERT_TRUE(copier.Started());
        // Once the copier has exited, its X connection is gone, so the paste below can succeed
        // only if another process owns the selection.
        EXPECT_EQ(copier.WaitFor(15000), 0);
        setenv("SNAPCREST_CLIPBOARD_KEEPER", "", 1);

        const std::optional<std::string> pasted = PasteTarget(c.target);
        ASSERT_TRUE(pasted.has_value()) << "nobody serves the copy";
        if (c.args[0] == "text")
            EXPECT_EQ(*pasted, c.args[1]);
        else
        {
            CxImage image;
            ASSERT_TRUE(image.Decode(reinterpret_cast<const BYTE*>(pasted->data()),
                                     static_cast<DWORD>(pasted->size()), CXIMAGE_FORMAT_PNG));
            EXPECT_TRUE(SamePixels(image, Pattern(320, 240)));
        }
    }
}

// With a clipboard manager running, the copy goes to it (SAVE_TARGETS) and no keeper is
// needed: the copier is given none.
TEST_F(ClipboardGuiTest, CopyGoesToARunningClipboardManager)
{
    snaptest::ChildProcess manager({SNAP_CLIPBOARD_MANAGER});
    ASSERT_TRUE(manager.Started());
    // The copier must not start before this line arrives: it could look for a manager that is not
    // there yet and, having no keeper, lose the copy.
    ASSERT_EQ(manager.ReadLine(), "ready");

    snaptest::ChildProcess copier({SNAP_CLIPBOARD_COPIER, "dib", "320", "240"});
    ASSERT_TRUE(copier.Started());
    EXPECT_EQ(copier.WaitFor(15000), 0);

    const std::optional<std::string> png = PasteTarget("image/png");
    ASSERT_TRUE(png.has_value()) << "the manager did not keep the copy";
    CxImage image;
    ASSERT_TRUE(image.Decode(reinterpret_cast<const BYTE*>(png->data()), static_cast<DWORD>(png->size()),
                             CXIMAGE_FORMAT_PNG));
    EXPECT_TRUE(SamePixels(image, Pattern(320, 240)));
    const std::optional<std::string> bmp = PasteTarget("image/bmp");
    ASSERT_TRUE(bmp.has_value()) << "every target was saved, also those sent in pieces";
    // File header, DIB header and pixels: 14 + 40 + 230,400 = 230,454 bytes.
    EXPECT_EQ(bmp->size(), 14u + 40u + 320u * 240u * 3u);
    // The end of its input is the manager's cue to quit, which it has 5 seconds to do with status
    // 0.
    manager.CloseInput();
    EXPECT_EQ(manager.WaitFor(5000), 0);
}
