/*
 * Builds the list of programs offered for one file extension. Build visits the registry in a fixed
 * order: the extension's own class, its OpenWithList and OpenWithProgids keys, then the user's
 * Explorer lists. Candidates go through AddExe, which drops duplicates, programs marked NoOpenWith
 * and those without a command or a program file, and puts the rest in the next slot of m_entries.
 * The first to claim a name keeps it, so the order of visits decides both the order of entries and
 * whose command wins. ReadShellCommand stands apart: it reads a class's DDE settings straight from
 * the registry.
 */
#include "framework/OpenWithList.h"

#include "framework/OpenWithCommand.h"
#include "framework/Registry.h"
#include "platform/win32/headless/Module.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/WinReg.h"

#include <cwchar>

namespace
{
// Ends with the dot, so the bare extension is appended: "png" gives a key ending in
// "FileExts\.png".
const wchar_t kFileExts[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.";

// A missing value and an empty one both return an empty text; found tells them apart, and it is
// also false when the key does not open.
CString DefaultValue(HKEY root, const CString& key, bool* found = nullptr)
{
    CRegistry reg;
    reg.m_hRoot = root;
    CString value;
    const bool ok = reg.Open(key, KEY_READ) && reg.GetStringValue(L"", value);
    if (found)
        *found = ok;
    return value;
}

bool KeyExists(HKEY root, const CString& key)
{
    CRegistry reg;
    reg.m_hRoot = root;
    return reg.Open(key, KEY_READ);
}

CString ProgramFileName(const CString& command)
{
    CString name = GetExeNameFromCommand(command);
    name.TrimRight(L" \"");
    return name;
}

bool IsSelf(const CString& program)
{
    // The buffer has one zeroed element more than the size passed, so the path stays terminated
    // even when it is cut. The name is looked for within the whole path, without case: "paint.exe"
    // is found in "C:\Apps\Paint.exe".
    wchar_t self[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    CString selfLower(self), programLower(program);
    selfLower.MakeLower();
    programLower.MakeLower();
    return !programLower.IsEmpty() && selfLower.Find(programLower) >= 0;
}
} // namespace

COpenWithList::COpenWithList(const CString& extension, BOOL skipSelf)
{
    Build(extension, skipSelf);
}

void COpenWithList::Trace(const wchar_t* format, const wchar_t* argument)
{
    snap::OpenWithTrace(format, argument);
}

const COpenWithList::Entry* COpenWithList::GetEntry(int index) const
{
    // The bound is the number of filled slots, not the size of the array. The getters turn the
    // null into an empty text.
    return index >= 0 && index < m_count ? &m_entries[static_cast<size_t>(index)] : nullptr;
}

CString COpenWithList::GetExePath(int index) const
{
    const Entry* e = GetEntry(index);
    return e ? e->m_exepath : CString();
}

CString COpenWithList::GetDescription(int index) const
{
    const Entry* e = GetEntry(index);
    return e ? e->m_desc : CString();
}

CString COpenWithList::GetClassName(int index) const
{
    const Entry* e = GetEntry(index);
    return e ? e->m_ClassName : CString();
}

CString COpenWithList::GetExeFromEntry(int index, BOOL asCommand) const
{
    const Entry* e = GetEntry(index);
    if (!e)
        return CString();
    return asCommand ? e->m_exepath : GetExePathFromCommand(e->m_exepath);
}

BOOL COpenWithList::ReadShellCommand(const CString& className, CString& ddeCommand, CString& service,
                                     CString& topic)
{
    auto read = [&](const wchar_t* verb)
    {
        const CString base = className + L"\\shell\\" + verb;
        bool found = false;
        // A ddeexec key without a default value still counts: the verb then uses DDE with an empty
        // command.
        ddeCommand = DefaultValue(HKEY_CLASSES_ROOT, base + L"\\ddeexec", &found);
        if (!found && !KeyExists(HKEY_CLASSES_ROOT, base + L"\\ddeexec"))
            return false;
        service = DefaultValue(HKEY_CLASSES_ROOT, base + L"\\ddeexec\\Application");
        // The program's file name stands in just when the Application key is missing; a key that
        // is present but empty leaves service empty. For the command "C:\Apps\Paint.exe" "%1" the
        // service becomes Paint.
        if (!KeyExists(HKEY_CLASSES_ROOT, base + L"\\ddeexec\\Application"))
        {
            const CString command = DefaultValue(HKEY_CLASSES_ROOT, base + L"\\command");
            service = CString(snap::PathWithoutExtension(GetExeNameFromCommand(command).str()));
        }
        topic = DefaultValue(HKEY_CLASSES_ROOT, base + L"\\ddeexec\\Topic");
        if (topic.IsEmpty())
            topic = L"System";
        return true;
    };
    ddeCommand.Empty();
    service.Empty();
    topic.Empty();
    if (read(L"open"))
        return TRUE;
    // An open verb without ddeexec settles the answer; edit is tried just for a class that has no
    // open key.
    if (KeyExists(HKEY_CLASSES_ROOT, className + L"\\shell\\open"))
        return FALSE;
    return read(L"edit") ? TRUE : FALSE;
}

bool COpenWithList::HasProgram(const CString& program) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_entries[static_cast<size_t>(i)].m_exe.CompareNoCase(program) == 0)
            return true;
    return false;
}

