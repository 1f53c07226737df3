#include "platform/win32/display/AccessibleScrolling.h"
#include "platform/win32/display/AccessibleText.h"

#include "platform/win32/display/detail/WindowTable.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/x11/detail/X11Monitors.h"
#include "platform/win32/x11/detail/X11WindowTree.h"

#include <atspi/atspi.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// A look while the pointer moves waits briefly for each answer; the look at a click, which the
// user waits for, as long as a loaded machine's program may take.
constexpr int kCallTimeoutMs = 200;
constexpr int kPatientCallTimeoutMs = 2000;
constexpr auto kBusRetry = std::chrono::seconds(5);
constexpr auto kQuietAfterHang = std::chrono::seconds(10);
constexpr int kMaxCharacters = 1 << 20;
// Deeper than any real widget tree: a tree that points back into itself ends here.
constexpr int kMaxDepth = 64;
// A container with more children is a list or a table, not where a text object hides.
constexpr int kMaxChildren = 256;

struct Unref
{
    void operator()(void* object) const { g_object_unref(object); }
};
template <typename T> using Ref = std::unique_ptr<T, Unref>;

struct FreeMemory
{
    void operator()(void* memory) const { g_free(memory); }
};

// The longest single call of the look that runs: one that took the whole time-out means a
// program that does not answer, however long the look took on a loaded machine.
Clock::duration g_slowestCall{};

void NoteCallFrom(Clock::time_point start)
{
    g_slowestCall = std::max(g_slowestCall, Clock::now() - start);
}

// One failed call spoils the whole look: its error is dropped, the answer is no text. Each
// call is timed from its Out() to the Any() or the next Out() that follows it.
class Errors
{
public:
    ~Errors() { g_clear_error(&m_error); }
    GError** Out()
    {
        EndCall();
        m_callStart = Clock::now();
        return &m_error;
    }
    bool Any()
    {
        EndCall();
        return m_error != nullptr;
    }

private:
    void EndCall()
    {
        if (m_callStart == Clock::time_point{})
            return;
        NoteCallFrom(m_callStart);
        m_callStart = {};
    }

    GError* m_error = nullptr;
    Clock::time_point m_callStart{};
};

// A state set that does not come reports no error: an empty set.
Ref<AtspiStateSet> StatesOf(AtspiAccessible* object)
{
    const Clock::time_point start = Clock::now();
    Ref<AtspiStateSet> states(atspi_accessible_get_state_set(object));
    NoteCallFrom(start);
    return states;
}

std::map<unsigned long, Clock::time_point>& QuietUntil()
{
    static std::map<unsigned long, Clock::time_point> quiet;
    return quiet;
}

// libatspi aborts the process on any call without a bus, and its set-up, once it failed,
// reports success ever after without a bus: the bus is looked up first, only a bus that
// answered sets it up, and only a set-up that succeeded here is trusted.
bool Connected()
{
    static bool ready = false;
    static Clock::time_point nextTry{};
    if (ready)
        return true;
    const Clock::time_point now = Clock::now();
    if (now < nextTry)
        return false;
    nextTry = now + kBusRetry;
    if (!atspi_get_a11y_bus())
        return false;
    ready = atspi_init() == 0;
    return ready;
}

unsigned long TopLevelOf(unsigned long xid)
{
    for (int depth = 0; xid && depth < kMaxDepth; ++depth)
    {
        const unsigned long parent = snap::x11::ParentWindow(xid);
        if (!parent)
            return xid;
        xid = parent;
    }
    return xid;
}

bool IsTextObject(AtspiAccessible* object, Ref<AtspiText>& content)
{
    content.reset(atspi_accessible_get_text_iface(object));
    if (!content)
        return false;
    Errors errors;
    const AtspiRole role = atspi_accessible_get_role(object, errors.Out());
    if (errors.Any() || role == ATSPI_ROLE_PASSWORD_TEXT)
        return false;
    if (role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY || role == ATSPI_ROLE_TERMINAL ||
        role == ATSPI_ROLE_DOCUMENT_TEXT)
        return true;
    Ref<AtspiStateSet> states = StatesOf(object);
    return states && atspi_state_set_contains(states.get(), ATSPI_STATE_EDITABLE);
}

