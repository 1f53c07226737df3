// An accessibility bus of the test's own on the test's X display, as a desktop session runs
// one: a session bus of its own (dbus-run-session) running at-spi-bus-launcher, which starts
// the accessibility bus (and its registry) and announces it on the root window (AT_SPI_BUS).
// GTK programs started afterwards on that display register there, and the layer finds it
// there. Programs that register only through a session bus (GTK 4 and Qt applications) are
// given SessionAddress(), as a desktop session gives its programs. The environment is cleared of everything
// that would point elsewhere (another session's bus, GTK's switches that keep its bridge off). Ended, and its
// announcement gone with it, when the object goes; its output goes to accessibility-bus.log in HOME. The bus
// sees the system's data folders (XDG_DATA_DIRS) for its settings schemas.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace snaptest
{
class AccessibilityBus
{
public:
    AccessibilityBus()
    {
        UnsetOtherBuses();
        std::remove(m_session.c_str());
        const std::string log =
            std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/accessibility-bus.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A group of its own: the session bus, the launcher, the accessibility bus and the
        // registry end together.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const std::string launch = "printf %s \"$DBUS_SESSION_BUS_ADDRESS\" > '" + m_session +
                                   "'; exec /usr/libexec/at-spi-bus-launcher --launch-immediately";
        const char* argv[] = {"dbus-run-session", "--", "/bin/sh", "-c", launch.c_str(), nullptr};
        // The launcher reads the desktop's accessibility settings: it needs the system's
        // settings schemas, which a test's private data folders do not hold.
        std::vector<std::string> variables{"XDG_DATA_DIRS=/usr/local/share:/usr/share"};
        for (char** variable = environ; *variable; ++variable)
            if (std::string(*variable).rfind("XDG_DATA_DIRS=", 0) != 0)
                variables.emplace_back(*variable);
        std::vector<char*> environment;
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        if (posix_spawnp(&m_pid, argv[0], &actions, &attributes, const_cast<char**>(argv),
                         environment.data()) != 0)
            m_pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        for (int waited = 0; m_pid > 0 && waited < 10000 && !Announced(); waited += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_running = m_pid > 0 && Announced();
    }
    ~AccessibilityBus()
    {
        if (m_pid <= 0)
            return;
        kill(-m_pid, SIGTERM);
        for (int waited = 0; waited < 5000 && waitpid(m_pid, nullptr, WNOHANG) == 0; waited += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The launcher takes its announcement away as it ends, after the session bus may have.
        for (int waited = 0; waited < 3000 && Announced(); waited += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(-m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        Withdraw();
    }
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    bool Running() const { return m_running; }
    // The address of the bus's session bus.
    std::string SessionAddress() const
    {
        std::ifstream in(m_session);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // What the bus and its launcher wrote, for a test to say why it did not start.
    std::string Log() const
    {
        std::ifstream in(m_log);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // What would lead the test's programs to a bus other than the display's.
    static void UnsetOtherBuses()
    {
        for (const char* name :
             {"DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE", "GTK_MODULES"})
            unsetenv(name);
    }

    // Whether the display's root window names an accessibility bus.
    static bool Announced()
    {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        bool found = false;
        const Atom property = XInternAtom(display, "AT_SPI_BUS", True);
        if (property != None)
        {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1024, False, XA_STRING,
                                   &type, &format, &count, &after, &data) == Success)
            {
                found = data && count > 0;
                XFree(data);
            }
        }
        XCloseDisplay(display);
        return found;
    }

private:
    // The announcement of a launcher that could not take it away itself.
    static void Withdraw()
    {
        if (Display* display = XOpenDisplay(nullptr))
        {
            const Atom property = XInternAtom(display, "AT_SPI_BUS", True);
            if (property != None)
                XDeleteProperty(display, DefaultRootWindow(display), property);
            XCloseDisplay(display);
        }
    }

    std::string m_log =
        std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/accessibility-bus.log";
    std::string m_session =
        std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/accessibility-session-bus";
    pid_t m_pid = -1;
    bool m_running = false;
};
} // namespace snaptest
