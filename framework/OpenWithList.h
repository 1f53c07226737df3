// COpenWithList: the programs that can open one file extension, with the command, DDE data,
// display name and registry class of each, read from the classes root and the user's
// Explorer file-extension keys. Built completely by the constructor (which writes the trace
// file of the extension while it runs) and read-only afterwards; one thread at a time.
#pragma once

#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/WinTypes.h"

#include <array>

class COpenWithList
{
public:
    static constexpr int kMaxEntries = 100;

    struct Entry
    {
        CString m_exe;     // program file name, lower case
        CString m_exepath; // command that opens a file ("%1" for the file)
        CString m_desc;    // display name
        CString m_DDEExec;
        CString m_DDEApplication;
        CString m_DDETopic;
        CString m_ClassName; // class that gave the command
    };

    // extension: with or without the dot; only its last three characters are used. With
    // skipSelf, programs whose name is part of this program's own path are left out.
    COpenWithList(const CString& extension, BOOL skipSelf);
    COpenWithList(const COpenWithList&) = delete;
    COpenWithList& operator=(const COpenWithList&) = delete;

    int GetCount() const { return m_count; }
    const CString& GetExtension() const { return m_extension; }
    // Copies of the entry's fields; empty for an index out of range.
    CString GetExePath(int index) const;
    CString GetDescription(int index) const;
    CString GetClassName(int index) const;
    // The program path of the entry's command (the command itself when asCommand is TRUE).
    CString GetExeFromEntry(int index, BOOL asCommand) const;
    const Entry* GetEntry(int index) const;

    // The DDE command, service and topic of the class's open verb, else of its edit verb
    // (an open verb without DDE stops the search); TRUE when the class has a DDE section.
    // The service defaults to the program's file name without extension, the topic to
    // "System".
    static BOOL ReadShellCommand(const CString& className, CString& ddeCommand, CString& service,
                                 CString& topic);
    static void Trace(const wchar_t* format, const wchar_t* argument);

private:
    void Build(const CString& extension, BOOL skipSelf);
    void AddExe(const CString& program, BOOL skipSelf, CString command, CString className);
    void AddProgids(HKEY root, const CString& key, BOOL skipSelf);
    bool HasProgram(const CString& program) const;

    CString m_extension;
    int m_count = 0;
    std::array<Entry, kMaxEntries> m_entries;
};
