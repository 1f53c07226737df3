// The shell-extension host: drives context-menu handlers the way Explorer does, for the
// file managers of Linux that start it with the selection.
//
//   register | unregister      loads the library beside the host (hearthlet.so) and calls
//                              DllRegisterServer / DllUnregisterServer
//   query PATH...              prints each command offered for the selection, one a line:
//                              its text, a tab, its help text; status 1 when none is
//   invoke PATH...             runs the first command offered for the selection
//   integrate [--remove]       puts the Nautilus script into (or takes it out of) the
//                              user's scripts folder, $XDG_DATA_HOME/nautilus/scripts
//
// Handlers are found as Explorer finds them: the CLSIDs under
// "*\ShellEx\ContextMenuHandlers" when the selection holds a file and under
// "Folder\ShellEx\ContextMenuHandlers" when it holds a folder (those under both when it
// holds both), each library from "CLSID\{…}\InprocServer32". Each handler is called in Explorer's order:
// DllGetClassObject, CreateInstance, Initialize with a CF_HDROP of the absolute paths
// (relative ones are taken against the working folder), QueryContextMenu,
// GetCommandString, InvokeCommand (invoke only), the releases, DllCanUnloadNow; the
// library is unloaded when it allows it.
//
// Whatever fails is said through report (a selection that no handler takes, a command that
// cannot run, a library that cannot be loaded): the host never fails silently. Each command
// returns the process's exit status: 0 done, 1 refused or failed, 2 wrong use.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace hearthhost
{
using Report = std::function<void(const std::wstring&)>;

struct Offer
{
    std::string text;
    std::string help;
};

// The texts of the file managers' entries, by language (generated from the string table).
struct EntryName
{
    unsigned language;
    const wchar_t* text;
};

class CShellExtHost
{
public:
    // hostFolder: where the host, the library and the Nautilus script are.
    CShellExtHost(std::wstring hostFolder, Report report);

    int Run(const std::vector<std::wstring>& arguments);

    int Register(bool remove);
    int Query(const std::vector<std::wstring>& paths, bool invoke);
    int Integrate(bool remove);

    // path made absolute against folder, "." and ".." resolved by name.
    static std::wstring AbsolutePath(const std::wstring& path, const std::wstring& folder);

private:
    std::wstring m_hostFolder;
    Report m_report;
};
} // namespace hearthhost
