// The clipboard's selection owner: takes CLIPBOARD for a set of formats and serves other
// programs' requests for it from a thread with an X connection of its own (XCB).
#include "platform/win32/display/Clipboard.h"
#include "platform/win32/display/detail/ClipboardParts.h"
#include "platform/win32/display/detail/XcbAtom_x11.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <span>
#include <thread>
#include <unistd.h>
#include <utility>

namespace snap::clipboard
{
namespace
{
using Clock = std::chrono::steady_clock;

// Larger answers go in pieces of this size (INCR), which every client can take.
constexpr size_t kChunk = 256 * 1024;

class Service
{
public:
    // The process's one service, or null without an X server.
    static Service* Get()
    {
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

    bool Own(std::shared_ptr<Content> content)
    {
        // The encoding starts once the selection is taken, on this thread, before any request
        // for it is read: started earlier, its threads held up the taking.
        return Run<bool>(
            [this, content]()
            {
                if (!TakeSelection(content))
                    return false;
                StartPngEncoding(content, [this]() { Wake(); });
                return true;
            });
    }

    std::shared_ptr<Content> Owned()
    {
        std::lock_guard<std::mutex> lock(m_ownedLock);
        return m_owned;
    }

    void HandOver()
    {
        if (!Owned())
            return;
        Run<bool>(
            [this]()
            {
                if (!m_owned)
                    return true;
                // Whoever takes the set over gets its PNG made, and nobody is left waiting.
                if (m_owned->pngMade.valid())
                    m_owned->pngMade.wait();
                ServeWaiting();
                if (!SaveToManager())
                    StartKeeper(*m_owned, [this]() { WaitFor(nullptr, std::chrono::milliseconds(0)); });
                return true;
            });
    }

    int ServeUntilCleared()
    {
        std::unique_lock<std::mutex> lock(m_ownedLock);
        m_clearedCv.wait(lock, [this]() { return !m_owned || m_broken; });
        return m_broken ? 2 : 0;
    }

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
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        m_maxChunk = std::min<size_t>(kChunk, size_t{xcb_get_maximum_request_length(m_connection)} * 4 - 64);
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
            AtomOf(name);
        xcb_flush(m_connection);
        if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        std::thread([this]() { Loop(); }).detach();
        return true;
    }

private:
    // An INCR transfer: of bytes made (data), or of a PNG while it is being made (growing).
    struct Transfer
    {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        SharedBytes data;
        std::shared_ptr<const GrowingBytes> growing;
        size_t offset = 0;
        Clock::time_point last;
        // The requestor has taken the last piece and waits for the encoder, not we for it.
        bool starved = false;
    };

    struct Waiting
    {
        xcb_selection_request_event_t request;
        std::shared_ptr<Content> content;
    };

    template <typename T> T Run(std::function<T()> work)
    {
        auto task = std::make_shared<std::packaged_task<T()>>(std::move(work));
        std::future<T> result = task->get_future();
        {
            std::lock_guard<std::mutex> lock(m_commandLock);
            m_commands.emplace_back([task]() { (*task)(); });
        }
        Wake();
        return result.get();
    }

    xcb_atom_t Intern(const std::string& name) { return snap::x11::InternAtom(m_connection, name); }

    xcb_atom_t A(const char* name) { return m_atoms[name]; }

    xcb_atom_t AtomOf(const std::string& name)
    {
        const auto it = m_atoms.find(name);
        if (it != m_atoms.end())
            return it->second;
        const xcb_atom_t atom = Intern(name);
        m_names[atom] = name;
        return m_atoms[name] = atom;
    }

    std::vector<xcb_atom_t> DataTargets(const Content& content)
    {
        std::vector<xcb_atom_t> targets;
        for (const std::string& name : TargetNames(content))
            targets.push_back(AtomOf(name));
        return targets;
    }

    // The name of a target that content may offer; nothing for any other atom.
    std::optional<std::string> TargetName(const Content& content, xcb_atom_t target)
    {
        if (m_names.find(target) == m_names.end())
            DataTargets(content);
        const auto it = m_names.find(target);
        if (it == m_names.end())
            return std::nullopt;
        return it->second;
    }

