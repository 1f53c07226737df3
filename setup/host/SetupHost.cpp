/*
 * Loads an action library, runs one named export against a session built from the command line,
 * and prints what it left behind. Parse fills a Request or a problem text, LibraryPath turns the
 * library argument into a file path, and RunHost does the rest in a fixed order: load, find the
 * export, attach, fill the session, call, report, clean up. Each failure before the call returns
 * early and frees a library already loaded.
 */
#include "setup/host/SetupHost.h"

#include "platform/com/ServerLibrary.h"
#include "platform/com/Unknown.h"
#include "platform/msi/Msi.h"
#include "platform/win32/headless/TextConv.h"

namespace setuphost
{
namespace
{
using ActionFunction = UINT (*)(MSIHANDLE);

constexpr const char* kUsage =
    "usage: snapcrest-setup LIBRARY EXPORT [-p NAME=VALUE]... [-c PRODUCT,COMPONENT=PATH]...";

// Keeps a message on one output line; a CR LF pair becomes two blanks, as each byte is replaced on
// its own.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

struct Request
{
    std::string library;
    std::string exportName;
    std::vector<std::pair<std::string, std::string>> properties;
    struct Component
    {
        std::string product, component, path;
    };
    std::vector<Component> components;
};

// Options and positional arguments may mix in any order. On false, problem holds the reason and
// request may be half filled, so the caller must not use it.
bool Parse(const std::vector<std::string>& arguments, Request& request, std::string& problem)
{
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& a = arguments[i];
        if (a == "-p" || a == "-c")
        {
            if (i + 1 >= arguments.size())
            {
                problem = a + " needs a value";
                return false;
            }
            const std::string& value = arguments[++i];
            const size_t eq = value.find('=');
            // The first "=" splits, so "A=b=c" gives the name A with the value "b=c", and "A="
            // gives an empty value; an empty name is refused.
            if (eq == std::string::npos || eq == 0)
            {
                problem =
                    a + " " + value + ": expected " + (a == "-p" ? "NAME=VALUE" : "PRODUCT,COMPONENT=PATH");
                return false;
            }
            if (a == "-p")
            {
                request.properties.emplace_back(value.substr(0, eq), value.substr(eq + 1));
                continue;
            }
            const std::string key = value.substr(0, eq);
            // The key splits at its first comma, and neither half may be empty: "P,C=/x" gives P,
            // C and /x.
            const size_t comma = key.find(',');
            if (comma == std::string::npos || comma == 0 || comma + 1 == key.size())
            {
                problem = "-c " + value + ": expected PRODUCT,COMPONENT=PATH";
                return false;
            }
            request.components.push_back({key.substr(0, comma), key.substr(comma + 1), value.substr(eq + 1)});
            continue;
        }
        if (!a.empty() && a[0] == '-')
        {
            problem = "unknown option " + a;
            return false;
        }
        positional.push_back(a);
    }
    if (positional.size() != 2)
    {
        problem = "expected a library and an export";
        return false;
    }
    request.library = positional[0];
    request.exportName = positional[1];
    return true;
}

std::string LibraryPath(const std::string& library, const std::string& hostFolder)
{
    // A slash marks a path, used as given. Otherwise "setwright" becomes hostFolder/setwright.so,
    // while "setwright.so" gets no second suffix.
    if (library.find('/') != std::string::npos)
        return library;
    const bool hasSuffix = library.size() > 3 && library.compare(library.size() - 3, 3, ".so") == 0;
    return hostFolder + "/" + library + (hasSuffix ? "" : ".so");
}
} // namespace

int RunHost(const std::vector<std::string>& arguments, const std::string& hostFolder, const Output& out,
            const Output& err)
{
    Request request;
    std::string problem;
    if (!Parse(arguments, request, problem))
    {
        err("snapcrest-setup: " + problem);
        err(kUsage);
        return 2;
    }
    const std::string path = LibraryPath(request.library, hostFolder);
    std::wstring widePath = snap::WideFromUtf8(path);
    HINSTANCE library = CoLoadLibrary(widePath.data(), FALSE);
    if (!library)
    {
        err("snapcrest-setup: cannot load " + path + ": " + snap::Utf8FromWide(snap::GetLibraryLoadError()));
        return 1;
    }
    // Looked up before DllMain runs, so a wrong export name causes no attach that would need a
    // matching detach.
    auto action = reinterpret_cast<ActionFunction>(snap::GetLibraryProc(library, request.exportName.c_str()));
    if (!action)
    {
        err("snapcrest-setup: " + path + " has no export " + request.exportName);
        CoFreeLibrary(library);
        return 1;
    }
    auto dllMain = reinterpret_cast<LPFNDLLMAIN>(snap::GetLibraryProc(library, "DllMain"));
    if (dllMain && !dllMain(library, DLL_PROCESS_ATTACH, nullptr))
    {
        err("snapcrest-setup: " + path + " refused to start (DllMain)");
        CoFreeLibrary(library);
        return 1;
    }
    const MSIHANDLE session = snap::msi::OpenSession();
    for (const auto& [name, value] : request.properties)
        snap::msi::SetProperty(session, name, value);
    for (const auto& c : request.components)
        snap::msi::SetComponentPath(c.product, c.component, c.path);
    const UINT result = action(session);
    out("result " + std::to_string(result));
    // Must be read while the session is still open, since the handle says whose mode is meant.
    out(std::string("reboot-at-end ") + (MsiGetMode(session, MSIRUNMODE_REBOOTATEND) ? "yes" : "no"));
    for (const auto& m : snap::msi::TakeMessages())
        out("message " + OneLine(m.caption) + "\t" + OneLine(m.text));
    MsiCloseHandle(session);
    // The detach must come before the library is freed, as dllMain points into its code.
    if (dllMain)
        dllMain(library, DLL_PROCESS_DETACH, nullptr);
    CoFreeLibrary(library);
    return 0;
}
} // namespace setuphost
