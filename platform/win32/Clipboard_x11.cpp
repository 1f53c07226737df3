/*
 * Gives the program the Win32 clipboard calls on top of X11 selections. A session opened by
 * OpenClipboard edits a private set of formats; CloseClipboard passes a changed set to the
 * Service, whose one thread owns the CLIPBOARD selection and answers other programs from it. While
 * another program holds the selection, reads go through a short-lived Reader connection instead.
 * At exit the set goes to a clipboard manager or else to a keeper process, and RunKeeper is the
 * keeper's side of that. Other threads reach the service thread through queued commands, while the
 * session has a lock of its own.
 */
#include "platform/win32/Clipboard.h"

#include "platform/cximage/CxImage.h"
#include "platform/win32/TextConv.h"
#include "platform/win32/detail/ClipboardService.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
using Bytes = std::vector<uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;
using Clock = std::chrono::steady_clock;

// Limits each single wait for another program or the server, not a whole exchange: a long INCR
// read may last longer as long as each piece arrives within it.
constexpr auto kPeerWait = std::chrono::seconds(5);
// Larger answers go in pieces of this size (INCR), which every client can take.
constexpr size_t kChunk = 256 * 1024;
// What another program may hand us, at most.
constexpr size_t kMaxIncoming = size_t{512} << 20;
constexpr const char* kHtmlFormat = "HTML Format";

// ---- formats ---------------------------------------------------------------------------

std::mutex g_formatLock;
// Held in a function so that it exists at its first use. Callers hold g_formatLock.
std::map<UINT, std::string>& FormatNames()
{
    static std::map<UINT, std::string> names;
    return names;
}

// Changes A to Z only; the bytes of other UTF-8 characters stay as they are, so names that differ
// in the case of an accented letter count as different.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Names are matched without regard to ASCII case, so "html format" gets the id of "HTML Format",
// and the spelling registered first is kept. Ids count up from 0xC000: the first name gets 0xC000,
// the second 0xC001. They depend on the order of registration in this process, which is why the
// hand-over stream carries names. An empty name gives 0.
UINT RegisterFormat(const std::string& name)
{
    if (name.empty())
        return 0;
    std::lock_guard<std::mutex> lock(g_formatLock);
    const std::string key = LowerAscii(name);
    for (const auto& [id, known] : FormatNames())
        if (LowerAscii(known) == key)
            return id;
    // The size of the map is a free number only because names are never removed from it. The lock
    // spans search and insertion, so two threads cannot take the same id.
    const UINT id = 0xC000 + static_cast<UINT>(FormatNames().size());
    FormatNames().emplace(id, name);
    return id;
}

// Returns a copy, since a reference into the map would be used after the lock is gone. The
// standard formats have no entry and give nothing.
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

// Up to the first zero byte: X transfers carry their length.
Bytes UpToZero(const Bytes& bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    return Bytes(bytes.begin(), end);
}

Bytes WithZero(Bytes bytes)
{
    bytes.push_back(0);
    return bytes;
}

// Characters from 0x100 up have no Latin-1 byte and become '?': "é€" gives E9 3F.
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

// Each Latin-1 byte is its own code point, so widening byte by byte is the whole decoding: E9
// becomes U+00E9 and goes out as C3 A9.
Bytes Utf8FromLatin1(const Bytes& latin1)
{
    std::wstring wide(latin1.begin(), latin1.end());
    const std::string utf8 = snap::Utf8FromWide(wide);
    return Bytes(utf8.begin(), utf8.end());
}

// The eight-digit offset after "name:" in the header of an "HTML Format" block; -1 when
// there is none.
long HtmlOffset(const Bytes& block, const char* name)
{
    // Only the first 400 bytes are searched: the header stands at the front, and the page after it
    // may be large or contain the same words.
    const std::string text(block.begin(),
                           block.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(block.size(), 400)));
    const size_t at = text.find(name);
    if (at == std::string::npos)
        return -1;
    size_t i = at + std::strlen(name);
    long value = 0;
    int digits = 0;
    // Reads up to ten digits and stops at the first other character: "StartFragment:00000131"
    // gives 131. The digit count tells an offset of 0 from a missing number.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 10)
    {
        value = value * 10 + (text[i++] - '0');
        ++digits;
    }
    return digits ? value : -1;
}

std::optional<Bytes> HtmlFragment(const Bytes& block)
{
    const long start = HtmlOffset(block, "StartFragment:");
    const long end = HtmlOffset(block, "EndFragment:");
    // The offsets count bytes from the start of the block, and the end is exclusive. A missing end
    // is -1 and so falls under end < start; a block that is shorter than its header claims is
    // refused as well.
    if (start < 0 || end < start || static_cast<size_t>(end) > block.size())
        return std::nullopt;
    return Bytes(block.begin() + start, block.begin() + end);
}

// The caller makes sure that at + 4 does not pass the end of the vector.
uint32_t Le32(const Bytes& bytes, size_t at)
{
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

// The DIB as it was put, after a BITMAPFILEHEADER; the DIB has been read by the raster kit
// already, so its header is whole.
Bytes BmpFileFromDib(const Bytes& dib)
{
    const uint32_t headerSize = Le32(dib, 0);
    const uint32_t bpp = uint32_t{dib[14]} | uint32_t{dib[15]} << 8;
    const uint32_t compression = Le32(dib, 16);
    // Zero colours means a full palette for depths up to 8 bits: at 8 bits that is 256 entries.
    // Above 8 bits zero stays zero, as there is no palette to skip.
    uint32_t colours = Le32(dib, 32);
    if (colours == 0 && bpp <= 8)
        colours = 1u << bpp;
    // A 40-byte header with bit fields is followed by three 4-byte masks that its size does not
    // count. Larger headers hold the masks themselves.
    const uint32_t masks = headerSize == 40 && compression == 3 ? 12 : 0;
    // Where the pixels start in the file: the 14-byte file header, then header, masks and palette.
    // A 24-bit DIB with a 40-byte header gives 54, an 8-bit one with a full palette 14 + 40 + 1024
    // = 1078. The sums are done in 64 bits and capped at the field's 32 when they are written.
    const uint64_t bitsOffset = 14 + uint64_t{headerSize} + masks + uint64_t{colours} * 4;
    const uint64_t fileSize = 14 + uint64_t{dib.size()};
    Bytes out{'B', 'M'};
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(std::min<uint64_t>(fileSize, 0xFFFFFFFFu) >> (8 * i)));
    // The two reserved 16-bit fields of the file header.
    out.insert(out.end(), 4, 0);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(std::min<uint64_t>(bitsOffset, 0xFFFFFFFFu) >> (8 * i)));
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

