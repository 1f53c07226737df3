#include "platform/win32/AccessibleText.h"

#include "platform/win32/TextConv.h"
#include "platform/win32/detail/WindowTable.h"
#include "platform/win32/detail/X11Monitors.h"
#include "platform/win32/detail/X11WindowTree.h"

#include <atspi/atspi.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kCallTimeoutMs = 200;
constexpr auto kBusRetry = std::chrono::seconds(5);
constexpr auto kQuietAfterHang = std::chrono::seconds(10);
constexpr int kMaxCharacters = 1 << 20;
// Deeper than any real widget tree: a tree that points back into itself ends here.
constexpr int kMaxDepth = 64;

struct Unref
{
    void operator()(void* object) const { g_object_unref(object); }
};
template <typename T> using Ref = std::unique_ptr<T, Unref>;

struct FreeMemory
{
    void operator()(void* memory) const { g_free(memory); }
};

// One failed call spoils the whole look: its error is dropped, the answer is no text.
class Errors
{
public:
    ~Errors() { g_clear_error(&m_error); }
    GError** Out() { return &m_error; }
    bool Any() const { return m_error != nullptr; }

private:
    GError* m_error = nullptr;
};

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
    atspi_set_timeout(kCallTimeoutMs, kCallTimeoutMs);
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
    Ref<AtspiStateSet> states(atspi_accessible_get_state_set(object));
    return states && atspi_state_set_contains(states.get(), ATSPI_STATE_EDITABLE);
}

// The program's window on the bus that holds the point and comes closest to the X window's
// outer rectangle (root coordinates); a program's dialogs can lie over its main window.
Ref<AtspiAccessible> WindowAt(AtspiAccessible* application, POINT at, const RECT& outer, bool& failed)
{
    Errors errors;
    const int count = atspi_accessible_get_child_count(application, errors.Out());
    if (errors.Any())
    {
        failed = true;
        return nullptr;
    }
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
            atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, errors.Out()));
        if (errors.Any())
        {
            failed = true;
            return nullptr;
        }
        if (!extents)
            continue;
        const AtspiRect& r = *extents;
        if (at.x < r.x || at.y < r.y || at.x >= r.x + r.width || at.y >= r.y + r.height)
            continue;
        const long distance = std::labs(r.x - outer.left) + std::labs(r.y - outer.top) +
                              std::labs(r.x + r.width - outer.right) +
                              std::labs(r.y + r.height - outer.bottom);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = std::move(window);
        }
    }
    return best;
}

// The text of the innermost text object at the point inside the program's window.
bool TextAt(AtspiAccessible* window, POINT at, std::wstring& text)
{
    std::vector<Ref<AtspiAccessible>> way;
    way.emplace_back(static_cast<AtspiAccessible*>(g_object_ref(window)));
    for (int depth = 0; depth < kMaxDepth; ++depth)
    {
        Ref<AtspiComponent> component(atspi_accessible_get_component_iface(way.back().get()));
        if (!component)
            break;
        Errors errors;
        Ref<AtspiAccessible> inner(atspi_component_get_accessible_at_point(
            component.get(), at.x, at.y, ATSPI_COORD_TYPE_SCREEN, errors.Out()));
        if (errors.Any())
            return false;
        if (!inner || inner.get() == way.back().get())
            break;
        way.push_back(std::move(inner));
    }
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

bool TextOfProcess(unsigned long pid, POINT at, const RECT& outer, std::wstring& text)
{
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return false;
    Errors errors;
    const int count = atspi_accessible_get_child_count(desktop.get(), errors.Out());
    if (errors.Any())
        return false;
    for (int i = 0; i < count; ++i)
    {
        Ref<AtspiAccessible> application(atspi_accessible_get_child_at_index(desktop.get(), i, errors.Out()));
        if (errors.Any())
            return false;
        if (!application)
            continue;
        // A program that went away leaves its entry for a moment: it is no error.
        Errors gone;
        if (atspi_accessible_get_process_id(application.get(), gone.Out()) != pid || gone.Any())
            continue;
        bool failed = false;
        Ref<AtspiAccessible> window = WindowAt(application.get(), at, outer, failed);
        if (window)
            return TextAt(window.get(), at, text);
        if (failed)
            return false;
    }
    return false;
}
} // namespace

namespace snap
{
bool GetAccessibleText(HWND window, POINT point, std::wstring& text)
{
    text.clear();
    if (!window || !detail::IsForeignWindow(window))
        return false;
    const unsigned long topLevel = TopLevelOf(detail::XWindowOf(window));
    const unsigned long pid = x11::GetForeignWindowProcessId(topLevel);
    // Our own process would be asked to answer while it waits for the answer.
    if (!pid || pid == static_cast<unsigned long>(getpid()))
        return false;
    RECT outer{};
    if (!x11::GetForeignWindowRect(topLevel, &outer))
        return false;
    const auto quiet = QuietUntil().find(pid);
    if (quiet != QuietUntil().end())
    {
        if (Clock::now() < quiet->second)
            return false;
        QuietUntil().erase(quiet);
    }
    if (!Connected())
        return false;
    const POINT origin = x11::ScreenOrigin();
    const POINT at{point.x + origin.x, point.y + origin.y};
    outer =
        RECT{outer.left + origin.x, outer.top + origin.y, outer.right + origin.x, outer.bottom + origin.y};
    const Clock::time_point start = Clock::now();
    if (TextOfProcess(pid, at, outer, text))
        return true;
    text.clear();
    // Not every call reports its time-out (a state set comes back empty): a look that found
    // nothing in a call's time is taken for a program that does not answer.
    if (Clock::now() - start >= std::chrono::milliseconds(kCallTimeoutMs))
        QuietUntil()[pid] = Clock::now() + kQuietAfterHang;
    return false;
}
} // namespace snap
