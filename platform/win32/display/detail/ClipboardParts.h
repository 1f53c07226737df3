// What the clipboard's files share (Clipboard.h says what the clipboard does): a set of
// formats and its targets (ClipboardTargets.cpp), the selection owner (ClipboardOwner_x11.cpp),
// the reader of what other programs hold (ClipboardReader_x11.cpp) and the keeper process
// (ClipboardKeeper_posix.cpp). Only those files and the Win32 calls (Clipboard.cpp) include it.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace snap::clipboard
{
using Bytes = std::vector<uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;

// How long a peer (an owner we ask, a manager, the keeper) gets to answer.
constexpr auto kPeerWait = std::chrono::seconds(5);
// What another program may hand us, at most.
constexpr size_t kMaxIncoming = size_t{512} << 20;
constexpr const char* kHtmlFormat = "HTML Format";

// ---- formats (ClipboardTargets.cpp) ----------------------------------------------------

// 0xC000 and up, the same number for the same name compared without case; 0 for "".
UINT RegisterFormat(const std::string& name);
std::optional<std::string> FormatName(UINT format);
bool IsKnownFormat(UINT format);

// Up to the first zero byte: X transfers carry their length.
Bytes UpToZero(std::span<const uint8_t> bytes);
Bytes WithZero(Bytes bytes);
Bytes Utf8FromLatin1(const Bytes& latin1);
// The packed DIB of an encoded picture (BMP file, PNG) as the raster kit reads it.
std::optional<Bytes> DibFromEncoded(const Bytes& encoded, DWORD type);

// The bytes of one format as they were put, never changed afterwards: the block that
// SetClipboardData took (freed with them), or bytes of our own (the keeper's stream).
class FormatBytes
{
public:
    explicit FormatBytes(Bytes bytes);
    // Takes a block whose bytes are locked at data (GlobalLock).
    FormatBytes(HGLOBAL block, const uint8_t* data, size_t size);
    ~FormatBytes();
    FormatBytes(const FormatBytes&) = delete;
    FormatBytes& operator=(const FormatBytes&) = delete;

    std::span<const uint8_t> View() const { return {m_data, m_size}; }

private:
    Bytes m_own;
    HGLOBAL m_block = nullptr;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};
using SharedFormat = std::shared_ptr<const FormatBytes>;

// A PNG as its encoder writes it, front to back: any thread may read the part made so far
// while the encoder's thread appends, so that a paste can be sent in pieces before the end.
class GrowingBytes
{
public:
    void Append(const uint8_t* data, size_t size);
    // No more bytes come; failed: the bytes made are not a whole PNG.
    void End(bool failed);
    // Up to size of the bytes made from offset on. ended: nothing comes after those; failed:
    // the encoding broke off, so what was made must not be given as the whole.
    Bytes Piece(size_t offset, size_t size, bool& ended, bool& failed) const;
    size_t Made() const;
    // The bytes once ended without failure (never changed from then on), else null.
    SharedBytes Whole() const;

private:
    mutable std::mutex m_lock;
    std::shared_ptr<Bytes> m_bytes = std::make_shared<Bytes>();
    bool m_ended = false;
    bool m_failed = false;
};

// What was put: the formats' bytes as the program set them, shared by every set that holds
// them (an open clipboard starts from the owned set without copying it). The PNG of a DIB
// is made once by a thread of its own (pngMade, pngGrowing, StartPngEncoding), or came made
// (the keeper's stream); the BMP by the owner's thread alone, when first asked for.
struct Content
{
    std::map<UINT, SharedFormat> formats;
    SharedBytes bmp;
    std::shared_future<SharedBytes> pngMade;
    // The same bytes while they are being made; null when the PNG came made.
    std::shared_ptr<const GrowingBytes> pngGrowing;
};

// The set's PNG encoded off the caller's thread, which holds the set until it is done: its
// formats do not change once it is taken, so the DIB is read where it is. grew is called on
// that thread whenever more bytes, and once the end (or the failure), are there. Nothing
// when the set holds no DIB or its PNG is on its way already.
void StartPngEncoding(const std::shared_ptr<Content>& content, std::function<void()> grew);
// Whether a request for the set's PNG now would wait for the encoding.
bool PngPending(const Content& content);

// The targets that a set offers, by name (TEXT goes out as UTF8_STRING), besides TARGETS,
// TIMESTAMP and MULTIPLE.
std::vector<std::string> TargetNames(const Content& content);
// The bytes of a target and the name of their type, or null when the set cannot give it.
// The owner's thread only: it keeps what it makes in the set. "image/png" waits for the
// encoding (PngPending).
SharedBytes Produce(Content& content, const std::string& target, std::string& type);

// ---- the selection owner (ClipboardOwner_x11.cpp) --------------------------------------

// False without an X server (the owner's connection could not be made).
bool OwnerAvailable();
// Takes the selection for content, then starts its PNG (StartPngEncoding); false when the
// server did not give it. A request for a PNG that is not made yet is answered once it is,
// or, as soon as more than one piece of it is made, with an INCR transfer that sends the
// pieces as they are made; the owner goes on serving everything else meanwhile.
bool OwnSelection(std::shared_ptr<Content> content);
// The set this process holds, or null when another program holds the clipboard.
std::shared_ptr<Content> OwnedContent();
// Hands what is owned to a clipboard manager, else to the keeper (StartKeeper).
void HandOverOwned();
// Keeper mode: until the selection is taken away (0) or the server goes (2).
int ServeUntilCleared();

// ---- what other programs hold (ClipboardReader_x11.cpp) --------------------------------

// A format from the program that holds the clipboard, in this layer's form.
std::optional<Bytes> ReadForeign(UINT format);
// Whether the program that holds the clipboard offers a target for the format.
bool ForeignOffers(UINT format);

// ---- the keeper process (ClipboardKeeper_posix.cpp, ClipboardHandOver.cpp) -------------

// The hand-over stream: "SNAPCLIP1", then per format its name (a registered name, or "#"
// and the number of a standard format) and its bytes, each after its length (4 and 8
// bytes, little-endian); the DIB's PNG, when it is made, is the entry "#png", so that the
// keeper does not encode it again.
Bytes WriteHandOver(const Content& content);
// The set that the stream holds; null on any fault (a name of 0 or over 256 bytes, a
// standard format other than text and DIB, a length past the end).
std::shared_ptr<Content> ReadHandOver(const Bytes& in);

// Starts the keeper with set and waits until it holds the selection, calling pump
// meanwhile so that the owner goes on serving until then.
bool StartKeeper(const Content& set, const std::function<void()>& pump);
} // namespace snap::clipboard
