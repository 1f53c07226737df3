// A minimal clipboard manager for the tests: holds CLIPBOARD_MANAGER, and on SAVE_TARGETS
// copies the listed targets from the clipboard's owner, answers, then takes the clipboard and
// serves the copies. Prints "ready" once it holds CLIPBOARD_MANAGER; ends when its standard
// input closes.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Shared by the helpers below; main sets both before it calls any of them.
xcb_connection_t* c;
xcb_window_t win;

// Creates the atom if the server doesn't have it yet, and gives 0 when no reply comes. Each call
// waits for a round trip.
xcb_atom_t Atom(const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    free(r);
    return a;
}

// Reads and deletes in one request. The delete matters for incremental transfers, where the owner
// waits for it before writing the next piece. The length limit counts 4-byte units, so 1 << 26
// allows 256 MiB. Without a reply the result is empty and *type is left as it was.
std::vector<uint8_t> TakeProperty(xcb_window_t w, xcb_atom_t p, xcb_atom_t* type)
{
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 1, w, p, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 26), nullptr);
    std::vector<uint8_t> out;
    if (r)
    {
        const auto* v = static_cast<const uint8_t*>(xcb_get_property_value(r));
        out.assign(v, v + xcb_get_property_value_length(r));
        if (type)
            *type = r->type;
    }
    free(r);
    return out;
}

// Blocks until an event of this kind arrives and frees the others unhandled. The caller frees the
// result. A null event means the connection is lost, which ends the program with 2.
xcb_generic_event_t* WaitEvent(uint8_t kind)
{
    for (;;)
    {
        xcb_generic_event_t* e = xcb_wait_for_event(c);
        if (!e)
            std::exit(2);
        // The top bit marks events sent by another client, as selection answers are, so it is
        // masked off before comparing.
        if ((e->response_type & 0x7F) == kind)
            return e;
        free(e);
    }
}

struct Saved
{
    xcb_atom_t type;
    std::vector<uint8_t> bytes;
};
} // namespace

int main()
{
    c = xcb_connect(nullptr, nullptr);
    // xcb_connect doesn't return null on failure; the error has to be asked for.
    if (xcb_connection_has_error(c))
        return 2;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    win = xcb_generate_id(c);
    // Without this mask the window would get no property events, and the wait for incremental
    // pieces would never end.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t manager = Atom("CLIPBOARD_MANAGER"), clipboard = Atom("CLIPBOARD"),
                     save = Atom("SAVE_TARGETS"), targets = Atom("TARGETS"), incr = Atom("INCR"),
                     in = Atom("FIXTURE_IN");
    xcb_set_selection_owner(c, win, manager, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::printf("ready\n");
    // Standard output is buffered when it is a pipe, so the word has to be pushed out for a
    // waiting parent to see it.
    std::fflush(stdout);

    std::map<xcb_atom_t, Saved> saved;
    for (;;)
    {
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {0, POLLIN, 0}};
        poll(fds, 2, -1);
        if (fds[1].revents)
            return 0;
        // Drains the whole queue, since events xcb has already read from the socket would not wake
        // poll again.
        while (xcb_generic_event_t* e = xcb_poll_for_event(c))
        {
            if ((e->response_type & 0x7F) == XCB_SELECTION_REQUEST)
            {
                const auto r = *reinterpret_cast<xcb_selection_request_event_t*>(e);
                // Stays NONE for a request that no branch below serves, which tells the requestor
                // it was refused.
                xcb_atom_t answer = XCB_ATOM_NONE;
                if (r.selection == manager && r.target == save)
                {
                    const std::vector<uint8_t> list = TakeProperty(r.requestor, r.property, nullptr);
                    // The property is an array of 4-byte atoms; an incomplete one at the end is
                    // ignored, so 10 bytes give two targets.
                    for (size_t i = 0; i + 4 <= list.size(); i += 4)
                    {
                        xcb_atom_t t;
                        std::memcpy(&t, list.data() + i, 4);
                        // Targets are fetched one at a time because they all arrive in the same
                        // property.
                        xcb_convert_selection(c, win, clipboard, t, in, r.time);
                        xcb_flush(c);
                        xcb_generic_event_t* n = WaitEvent(XCB_SELECTION_NOTIFY);
                        const bool ok =
                            reinterpret_cast<xcb_selection_notify_event_t*>(n)->property != XCB_ATOM_NONE;
                        free(n);
                        // A target the owner refuses is skipped and the rest are still saved.
                        if (!ok)
                            continue;
                        Saved s{};
                        s.bytes = TakeProperty(win, in, &s.type);
                        // An INCR property holds only a size hint, not data, so it is dropped.
                        // Reading it has already deleted it, which tells the owner to start
                        // sending.
                        if (s.type == incr)
                        {
                            s.bytes.clear();
                            for (;;)
                            {
                                free(WaitEvent(XCB_PROPERTY_NOTIFY));
                                xcb_atom_t type = 0;
                                const std::vector<uint8_t> piece = TakeProperty(win, in, &type);
                                // Deleting a piece raises a property event too; by then the
                                // property is gone and reads as type NONE. The real end is a
                                // property that exists but is empty.
                                if (type == XCB_ATOM_NONE)
                                    continue; // our own delete
                                if (piece.empty())
                                    break;
                                s.type = type;
                                s.bytes.insert(s.bytes.end(), piece.begin(), piece.end());
                            }
                        }
                        saved[t] = s;
                    }
                    answer = r.property;
                    // Taken only after the copying, since the previous owner had to answer the
                    // conversions above. It also precedes the notify below, so the requestor hears
                    // back once the clipboard has changed hands.
                    xcb_set_selection_owner(c, win, clipboard, XCB_CURRENT_TIME);
                }
                else if (r.selection == clipboard && r.target == targets)
                {
                    // TARGETS lists itself first, then what was saved: two saved targets give
                    // three atoms.
                    std::vector<xcb_atom_t> list{targets};
                    for (const auto& [t, s] : saved)
                        list.push_back(t);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r.requestor, r.property, XCB_ATOM_ATOM, 32,
                                        static_cast<uint32_t>(list.size()), list.data());
                    answer = r.property;
                }
                else if (r.selection == clipboard && saved.count(r.target))
                {
                    const Saved& s = saved[r.target];
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r.requestor, r.property, s.type, 8,
                                        static_cast<uint32_t>(s.bytes.size()), s.bytes.data());
                    answer = r.property;
                }
                // Sent after the property is written, so the data is there when the requestor
                // learns of it.
                xcb_selection_notify_event_t n{};
                n.response_type = XCB_SELECTION_NOTIFY;
                n.time = r.time;
                n.requestor = r.requestor;
                n.selection = r.selection;
                n.target = r.target;
                n.property = answer;
                xcb_send_event(c, 0, r.requestor, 0, reinterpret_cast<const char*>(&n));
                xcb_flush(c);
            }
            free(e);
        }
    }
}
