/*
 * Carries out installer actions that turn the fields of one property string into registry values,
 * an INI entry or a browser call. The field-driven actions share one path: read the property,
 * split it, then fetch fields by index, where a missing one reads as empty text. The two component
 * actions first resolve the key file's path, because the folder, the registry values and the INI
 * target derive from it, and stop with a message box when that fails. The printer actions just
 * store a prepared blob. The exported functions keep no state in memory between calls.
 */
#include "setup/Setwright.h"

#include "platform/win32/headless/MessageBoxCodes.h"
#include "platform/win32/headless/Profile.h"
#include "platform/win32/headless/Shell.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WinReg.h"
#include "setup/ActionData.h"
#include "setup/DevModeBlobs.h"

namespace setwright
{
namespace
{
constexpr size_t kMaxKeyChars = 1023;
constexpr size_t kMaxProductNameChars = 49;

std::wstring Wide(const std::string& text)
{
    return snap::WideFromUtf8(text);
}

// Creates (or opens) the key and sets its string value (null name: the default value).
bool SetString(HKEY root, const std::string& key, const wchar_t* name, const std::string& value)
{
    HKEY handle = nullptr;
    if (RegCreateKeyExW(root, Wide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        &handle, nullptr) != ERROR_SUCCESS)
        return false;
    std::vector<uint8_t> bytes = snap::Utf16LeBytesFromWide(Wide(value));
    // REG_SZ data carries its UTF-16 terminator, and the size counts it: "/opt/" becomes 5 * 2 + 2
    // = 12 bytes.
    bytes.push_back(0);
    bytes.push_back(0);
    const LONG r = RegSetValueExW(handle, name, 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(handle);
    return r == ERROR_SUCCESS;
}

// The component's path, or empty.
std::string ComponentPath(const ActionFields& fields)
{
    char path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    const std::string product = FieldAt(fields, 2);
    const std::string component = FieldAt(fields, 3);
    // Any state but INSTALLSTATE_LOCAL counts as not found, which includes a component that is
    // registered but absent and a path that does not fit the buffer.
    if (MsiGetComponentPathA(product.c_str(), component.c_str(), path, &size) != INSTALLSTATE_LOCAL)
        return std::string();
    return path;
}

void CannotFindComponent(const ActionFields& fields, const char* title)
{
    const std::string text = "Can not find component " + FieldAt(fields, 3);
    MessageBoxA(nullptr, text.c_str(), title, MB_OK);
}

// Compares the last four bytes without regard to ASCII case, so "Setup.INI" passes and
// "setup.ini.bak" does not.
bool IsIniFile(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string extension = path.substr(path.size() - 4);
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension == ".ini";
}

// Opens the key without creating it, so a missing printer key leaves the registry untouched.
void SetBinary(HKEY root, const wchar_t* key, const wchar_t* name, const std::vector<uint8_t>& blob)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS)
        return;
    RegSetValueExW(handle, name, 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size()));
    RegCloseKey(handle);
}
} // namespace

std::string FeedbackAddress(const std::string& productName)
{
    // Cut by characters of UTF-8, then encoded: the cut never leaves half a character.
    size_t bytes = 0;
    for (size_t characters = 0; bytes < productName.size() && characters < kMaxProductNameChars; ++characters)
    {
        ++bytes;
        // Bytes of the form 10xxxxxx continue a character, so they are taken along without being
        // counted: "é" advances bytes by 2 and characters by 1.
        while (bytes < productName.size() && (static_cast<unsigned char>(productName[bytes]) & 0xC0) == 0x80)
            ++bytes;
    }
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (size_t i = 0; i < bytes; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(productName[i]);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved)
            encoded += static_cast<char>(c);
        else
        {
            // Each byte is encoded on its own: a blank becomes %20, and "é" (C3 A9) becomes
            // %C3%A9.
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return std::string(kFeedbackPage) + "?product=" + encoded;
}
} // namespace setwright

using namespace setwright;

BOOL DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}

UINT SetupAppDir(MSIHANDLE install)
{
    std::string data;
    if (!install || !ReadActionDataFixed(install, data))
        return ERROR_SUCCESS;
    const ActionFields fields = SplitActionFields(data);
    const std::string path = ComponentPath(fields);
    if (path.empty())
    {
        CannotFindComponent(fields, "Install Error :Setup App Dir");
        return ERROR_SUCCESS;
    }
    const std::string folder = FolderOfFile(path);
    std::string key = "Software\\" + FieldAt(fields, 0) + "\\" + FieldAt(fields, 1);
    if (key.size() > kMaxKeyChars)
        key.resize(kMaxKeyChars);
    // The user hive is tried when either creating the key or writing the value under HKLM fails; a
    // successful machine-wide write leaves HKCU alone.
    if (!SetString(HKEY_LOCAL_MACHINE, key, L"App Dir", folder))
        SetString(HKEY_CURRENT_USER, key, L"App Dir", folder);
    return ERROR_SUCCESS;
}