// ---- one set of formats ----------------------------------------------------------------

// What was put: the formats' bytes as the program set them. The PNG of a DIB is made once
// by a thread of its own (pngMade, StartPngEncoding); the BMP by the service thread alone,
// when first asked for.
struct Content
{
    std::map<UINT, Bytes> formats;
    // Filled by EncodedImage when pngMade is not valid, as in a set that Parse has built.
    SharedBytes png;
    SharedBytes bmp;
    // Not valid when the set has no DIB. A valid one yields null when the encoding failed.
    std::shared_future<SharedBytes> pngMade;
};

// The set's PNG encoded off the caller's thread, which holds the set until it is done: its
// formats do not change once it is taken, so the DIB is read where it is.
void StartPngEncoding(const std::shared_ptr<Content>& content)
{
    const auto dib = content->formats.find(CF_DIB);
    if (dib == content->formats.end())
        return;
    // The promise is shared because the thread's function and this one both need it. The future is
    // stored before the thread starts, so whoever receives the set afterwards finds it in place.
    auto made = std::make_shared<std::promise<SharedBytes>>();
    content->pngMade = made->get_future().share();
    // The pointer to the DIB stays good since content is captured as well and a map does not move
    // its entries. Replacing or erasing the CF_DIB entry while this runs would break that.
    std::thread(
        [made, content, source = &dib->second]
        {
            CxImage image;
            auto encoded = std::make_shared<Bytes>();
            const bool ok = image.CreateFromDIB(source->data(), source->size()) &&
                            image.Encode(*encoded, CXIMAGE_FORMAT_PNG);
            made->set_value(ok ? SharedBytes(encoded) : nullptr);
        })
        .detach();
}

// ---- the service -----------------------------------------------------------------------

class Service
{
public:
    // The process's one service, or null without an X server.
    static Service* Get()
    {
        // Built on the first call, with later callers waiting for that to finish. A failure is
        // remembered too: once null, it is null for the rest of the process.
        static Service* service = []() -> Service*
        {
            auto made = std::make_unique<Service>();
            if (!made->Start())
                return nullptr;
            return made.release(); // lives as long as the process; its thread ends with it
        }();
        return service;
    }

    ~Service()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // Takes the selection for content; false when the server did not give it.
    bool Own(std::shared_ptr<Content> content)
    {
        return Run<bool>([this, content]() { return TakeSelection(content); });
    }

    // The set this process holds, or null when another program holds the clipboard.
    std::shared_ptr<Content> Owned()
    {
        std::lock_guard<std::mutex> lock(m_ownedLock);
        return m_owned;
    }

    // The first look avoids a trip to the service thread when there is nothing to hand over. The
    // second is needed because the selection may be lost before the command runs.
    void HandOver()
    {
        if (!Owned())
            return;
        Run<bool>(
            [this]()
            {
                if (!m_owned)
                    return true;
                if (!SaveToManager())
                    StartKeeper();
                return true;
            });
    }

    // Keeper mode: until the selection is taken away (0) or the server goes (2).
    int ServeUntilCleared()
    {
        std::unique_lock<std::mutex> lock(m_ownedLock);
        m_clearedCv.wait(lock, [this]() { return !m_owned || m_broken; });
        return m_broken ? 2 : 0;
    }

    // The thread is started last, after every step that can fail. Get destroys the object on
    // failure, and a thread already running would be left with a dead pointer.
    bool Start()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (!m_connection || xcb_connection_has_error(m_connection))
            return false;
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
        if (!screen)
            return false;
        m_window = xcb_generate_id(m_connection);
        // Property changes on our own window are the events that ServerTime waits for. The window
        // is never mapped and serves only as the address for selections.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        // The server states its limit in units of 4 bytes; the 64 bytes taken off leave room for
        // the request's own header. A limit of 65535 units gives 65535 * 4 - 64 = 262076, slightly
        // under kChunk, and the smaller value wins.
        m_maxChunk = std::min<size_t>(kChunk, size_t{xcb_get_maximum_request_length(m_connection)} * 4 - 64);
        // Each name passed to A must be in this list. Interning takes a round trip to the server,
        // so it is done once here.
        for (const char* name : {"CLIPBOARD",
                                 "TARGETS",
                                 "TIMESTAMP",
                                 "MULTIPLE",
                                 "INCR",
                                 "ATOM_PAIR",
                                 "UTF8_STRING",
                                 "text/plain;charset=utf-8",
                                 "text/plain",
                                 "TEXT",
                                 "STRING",
                                 "image/png",
                                 "image/bmp",
                                 "text/html",
                                 "CLIPBOARD_MANAGER",
                                 "SAVE_TARGETS",
                                 "SNAP_CLIPBOARD_TIME",
                                 "SNAP_CLIPBOARD_SAVE",
                                 "INTEGER",
                                 "ATOM"})
            m_atoms[name] = Intern(name);
        xcb_flush(m_connection);
        // Non-blocking at both ends: the drain in Loop has to stop when the pipe is empty, and a
        // writer must not hang when it is full.
        if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        std::thread([this]() { Loop(); }).detach();
        return true;
    }

