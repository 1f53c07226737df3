/*
 * Answers questions about installed programs from the registry: whether a key exists, what its
 * default value is, or which program a registered command starts, whose file description is then
 * read. ProgramOfCommand links the last two steps by cutting a command line down to a path for
 * GetFileDescriptionText. Text recognition is the exception and is asked of the OCR library.
 * Registry answers are read anew on each call and nothing is kept here, so the functions can be
 * called in any order.
 */
#include "framework/ProgramInfo.h"

#include "framework/Registry.h"
#include "framework/VersionInfo.h"

#include "platform/ocr/OcrLibrary.h"
#include "platform/win32/headless/CommandLineText.h"
#include "platform/win32/headless/Path.h"

namespace
{
// The default value of a key; empty when the key or the value is missing.
CString DefaultValue(HKEY root, LPCWSTR path)
{
    CRegistry reg;
    reg.m_hRoot = root;
    CString value;
    if (reg.Open(path))
        reg.GetStringValue(L"", value);
    return value;
}

bool KeyExists(HKEY root, LPCWSTR path)
{
    CRegistry reg;
    reg.m_hRoot = root;
    return reg.Open(path);
}

// A program id resolves when it names a class id.
bool ProgIdResolves(LPCWSTR progId)
{
    return !DefaultValue(HKEY_CLASSES_ROOT, CString(progId) + L"\\CLSID").IsEmpty();
}

// The program of a command line, without its arguments and quotes.
CString ProgramOfCommand(const CString& command)
{
    const std::vector<std::wstring> args = snap::SplitCommandLine(command.str());
    // A command can split into no arguments, and front() must not be called then.
    return args.empty() ? CString() : CString(args.front());
}
} // namespace

BOOL IsModiInstalled()
{
    return snap::ocr::IsOcrInstalled() ? TRUE : FALSE;
}

CString GetMdacVersion(HKEY root)
{
    return DefaultValue(root, L"CLSID\\{54AF9350-1923-11D3-9CA4-00C04F72C514}\\Version");
}

int GetWordVersion()
{
    if (KeyExists(HKEY_CLASSES_ROOT, L"Word.Application\\CurVer"))
    {
        const CString current = DefaultValue(HKEY_CLASSES_ROOT, L"Word.Application\\CurVer");
        // A value of "Word.Application.11" gives 11. Without a dot, or without digits after it,
        // the result is 0, and Word.Basic is not asked.
        const int dot = current.ReverseFind(L'.');
        return dot < 0 ? 0 : static_cast<int>(std::wcstol(current.Mid(dot + 1).GetString(), nullptr, 10));
    }
    return ProgIdResolves(L"Word.Basic") ? 7 : 0;
}

CString GetWordServerVersion()
{
    CString text;
    const CString classId = DefaultValue(HKEY_CLASSES_ROOT, L"Word.Application\\CLSID");
    if (!classId.IsEmpty())
        text = GetFileDescriptionText(
            ProgramOfCommand(DefaultValue(HKEY_CLASSES_ROOT, L"CLSID\\" + classId + L"\\LocalServer32")));
    if (!text.IsEmpty())
        return text;
    // Reached when no class id or no description was found. A version not listed, such as 12,
    // gives an empty text.
    switch (GetWordVersion())
    {
    case 7:
        return L"95";
    case 8:
        return L"97";
    case 9:
        return L"2000";
    case 10:
        return L"XP";
    case 11:
        return L"2003";
    default:
        return CString();
    }
}

CString GetAcrobatInfo()
{
    const wchar_t* const command = L"Applications\\Acrobat.exe\\shell\\open\\command";
    if (KeyExists(HKEY_CLASSES_ROOT, command))
        return GetFileDescriptionText(ProgramOfCommand(DefaultValue(HKEY_CLASSES_ROOT, command)));
    static const struct
    {
        const wchar_t* key;
        const wchar_t* label;
    } readers[] = {
        {L"Software\\Adobe\\Acrobat Reader\\6.0\\InstallPath", L"6.0"},
        {L"Software\\Adobe\\Acrobat Reader\\5.0\\InstallPath", L"5.0"},
        {L"Software\\Adobe\\Acrobat Reader\\4.0\\InstallPath", L"4.0"},
        {L"Software\\Adobe\\Acrobat Reader 3.01", L"3.01"},
        {L"Software\\Adobe\\Acrobat Reader 3.0", L"3.0"},
    };
    // The first key found decides, so with both 6.0 and 4.0 registered the answer is 6.0.
    for (const auto& r : readers)
        if (KeyExists(HKEY_LOCAL_MACHINE, r.key))
            return r.label;
    return CString();
}

CString GetInternetExplorerInfo()
{
    const CString program = ProgramOfCommand(
        DefaultValue(HKEY_CLASSES_ROOT, L"Applications\\iexplore.exe\\shell\\open\\command"));
    // The registered command can outlive the program's file, so the path is checked before the
    // description is read.
    return !program.IsEmpty() && snap::PathExists(program.str()) ? GetFileDescriptionText(program)
                                                                 : CString();
}