void COpenWithList::Build(const CString& extension, BOOL skipSelf)
{
    m_extension = extension.Right(3);
    m_extension.MakeLower();
    m_count = 0;
    // Many reads: the registry looks for changes on disk once, not at each.
    snap::RegistryScan steady;
    // Nothing returns between here and CloseOpenWithTrace; an early return added in between would
    // leave the trace open.
    snap::OpenOpenWithTrace(extension);

    const CString dotExt = L"." + m_extension;
    bool haveClass = false, haveCommand = false;
    Trace(L"Found: HKCR\\%s", dotExt);
    const CString className = DefaultValue(HKEY_CLASSES_ROOT, dotExt, &haveClass);
    if (haveClass)
    {
        const CString key = className + L"\\shell\\open\\command";
        const CString command = DefaultValue(HKEY_CLASSES_ROOT, key, &haveCommand);
        if (haveCommand)
        {
            Trace(L"Found: HKCR\\%s", key);
            Trace(L"Default: %s", command);
            AddExe(GetProgramIdentity(className, command), skipSelf, command, className);
        }
    }

    {
        CRegistry reg;
        reg.m_hRoot = HKEY_CLASSES_ROOT;
        // The sub-key names are program names, not classes. The empty command and class make
        // AddExe look each one up under "Applications".
        if (reg.Open(dotExt + L"\\OpenWithList", KEY_READ))
        {
            CString name;
            for (DWORD i = 0; reg.EnumKey(i, name); ++i)
                AddExe(name, skipSelf, CString(), CString());
        }
    }
    AddProgids(HKEY_CLASSES_ROOT, dotExt + L"\\OpenWithProgids", skipSelf);
    AddProgids(HKEY_CURRENT_USER, CString(kFileExts) + m_extension + L"\\OpenWithProgids", skipSelf);

    {
        const CString key = CString(kFileExts) + m_extension + L"\\OpenWithList";
        CRegistry reg;
        reg.m_hRoot = HKEY_CURRENT_USER;
        if (reg.Open(key, KEY_READ))
        {
            Trace(L"Found: HKCU\\%s", key);
            CString order;
            reg.GetStringValue(L"MRUList", order);
            // Each character of MRUList names a value that holds a program: "ba" reads value "b"
            // and then "a", so the programs are added in the user's order. A letter without a
            // value is passed over.
            for (int i = 0; i < order.GetLength(); ++i)
            {
                const wchar_t valueName[2] = {order[i], 0};
                CString program;
                if (reg.GetStringValue(valueName, program))
                    AddExe(program, skipSelf, CString(), CString());
            }
        }
    }
    snap::CloseOpenWithTrace();
}

void COpenWithList::AddProgids(HKEY root, const CString& key, BOOL skipSelf)
{
    CRegistry reg;
    reg.m_hRoot = root;
    if (!reg.Open(key, KEY_READ))
        return;
    CString className;
    DWORD type = 0;
    // The class names are the value names; the data is not read. An empty name, which is the key's
    // default value, would give a command path with no class in it.
    for (DWORD i = 0; reg.EnumValue(i, className, type); ++i)
    {
        if (className.IsEmpty())
            continue;
        const CString commandKey = className + L"\\shell\\open\\command";
        bool found = false;
        const CString command = DefaultValue(HKEY_CLASSES_ROOT, commandKey, &found);
        if (!found)
            continue;
        Trace(L"Found: HKCR\\%s", commandKey);
        Trace(L"Default: %s", command);
        AddExe(GetProgramIdentity(className, command), skipSelf, command, className);
    }
}

