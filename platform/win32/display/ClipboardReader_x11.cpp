// What another program holds on the clipboard, read over a short-lived X connection (XCB).
#include "platform/cximage/CxImage.h"
#include "platform/win32/display/Clipboard.h"
#include "platform/win32/display/detail/ClipboardParts.h"
#include "platform/win32/display/detail/XcbAtom_x11.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace snap::clipboard
{
namespace
{
using Clock = std::chrono::steady_clock;

// One short-lived connection per question, so that a slow owner holds up only its asker.
class Reader
{
public:
    // When the connection fails, m_ok stays false and Get answers nothing without a request. The
    // destructor still runs, and it releases a connection that is in error as well.
    Reader()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (!m_connection || xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        // Property events have to be selected here, because Get learns of each INCR piece from a
        // PropertyNotify on this window. SelectionNotify needs no mask.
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

    xcb_atom_t Intern(const std::string& name) { return snap::x11::InternAtom(m_connection, name); }

    // The owner's answer for target, or nothing.
    std::optional<Bytes> Get(const std::string& targetName)
    {
        if (!m_ok)
            return std::nullopt;
        const xcb_atom_t target = Intern(targetName);
        // The owner writes its answer into m_property on our window and then reports with
        // SelectionNotify; with no owner, the server reports a refusal. The flush is needed
        // because XCB buffers requests and Wait only listens.
        xcb_convert_selection(m_connection, m_window, m_clipboard, target, m_property, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        xcb_generic_event_t* event = Wait(
            [&](xcb_generic_event_t* e)
            {
                // The top bit marks events sent by another client, as an owner's SelectionNotify
                // is: 31 arrives as 159, and 159 & 0x7F is 31 again.
                if ((e->response_type & 0x7F) != XCB_SELECTION_NOTIFY)
                    return false;
                // ReadForeign puts several questions through one Reader, so a late answer to an
                // earlier target that timed out must not pass for this one.
                return reinterpret_cast<xcb_selection_notify_event_t*>(e)->target == target;
            });
        if (!event)
            return std::nullopt;
        // Read before the event is freed. A refusal leaves no property to take.
        const bool refused =
            reinterpret_cast<xcb_selection_notify_event_t*>(event)->property == XCB_ATOM_NONE;
        free(event);
        if (refused)
            return std::nullopt;
        xcb_atom_t type = XCB_ATOM_NONE;
        // For INCR this value is only the announcement, and its deletion by Take is the owner's
        // signal to write the first piece. The announcement's own PropertyNotify came before the
        // SelectionNotify, so the first Wait has already dropped it.
        std::optional<Bytes> first = Take(type);
        if (!first || type != m_incr)
            return first;
        // INCR: each new value of the property is the next piece, an empty one the end.
        Bytes all;
        for (;;)
        {
            // Each piece gets a fresh kPeerWait, so the limit is on the owner's silence and not on
            // the whole transfer. Deletions also raise PropertyNotify; the state test skips those.
            xcb_generic_event_t* piece = Wait(
                [&](xcb_generic_event_t* e)
                {
                    if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
                        return false;
                    const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(e);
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
            // Tested before the insert, so the collected bytes never exceed kMaxIncoming. Going
            // over it drops the whole answer, not just the tail.
            if (all.size() + part->size() > kMaxIncoming)
                return std::nullopt;
            all.insert(all.end(), part->begin(), part->end());
        }
    }

private:
    // Hands over the first event that wanted accepts, which the caller must free, and frees the
    // others. Null means that time ran out or the connection broke.
    xcb_generic_event_t* Wait(const std::function<bool(xcb_generic_event_t*)>& wanted)
    {
        const Clock::time_point until = Clock::now() + kPeerWait;
        for (;;)
        {
            // The queue is emptied before poll, since XCB may already hold events that it read
            // from the socket; poll would then sleep although the answer is here.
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
            // The result is not needed: after data, a timeout or a signal, the loop looks at the
            // queue and the remaining time again.
            poll(&fd, 1, static_cast<int>(left));
        }
    }

    // The property's whole value, deleted as it is read.
    std::optional<Bytes> Take(xcb_atom_t& type)
    {
        // The length is counted in units of four bytes, hence the division. The server deletes the
        // property only when this read reaches its end, so a value over the limit stays and is
        // reported through bytes_after.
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
} // namespace

// A format from the program that holds the clipboard, in this layer's form.
std::optional<Bytes> ReadForeign(UINT format)
{
    // One Reader serves all the attempts below, and each attempt may use up its own wait before
    // the next target is tried.
    Reader reader;
    if (format == CF_TEXT)
    {
        // Cutting at the first zero and adding one back gives exactly one terminator, whether or
        // not the owner sent any: "ab", 0, "cd" becomes "ab", 0.
        for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8"})
            if (std::optional<Bytes> text = reader.Get(target))
                return WithZero(UpToZero(*text));
        if (std::optional<Bytes> latin1 = reader.Get("STRING"))
            return WithZero(Utf8FromLatin1(UpToZero(*latin1)));
        return std::nullopt;
    }
    if (format == CF_DIB)
    {
        // A BMP that arrives but can't be decoded doesn't end the search; the PNG is asked for
        // next.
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

bool ForeignOffers(UINT format)
{
    // Settled before a Reader exists, so a format without a name costs no connection.
    const std::vector<std::string> wanted = ForeignTargetNames(format);
    if (wanted.empty())
        return false;
    Reader reader;
    const std::optional<Bytes> targets = reader.Get("TARGETS");
    if (!targets)
        return false;
    // The answer is an array of 32-bit atoms. The division drops an incomplete last one: 10 bytes
    // give 2 atoms.
    std::vector<xcb_atom_t> offered(targets->size() / 4);
    std::memcpy(offered.data(), targets->data(), offered.size() * 4);
    // Atoms are the same for all clients of a server, so the owner's numbers can be compared with
    // those interned here.
    for (const std::string& name : wanted)
        if (std::find(offered.begin(), offered.end(), reader.Intern(name)) != offered.end())
            return true;
    return false;
}
} // namespace snap::clipboard
