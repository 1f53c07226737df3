// CSNCommandLineInfo: the program's command-line parser. Every argument is stored under
// the switch before it ("unknown" before any switch); switch names are looked up without
// case, and the first spelling seen names the entry. The framework's own switches set
// their flags; any other switch goes on to the standard MFC handling.
// Used by the main program and the previewer; main thread only.
#pragma once

#include "platform/mfc/CommandLineInfo.h"

#include <utility>
#include <vector>

class CSNCommandLineInfo : public CCommandLineInfo
{
public:
    using ValueList = std::vector<CString>;
    using SwitchEntry = std::pair<CString, ValueList>;

    CSNCommandLineInfo();

    using CCommandLineInfo::ParseParam;
    void ParseParam(const wchar_t* param, BOOL isFlag, BOOL isLast) override;

    // The values given after a switch (any case), or nullptr when it was not given.
    const ValueList* FindSwitch(const wchar_t* name) const;
    // Entries in the order their switches first appeared.
    const std::vector<SwitchEntry>& GetSwitches() const { return m_switches; }
    const CString& GetCurrentSwitch() const { return m_currentSwitch; }

    int m_nResetLanguage = 0; // "Config"
    int m_nSupport = 0;       // "Info"
    int m_nHelp = 0;          // "help", "h", "?"
    int m_nLog = 0;           // "log"
    int m_nVerbose = 0;       // "Verbose"

private:
    SwitchEntry* FindEntry(const wchar_t* name);

    CString m_currentSwitch;
    std::vector<SwitchEntry> m_switches;
};