// Command and className are taken by value because both may be filled in here. The checks go from
// the name to the command to the file on disk, and a candidate that fails any of them leaves the
// list as it was.
void COpenWithList::AddExe(const CString& program, BOOL skipSelf, CString command, CString className)
{
    Trace(L"AddExe: exename: %s", program);
    Trace(L"        path:    %s", command);
    if (program.IsEmpty())
        return;
    if (HasProgram(program))
    {
        Trace(L"  Skip: duplicate", nullptr);
        return;
    }
    if (skipSelf && IsSelf(program))
    {
        Trace(L"  Skip: self", nullptr);
        return;
    }
    {
        const CString appKey = L"Applications\\" + program;
        CRegistry reg;
        reg.m_hRoot = HKEY_CLASSES_ROOT;
        if (reg.Open(appKey, KEY_READ))
        {
            Trace(L"  Found: HKCR\\%s", appKey);
            DWORD type = 0, size = 0;
            // The presence of the value is enough; its data is not asked for.
            if (reg.QueryValue(L"NoOpenWith", type, nullptr, size))
            {
                Trace(L"  Skip: NoOpenWith", nullptr);
                return;
            }
        }
    }
    if (command.IsEmpty())
    {
        if (className.IsEmpty())
            className = L"Applications\\" + program;
        command = GetClassCommand(className);
        // The name passed in may differ from the program file its command runs, so that file name
        // is checked as well: "view" running viewer.exe is dropped when "viewer.exe" is already
        // listed.
        if (!command.IsEmpty() && HasProgram(ProgramFileName(command)))
        {
            Trace(L"  Skip: duplicate", nullptr);
            return;
        }
        if (command.IsEmpty())
        {
            Trace(L"  Skip: No Command", nullptr);
            return;
        }
    }
    // A program named by its application key is this program when its command runs it.
    if (skipSelf && IsSelf(ProgramFileName(command)))
    {
        Trace(L"  Skip: self", nullptr);
        return;
    }
    CString ddeExec, ddeApplication, ddeTopic;
    if (!className.IsEmpty())
    {
        bool found = false;
        ddeExec = DefaultValue(HKEY_CLASSES_ROOT, className + L"\\shell\\open\\DDEExec", &found);
        if (found)
            Trace(L"  Found: DDE section: %s", ddeExec);
        ddeApplication =
            DefaultValue(HKEY_CLASSES_ROOT, className + L"\\shell\\open\\DDEExec\\Application", &found);
        if (found)
            Trace(L"  Found: DDEExec\\Application %s", ddeApplication);
        ddeTopic = DefaultValue(HKEY_CLASSES_ROOT, className + L"\\shell\\open\\DDEExec\\Topic", &found);
        if (found)
            Trace(L"  Found: DDEExec\\Topic %s", ddeTopic);
    }
    // Commands from Build and AddProgids are raw registry text and may hold names such as
    // %SystemRoot%, which the file test below needs replaced.
    command = ExpandEnvironmentVariables(command);
    if (m_count >= kMaxEntries)
    {
        Trace(L"  Skip: the list is full: %s", program);
        return;
    }
    // The slot is filled and counted before the file is checked, so the failure branch below has
    // to undo both.
    Entry& e = m_entries[static_cast<size_t>(m_count)];
    e.m_exe = program;
    e.m_exe.MakeLower();
    e.m_exepath = command;
    e.m_DDEExec = ddeExec;
    e.m_DDEApplication = ddeApplication;
    e.m_DDETopic = ddeTopic;
    ++m_count;

    // PathFileExistsW takes a bare path, so the quotes must go: "C:\Apps\Paint.exe" "%1" is tested
    // as C:\Apps\Paint.exe.
    CString file = GetExePathFromCommand(e.m_exepath);
    file.TrimRight(L" \"");
    file.TrimLeft(L'"');
    if (!PathFileExistsW(file))
    {
        Trace(L"  GetFileAttributes failed: %s", file);
        // PathFindOnPathW writes the full path over the name in the same buffer, which must have
        // room for MAX_PATH characters. A name of that length or more is not copied.
        wchar_t found[MAX_PATH + 1] = {};
        const CString name = GetExeNameFromCommand(e.m_exepath);
        if (name.GetLength() < static_cast<int>(MAX_PATH))
            std::wcscpy(found, name);
        if (!name.IsEmpty() && PathFindOnPathW(found, nullptr))
        {
            Trace(L"  PathFindOnPath succeeded: %s", found);
            // The command is rebuilt from the found path with the file as its one argument:
            // viewer.exe /x "%1" found in C:\Tools becomes "C:\Tools\viewer.exe" "%1".
            e.m_exepath = CString(L"\"") + found + L"\" \"%1\"";
        }
        else
        {
            Trace(L"  Skip: !success", nullptr);
            // Clearing the slot as well as lowering the count keeps the DDE texts of this
            // candidate out of the unused slot.
            e = Entry{};
            --m_count;
            return;
        }
    }
    e.m_desc = FindFriendlyName(className);
    // Without a display name the entry shows the name it was added under, in the case it was
    // given; m_exe holds the same name in lower case for comparing.
    if (e.m_desc.IsEmpty())
        e.m_desc = program;
    e.m_ClassName = className;
    Trace(L"  m_exe:\t\t\t\t%s", e.m_exe);
    Trace(L"  m_desc:\t\t\t\t%s", e.m_desc);
    Trace(L"  m_exepath:\t\t\t%s", e.m_exepath);
    Trace(L"  m_DDEExec:\t\t\t%s", e.m_DDEExec);
    Trace(L"  m_DDEApplication:    %s", e.m_DDEApplication);
    Trace(L"  m_DDETopic:\t\t\t%s", e.m_DDETopic);
    Trace(L"  m_ClassName:\t\t\t%s", e.m_ClassName);
}
