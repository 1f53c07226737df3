/*
 * Turns a program's arguments into a shell command, a file name and a print target. Each argument
 * is classified as switch or plain text and then goes through the virtual wide ParseParam, which
 * narrows it and passes it to the switch or plain-text handler. Order matters, because a plain
 * argument is stored according to the command and the names that earlier arguments set.
 */
#include "platform/mfc/CommandLineInfo.h"

#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"

#include <strings.h>

void CCommandLineInfo::ParseParam(const wchar_t* param, BOOL isFlag, BOOL isLast)
{
    const std::string narrow = snap::Utf8FromWide(param ? param : L"");
    ParseParam(narrow.c_str(), isFlag, isLast);
}

void CCommandLineInfo::ParseParam(const char* param, BOOL isFlag, BOOL isLast)
{
    if (isFlag)
        ParseParamFlag(param);
    else
        ParseParamNotFlag(param);
    ParseLast(isLast);
}

void CCommandLineInfo::ParseParamFlag(const char* param)
{
    if (strcasecmp(param, "pt") == 0)
        m_nShellCommand = FilePrintTo;
    else if (strcasecmp(param, "p") == 0)
        m_nShellCommand = FilePrint;
    else if (strcasecmp(param, "Register") == 0 || strcasecmp(param, "Regserver") == 0)
        m_nShellCommand = AppRegister;
    else if (strcasecmp(param, "Unregister") == 0 || strcasecmp(param, "Unregserver") == 0)
        m_nShellCommand = AppUnregister;
    else if (strcasecmp(param, "dde") == 0)
        m_nShellCommand = FileDDE;
    else if (strcasecmp(param, "Embedding") == 0)
    {
        m_bRunEmbedded = TRUE;
        m_bShowSplash = FALSE;
    }
    else if (strcasecmp(param, "Automation") == 0)
    {
        m_bRunAutomated = TRUE;
        m_bShowSplash = FALSE;
    }
}

void CCommandLineInfo::ParseParamNotFlag(const char* param)
{
    const CString text(param);
    // The first free slot takes the text. With "-pt a.doc P D X" the file name becomes a.doc, the
    // printer P, the driver D and the port X. Without an earlier "pt", a second plain argument is
    // dropped.
    if (m_strFileName.IsEmpty())
        m_strFileName = text;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
        m_strPrinterName = text;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
        m_strDriverName = text;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
        m_strPortName = text;
}

void CCommandLineInfo::ParseLast(BOOL isLast)
{
    // Only the untouched default FileNew turns into FileOpen, so "-p a.doc" stays FilePrint. The
    // decision waits for the last argument, since a switch may still follow the file name.
    if (isLast && m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
        m_nShellCommand = FileOpen;
}

bool IsCommandLineSwitch(const std::wstring& argument, std::wstring& text)
{
    text = argument;
    if (argument.empty())
        return false;
    if (argument[0] == L'-')
    {
        // A lone "-" is a switch too, with an empty text that matches no name in ParseParamFlag.
        text = argument.substr(1);
        return true;
    }
    if (argument[0] == L'/' && argument.find(L'/', 1) == std::wstring::npos && !snap::PathExists(argument))
    {
        text = argument.substr(1);
        return true;
    }
    return false;
}

void ParseCommandLineArguments(const std::vector<std::wstring>& arguments, CCommandLineInfo& info)
{
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        std::wstring text;
        const bool isFlag = IsCommandLineSwitch(arguments[i], text);
        info.ParseParam(text.c_str(), isFlag ? TRUE : FALSE, i + 1 == arguments.size() ? TRUE : FALSE);
    }
}

void ParseCommandLineArguments(int argc, const char* const* argv, CCommandLineInfo& info)
{
    std::vector<std::wstring> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(snap::WideFromUtf8(argv[i] ? argv[i] : ""));
    ParseCommandLineArguments(arguments, info);
}