// Where a program's places on the bus start. GTK 4 has no screen coordinates: whatever is
// asked for, it gives a place from its window's top-left.
struct Placement
{
    bool fromWindow = false;
    RECT client{};            // the X window's inside, root coordinates
    std::vector<long> shadow; // _GTK_FRAME_EXTENTS: left, right, top, bottom
    std::wstring title;
};

bool PlacesFromWindow(AtspiAccessible* application)
{
    Errors errors;
    std::unique_ptr<gchar, FreeMemory> name(atspi_accessible_get_toolkit_name(application, errors.Out()));
    std::unique_ptr<gchar, FreeMemory> version(
        atspi_accessible_get_toolkit_version(application, errors.Out()));
    return !errors.Any() && name && version && std::string_view(name.get()) == "GTK" &&
           std::string_view(version.get()).substr(0, 2) == "4.";
}

// The screen point where a window's places start. A client-side frame's shadow lies in the X
// window around the window's own places: the frame states it where the window manager draws
// no shadow, else it is an even border.
POINT OriginOf(const Placement& placement, const AtspiRect& r)
{
    if (!placement.fromWindow)
        return POINT{0, 0};
    const RECT& c = placement.client;
    if (placement.shadow.size() == 4)
        return POINT{LONG(c.left + placement.shadow[0]), LONG(c.top + placement.shadow[2])};
    return POINT{c.left + std::max(LONG(0), (c.right - c.left - r.width) / 2),
                 c.top + std::max(LONG(0), (c.bottom - c.top - r.height) / 2)};
}

// The program's window on the bus that holds the point and comes closest to the X window
// (its outer rectangle, root coordinates; its inside for a program that places from the
// window, whose windows all start at one corner, told apart by size and title); a program's
// dialogs can lie over its main window. origin: where the window's places start.
Ref<AtspiAccessible> WindowAt(AtspiAccessible* application, POINT at, const RECT& outer,
                              const Placement& placement, POINT& origin, bool& failed)
{
    Errors errors;
    const int count = atspi_accessible_get_child_count(application, errors.Out());
    if (errors.Any())
    {
        failed = true;
        return nullptr;
    }
    const RECT& near = placement.fromWindow ? placement.client : outer;
    const AtspiCoordType type = placement.fromWindow ? ATSPI_COORD_TYPE_WINDOW : ATSPI_COORD_TYPE_SCREEN;
    Ref<AtspiAccessible> best;
    long bestDistance = LONG_MAX;
    for (int i = 0; i < count; ++i)
    {
        Ref<AtspiAccessible> window(atspi_accessible_get_child_at_index(application, i, errors.Out()));
        if (errors.Any())
        {
            failed = true;
            return nullptr;
        }
        if (!window)
            continue;
        Ref<AtspiComponent> component(atspi_accessible_get_component_iface(window.get()));
        if (!component)
            continue;
        std::unique_ptr<AtspiRect, FreeMemory> extents(
            atspi_component_get_extents(component.get(), type, errors.Out()));
        if (errors.Any())
        {
            failed = true;
            return nullptr;
        }
        if (!extents)
            continue;
        const POINT start = OriginOf(placement, *extents);
        const RECT r{start.x + extents->x, start.y + extents->y, start.x + extents->x + extents->width,
                     start.y + extents->y + extents->height};
        if (at.x < r.left || at.y < r.top || at.x >= r.right || at.y >= r.bottom)
            continue;
        long distance = std::labs(r.left - near.left) + std::labs(r.top - near.top) +
                        std::labs(r.right - near.right) + std::labs(r.bottom - near.bottom);
        if (placement.fromWindow)
        {
            std::unique_ptr<gchar, FreeMemory> name(atspi_accessible_get_name(window.get(), errors.Out()));
            if (errors.Any())
            {
                failed = true;
                return nullptr;
            }
            if (!name || snap::WideFromUtf8(name.get()) != placement.title)
                distance += near.right - near.left + near.bottom - near.top;
        }
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = std::move(window);
            origin = start;
        }
    }
    return best;
}

