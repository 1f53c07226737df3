// CRegistry: one open registry key with the root it was opened under, the result of the
// last registry call and the key's statistics. Operations returning bool are true when the
// last registry call gave ERROR_SUCCESS; a missing argument is error 87. Errors never throw.
// Strings cross the registry as UTF-16LE with a terminating zero, as on Windows; reads are
// bounded by the byte count the registry returned and accept only the matching string type.
// An object belongs to one thread; it is meant as a local for a single job.
#pragma once

#include "platform/mfc/Object.h"
#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/WinReg.h"

#include <cstdint>
#include <vector>

class CRegistry : public CObject
{
public:
    CRegistry();
    ~CRegistry() override;
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    virtual void Reset();
    virtual bool CreateKey(const wchar_t* path, const wchar_t* className = nullptr, DWORD options = 0,
                           REGSAM access = KEY_ALL_ACCESS, LPSECURITY_ATTRIBUTES security = nullptr,
                           DWORD* disposition = nullptr);
    virtual bool Close();
    virtual bool Connect(HKEY root, const wchar_t* computerName = nullptr, bool closeRoot = true);
    virtual bool DeleteKey(const wchar_t* path, bool recursive = false);
    virtual bool DeleteValue(const wchar_t* valueName);
    virtual LONG EnumKeyRaw(DWORD index, wchar_t* name, DWORD* nameSize, wchar_t* className,
                            DWORD* classSize);
    virtual bool EnumKeyWithClass(DWORD index, CString& name, CString& className);
    virtual bool EnumKey(DWORD index, CString& name);
    virtual bool EnumValueFull(DWORD index, CString& name, DWORD& type, BYTE* data, DWORD& dataSize);
    virtual bool EnumValue(DWORD index, CString& name, DWORD& type);
    virtual bool EnumValueRaw(DWORD index, CString& name, DWORD* type, BYTE* data, DWORD* dataSize);
    virtual bool Flush();
    virtual bool GetBinaryValue(const wchar_t* valueName, std::vector<BYTE>& value);
    virtual bool GetDwordValue(const wchar_t* valueName, DWORD& value);
    virtual bool GetKeySecurity(SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR descriptor, DWORD& size);
    virtual bool GetStringValue(const wchar_t* valueName, CString& value);
    virtual bool GetMultiStringValue(const wchar_t* valueName, std::vector<CString>& values);
    virtual bool GetValue(const wchar_t* valueName, CString& value);
    virtual bool GetValue(const wchar_t* valueName, std::vector<CString>& values);
    virtual bool GetValue(const wchar_t* valueName, DWORD& value);
    virtual bool GetValue(const wchar_t* valueName, std::vector<BYTE>& value);
    virtual bool LoadKey(const wchar_t* subKey, const wchar_t* file);
    virtual bool NotifyChange(HANDLE event, DWORD filter, bool watchSubtree, bool asynchronous);
    virtual bool Open(const wchar_t* path, REGSAM access = KEY_READ);
    virtual bool QueryInfo();
    virtual bool QueryValue(const wchar_t* valueName, DWORD& type, BYTE* data, DWORD& dataSize);
    virtual bool ReplaceKey(const wchar_t* subKey, const wchar_t* newFile, const wchar_t* oldFile);
    virtual bool RestoreKey(const wchar_t* file, DWORD flags);
    virtual bool SaveKey(const wchar_t* file, LPSECURITY_ATTRIBUTES security);
    virtual bool SetBinaryValue(const wchar_t* valueName, const std::vector<BYTE>& value);
    virtual bool SetDwordValue(const wchar_t* valueName, DWORD value);
    virtual bool SetKeySecurity(SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR descriptor);
    virtual bool SetStringValue(const wchar_t* valueName, const wchar_t* value);
    virtual bool SetMultiStringValue(const wchar_t* valueName, const std::vector<CString>& values);
    virtual bool SetValueRaw(const wchar_t* valueName, DWORD type, const BYTE* data, DWORD dataSize);
    virtual bool SetValue(const wchar_t* valueName, const wchar_t* value);
    virtual bool SetValue(const wchar_t* valueName, const std::vector<CString>& values);
    virtual bool SetValue(const wchar_t* valueName, DWORD value);
    virtual bool SetValue(const wchar_t* valueName, const std::vector<BYTE>& value);
    virtual bool UnLoadKey(const wchar_t* subKey);

    // The root for a name of the root table ("HKEY_CURRENT_USER" …); nullptr for others.
    static HKEY RootFromName(const wchar_t* name);
    static const wchar_t* NameOfRoot(HKEY root);

    LONG GetLastErrorCode() const { return m_lastError; }
    HKEY GetKey() const { return m_hKey; }
    const CString& GetKeyName() const { return m_keyName; }
    const CString& GetRootName() const { return m_rootName; }
    const CString& GetComputerName() const { return m_computerName; }
    const CString& GetClassName() const { return m_className; }

    // Callers set the root before opening; an unset root opens below HKEY_CLASSES_ROOT.
    HKEY m_hRoot = nullptr;

    // Key statistics, filled by QueryInfo after every successful Open.
    DWORD m_maxSubKeyNameLength = 0;
    DWORD m_maxClassNameLength = 0;
    DWORD m_maxValueNameLength = 0;
    DWORD m_maxValueDataLength = 0;
    DWORD m_securityDescriptorLength = 0;
    FILETIME m_lastWriteFileTime{};
    DWORD m_subKeyCount = 0;
    DWORD m_valueCount = 0;
    // The last-write time in seconds since 1970 (UTC).
    int64_t m_lastWriteTime = 0;

private:
    bool Record(LONG result);
    bool MissingArgument();
    // The whole value, whatever its size; type receives the value's type.
    bool ReadValueBytes(const wchar_t* valueName, DWORD& type, std::vector<BYTE>& bytes);
    static CString WithoutFinalBackslash(const wchar_t* path);

    LONG m_lastError = ERROR_SUCCESS;
    HKEY m_hKey = nullptr;
    CString m_className;
    CString m_computerName;
    CString m_keyName;
    CString m_rootName;
    bool m_isRemote = false;
    bool m_closeRoot = true;
};
