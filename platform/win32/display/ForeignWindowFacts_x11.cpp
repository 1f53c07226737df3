// An XCB connection of its own: the windows it watches report their changes to it alone, its
// requests go out together and are answered in one round trip, and a window that vanished
// meanwhile is an error reply, never Xlib's error handler.
#include "platform/win32/display/detail/ForeignWindowFacts.h"

#include "platform/win32/x11/detail/X11Display.h"
#include "platform/win32/x11/detail/X11Monitors.h"
#include "platform/win32/x11/detail/X11WindowTree.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace
{
constexpr const char* kPublished[] = {"_SNAP_SCROLL_INFO_VERT", "_SNAP_WINDOW_STYLE"};
// Bounds the walk to the root of a tree that changes while it is walked.
constexpr int kMaxDepth = 64;

template <typename Reply> struct Answer
{
    Reply* reply = nullptr;
    Answer(Reply* r) : reply(r) {}
    ~Answer() { std::free(reply); }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

class Watch
{
public:
    static Watch& Get()
    {
        static Watch* watch = new Watch;
        return *watch;
    }
    bool Usable() const { return m_root && !xcb_connection_has_error(m_c); }

    bool Facts(unsigned long window, snap::x11::ForeignWindowFacts& facts)
    {
        std::lock_guard lock(m_lock);
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c))
        {
            m_known = m_known && !MakesOld(*event);
            std::free(event);
        }
        if (!m_known || m_window != window)
            m_known = Ask(xcb_window_t(window));
        facts = snap::x11::ForeignWindowFacts{};
        if (!m_known)
            return false;
        facts = m_facts;
        const POINT screen = snap::x11::ScreenOrigin();
        facts.origin.x -= screen.x;
        facts.origin.y -= screen.y;
        return true;
    }

private:
    Watch()
    {
        std::string name;
        {
            std::lock_guard lock(snap::x11::ConnectionMutex());
            if (Display* main = snap::x11::Connection())
                name = DisplayString(main);
        }
        int screen = 0;
        m_c = name.empty() ? nullptr : xcb_connect(name.c_str(), &screen);
        if (!m_c || xcb_connection_has_error(m_c))
            return;
        xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; i < screen && roots.rem; ++i)
            xcb_screen_next(&roots);
        m_root = roots.rem ? roots.data->root : 0;
        // Made when missing: a property of that name can then be told apart from others before
        // any program of ours has published one.
        xcb_intern_atom_cookie_t atoms[std::size(kPublished)];
        for (size_t i = 0; i < std::size(kPublished); ++i)
            atoms[i] = xcb_intern_atom(m_c, 0, uint16_t(std::strlen(kPublished[i])), kPublished[i]);
        for (size_t i = 0; i < std::size(kPublished); ++i)
        {
            Answer atom(xcb_intern_atom_reply(m_c, atoms[i], nullptr));
            m_atoms[i] = atom ? atom->atom : 0;
            if (!m_atoms[i])
                m_root = 0;
        }
    }
    ~Watch() = delete;

    // Every report is of a window watched; of the window's properties only those published
    // count (a toolkit's window changes others at every input, _NET_WM_USER_TIME for one).
    // Errors are those of requests whose answers tell the same.
    bool MakesOld(const xcb_generic_event_t& event) const
    {
        const uint8_t type = event.response_type & 0x7F;
        if (type == 0)
            return false;
        if (type != XCB_PROPERTY_NOTIFY)
            return true;
        const auto& changed = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        return std::find(std::begin(m_atoms), std::end(m_atoms), changed.atom) != std::end(m_atoms);
    }

    void Select(xcb_window_t w, uint32_t events)
    {
        xcb_change_window_attributes(m_c, w, XCB_CW_EVENT_MASK, &events);
    }

    // The window's chain up to the root watched first, then everything asked at once: what
    // changes after the question is reported.
    bool Ask(xcb_window_t window)
    {
        for (xcb_window_t w : m_watched)
            Select(w, 0);
        m_watched.clear();
        m_window = window;
        m_facts = snap::x11::ForeignWindowFacts{};
        if (!m_root || !window)
            return false;
        xcb_window_t w = window;
        for (int depth = 0; depth < kMaxDepth && w && w != m_root; ++depth)
        {
            Select(w, XCB_EVENT_MASK_STRUCTURE_NOTIFY | (w == window ? XCB_EVENT_MASK_PROPERTY_CHANGE : 0));
            m_watched.push_back(w);
            Answer tree(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, w), nullptr));
            if (!tree)
                return false;
            w = tree->parent;
        }
        const auto attributes = xcb_get_window_attributes(m_c, window);
        const auto geometry = xcb_get_geometry(m_c, window);
        const auto place = xcb_translate_coordinates(m_c, window, m_root, 0, 0);
        xcb_get_property_cookie_t properties[std::size(kPublished)];
        for (size_t i = 0; i < std::size(kPublished); ++i)
            properties[i] = xcb_get_property(m_c, 0, window, m_atoms[i], XCB_GET_PROPERTY_TYPE_ANY, 0, 5);
        Answer a(xcb_get_window_attributes_reply(m_c, attributes, nullptr));
        Answer g(xcb_get_geometry_reply(m_c, geometry, nullptr));
        Answer p(xcb_translate_coordinates_reply(m_c, place, nullptr));
        bool published = false;
        for (xcb_get_property_cookie_t cookie : properties)
        {
            Answer property(xcb_get_property_reply(m_c, cookie, nullptr));
            published =
                published ||
                (property && (property->type == XCB_ATOM_CARDINAL || property->type == XCB_ATOM_INTEGER) &&
                 property->format == 32);
        }
        if (!a || !g || !p)
            return false;
        m_facts.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
        m_facts.publishesScrollBar = published;
        m_facts.origin = POINT{p->dst_x, p->dst_y};
        m_facts.size = SIZE{g->width, g->height};
        return true;
    }

    std::mutex m_lock;
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_atoms[std::size(kPublished)] = {};
    std::vector<xcb_window_t> m_watched;
    xcb_window_t m_window = 0;
    bool m_known = false;
    snap::x11::ForeignWindowFacts m_facts;
};

// The same, asked of the server on the layer's own connection.
bool AskDirectly(unsigned long window, snap::x11::ForeignWindowFacts& facts)
{
    facts = snap::x11::ForeignWindowFacts{};
    if (!snap::x11::GetForeignClientArea(window, &facts.origin, &facts.size))
        return false;
    facts.viewable = snap::x11::IsWindowViewable(window);
    std::vector<long> values;
    facts.publishesScrollBar = snap::x11::GetForeignLongs(window, kPublished[0], values, 5) ||
                               snap::x11::GetForeignLongs(window, kPublished[1], values, 1);
    return true;
}
} // namespace

namespace snap::x11
{
bool GetForeignWindowFacts(unsigned long window, ForeignWindowFacts& facts)
{
    Watch& watch = Watch::Get();
    return watch.Usable() ? watch.Facts(window, facts) : AskDirectly(window, facts);
}
} // namespace snap::x11