// Whether the object is visible and holds the point.
bool Holds(AtspiAccessible* object, POINT at, AtspiCoordType type, bool& failed)
{
    Ref<AtspiComponent> component(atspi_accessible_get_component_iface(object));
    if (!component)
        return false;
    Errors errors;
    std::unique_ptr<AtspiRect, FreeMemory> r(
        atspi_component_get_extents(component.get(), type, errors.Out()));
    failed = errors.Any();
    if (failed || !r || at.x < r->x || at.y < r->y || at.x >= r->x + r->width || at.y >= r->y + r->height)
        return false;
    Ref<AtspiStateSet> states = StatesOf(object);
    return states && atspi_state_set_contains(states.get(), ATSPI_STATE_VISIBLE);
}

// An object without children that holds no text: Qt answers the look with a copy of a
// container that lacks the container's children.
bool Bare(AtspiAccessible* object, bool& failed)
{
    Ref<AtspiText> content;
    if (IsTextObject(object, content))
        return false;
    Errors errors;
    const int count = atspi_accessible_get_child_count(object, errors.Out());
    failed = errors.Any();
    return !failed && count == 0;
}

// The child that holds the point, where the program's own look finds none or a bare one: GTK
// 4's finds none inside a composite widget (an entry).
Ref<AtspiAccessible> ChildAt(AtspiAccessible* object, POINT at, AtspiCoordType type, bool& failed)
{
    Errors errors;
    const int count = std::min(atspi_accessible_get_child_count(object, errors.Out()), kMaxChildren);
    failed = errors.Any();
    for (int i = 0; !failed && i < count; ++i)
    {
        Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(object, i, errors.Out()));
        failed = errors.Any();
        if (!failed && child && Holds(child.get(), at, type, failed))
            return child;
    }
    return nullptr;
}

using Way = std::vector<Ref<AtspiAccessible>>;

// The objects from the program's window down to the innermost one at the point (in the
// window's places), the window first. False when a call failed.
bool WayAt(AtspiAccessible* window, POINT at, AtspiCoordType type, Way& way)
{
    way.emplace_back(static_cast<AtspiAccessible*>(g_object_ref(window)));
    for (int depth = 0; depth < kMaxDepth; ++depth)
    {
        Ref<AtspiComponent> component(atspi_accessible_get_component_iface(way.back().get()));
        if (!component)
            break;
        Errors errors;
        Ref<AtspiAccessible> inner(
            atspi_component_get_accessible_at_point(component.get(), at.x, at.y, type, errors.Out()));
        if (errors.Any())
            return false;
        bool failed = false;
        if (!inner || inner.get() == way.back().get() || Bare(inner.get(), failed))
        {
            Ref<AtspiAccessible> child = ChildAt(way.back().get(), at, type, failed);
            if (child)
                inner = std::move(child);
            else if (!inner || inner.get() == way.back().get())
                break;
        }
        if (failed)
            return false;
        way.push_back(std::move(inner));
    }
    return true;
}

// The text of the innermost text object on the way.
bool TextOnWay(const Way& way, std::wstring& text)
{
    for (auto object = way.rbegin(); object != way.rend(); ++object)
    {
        Ref<AtspiText> content;
        if (!IsTextObject(object->get(), content))
            continue;
        Errors errors;
        const int count = atspi_text_get_character_count(content.get(), errors.Out());
        if (errors.Any())
            return false;
        std::unique_ptr<gchar, FreeMemory> utf8(
            atspi_text_get_text(content.get(), 0, std::min(count, kMaxCharacters), errors.Out()));
        if (errors.Any() || !utf8)
            return false;
        text = snap::WideFromUtf8(utf8.get());
        return true;
    }
    return false;
}

