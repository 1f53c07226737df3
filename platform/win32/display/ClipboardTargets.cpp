// The clipboard's formats and the targets that a set of them offers, with their bytes.
#include "platform/cximage/CxFile.h"
#include "platform/cximage/CxImage.h"
#include "platform/win32/display/Clipboard.h"
#include "platform/win32/display/detail/ClipboardParts.h"
#include "platform/win32/headless/GlobalMemory.h"
#include "platform/win32/headless/TextConv.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

namespace snap::clipboard
{
namespace
{
// Guards the map in FormatNames. It is not recursive, so code that holds it must not call
// RegisterFormat or FormatName.
std::mutex g_formatLock;
std::map<UINT, std::string>& FormatNames()
{
    static std::map<UINT, std::string> names;
    return names;
}

// Changes only A to Z, whatever the locale; bytes of multi-byte characters pass through as they
// are.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Code points up to 0xFF become the byte of the same value, so U+00E9 gives 0xE9. Anything higher,
// such as U+20AC, becomes a question mark.
Bytes Latin1FromUtf8(const Bytes& utf8)
{
    const std::wstring wide =
        snap::WideFromUtf8(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
    Bytes out;
    out.reserve(wide.size());
    for (wchar_t c : wide)
        out.push_back(c < 0x100 ? static_cast<uint8_t>(c) : uint8_t{'?'});
    return out;
}

// The eight-digit offset after "name:" in the header of an "HTML Format" block; -1 when
// there is none.
long HtmlOffset(std::span<const uint8_t> block, const char* name)
{
    // Only the first 400 bytes are copied and searched, so a large block costs no more than a
    // small one.
    const std::string text(block.begin(),
                           block.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(block.size(), 400)));
    const size_t at = text.find(name);
    if (at == std::string::npos)
        return -1;
    // The digits must follow the name directly: "StartFragment:00000105" gives 105, while a space
    // after the colon gives -1.
    size_t i = at + std::strlen(name);
    long value = 0;
    int digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 10)
    {
        value = value * 10 + (text[i++] - '0');
        ++digits;
    }
    return digits ? value : -1;
}

std::optional<Bytes> HtmlFragment(std::span<const uint8_t> block)
{
    const long start = HtmlOffset(block, "StartFragment:");
    const long end = HtmlOffset(block, "EndFragment:");
    // A missing end is -1 and so falls under end < start. Equal offsets are accepted and give an
    // empty fragment; 105 and 120 give the 15 bytes from 105 to 119.
    if (start < 0 || end < start || static_cast<size_t>(end) > block.size())
        return std::nullopt;
    return Bytes(block.begin() + start, block.begin() + end);
}

// Assembled byte by byte, so neither alignment nor the machine's byte order matters. The caller
// must ensure that at + 3 lies inside the span.
uint32_t Le32(std::span<const uint8_t> bytes, size_t at)
{
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

// The DIB as it was put, after a BITMAPFILEHEADER; the DIB has been read by the raster kit
// already, so its header is whole.
Bytes BmpFileFromDib(std::span<const uint8_t> dib)
{
    const uint32_t headerSize = Le32(dib, 0);
    const uint32_t bpp = uint32_t{dib[14]} | uint32_t{dib[15]} << 8;
    const uint32_t compression = Le32(dib, 16);
    // In a DIB header, zero colours at 8 bits or fewer means a full palette, so 8 bits give 256
    // entries. Deeper images keep the zero.
    uint32_t colours = Le32(dib, 32);
    if (colours == 0 && bpp <= 8)
        colours = 1u << bpp;
    // With a 40-byte header and bit-field compression, three 4-byte masks stand between header and
    // palette. Longer headers hold the masks themselves.
    const uint32_t masks = headerSize == 40 && compression == 3 ? 12 : 0;
    // The pixels follow file header, info header, masks and palette: 14 + 40 + 0 + 256 * 4 = 1078
    // for a full 8-bit palette, 54 for 24 bits without one. The sum is 64-bit so that a large
    // colour count can't wrap it.
    const uint64_t bitsOffset = 14 + uint64_t{headerSize} + masks + uint64_t{colours} * 4;
    const uint64_t fileSize = 14 + uint64_t{dib.size()};
    Bytes out{'B', 'M'};
    // Lowest byte first, as BMP files store numbers; a size beyond 32 bits is written as the
    // largest value that fits.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(std::min<uint64_t>(fileSize, 0xFFFFFFFFu) >> (8 * i)));
    out.insert(out.end(), 4, 0);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(std::min<uint64_t>(bitsOffset, 0xFFFFFFFFu) >> (8 * i)));
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// The encoder's output file: appends to what a paste may read meanwhile. Only written
// front to back, as the PNG writer does.
class GrowingFile : public CxFile
{
public:
    // Holds the bytes by reference, so they must outlive the file. An empty grew is allowed.
    GrowingFile(GrowingBytes& bytes, std::function<void()> grew) : m_bytes(bytes), m_grew(std::move(grew)) {}

    bool Close() override { return true; }
    size_t Read(void*, size_t, size_t) override { return 0; }
    size_t Write(const void* buffer, size_t size, size_t count) override
    {
        m_bytes.Append(static_cast<const uint8_t*>(buffer), size * count);
        m_size += size * count;
        // Called once Append has let go of its lock, so the callback may read the new bytes. It
        // runs on the encoder's thread.
        if (m_grew)
            m_grew();
        return count;
    }
    // Bytes already appended may have been read, so a seek must not lead back to them. After 100
    // bytes, SEEK_SET to 100 succeeds and SEEK_SET to 0 fails.
    bool Seek(long offset, int origin) override
    {
        return (origin == SEEK_CUR && offset == 0) || (origin != SEEK_CUR && offset == Tell());
    }
    long Tell() override { return static_cast<long>(m_size); }
    long Size() override { return Tell(); }
    bool Flush() override { return true; }
    bool Eof() override { return true; }
    long Error() override { return 0; }
    bool PutC(unsigned char c) override { return Write(&c, 1, 1) == 1; }
    long GetC() override { return -1; }

private:
    GrowingBytes& m_bytes;
    std::function<void()> m_grew;
    size_t m_size = 0;
};

// Builds the file on the first request and keeps it in content.bmp for later ones. A refusal is
// not kept, so the next request checks the DIB again. The set must hold CF_DIB, or at() throws;
// Produce tests that first.
SharedBytes EncodedBmp(Content& content)
{
    if (content.bmp)
        return content.bmp;
    const std::span<const uint8_t> dib = content.formats.at(CF_DIB)->View();
    // Read first: a DIB that the raster kit refuses is given to nobody.
    CxImage image;
    if (!image.CreateFromDIB(dib.data(), dib.size()))
        return nullptr;
    content.bmp = std::make_shared<Bytes>(BmpFileFromDib(dib));
    return content.bmp;
}
} // namespace

// Names that differ only in ASCII case share one id, and the spelling registered first is the one
// kept. An empty name gets 0.
UINT RegisterFormat(const std::string& name)
{
    if (name.empty())
        return 0;
    // Held over search and insert together, so two threads that register the same name can't
    // create two ids.
    std::lock_guard<std::mutex> lock(g_formatLock);
    const std::string key = LowerAscii(name);
    for (const auto& [id, known] : FormatNames())
        if (LowerAscii(known) == key)
            return id;
    // Ids count up from 0xC000 by the size of the map: the first is 0xC000, the second 0xC001.
    // They stay unique only as long as no entry is removed.
    const UINT id = 0xC000 + static_cast<UINT>(FormatNames().size());
    FormatNames().emplace(id, name);
    return id;
}

// Returns a copy, which stays valid after the lock is released.
std::optional<std::string> FormatName(UINT format)
{
    std::lock_guard<std::mutex> lock(g_formatLock);
    const auto it = FormatNames().find(format);
    if (it == FormatNames().end())
        return std::nullopt;
    return it->second;
}

bool IsKnownFormat(UINT format)
{
    return format == CF_TEXT || format == CF_DIB || FormatName(format).has_value();
}

// m_data points into m_own and not into the parameter, which has been moved from. This needs m_own
// to be declared before m_data and m_size.
FormatBytes::FormatBytes(Bytes bytes) : m_own(std::move(bytes)), m_data(m_own.data()), m_size(m_own.size()) {}

// Takes over a block that the caller has already locked; the destructor gives back that lock and
// then the memory, so the caller must do neither.
FormatBytes::FormatBytes(HGLOBAL block, const uint8_t* data, size_t size)
    : m_block(block), m_data(data), m_size(size)
{
}

FormatBytes::~FormatBytes()
{
    if (m_block)
    {
        GlobalUnlock(m_block);
        GlobalFree(m_block);
    }
}

// Without a zero, all the bytes are returned.
Bytes UpToZero(std::span<const uint8_t> bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    return Bytes(bytes.begin(), end);
}

Bytes WithZero(Bytes bytes)
{
    bytes.push_back(0);
    return bytes;
}

Bytes Utf8FromLatin1(const Bytes& latin1)
{
    // Latin-1 values equal Unicode code points, and unsigned bytes widen without a sign: 0xE9
    // becomes U+00E9 and then C3 A9 in UTF-8.
    std::wstring wide(latin1.begin(), latin1.end());
    const std::string utf8 = snap::Utf8FromWide(wide);
    return Bytes(utf8.begin(), utf8.end());
}

std::optional<Bytes> DibFromEncoded(const Bytes& encoded, DWORD type)
{
    CxImage image;
    // The size is tested before the cast to DWORD, which would otherwise cut it short.
    if (encoded.empty() || encoded.size() > 0xFFFFFFFFu ||
        !image.Decode(encoded.data(), static_cast<DWORD>(encoded.size()), type))
        return std::nullopt;
    const auto* dib = static_cast<const uint8_t*>(image.GetDIB());
    // Copied out because the DIB belongs to the image, which ends with this function.
    return Bytes(dib, dib + image.GetSize());
}

void GrowingBytes::Append(const uint8_t* data, size_t size)
{
    std::lock_guard lock(m_lock);
    m_bytes->insert(m_bytes->end(), data, data + size);
}

void GrowingBytes::End(bool failed)
{
    // Both flags change under one lock, so Piece can't report an end without its outcome.
    std::lock_guard lock(m_lock);
    m_ended = true;
    m_failed = failed;
}

// Copies the bytes, since a later Append may move the buffer. With 30 bytes made, offset 10 and
// size 100 give 20 bytes, and offset 50 gives none. An empty piece means "not yet" while ended is
// false.
Bytes GrowingBytes::Piece(size_t offset, size_t size, bool& ended, bool& failed) const
{
    std::lock_guard lock(m_lock);
    ended = m_ended;
    failed = m_failed;
    const size_t from = std::min(offset, m_bytes->size());
    // Comparing with what remains, instead of adding offset and size, avoids overflow for a huge
    // size.
    const size_t to = from + std::min(size, m_bytes->size() - from);
    return Bytes(m_bytes->begin() + static_cast<std::ptrdiff_t>(from),
                 m_bytes->begin() + static_cast<std::ptrdiff_t>(to));
}

size_t GrowingBytes::Made() const
{
    std::lock_guard lock(m_lock);
    return m_bytes->size();
}

SharedBytes GrowingBytes::Whole() const
{
    std::lock_guard lock(m_lock);
    // Hands out the buffer itself, without a copy. That holds only if nothing is appended after
    // End.
    return m_ended && !m_failed ? m_bytes : nullptr;
}

void StartPngEncoding(const std::shared_ptr<Content>& content, std::function<void()> grew)
{
    const auto dib = content->formats.find(CF_DIB);
    // A valid pngMade means that encoding has begun or finished, so a second call for the same set
    // does nothing.
    if (dib == content->formats.end() || content->pngMade.valid())
        return;
    auto promise = std::make_shared<std::promise<SharedBytes>>();
    auto growing = std::make_shared<GrowingBytes>();
    content->pngMade = promise->get_future().share();
    content->pngGrowing = growing;
    // The thread is detached and source only points into the set's DIB, so the captured content is
    // what keeps those bytes alive. The CF_DIB entry must stay in place until the encoder is done.
    std::thread(
        [promise, growing, content, source = dib->second->View(), grew = std::move(grew)]
        {
            // The common kind of DIB is read where the set holds it (the image only reads
            // it, and the set outlives the thread); others are copied by the raster kit.
            CxImage image;
            const bool read =
                image.CreateOverDib(CxImageMemory{const_cast<uint8_t*>(source.data()), source.size(), {}}) ||
                image.CreateFromDIB(source.data(), source.size());
            GrowingFile file(*growing, grew);
            const bool ok = read && image.Encode(&file, CXIMAGE_FORMAT_PNG);
            // End comes first because Whole gives null until then. A DIB that couldn't be read
            // skips Encode and ends as failed, so the future yields null.
            growing->End(!ok);
            promise->set_value(growing->Whole());
            // A last call after the result is set, so that a listener waiting for more bytes
            // learns that none will come.
            if (grew)
                grew();
        })
        .detach();
}

// False both before encoding was started and after it finished, in success or failure. The zero
// wait only looks and never blocks.
bool PngPending(const Content& content)
{
    return content.pngMade.valid() &&
           content.pngMade.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

std::vector<std::string> TargetNames(const Content& content)
{
    std::vector<std::string> targets;
    for (const auto& [format, bytes] : content.formats)
    {
        if (format == CF_TEXT)
            targets.insert(targets.end(),
                           {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "TEXT", "STRING"});
        else if (format == CF_DIB)
            targets.insert(targets.end(), {"image/png", "image/bmp"});
        else if (const std::optional<std::string> name = FormatName(format))
        {
            // An HTML block is offered twice: whole under its own name, and as the bare fragment
            // under "text/html". Produce tells the two apart by the target.
            targets.push_back(*name);
            if (*name == kHtmlFormat)
                targets.push_back("text/html");
        }
    }
    return targets;
}

// Null means that the set can't serve the target. The type reported back equals the target except
// for "TEXT".
SharedBytes Produce(Content& content, const std::string& target, std::string& type)
{
    type = target;
    auto text = [&]() -> const FormatBytes*
    {
        const auto it = content.formats.find(CF_TEXT);
        return it == content.formats.end() ? nullptr : it->second.get();
    };
    if (target == "UTF8_STRING" || target == "text/plain;charset=utf-8" || target == "text/plain" ||
        target == "TEXT")
    {
        // "TEXT" leaves the encoding to the owner, so the answer has to name the one it used.
        if (target == "TEXT")
            type = "UTF8_STRING";
        const FormatBytes* t = text();
        return t ? std::make_shared<Bytes>(UpToZero(t->View())) : nullptr;
    }
    if (target == "STRING")
    {
        const FormatBytes* t = text();
        return t ? std::make_shared<Bytes>(Latin1FromUtf8(UpToZero(t->View()))) : nullptr;
    }
    if (target == "image/png" || target == "image/bmp")
    {
        if (!content.formats.count(CF_DIB))
            return nullptr;
        if (target == "image/bmp")
            return EncodedBmp(content);
        // get() blocks until the encoder thread has finished; PngPending tells beforehand whether
        // it would. If encoding was never started, the answer is null.
        return content.pngMade.valid() ? content.pngMade.get() : nullptr;
    }
    for (const auto& [format, shared] : content.formats)
    {
        const std::optional<std::string> name = FormatName(format);
        if (!name)
            continue;
        const std::span<const uint8_t> bytes = shared->View();
        if (target == *name)
        {
            // One final zero is dropped and no more: "ab", 0, 0 is sent as "ab", 0. Names must
            // match exactly here, including case.
            if (!bytes.empty() && bytes.back() == 0)
                return std::make_shared<Bytes>(bytes.begin(), bytes.end() - 1);
            return std::make_shared<Bytes>(bytes.begin(), bytes.end());
        }
        if (*name == kHtmlFormat && target == "text/html")
        {
            // A block without usable offsets gives null, not the whole block with its header.
            std::optional<Bytes> fragment = HtmlFragment(bytes);
            return fragment ? std::make_shared<Bytes>(std::move(*fragment)) : nullptr;
        }
    }
    return nullptr;
}
} // namespace snap::clipboard