private:
    // One INCR answer under way. It shares ownership of its bytes, so it can finish after the
    // selection is lost or the set replaced. last is the time of the latest step, by which Loop
    // drops transfers that have stalled.
    struct Transfer
    {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        SharedBytes data;
        size_t offset = 0;
        Clock::time_point last;
    };

    // Runs work on the service thread and waits for its result. It must not be called from that
    // thread, which would then wait for itself. The task is held by shared_ptr because
    // std::function needs something it can copy, and a packaged_task cannot be copied.
    template <typename T> T Run(std::function<T()> work)
    {
        auto task = std::make_shared<std::packaged_task<T()>>(std::move(work));
        std::future<T> result = task->get_future();
        {
            std::lock_guard<std::mutex> lock(m_commandLock);
            m_commands.emplace_back([task]() { (*task)(); });
        }
        // Written after the command is queued, so the woken thread finds it. A write that fails on
        // a full pipe does no harm: the bytes already there wake the thread just as well.
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(m_wake[1], &byte, 1);
        return result.get();
    }

    xcb_atom_t Intern(const std::string& name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        // Replies from xcb are malloc'd and belong to the caller; free takes null when there was
        // none.
        free(reply);
        return atom;
    }

    // For names interned in Start. Any other name would be entered here with atom 0, and AtomOf
    // would later find that 0 too. m_atoms has no lock: after Start it is used on the service
    // thread alone.
    xcb_atom_t A(const char* name) { return m_atoms[name]; }

    // The targets of a set and how each is made; TEXT goes out as UTF8_STRING.
    std::vector<xcb_atom_t> DataTargets(const Content& content)
    {
        std::vector<xcb_atom_t> targets;
        for (const auto& [format, bytes] : content.formats)
        {
            if (format == CF_TEXT)
                for (const char* name :
                     {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "TEXT", "STRING"})
                    targets.push_back(A(name));
            else if (format == CF_DIB)
            {
                targets.push_back(A("image/png"));
                targets.push_back(A("image/bmp"));
            }
            else if (const std::optional<std::string> name = FormatName(format))
            {
                targets.push_back(AtomOf(*name));
                if (*name == kHtmlFormat)
                    targets.push_back(A("text/html"));
            }
        }
        return targets;
    }

    // For names that come from registered formats: asks the server the first time and remembers
    // the answer.
    xcb_atom_t AtomOf(const std::string& name)
    {
        const auto it = m_atoms.find(name);
        if (it != m_atoms.end())
            return it->second;
        return m_atoms[name] = Intern(name);
    }

    // Each encoding is made once and kept with the set. For a PNG still being made by
    // StartPngEncoding, get() holds the service thread until it is done, and a failed one gives
    // null. The CXIMAGE_FORMAT_BMP case wraps the original DIB rather than encoding the image that
    // was read.
    SharedBytes EncodedImage(Content& content, DWORD type)
    {
        if (type == CXIMAGE_FORMAT_PNG && content.pngMade.valid())
            return content.pngMade.get();
        SharedBytes& kept = type == CXIMAGE_FORMAT_PNG ? content.png : content.bmp;
        if (kept)
            return kept;
        const Bytes& dib = content.formats[CF_DIB];
        // Read first either way: a DIB that the raster kit refuses is given to nobody.
        CxImage image;
        if (!image.CreateFromDIB(dib.data(), dib.size()))
            return nullptr;
        auto encoded = std::make_shared<Bytes>();
        if (type == CXIMAGE_FORMAT_BMP)
            *encoded = BmpFileFromDib(dib);
        else if (!image.Encode(*encoded, type))
            return nullptr;
        kept = encoded;
        return kept;
    }

    // The bytes of a target and their type, or null when the set cannot give it.
    SharedBytes Produce(Content& content, xcb_atom_t target, xcb_atom_t& type)
    {
        type = target;
        auto text = [&]() -> const Bytes*
        {
            const auto it = content.formats.find(CF_TEXT);
            return it == content.formats.end() ? nullptr : &it->second;
        };
        if (target == A("UTF8_STRING") || target == A("text/plain;charset=utf-8") ||
            target == A("text/plain") || target == A("TEXT"))
        {
            if (target == A("TEXT"))
                type = A("UTF8_STRING");
            const Bytes* t = text();
            return t ? std::make_shared<Bytes>(UpToZero(*t)) : nullptr;
        }
        if (target == A("STRING"))
        {
            const Bytes* t = text();
            // X defines STRING as Latin-1, so the UTF-8 text is converted and may lose characters
            // on the way.
            return t ? std::make_shared<Bytes>(Latin1FromUtf8(UpToZero(*t))) : nullptr;
        }
        if (target == A("image/png") || target == A("image/bmp"))
        {
            if (!content.formats.count(CF_DIB))
                return nullptr;
            return EncodedImage(content, target == A("image/png") ? CXIMAGE_FORMAT_PNG : CXIMAGE_FORMAT_BMP);
        }
        for (const auto& [format, bytes] : content.formats)
        {
            const std::optional<std::string> name = FormatName(format);
            if (!name)
                continue;
            if (target == AtomOf(*name))
            {
                // Drops a single closing zero, which belongs to the Win32 side; zeros inside the
                // data stay. This applies to each registered format, as only its name is known
                // here.
                if (!bytes.empty() && bytes.back() == 0)
                    return std::make_shared<Bytes>(bytes.begin(), bytes.end() - 1);
                return std::make_shared<Bytes>(bytes);
            }
            // text/html clients expect markup without the Win32 offset header, so they get the
            // part between the fragment marks. A block with bad offsets is refused, not sent
            // whole.
            if (*name == kHtmlFormat && target == A("text/html"))
            {
                std::optional<Bytes> fragment = HtmlFragment(bytes);
                return fragment ? std::make_shared<Bytes>(std::move(*fragment)) : nullptr;
            }
        }
        return nullptr;
    }

    // Data of up to m_maxChunk bytes goes out in one property. Larger data is only announced here:
    // the property gets type INCR and the size, and OnPropertyDeleted sends the pieces as the
    // requestor deletes the property.
    void Send(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, const SharedBytes& data)
    {
        if (data->size() <= m_maxChunk)
        {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                                static_cast<uint32_t>(data->size()), data->data());
            return;
        }
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // The requestor's window must report property changes to us before the INCR value is
        // written, or its first deletion could be missed and the transfer would never start.
        xcb_change_window_attributes(m_connection, requestor, XCB_CW_EVENT_MASK, &events);
        const uint32_t size = static_cast<uint32_t>(std::min<size_t>(data->size(), 0xFFFFFFFFu));
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, A("INCR"), 32, 1,
                            &size);
        m_transfers.push_back(Transfer{requestor, property, type, data, 0, Clock::now()});
    }

    // Writes one target into the requestor's property; false means that nothing was written.
    // m_owned must be set, which OnRequest checks before it comes here. MULTIPLE is listed among
    // the targets but handled by the callers.
    bool Convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property)
    {
        if (target == A("TARGETS"))
        {
            std::vector<xcb_atom_t> targets{A("TARGETS"), A("TIMESTAMP"), A("MULTIPLE")};
            const std::vector<xcb_atom_t> data = DataTargets(*m_owned);
            targets.insert(targets.end(), data.begin(), data.end());
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                                static_cast<uint32_t>(targets.size()), targets.data());
            return true;
        }
        if (target == A("TIMESTAMP"))
        {
            // The time at which the selection was taken, so that a client can tell one ownership
            // from another.
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER,
                                32, 1, &m_ownTime);
            return true;
        }
        xcb_atom_t type = XCB_ATOM_NONE;
        const SharedBytes data = Produce(*m_owned, target, type);
        if (!data)
            return false;
        Send(requestor, property, type, data);
        return true;
    }

    void OnRequest(const xcb_selection_request_event_t& e)
    {
        // Clients older than ICCCM 2 give no property: the target names it.
        const xcb_atom_t property = e.property == XCB_ATOM_NONE ? e.target : e.property;
        bool done = false;
        // A request dated before m_ownTime was meant for an earlier owner and is refused;
        // XCB_CURRENT_TIME carries no date and passes. m_owned is read without its lock here
        // because only this thread changes it.
        if (e.selection == A("CLIPBOARD") && m_owned && (e.time == XCB_CURRENT_TIME || e.time >= m_ownTime))
        {
            if (e.target == A("MULTIPLE"))
                done = ConvertMultiple(e.requestor, property);
            else
                done = Convert(e.requestor, e.target, property);
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = e.time;
        notify.requestor = e.requestor;
        notify.selection = e.selection;
        notify.target = e.target;
        notify.property = done ? property : xcb_atom_t{XCB_ATOM_NONE};
        xcb_send_event(m_connection, 0, e.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(m_connection);
    }

    // MULTIPLE: the property holds (target, property) pairs; a pair that cannot be served
    // gets None as its property.
    bool ConvertMultiple(xcb_window_t requestor, xcb_atom_t property)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
            nullptr);
        if (!reply || reply->format != 32)
        {
            free(reply);
            return false;
        }
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The value length is in bytes, and an atom takes four.
        std::vector<xcb_atom_t> pairs(values, values + xcb_get_property_value_length(reply) / 4);
        const xcb_atom_t type = reply->type;
        free(reply);
        // A MULTIPLE inside a MULTIPLE is refused. The bound i + 1 leaves out a last atom without
        // a partner, which goes back unchanged. The whole list is then written back, so the client
        // can see which pairs became None.
        for (size_t i = 0; i + 1 < pairs.size(); i += 2)
            if (pairs[i] == A("MULTIPLE") || !Convert(requestor, pairs[i], pairs[i + 1]))
                pairs[i + 1] = XCB_ATOM_NONE;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, type, 32,
                            static_cast<uint32_t>(pairs.size()), pairs.data());
        return true;
    }

    // The deletion is the requestor's sign that it has read the last value, and the first one
    // answers the INCR announcement. With pieces of 256 KiB, 600 KiB go out as 256, 256 and 88
    // KiB, and the next deletion gets the empty piece. Deletions that match no transfer are
    // ignored.
    void OnPropertyDeleted(xcb_window_t window, xcb_atom_t property)
    {
        for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it)
        {
            if (it->requestor != window || it->property != property)
                continue;
            const size_t left = it->data->size() - it->offset;
            const size_t piece = std::min(left, m_maxChunk);
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property, it->type, 8,
                                static_cast<uint32_t>(piece), it->data->data() + it->offset);
            it->offset += piece;
            it->last = Clock::now();
            // The empty piece that ends the transfer has just been written.
            if (piece == 0)
                m_transfers.erase(it);
            xcb_flush(m_connection);
            return;
        }
    }

    // Drops the set and wakes ServeUntilCleared. Transfers already started go on with their own
    // share of the data.
    void Lost()
    {
        std::lock_guard<std::mutex> lock(m_ownedLock);
        m_owned.reset();
        m_clearedCv.notify_all();
    }

    // One X event; true when it was the one awaited by wanted.
    bool Dispatch(xcb_generic_event_t* event, const std::function<bool(xcb_generic_event_t*)>& wanted)
    {
        // The top bit marks events sent by another client with SendEvent, as SelectionNotify is;
        // it has to go before the kinds are compared.
        const uint8_t kind = event->response_type & 0x7F;
        // wanted sees the event first, and one that it accepts gets no further handling. The
        // caller keeps ownership of the event and frees it.
        if (wanted && wanted(event))
            return true;
        switch (kind)
        {
        case 0:
        {
            // A requestor that went away during a transfer: drop what was meant for it.
            const auto* error = reinterpret_cast<xcb_generic_error_t*>(event);
            // In an error about a window, resource_id is that window, so all its transfers go at
            // once. Errors about other things match no requestor.
            std::erase_if(m_transfers, [&](const Transfer& t) { return t.requestor == error->resource_id; });
            break;
        }
        case XCB_SELECTION_REQUEST:
            OnRequest(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            break;
        case XCB_SELECTION_CLEAR:
        {
            const auto* clear = reinterpret_cast<xcb_selection_clear_event_t*>(event);
            // A clear dated before our latest taking of the selection belongs to an earlier
            // ownership and must not drop the new set.
            if (clear->selection == A("CLIPBOARD") && clear->time >= m_ownTime)
                Lost();
            break;
        }
        case XCB_PROPERTY_NOTIFY:
        {
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (notify->state == XCB_PROPERTY_DELETE)
                OnPropertyDeleted(notify->window, notify->atom);
            break;
        }
        default:
            break;
        }
        return false;
    }

    // Handles events until wanted says yes (true) or the wait ends (false).
    bool WaitFor(const std::function<bool(xcb_generic_event_t*)>& wanted, Clock::duration wait)
    {
        const Clock::time_point until = Clock::now() + wait;
        for (;;)
        {
            // The queue is emptied before poll, because xcb may have read events already while it
            // waited for a reply. The socket would show nothing for those, and poll would sleep
            // with them at hand.
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            {
                const bool found = Dispatch(event, wanted);
                free(event);
                if (found)
                    return true;
            }
            if (xcb_connection_has_error(m_connection))
                return false;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left));
        }
    }

    // The server's time now, from a change of a property of our own window.
    bool ServerTime(xcb_timestamp_t& time)
    {
        // Appending no data leaves the property as it was but still produces a PropertyNotify with
        // the server's time. m_ownTime needs a real time, since requests and clears are compared
        // with it.
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, A("SNAP_CLIPBOARD_TIME"),
                            XCB_ATOM_INTEGER, 32, 0, nullptr);
        xcb_flush(m_connection);
        return WaitFor(
            [&](xcb_generic_event_t* event)
            {
                if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (notify->window != m_window || notify->atom != A("SNAP_CLIPBOARD_TIME"))
                    return false;
                time = notify->time;
                return true;
            },
            kPeerWait);
    }

    // While ServerTime waits, the earlier set is still served. Between the change of owner and the
    // new m_owned no event is dispatched, so a request that comes in then stays queued until the
    // new set is in place. On failure m_owned is left as it was.
    bool TakeSelection(const std::shared_ptr<Content>& content)
    {
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        if (!ServerTime(time))
            return false;
        xcb_set_selection_owner(m_connection, m_window, A("CLIPBOARD"), time);
        // Setting the owner has no reply of its own, and the server may ignore it; asking who the
        // owner is settles it.
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, A("CLIPBOARD")), nullptr);
        const bool owner = reply && reply->owner == m_window;
        free(reply);
        if (!owner)
            return false;
        {
            // Other threads read m_owned under this lock through Owned and ServeUntilCleared.
            std::lock_guard<std::mutex> lock(m_ownedLock);
            m_owned = content;
            m_ownTime = time;
        }
        static std::once_flag atExit;
        // Registered once, after the first success, so a process that never took the selection
        // does no hand-over at exit.
        std::call_once(atExit, []() { std::atexit([]() { snap::KeepClipboardAfterExit(); }); });
        return true;
    }

    // SAVE_TARGETS to a running clipboard manager: true once it says it has taken the set.
    bool SaveToManager()
    {
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, A("CLIPBOARD_MANAGER")), nullptr);
        const bool manager = reply && reply->owner != XCB_WINDOW_NONE;
        free(reply);
        if (!manager)
            return false;
        const std::vector<xcb_atom_t> targets = DataTargets(*m_owned);
        // The list of targets to save goes into our own property, which the request names. The
        // manager then asks for the targets as any client would, and Dispatch answers it while
        // WaitFor waits for the final notice.
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, A("SNAP_CLIPBOARD_SAVE"),
                            XCB_ATOM_ATOM, 32, static_cast<uint32_t>(targets.size()), targets.data());
        xcb_convert_selection(m_connection, m_window, A("CLIPBOARD_MANAGER"), A("SAVE_TARGETS"),
                              A("SNAP_CLIPBOARD_SAVE"), m_ownTime);
        xcb_flush(m_connection);
        bool saved = false;
        WaitFor(
            [&](xcb_generic_event_t* event)
            {
                if ((event->response_type & 0x7F) != XCB_SELECTION_NOTIFY)
                    return false;
                const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
                if (notify->requestor != m_window || notify->selection != A("CLIPBOARD_MANAGER"))
                    return false;
                // None means that the manager has refused. When no notice comes in time, saved
                // stays false too, and HandOver turns to the keeper.
                saved = notify->property != XCB_ATOM_NONE;
                return true;
            },
            kPeerWait);
        return saved;
    }

    static std::string KeeperProgram()
    {
        if (const char* seam = std::getenv("SNAPCREST_CLIPBOARD_KEEPER"))
            return seam;
        char buf[4096];
        // readlink writes no closing zero, so the string is built from the count n.
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n <= 0)
            return {};
        std::string self(buf, static_cast<size_t>(n));
        return self.substr(0, self.rfind('/') + 1) + "snapcrest-clipboard";
    }

    // The width is the bytes argument, not 32 bits: Serialise uses 4 for name lengths and 8 for
    // data lengths.
    static void Put32(Bytes& out, uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }

    // The hand-over stream: "SNAPCLIP1", then per format its name (a registered name, or "#"
    // and the number of a standard format) and its bytes, each after its length (4 and 8
    // bytes, little-endian).
    static Bytes Serialise(const Content& content)
    {
        Bytes out{'S', 'N', 'A', 'P', 'C', 'L', 'I', 'P', '1'};
        for (const auto& [format, bytes] : content.formats)
        {
            // Registered formats travel by name because the keeper gives out ids of its own. The
            // standard ones have no name and go as "#" and their number, which is the same in both
            // processes.
            const std::string name = FormatName(format).value_or("#" + std::to_string(format));
            Put32(out, name.size(), 4);
            out.insert(out.end(), name.begin(), name.end());
            Put32(out, bytes.size(), 8);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
        return out;
    }

    // Starts the keeper with the set and waits until it holds the selection.
    bool StartKeeper()
    {
        const std::string program = KeeperProgram();
        if (program.empty())
            return false;
        int content[2];
        int ready[2];
        if (pipe2(content, O_CLOEXEC) != 0)
            return false;
        if (pipe2(ready, O_CLOEXEC) != 0)
        {
            close(content[0]);
            close(content[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attr;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
        // These copies do not keep the close-on-exec flag, so they are the pipe ends that the
        // keeper inherits; the originals close when it starts.
        posix_spawn_file_actions_adddup2(&actions, content[0], 0);
        posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
        // The keeper outlives us: it holds none of our streams, and no terminal or session.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        close(content[0]);
        close(ready[1]);
        bool held = false;
        if (spawned == 0)
        {
            const Bytes stream = Serialise(*m_owned);
            size_t written = 0;
            // A pipe may take only part of the stream at a time, so writing goes on from where the
            // last call stopped. After an error the loop ends, and the wait below finds out
            // whether the keeper took over.
            while (written < stream.size())
            {
                const ssize_t n = write(content[1], stream.data() + written, stream.size() - written);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                written += static_cast<size_t>(n);
            }
            // RunKeeper reads to the end of its input before it does anything, so this close has
            // to come before the wait for its answer.
            close(content[1]);
            content[1] = -1;
            // Our own events go on while the keeper takes over: it asks nothing of us, but
            // others may until it holds the selection.
            const Clock::time_point until = Clock::now() + kPeerWait;
            while (!held && Clock::now() < until)
            {
                // A wait of 50 ms at most, so requests from other programs are answered in
                // between. The end of the pipe also counts as ready; it reads 0 bytes and leaves
                // held false.
                pollfd fd{ready[0], POLLIN, 0};
                if (poll(&fd, 1, 50) > 0)
                {
                    char byte = 0;
                    held = read(ready[0], &byte, 1) == 1 && byte == '1';
                    break;
                }
                // No event is awaited: with a wait of 0 this only handles what has already come
                // in.
                WaitFor(nullptr, std::chrono::milliseconds(0));
            }
        }
        if (content[1] >= 0)
            close(content[1]);
        close(ready[0]);
        return held;
    }

    // The service thread: commands first, then X events, then sleep until either the server or Run
    // has something new. It ends only when the connection is lost.
    void Loop()
    {
        for (;;)
        {
            std::deque<std::function<void()>> commands;
            {
                std::lock_guard<std::mutex> lock(m_commandLock);
                // The commands are taken out under the lock and run without it, so other threads
                // can queue more in the meantime.
                commands.swap(m_commands);
            }
            for (auto& command : commands)
                command();
            // Comes after the commands, since their round trips may have left events in xcb's
            // queue, where poll cannot see them.
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            {
                Dispatch(event, nullptr);
                free(event);
            }
            xcb_flush(m_connection);
            if (xcb_connection_has_error(m_connection))
            {
                std::lock_guard<std::mutex> lock(m_ownedLock);
                // Both are set under one lock, so ServeUntilCleared cannot see the set gone
                // without also seeing that the server went.
                m_broken = true;
                m_owned.reset();
                m_clearedCv.notify_all();
                return;
            }
            // A requestor that stopped reading for this long has given up.
            std::erase_if(m_transfers,
                          [](const Transfer& t) { return Clock::now() - t.last > std::chrono::seconds(30); });
            pollfd fds[2] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            // With transfers open it wakes each second, so that the check above runs even when
            // nothing happens; otherwise it can sleep without limit.
            poll(fds, 2, m_transfers.empty() ? -1 : 1000);
            if (fds[1].revents & POLLIN)
            {
                char drain[64];
                // Emptying the pipe loses no command: the queue is read after this, at the top of
                // the loop, and Run queues its command before it writes the byte.
                while (read(m_wake[0], drain, sizeof drain) > 0)
                {
                }
            }
        }
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    size_t m_maxChunk = kChunk;
    std::map<std::string, xcb_atom_t> m_atoms;
    int m_wake[2] = {-1, -1};

    std::mutex m_commandLock;
    std::deque<std::function<void()>> m_commands;

    // Guards m_owned and m_broken for readers on other threads. The service thread alone changes
    // them, so it takes the lock to write and may read without it.
    std::mutex m_ownedLock;
    std::condition_variable m_clearedCv;
    std::shared_ptr<Content> m_owned;
    xcb_timestamp_t m_ownTime = 0;
    bool m_broken = false;

    std::vector<Transfer> m_transfers;
};

// ---- reading what another program holds ------------------------------------------------

// One short-lived connection per question, so that a slow owner holds up only its asker.
class Reader
{
public:
    Reader()
    {
        // m_ok is set only at the end of the constructor. Without a server Get returns nothing, so
        // no caller has to check the connection first.
        m_connection = xcb_connect(nullptr, nullptr);
        if (!m_connection || xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        m_property = Intern("SNAP_CLIPBOARD_IN");
        m_clipboard = Intern("CLIPBOARD");
        m_incr = Intern("INCR");
        m_ok = true;
    }
    ~Reader()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    xcb_atom_t Intern(const std::string& name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        free(reply);
        return atom;
    }

    // The owner's answer for target, or nothing.
    std::optional<Bytes> Get(const std::string& targetName)
    {
        if (!m_ok)
            return std::nullopt;
        const xcb_atom_t target = Intern(targetName);
        xcb_convert_selection(m_connection, m_window, m_clipboard, target, m_property, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        xcb_generic_event_t* event = Wait(
            [&](xcb_generic_event_t* e)
            {
                if ((e->response_type & 0x7F) != XCB_SELECTION_NOTIFY)
                    return false;
                // The target is compared because a late answer to an earlier question on this
                // Reader could still arrive.
                return reinterpret_cast<xcb_selection_notify_event_t*>(e)->target == target;
            });
        if (!event)
            return std::nullopt;
        const bool refused =
            reinterpret_cast<xcb_selection_notify_event_t*>(event)->property == XCB_ATOM_NONE;
        free(event);
        if (refused)
            return std::nullopt;
        xcb_atom_t type = XCB_ATOM_NONE;
        // Reading also deletes the property. If the value is an INCR announcement, that deletion
        // is what makes the owner send the first piece.
        std::optional<Bytes> first = Take(type);
        if (!first || type != m_incr)
            return first;
        // INCR: each new value of the property is the next piece, an empty one the end.
        Bytes all;
        for (;;)
        {
            xcb_generic_event_t* piece = Wait(
                [&](xcb_generic_event_t* e)
                {
                    if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
                        return false;
                    const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(e);
                    // Our own deletions cause PropertyNotify events too, so only new values count.
                    // The one for the announcement itself came before the SelectionNotify and was
                    // dropped by the first Wait.
                    return notify->window == m_window && notify->atom == m_property &&
                           notify->state == XCB_PROPERTY_NEW_VALUE;
                });
            if (!piece)
                return std::nullopt;
            free(piece);
            std::optional<Bytes> part = Take(type);
            if (!part)
                return std::nullopt;
            if (part->empty())
                return all;
            // The limit is checked on the running total, as the pieces could otherwise add up
            // without end.
            if (all.size() + part->size() > kMaxIncoming)
                return std::nullopt;
            all.insert(all.end(), part->begin(), part->end());
        }
    }

private:
    // Hands the matching event to the caller, who frees it, and throws all others away. Null means
    // that the time ran out or the connection failed.
    xcb_generic_event_t* Wait(const std::function<bool(xcb_generic_event_t*)>& wanted)
    {
        const Clock::time_point until = Clock::now() + kPeerWait;
        for (;;)
        {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            {
                if (wanted(event))
                    return event;
                free(event);
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0 || xcb_connection_has_error(m_connection))
                return nullptr;
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left));
        }
    }

    // The property's whole value, deleted as it is read.
    std::optional<Bytes> Take(xcb_atom_t& type)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             static_cast<uint32_t>(kMaxIncoming / 4)),
            nullptr);
        if (!reply)
            return std::nullopt;
        type = reply->type;
        const auto* value = static_cast<const uint8_t*>(xcb_get_property_value(reply));
        Bytes bytes(value, value + xcb_get_property_value_length(reply));
        const bool whole = reply->bytes_after == 0;
        free(reply);
        if (!whole)
            return std::nullopt;
        return bytes;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_property = 0;
    xcb_atom_t m_clipboard = 0;
    xcb_atom_t m_incr = 0;
    bool m_ok = false;
};

// The DIB is copied out because image goes away on return. The size check protects the cast to
// DWORD below.
std::optional<Bytes> DibFromEncoded(const Bytes& encoded, DWORD type)
{
    CxImage image;
    if (encoded.empty() || encoded.size() > 0xFFFFFFFFu ||
        !image.Decode(encoded.data(), static_cast<DWORD>(encoded.size()), type))
        return std::nullopt;
    const auto* dib = static_cast<const uint8_t*>(image.GetDIB());
    return Bytes(dib, dib + image.GetSize());
}

// A format from the program that holds the clipboard, in this layer's form.
std::optional<Bytes> ReadForeign(UINT format)
{
    Reader reader;
    if (format == CF_TEXT)
    {
        // UTF-8 targets come first, as STRING holds Latin-1 only. Cutting at the first zero and
        // adding one gives a single closing zero whether or not the owner sent any: "abc" and
        // "abc" with two zeros both end up as four bytes.
        for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8"})
            if (std::optional<Bytes> text = reader.Get(target))
                return WithZero(UpToZero(*text));
        if (std::optional<Bytes> latin1 = reader.Get("STRING"))
            return WithZero(Utf8FromLatin1(UpToZero(*latin1)));
        return std::nullopt;
    }
    if (format == CF_DIB)
    {
        // BMP is tried before PNG. When the owner refuses BMP or sends one that does not decode,
        // PNG gets its turn.
        if (std::optional<Bytes> bmp = reader.Get("image/bmp"))
            if (std::optional<Bytes> dib = DibFromEncoded(*bmp, CXIMAGE_FORMAT_BMP))
                return dib;
        if (std::optional<Bytes> png = reader.Get("image/png"))
            return DibFromEncoded(*png, CXIMAGE_FORMAT_PNG);
        return std::nullopt;
    }
    if (const std::optional<std::string> name = FormatName(format))
        return reader.Get(*name);
    return std::nullopt;
}

// The targets another program offers, by name.
std::vector<std::string> ForeignTargetNames(UINT format)
{
    if (format == CF_TEXT)
        return {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"};
    if (format == CF_DIB)
        return {"image/bmp", "image/png"};
    if (const std::optional<std::string> name = FormatName(format))
        return {*name};
    return {};
}

// ---- the open clipboard ----------------------------------------------------------------

struct Session
{
    bool open = false;
    bool changed = false;
    bool emptied = false;
    std::shared_ptr<Content> set;
    std::vector<HGLOBAL> handedOut;
};

std::mutex g_sessionLock;
Session g_session;
// The PNG of the set that the last CloseClipboard took (OwnedClipboardPng).
std::shared_future<SharedBytes> g_lastPng;

// The new block belongs to the caller. Null only when it cannot be allocated.
HGLOBAL BlockOf(const Bytes& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block)
        return nullptr;
    if (!bytes.empty())
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    else
        GlobalLock(block);
    GlobalUnlock(block);
    return block;
}
} // namespace

// One session for the whole process: a second open fails until the first is closed, whichever
// thread asks. Another program's data is not fetched here but when it is asked for.
BOOL OpenClipboard(HWND /*owner*/)
{
    std::lock_guard<std::mutex> lock(g_sessionLock);
    if (g_session.open)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    Service* service = Service::Get();
    if (!service)
    {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    g_session = Session{};
    g_session.open = true;
    g_session.set = std::make_shared<Content>();
    if (const std::shared_ptr<Content> owned = service->Owned())
        g_session.set->formats = owned->formats;
    return TRUE;
}

// Clears only the session's set. The selection changes hands at CloseClipboard, and until then
// other programs still see the old contents.
BOOL EmptyClipboard()
{
    std::lock_guard<std::mutex> lock(g_sessionLock);
    if (!g_session.open)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    g_session.set = std::make_shared<Content>();
    g_session.changed = true;
    g_session.emptied = true;
    return TRUE;
}

// Copies the data and frees the block, so after success the caller must not use the handle again;
// the returned value only signals success. After a failure the block still belongs to the caller.
// A null handle is refused, which means there is no delayed rendering.
HANDLE SetClipboardData(UINT format, HANDLE data)
{
    std::lock_guard<std::mutex> lock(g_sessionLock);
    if (!g_session.open)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (!data || !IsKnownFormat(format))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const SIZE_T size = GlobalSize(data);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(data));
    if (!bytes)
        return nullptr;
    g_session.set->formats[format] = Bytes(bytes, bytes + size);
    GlobalUnlock(data);
    GlobalFree(data);
    g_session.changed = true;
    return data;
}

// Returns a block that CloseClipboard frees, so the caller neither frees it nor keeps it beyond
// the session. Each call makes a new copy.
HANDLE GetClipboardData(UINT format)
{
    std::lock_guard<std::mutex> lock(g_sessionLock);
    if (!g_session.open)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::optional<Bytes> bytes;
    const auto it = g_session.set->formats.find(format);
    if (it != g_session.set->formats.end())
        bytes = it->second;
    else if (!g_session.emptied && !Service::Get()->Owned())
        bytes = ReadForeign(format);
    if (!bytes)
    {
        SetLastError(ERROR_NOT_FOUND);
        return nullptr;
    }
    HGLOBAL block = BlockOf(*bytes);
    if (block)
        g_session.handedOut.push_back(block);
    return block;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    Service* service = Service::Get();
    if (!service)
        return FALSE;
    {
        // An edited session answers from its own set, even before it is closed. The lock is
        // released at the end of this block, so the question to another program further down does
        // not hold up other clipboard calls.
        std::lock_guard<std::mutex> lock(g_sessionLock);
        if (g_session.open && (g_session.emptied || g_session.changed))
            return g_session.set->formats.count(format) ? TRUE : FALSE;
    }
    if (const std::shared_ptr<Content> owned = service->Owned())
        return owned->formats.count(format) ? TRUE : FALSE;
    const std::vector<std::string> wanted = ForeignTargetNames(format);
    if (wanted.empty())
        return FALSE;
    Reader reader;
    const std::optional<Bytes> targets = reader.Get("TARGETS");
    if (!targets)
        return FALSE;
    // The answer is a row of 32-bit atoms kept as bytes; an incomplete one at the end is dropped,
    // so 10 bytes give 2 atoms. Atoms are the same for all connections to a server, so those
    // interned by this Reader can be compared directly.
    std::vector<xcb_atom_t> offered(targets->size() / 4);
    std::memcpy(offered.data(), targets->data(), offered.size() * 4);
    for (const std::string& name : wanted)
        if (std::find(offered.begin(), offered.end(), reader.Intern(name)) != offered.end())
            return TRUE;
    return FALSE;
}

// Ends the session in every case, also when it returns FALSE because the selection could not be
// taken. A session without changes leaves the selection and g_lastPng alone.
BOOL CloseClipboard()
{
    std::lock_guard<std::mutex> lock(g_sessionLock);
    if (!g_session.open)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    for (HGLOBAL block : g_session.handedOut)
        GlobalFree(block);
    BOOL result = TRUE;
    if (g_session.changed)
    {
        // Has to come before Own: from then on the service thread reads pngMade, and setting it
        // later would race with that.
        StartPngEncoding(g_session.set);
        const bool taken = Service::Get()->Own(g_session.set);
        // After a failure the future is reset, so it does not offer the image of a set that was
        // never put up.
        g_lastPng = taken ? g_session.set->pngMade : std::shared_future<SharedBytes>();
        if (!taken)
        {
            SetLastError(ERROR_ACCESS_DENIED);
            result = FALSE;
        }
    }
    g_session = Session{};
    return result;
}

// The name is stored as UTF-8, the form in which it also serves as an X target name. Null and
// empty names give 0.
UINT RegisterClipboardFormatW(LPCWSTR name)
{
    if (!name || !*name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return RegisterFormat(snap::Utf8FromWide(name));
}

namespace snap
{
// Runs at exit, where TakeSelection registered it. It returns when the hand-over is finished or
// has failed, and the service thread does the work during that time.
void KeepClipboardAfterExit()
{
    if (Service* service = Service::Get())
        service->HandOver();
}

// The future is not valid if nothing was taken or the set had no DIB, so check valid() before
// get(). get() may wait for the encoding and gives null if that failed.
std::shared_future<std::shared_ptr<const std::vector<BYTE>>> OwnedClipboardPng()
{
    std::lock_guard<std::mutex> lock(g_sessionLock);
    return g_lastPng;
}
} // namespace snap

namespace snap::clipboard
{
namespace
{
bool ReadAll(int fd, Bytes& out)
{
    uint8_t buf[65536];
    for (;;)
    {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // Checked before the bytes are added, so out never grows beyond kMaxIncoming.
        if (out.size() + static_cast<size_t>(n) > kMaxIncoming)
            return false;
        out.insert(out.end(), buf, buf + n);
    }
}

// Bytes 2C 01 00 00 give 300. There is no range check here; Parse makes sure first that enough
// bytes remain.
uint64_t Get(const Bytes& in, size_t at, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint64_t{in[at + static_cast<size_t>(i)]} << (8 * i);
    return value;
}

// The stream that Serialise writes; nothing on any fault.
std::shared_ptr<Content> Parse(const Bytes& in)
{
    static const char magic[] = "SNAPCLIP1";
    if (in.size() < 9 || std::memcmp(in.data(), magic, 9) != 0)
        return nullptr;
    auto content = std::make_shared<Content>();
    size_t at = 9;
    while (at < in.size())
    {
        if (in.size() - at < 4)
            return nullptr;
        const uint64_t nameLength = Get(in, at, 4);
        at += 4;
        if (nameLength == 0 || nameLength > 256 || in.size() - at < nameLength + 8)
            return nullptr;
        const std::string name(in.begin() + static_cast<std::ptrdiff_t>(at),
                               in.begin() + static_cast<std::ptrdiff_t>(at + nameLength));
        at += nameLength;
        const uint64_t length = Get(in, at, 8);
        at += 8;
        if (length > in.size() - at)
            return nullptr;
        UINT format = 0;
        if (name[0] == '#')
        {
            format = static_cast<UINT>(std::strtoul(name.c_str() + 1, nullptr, 10));
            // Only the two standard formats that this layer handles may come as numbers.
            // Registered names get an id of this process, which may differ from the sender's.
            if (format != CF_TEXT && format != CF_DIB)
                return nullptr;
        }
        else
            format = RegisterFormat(name);
        content->formats[format] = Bytes(in.begin() + static_cast<std::ptrdiff_t>(at),
                                         in.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    return content;
}
} // namespace

// Returns 1 when the stream is bad or the selection cannot be taken, else 0 once another program
// takes the selection or 2 when the server goes. The set comes without a finished PNG, so
// EncodedImage makes one when a client first asks.
int RunKeeper(int contentFd, int readyFd)
{
    Bytes stream;
    const bool read = ReadAll(contentFd, stream);
    close(contentFd);
    const std::shared_ptr<Content> content = read ? Parse(stream) : nullptr;
    Service* service = content ? Service::Get() : nullptr;
    if (!service || !service->Own(content))
    {
        close(readyFd);
        return 1;
    }
    // Sent only after Own has succeeded, because the starter may exit as soon as it reads this. On
    // the failure path readyFd closes without a byte, and the starter sees the end of the pipe.
    const char byte = '1';
    [[maybe_unused]] const ssize_t n = write(readyFd, &byte, 1);
    close(readyFd);
    return service->ServeUntilCleared();
}
} // namespace snap::clipboard