// Fewer children than a scroll area has besides its view and its bars; more are a list's.
constexpr int kMaxScrollAreaChildren = 16;

bool IsScrollRole(AtspiAccessible* object, bool& failed)
{
    Errors errors;
    const AtspiRole role = atspi_accessible_get_role(object, errors.Out());
    failed = errors.Any();
    return !failed && (role == ATSPI_ROLE_SCROLL_PANE || role == ATSPI_ROLE_SCROLL_BAR);
}

// Whether a scroll bar is among the object's children or theirs (Qt's text edit holds its
// bars one level down).
bool HoldsScrollBar(AtspiAccessible* object, int levels, bool& failed)
{
    Errors errors;
    const int count = atspi_accessible_get_child_count(object, errors.Out());
    failed = errors.Any();
    if (failed || count > kMaxScrollAreaChildren)
        return false;
    for (int i = 0; i < count; ++i)
    {
        Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(object, i, errors.Out()));
        failed = errors.Any();
        if (failed)
            return false;
        if (!child)
            continue;
        if (IsScrollRole(child.get(), failed) || failed)
            return !failed;
        if (levels > 1 && (HoldsScrollBar(child.get(), levels - 1, failed) || failed))
            return !failed;
    }
    return false;
}

bool IsWindowRole(AtspiAccessible* object, bool& failed)
{
    Errors errors;
    const AtspiRole role = atspi_accessible_get_role(object, errors.Out());
    failed = errors.Any();
    return !failed && (role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_DIALOG || role == ATSPI_ROLE_WINDOW ||
                       role == ATSPI_ROLE_APPLICATION);
}

// Whether the object at the point or one of its ancestors inside the window is a scroll area
// or a scroll bar, or holds a scroll bar. The ancestors are asked for, not taken from the way:
// GTK 4 finds a text view inside its scroll pane straight from the window.
bool ScrollsOnWay(const Way& way, bool& failed)
{
    failed = false;
    Ref<AtspiAccessible> object(static_cast<AtspiAccessible*>(g_object_ref(way.back().get())));
    for (int depth = 0; object && object.get() != way.front().get() && depth < kMaxDepth; ++depth)
    {
        // The window itself holds everything of the program: it says nothing of the point.
        if (IsWindowRole(object.get(), failed) || failed)
            return false;
        if (IsScrollRole(object.get(), failed) || failed || HoldsScrollBar(object.get(), 2, failed) || failed)
            return !failed;
        Errors errors;
        object.reset(atspi_accessible_get_parent(object.get(), errors.Out()));
        if ((failed = errors.Any()))
            return false;
    }
    return false;
}

// What a look on the bus asks of the way it found.
using Answer = std::function<bool(const Way&)>;

enum class Look
{
    NotFound, // no window of the program on the bus there, or a call failed
    Answered, // answer ran and said true
    Denied,   // answer ran and said false
};

Look LookAtProcess(unsigned long pid, POINT at, const RECT& outer, Placement placement, const Answer& answer)
{
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return Look::NotFound;
    Errors errors;
    const int count = atspi_accessible_get_child_count(desktop.get(), errors.Out());
    if (errors.Any())
        return Look::NotFound;
    for (int i = 0; i < count; ++i)
    {
        Ref<AtspiAccessible> application(atspi_accessible_get_child_at_index(desktop.get(), i, errors.Out()));
        if (errors.Any())
            return Look::NotFound;
        if (!application)
            continue;
        // A program that went away leaves its entry for a moment: it is no error.
        Errors gone;
        if (atspi_accessible_get_process_id(application.get(), gone.Out()) != pid || gone.Any())
            continue;
        placement.fromWindow = PlacesFromWindow(application.get());
        bool failed = false;
        POINT origin{};
        Ref<AtspiAccessible> window = WindowAt(application.get(), at, outer, placement, origin, failed);
        if (window)
        {
            Way way;
            if (!WayAt(window.get(), POINT{at.x - origin.x, at.y - origin.y},
                       placement.fromWindow ? ATSPI_COORD_TYPE_WINDOW : ATSPI_COORD_TYPE_SCREEN, way))
                return Look::NotFound;
            return answer(way) ? Look::Answered : Look::Denied;
        }
        if (failed)
            return Look::NotFound;
    }
    return Look::NotFound;
}

