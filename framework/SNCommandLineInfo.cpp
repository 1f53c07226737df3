/*
 * Sorts command-line arguments into m_switches, an ordered list that pairs each switch with its
 * values. ParseParam does the filing: a flag becomes the current switch, and the values after it
 * join that switch's entry until the next flag. Both lookups scan the list from the front and
 * ignore case.
 */
#include "framework/SNCommandLineInfo.h"

#include <algorithm>

CSNCommandLineInfo::CSNCommandLineInfo() : m_currentSwitch(L"unknown") {}

CSNCommandLineInfo::SwitchEntry* CSNCommandLineInfo::FindEntry(const wchar_t* name)
{
    for (auto& entry : m_switches)
        if (entry.first.CompareNoCase(name) == 0)
            return &entry;
    return nullptr;
}

const CSNCommandLineInfo::ValueList* CSNCommandLineInfo::FindSwitch(const wchar_t* name) const
{
    for (const auto& entry : m_switches)
        if (entry.first.CompareNoCase(name) == 0)
            return &entry.second;
    return nullptr;
}

void CSNCommandLineInfo::ParseParam(const wchar_t* param, BOOL isFlag, BOOL isLast)
{
    const CString text(param);
    if (isFlag)
    {
        m_currentSwitch = text;
        // A repeated switch gets no second entry; its further values join the first one.
        if (!FindEntry(text))
            m_switches.emplace_back(text, ValueList());

        if (text.CompareNoCase(L"Verbose") == 0)
        {
            // Unlike the other switches recognised here, this one also goes on to the base class.
            m_nVerbose = 1;
            CCommandLineInfo::ParseParam(param, isFlag, isLast);
        }
        else if (text.CompareNoCase(L"Info") == 0)
            m_nSupport = 1;
        else if (text.CompareNoCase(L"Config") == 0)
            m_nResetLanguage = 1;
        else if (text.CompareNoCase(L"help") == 0 || text.CompareNoCase(L"h") == 0 ||
                 text.CompareNoCase(L"?") == 0)
            m_nHelp = 1;
        else if (text.CompareNoCase(L"log") == 0)
            m_nLog = 1;
        else
            CCommandLineInfo::ParseParam(param, isFlag, isLast);
        return;
    }

    // No entry exists only before the first switch: "a.txt /log b b" gives "unknown" {a.txt} and
    // "log" {b}. Values are not passed to the base class.
    if (SwitchEntry* entry = FindEntry(m_currentSwitch))
    {
        // Repeated values are dropped, but here case matters.
        if (std::find(entry->second.begin(), entry->second.end(), text) == entry->second.end())
            entry->second.push_back(text);
    }
    else
        m_switches.emplace_back(m_currentSwitch, ValueList{text});
}