UINT CheckForRebootCA(MSIHANDLE install)
{
    if (!install)
        return ERROR_SUCCESS;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\VarnelDocuments", 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS)
        return ERROR_SUCCESS;
    DWORD value = 0;
    // The size goes in as the buffer's capacity: a value of more than 4 bytes fails the query and
    // stays in the registry.
    DWORD size = sizeof value;
    DWORD type = 0;
    if (RegQueryValueExW(key, L"NeedReboot", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
        ERROR_SUCCESS)
    {
        // Deleted before the value is tested, so a stored 0 is removed too, and a marker that has
        // been read does not ask for another restart on a later run.
        RegDeleteValueW(key, L"NeedReboot");
        if (value > 0)
            MsiSetMode(install, MSIRUNMODE_REBOOTATEND, TRUE);
    }
    RegCloseKey(key);
    return ERROR_SUCCESS;
}

UINT RunUninstallQuestionPage(MSIHANDLE install)
{
    std::string data;
    if (!install || !ReadActionDataSized(install, data))
        return ERROR_SUCCESS;
    const std::string address = FeedbackAddress(FieldAt(SplitActionFields(data), 0));
    char program[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    if (AssocQueryStringA(0, ASSOCSTR_EXECUTABLE, ".html", nullptr, program, &length) == S_OK && program[0])
    {
        // The address has no blank or quote left after encoding: quoted, it is one argument.
        const std::string parameters = "\"" + address + "\"";
        // ShellExecuteA reports success as a value above 32; anything else falls through to
        // opening the address itself.
        if (reinterpret_cast<uintptr_t>(
                ShellExecuteA(nullptr, "open", program, parameters.c_str(), nullptr, SW_SHOW)) > 32)
            return ERROR_SUCCESS;
    }
    ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOW);
    return ERROR_SUCCESS;
}

UINT WriteToRegistryForPDFCreator(MSIHANDLE install)
{
    std::string data;
    if (!install || !ReadActionDataFixed(install, data))
        return ERROR_SUCCESS;
    const ActionFields fields = SplitActionFields(data);
    // A flag counts as set when its field is exactly "0"; a missing field is empty text and so
    // leaves it unset.
    const bool a = FieldAt(fields, 4) == "0";
    const bool b = FieldAt(fields, 5) == "0";
    const std::string path = ComponentPath(fields);
    if (path.empty())
    {
        CannotFindComponent(fields, "Install Error :WriteToRegistryForPDFCreator");
        return ERROR_SUCCESS;
    }
    if (a || b)
    {
        // With both flags the value is "2", with field 4 alone "0", with field 5 alone "1"; with
        // neither, the file is not touched.
        if (IsIniFile(path))
            WritePrivateProfileStringA("CopyOnFirstRun", "MSWordToolBar",
                                       a && b ? "2"
                                       : a    ? "0"
                                              : "1",
                                       path.c_str());
        else
        {
            const std::string text = "The key file of component " + FieldAt(fields, 3) +
                                     " is not an INI file; the Word toolbar option was not written: " + path;
            MessageBoxA(nullptr, text.c_str(), "Install Error :WriteToRegistryForPDFCreator", MB_OK);
        }
    }
    // Runs whatever happened to the INI file, since the registrations depend on the folder alone.
    const std::string folder = FolderOfFile(path);
    const std::string addin = folder + "TarnwickMSWordAddin.dll";
    SetString(HKEY_CLASSES_ROOT, "CLSID\\{B28DEE29-7A89-4820-9D3C-EB44205980A1}\\InprocServer32", nullptr,
              addin);
    SetString(HKEY_CLASSES_ROOT, "TypeLib\\{5773C412-9310-4DD3-B960-D8BCE222001A}\\1.0\\0\\win32", nullptr,
              addin);
    const std::string program = "\"" + folder + "tarnwick.exe\"";
    SetString(HKEY_CLASSES_ROOT, "Applications\\tarnwick.exe\\shell\\open\\command", nullptr, program);
    // For a component in /opt/acme the stored command reads "/opt/acme/tarnwick.exe"  -i "%1" -z
    // -w x; the quotes keep a program path or document name with blanks in one piece.
    SetString(HKEY_CLASSES_ROOT, "Applications\\tarnwickopenwith.exe\\shell\\open\\command", nullptr,
              program + "  -i \"%1\" -z -w x");
    return ERROR_SUCCESS;
}

UINT ConverterDwgPaperSizeHookXP(MSIHANDLE)
{
    SetBinary(HKEY_CURRENT_USER, L"Printers\\DevModePerUser", L"Plotmarsh", PerUserDevMode());
    return ERROR_SUCCESS;
}

UINT ConverterDwgPaperSizeHook98(MSIHANDLE)
{
    SetBinary(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Print\\Printers\\Plotmarsh",
              L"Default DevMode", MachineDevMode());
    return ERROR_SUCCESS;
}
