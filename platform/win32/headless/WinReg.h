// The registry in its Win32 shape, over file-backed hives.
//
// Hives (test seam: the environment variables, read when a hive is first used):
//   HKEY_CURRENT_USER   $SNAPCREST_USER_REGISTRY, else $XDG_CONFIG_HOME/snapcrest/registry/user.reg
//   HKEY_LOCAL_MACHINE  $SNAPCREST_MACHINE_REGISTRY, else /etc/snapcrest/registry/machine.reg;
//                       read-only unless the process may write its folder
//   HKEY_CLASSES_ROOT   the XDG MIME database (detail/XdgClasses.h) with the machine's
//                       "Software\Classes" laid over it and the user's over both, as Windows
//                       merges them: a key or value of the user's hides the same one below.
//                       Changes go to the machine's "Software\Classes" when its hive may be
//                       written, else to the user's; a value set on a key seen only through
//                       a lower layer creates that key where the change goes. The XDG view
//                       itself is never changed.
//   HKEY_USERS, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA: empty, read-only
// Key names compare without case and keep the case they were created with; subkeys
// enumerate in case-blind alphabetical order, values in the order they were created.
// Every change is written at once: under an exclusive lock of the hive the file is read
// again, changed and replaced atomically, so two processes never lose each other's
// changes and a failed write leaves the previous hive; a lock that another process holds
// for over 2 s (it stopped or hangs) fails the change with ERROR_TIMEOUT. A damaged hive file loads what is
// sound. A hive file that cannot be read (an error, not a regular file, over 64 MiB)
// shows as empty and is never replaced: every change to it fails with the error (the
// system's, else ERROR_CANTREAD). A change that would take the hive past 64 MiB fails with
// ERROR_NOT_ENOUGH_QUOTA. Key paths are at most 512 components of at most 255 characters,
// value names at most 16,383 characters: longer ones give ERROR_INVALID_PARAMETER.
//
// The current user's "Software\Microsoft\Windows\CurrentVersion\Run" key always exists;
// its values are XDG autostart entries ($XDG_CONFIG_HOME/autostart/snapcrest-run-*.desktop):
// writing a REG_SZ value creates the entry with the command line split by the Windows rules
// and quoted for the desktop file's Exec; deleting the value removes it. Other autostart
// files are not shown.
//
// Handles are checked: a handle that was not opened, or is already closed, gives
// ERROR_INVALID_HANDLE; a key deleted under an open handle gives ERROR_KEY_DELETED.
// Functions are thread-safe.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u)))
#define HKEY_PERFORMANCE_DATA (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000004u)))
#define HKEY_CURRENT_CONFIG (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000005u)))
#define HKEY_DYN_DATA (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000006u)))

using REGSAM = DWORD;
using SECURITY_INFORMATION = DWORD;
using PSECURITY_DESCRIPTOR = void*;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM DELETE = 0x00010000;
constexpr REGSAM READ_CONTROL = 0x00020000;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

constexpr DWORD ERROR_BAD_NETPATH = 53;

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR className, DWORD options, REGSAM access,
                     const SECURITY_ATTRIBUTES* security, HKEY* result, DWORD* disposition);
LONG RegCloseKey(HKEY key);
LONG RegFlushKey(HKEY key);
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD dataSize);
LONG RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Fails with ERROR_ACCESS_DENIED when the key still has subkeys, as on Windows.
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// Name sizes are in characters: in, the buffer size with the terminator; out, the length.
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD* reserved, LPWSTR className,
                   DWORD* classLength, FILETIME* lastWrite);
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD* reserved, DWORD* type,
                   BYTE* data, DWORD* dataSize);
LONG RegQueryInfoKeyW(HKEY key, LPWSTR className, DWORD* classLength, DWORD* reserved, DWORD* subKeys,
                      DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                      DWORD* maxValueLength, DWORD* securityDescriptorLength, FILETIME* lastWrite);
// Only the local registry: a computer name other than this one's gives ERROR_BAD_NETPATH.
LONG RegConnectRegistryW(LPCWSTR machineName, HKEY key, HKEY* result);

// Hive files, key security and change notification have no counterpart here: these give
// ERROR_NOT_SUPPORTED.
LONG RegLoadKeyW(HKEY key, LPCWSTR subKey, LPCWSTR file);
LONG RegUnLoadKeyW(HKEY key, LPCWSTR subKey);
LONG RegReplaceKeyW(HKEY key, LPCWSTR subKey, LPCWSTR newFile, LPCWSTR oldFile);
LONG RegRestoreKeyW(HKEY key, LPCWSTR file, DWORD flags);
LONG RegSaveKeyW(HKEY key, LPCWSTR file, const SECURITY_ATTRIBUTES* security);
LONG RegGetKeySecurity(HKEY key, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR descriptor, DWORD* size);
LONG RegSetKeySecurity(HKEY key, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR descriptor);
LONG RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD filter, HANDLE event, BOOL asynchronous);

// The host name; FALSE with ERROR_BUFFER_OVERFLOW (111) and the size needed when the
// buffer is too small.
BOOL GetComputerNameW(LPWSTR buffer, DWORD* size);

namespace snap
{
// A steady view for a scan of many keys. Every read normally looks whether the hive files
// and the XDG folders changed on disk; while a RegistryScan lives, reads on its thread look
// once, at their first read after it began, and then use the trees as they were (each
// look costs a dozen file-system calls, and a scan makes thousands of reads). The
// process's own changes still show at once; other threads keep looking at every read (what
// they find changed shows to the scan too). Scans nest: the outermost one sets the view.
class RegistryScan
{
public:
    RegistryScan();
    ~RegistryScan();
    RegistryScan(const RegistryScan&) = delete;
    RegistryScan& operator=(const RegistryScan&) = delete;
};

// Forgets the loaded hives and open handles so that the next call reads the environment
// again (tests).
void ResetRegistryForTesting();
} // namespace snap