    void Send(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, const SharedBytes& data)
    {
        if (data->size() <= m_maxChunk)
        {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                                static_cast<uint32_t>(data->size()), data->data());
            return;
        }
        StartIncr(Transfer{requestor, property, type, data, nullptr, 0, Clock::now()}, data->size());
    }

    // The INCR property, whose value is at most the size of the whole.
    void StartIncr(Transfer transfer, size_t lowerBound)
    {
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, transfer.requestor, XCB_CW_EVENT_MASK, &events);
        const uint32_t size = static_cast<uint32_t>(std::min<size_t>(lowerBound, 0xFFFFFFFFu));
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property,
                            A("INCR"), 32, 1, &size);
        m_transfers.push_back(std::move(transfer));
    }

    bool Convert(Content& content, xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property)
    {
        if (target == A("TARGETS"))
        {
            std::vector<xcb_atom_t> targets{A("TARGETS"), A("TIMESTAMP"), A("MULTIPLE")};
            const std::vector<xcb_atom_t> data = DataTargets(content);
            targets.insert(targets.end(), data.begin(), data.end());
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                                static_cast<uint32_t>(targets.size()), targets.data());
            return true;
        }
        if (target == A("TIMESTAMP"))
        {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER,
                                32, 1, &m_ownTime);
            return true;
        }
        const std::optional<std::string> name = TargetName(content, target);
        if (!name)
            return false;
        std::string type;
        const SharedBytes data = Produce(content, *name, type);
        if (!data)
            return false;
        Send(requestor, property, AtomOf(type), data);
        return true;
    }

    void OnRequest(const xcb_selection_request_event_t& e)
    {
        std::shared_ptr<Content> content;
        if (e.selection == A("CLIPBOARD") && (e.time == XCB_CURRENT_TIME || e.time >= m_ownTime))
            content = m_owned;
        // A PNG still being encoded is answered once it is made, or sent as it is made
        // (ServeWaiting); MULTIPLE may ask for it among its pairs.
        if (content && (e.target == A("image/png") || e.target == A("MULTIPLE")) && PngPending(*content))
        {
            // A requestor that leaves meanwhile must not be answered: its window's id may
            // belong to another client by then.
            const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(m_connection, e.requestor, XCB_CW_EVENT_MASK, &events);
            xcb_flush(m_connection);
            m_waiting.push_back(Waiting{e, std::move(content)});
            return;
        }
        Answer(e, content.get());
    }

    // The requests that waited for their set's PNG, once it is there, or once more of it
    // is made than one piece holds: the whole will go as INCR then, and its pieces can go
    // while the rest is being made. MULTIPLE waits for the whole.
    void ServeWaiting()
    {
        std::vector<Waiting> ready;
        std::erase_if(m_waiting,
                      [&](Waiting& w)
                      {
                          if (PngPending(*w.content) && !CanStream(w))
                              return false;
                          ready.push_back(std::move(w));
                          return true;
                      });
        for (const Waiting& w : ready)
        {
            if (PngPending(*w.content))
                AnswerStreaming(w.request, w.content->pngGrowing);
            else
                Answer(w.request, w.content.get());
        }
        for (Transfer& t : m_transfers)
            if (t.starved)
                SendPiece(t);
        std::erase_if(m_transfers,
                      [](const Transfer& t) { return t.growing == nullptr && t.data == nullptr; });
    }

    bool CanStream(const Waiting& w)
    {
        return w.request.target == A("image/png") && w.content->pngGrowing &&
               w.content->pngGrowing->Made() > m_maxChunk;
    }

    void AnswerStreaming(const xcb_selection_request_event_t& e, std::shared_ptr<const GrowingBytes> growing)
    {
        const xcb_atom_t property = e.property == XCB_ATOM_NONE ? e.target : e.property;
        const size_t made = growing->Made();
        StartIncr(
            Transfer{e.requestor, property, A("image/png"), nullptr, std::move(growing), 0, Clock::now()},
            made);
        Notify(e, property);
    }

    // Serves the request from content (none: refused) and tells the requestor.
    void Answer(const xcb_selection_request_event_t& e, Content* content)
    {
        // Clients older than ICCCM 2 give no property: the target names it.
        const xcb_atom_t property = e.property == XCB_ATOM_NONE ? e.target : e.property;
        bool done = false;
        if (content)
        {
            if (e.target == A("MULTIPLE"))
                done = ConvertMultiple(*content, e.requestor, property);
            else
                done = Convert(*content, e.requestor, e.target, property);
        }
        Notify(e, done ? property : xcb_atom_t{XCB_ATOM_NONE});
    }

    void Notify(const xcb_selection_request_event_t& e, xcb_atom_t property)
    {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = e.time;
        notify.requestor = e.requestor;
        notify.selection = e.selection;
        notify.target = e.target;
        notify.property = property;
        xcb_send_event(m_connection, 0, e.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(m_connection);
    }

    // MULTIPLE: the property holds (target, property) pairs; a pair that cannot be served
    // gets None as its property.
    bool ConvertMultiple(Content& content, xcb_window_t requestor, xcb_atom_t property)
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
        std::vector<xcb_atom_t> pairs(values, values + xcb_get_property_value_length(reply) / 4);
        const xcb_atom_t type = reply->type;
        free(reply);
        for (size_t i = 0; i + 1 < pairs.size(); i += 2)
            if (pairs[i] == A("MULTIPLE") || !Convert(content, requestor, pairs[i], pairs[i + 1]))
                pairs[i + 1] = XCB_ATOM_NONE;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, type, 32,
                            static_cast<uint32_t>(pairs.size()), pairs.data());
        return true;
    }

    void OnPropertyDeleted(xcb_window_t window, xcb_atom_t property)
    {
        for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it)
        {
            if (it->requestor != window || it->property != property)
                continue;
            SendPiece(*it);
            if (!it->data && !it->growing)
                m_transfers.erase(it);
            return;
        }
    }

    // The next piece, to a requestor that has taken the one before; the empty piece that
    // ends the transfer clears its source. A PNG still being made sends what is there, or
    // waits (starved) for more. One whose encoding broke off is dropped unended, so that
    // what was made never reads as the whole.
    void SendPiece(Transfer& t)
    {
        t.starved = false;
        Bytes made;
        std::span<const uint8_t> piece;
        bool ended = true;
        if (t.data)
            piece = std::span<const uint8_t>(*t.data).subspan(
                t.offset, std::min(t.data->size() - t.offset, m_maxChunk));
        else
        {
            bool failed = false;
            made = t.growing->Piece(t.offset, m_maxChunk, ended, failed);
            piece = made;
            if (failed)
            {
                t.growing.reset();
                return;
            }
            if (piece.empty() && !ended)
            {
                t.starved = true;
                return;
            }
        }
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, t.requestor, t.property, t.type, 8,
                            static_cast<uint32_t>(piece.size()), piece.data());
        t.offset += piece.size();
        t.last = Clock::now();
        if (piece.empty() && ended)
        {
            t.data.reset();
            t.growing.reset();
        }
        xcb_flush(m_connection);
    }

    void Lost()
    {
        std::lock_guard<std::mutex> lock(m_ownedLock);
        m_owned.reset();
        m_clearedCv.notify_all();
    }

    // One X event; true when it was the one awaited by wanted.
    bool Dispatch(xcb_generic_event_t* event, const std::function<bool(xcb_generic_event_t*)>& wanted)
    {
        const uint8_t kind = event->response_type & 0x7F;
        if (wanted && wanted(event))
            return true;
        switch (kind)
        {
        case 0:
        {
            // A requestor that went away during a transfer: drop what was meant for it.
            const auto* error = reinterpret_cast<xcb_generic_error_t*>(event);
            std::erase_if(m_transfers, [&](const Transfer& t) { return t.requestor == error->resource_id; });
            break;
        }
        case XCB_SELECTION_REQUEST:
            OnRequest(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            break;
        case XCB_SELECTION_CLEAR:
        {
            const auto* clear = reinterpret_cast<xcb_selection_clear_event_t*>(event);
            if (clear->selection == A("CLIPBOARD") && clear->time >= m_ownTime)
                Lost();
            break;
        }
        case XCB_DESTROY_NOTIFY:
        {
            const xcb_window_t gone = reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window;
            std::erase_if(m_waiting, [&](const Waiting& w) { return w.request.requestor == gone; });
            std::erase_if(m_transfers, [&](const Transfer& t) { return t.requestor == gone; });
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
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            {
                const bool found = Dispatch(event, wanted);
                free(event);
                if (found)
                    return true;
            }
            ServeWaiting();
            if (xcb_connection_has_error(m_connection))
                return false;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return false;
            PollWithWake(static_cast<int>(left));
        }
    }

    // The server's time now, from a change of a property of our own window.
    bool ServerTime(xcb_timestamp_t& time)
    {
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

    bool TakeSelection(const std::shared_ptr<Content>& content)
    {
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        if (!ServerTime(time))
            return false;
        xcb_set_selection_owner(m_connection, m_window, A("CLIPBOARD"), time);
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, A("CLIPBOARD")), nullptr);
        const bool owner = reply && reply->owner == m_window;
        free(reply);
        if (!owner)
            return false;
        {
            std::lock_guard<std::mutex> lock(m_ownedLock);
            m_replaced = std::exchange(m_owned, content);
            m_ownTime = time;
        }
        static std::once_flag atExit;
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
                saved = notify->property != XCB_ATOM_NONE;
                return true;
            },
            kPeerWait);
        return saved;
    }

    void Loop()
    {
        for (;;)
        {
            std::deque<std::function<void()>> commands;
            {
                std::lock_guard<std::mutex> lock(m_commandLock);
                commands.swap(m_commands);
            }
            for (auto& command : commands)
                command();
            // The set that a new one replaced goes only after its taker has been answered.
            m_replaced.reset();
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            {
                Dispatch(event, nullptr);
                free(event);
            }
            ServeWaiting();
            xcb_flush(m_connection);
            if (xcb_connection_has_error(m_connection))
            {
                std::lock_guard<std::mutex> lock(m_ownedLock);
                m_broken = true;
                m_owned.reset();
                m_clearedCv.notify_all();
                return;
            }
            // A requestor that stopped reading for this long has given up.
            std::erase_if(m_transfers, [](const Transfer& t)
                          { return !t.starved && Clock::now() - t.last > std::chrono::seconds(30); });
            PollWithWake(m_transfers.empty() ? -1 : 1000);
        }
    }

    // Until an event, a wake (a command, a PNG made) or the wait ends.
    void PollWithWake(int milliseconds)
    {
        pollfd fds[2] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        poll(fds, 2, milliseconds);
        if (fds[1].revents & POLLIN)
        {
            char drain[64];
            while (read(m_wake[0], drain, sizeof drain) > 0)
            {
            }
        }
    }

    void Wake()
    {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(m_wake[1], &byte, 1);
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    size_t m_maxChunk = kChunk;
    std::map<std::string, xcb_atom_t> m_atoms;
    std::map<xcb_atom_t, std::string> m_names;
    int m_wake[2] = {-1, -1};

    std::mutex m_commandLock;
    std::deque<std::function<void()>> m_commands;

    std::mutex m_ownedLock;
    std::condition_variable m_clearedCv;
    std::shared_ptr<Content> m_owned;
    xcb_timestamp_t m_ownTime = 0;
    bool m_broken = false;

    std::vector<Transfer> m_transfers;
    std::vector<Waiting> m_waiting;
    std::shared_ptr<Content> m_replaced;
};
} // namespace

bool OwnerAvailable()
{
    return Service::Get() != nullptr;
}

bool OwnSelection(std::shared_ptr<Content> content)
{
    Service* service = Service::Get();
    return service && service->Own(std::move(content));
}

std::shared_ptr<Content> OwnedContent()
{
    Service* service = Service::Get();
    return service ? service->Owned() : nullptr;
}

void HandOverOwned()
{
    if (Service* service = Service::Get())
        service->HandOver();
}

int ServeUntilCleared()
{
    Service* service = Service::Get();
    return service ? service->ServeUntilCleared() : 2;
}
} // namespace snap::clipboard