// Finds the program's window on the bus that holds the point (Windows coordinates) and the
// way down to the object there, and asks answer of it.
Look LookAt(HWND window, POINT point, const Answer& answer, snap::AccessibleWait wait)
{
    if (!window || !snap::detail::IsForeignWindow(window))
        return Look::NotFound;
    const unsigned long topLevel = TopLevelOf(snap::detail::XWindowOf(window));
    const unsigned long pid = snap::x11::GetForeignWindowProcessId(topLevel);
    // Our own process would be asked to answer while it waits for the answer.
    if (!pid || pid == static_cast<unsigned long>(getpid()))
        return Look::NotFound;
    RECT outer{};
    POINT inside{};
    SIZE size{};
    if (!snap::x11::GetForeignWindowRect(topLevel, &outer) ||
        !snap::x11::GetForeignClientArea(topLevel, &inside, &size))
        return Look::NotFound;
    const bool patient = wait == snap::AccessibleWait::Patient;
    const auto quiet = QuietUntil().find(pid);
    if (quiet != QuietUntil().end())
    {
        if (!patient && Clock::now() < quiet->second)
            return Look::NotFound;
        QuietUntil().erase(quiet);
    }
    if (!Connected())
        return Look::NotFound;
    const POINT origin = snap::x11::ScreenOrigin();
    const POINT at{point.x + origin.x, point.y + origin.y};
    outer =
        RECT{outer.left + origin.x, outer.top + origin.y, outer.right + origin.x, outer.bottom + origin.y};
    Placement placement;
    placement.client = RECT{inside.x + origin.x, inside.y + origin.y, inside.x + origin.x + size.cx,
                            inside.y + origin.y + size.cy};
    snap::x11::GetForeignLongs(topLevel, "_GTK_FRAME_EXTENTS", placement.shadow, 4);
    placement.title = snap::x11::GetForeignWindowTitle(topLevel);
    g_slowestCall = {};
    const int timeoutMs = patient ? kPatientCallTimeoutMs : kCallTimeoutMs;
    atspi_set_timeout(timeoutMs, timeoutMs);
    const Look look = LookAtProcess(pid, at, outer, placement, answer);
    if (look != Look::Answered && g_slowestCall >= std::chrono::milliseconds(timeoutMs))
        QuietUntil()[pid] = Clock::now() + kQuietAfterHang;
    return look;
}
} // namespace

namespace snap
{
bool GetAccessibleText(HWND window, POINT point, std::wstring& text, AccessibleWait wait)
{
    text.clear();
    if (LookAt(
            window, point, [&](const Way& way) { return TextOnWay(way, text); }, wait) == Look::Answered)
        return true;
    text.clear();
    return false;
}

AccessibleScrolling GetAccessibleScrolling(HWND window, POINT point)
{
    bool failed = false;
    const Look look = LookAt(
        window, point, [&](const Way& way) { return ScrollsOnWay(way, failed); }, AccessibleWait::Brief);
    if (look == Look::Answered)
        return AccessibleScrolling::Scrolls;
    return look == Look::Denied && !failed ? AccessibleScrolling::DoesNotScroll
                                           : AccessibleScrolling::Unknown;
}
} // namespace snap
