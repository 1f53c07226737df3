/*
 * Wraps the Windows registry calls around one open key, m_hKey, found below one root, m_hRoot. The
 * root comes from Connect or is set by the caller; Open or CreateKey then yields the key that the
 * value, enumeration and security methods act on, and Close releases both and clears the object.
 * Results land in m_lastError, so a false return can be looked up afterwards. String, list and
 * binary reads share ReadValueBytes, and the typed writes end in SetValueRaw. DeleteKey uses a
 * second object of the class to look below the key it removes.
 */
#include "framework/Registry.h"

#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/Time.h"

#include <cwchar>
#include <new>

namespace
{
struct RootName
{
    const wchar_t* name;
    HKEY root;
};
// Searched in both directions: RootFromName compares the names, NameOfRoot the handles.
const RootName kRoots[] = {
    {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},     {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},   {L"HKEY_USERS", HKEY_USERS},
    {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {L"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

// In characters. The buffers are declared one longer than the size told to the registry call,
// which leaves room for a terminator.
constexpr DWORD kNameBuffer = 4095;

// REG_EXPAND_SZ passes too, but nothing here expands it: a reader gets the text with its %NAME%
// parts as stored.
bool IsStringType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

// The UTF-16LE text of the first count bytes, up to the first zero.
std::wstring TextOf(const BYTE* data, DWORD count)
{
    std::wstring text = snap::WideFromUtf16LeBytes(data, count);
    // c_str() guarantees a zero at the end, so data stored without a terminator is measured
    // correctly too. Bytes 41 00 42 00 00 00 give "AB", and so do the first four alone.
    text.resize(std::wcslen(text.c_str()));
    return text;
}

// The two zero bytes are one UTF-16 terminator, which counts as part of the stored size: "AB"
// gives 6 bytes, a null or empty text gives 2.
std::vector<BYTE> BytesOf(const wchar_t* text)
{
    std::vector<BYTE> bytes = snap::Utf16LeBytesFromWide(text ? text : L"");
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}
} // namespace

CRegistry::CRegistry()
{
    Reset();
}

// Close goes first because Reset only forgets handles. In a destructor both calls reach this
// class's own versions, not an override in a derived class.
CRegistry::~CRegistry()
{
    Close();
    Reset();
}

// Success is stored as well, so m_lastError describes the latest recorded call and not the latest
// failure.
bool CRegistry::Record(LONG result)
{
    m_lastError = result;
    return result == ERROR_SUCCESS;
}

// Gives false so that callers can return it directly; no registry call has been made by then.
bool CRegistry::MissingArgument()
{
    m_lastError = ERROR_INVALID_PARAMETER;
    return false;
}

// Removes one backslash at most: "Software\App\" becomes "Software\App", while a doubled one at
// the end leaves one behind.
CString CRegistry::WithoutFinalBackslash(const wchar_t* path)
{
    CString p(path);
    if (!p.IsEmpty() && p[p.GetLength() - 1] == L'\\')
        p = p.Left(p.GetLength() - 1);
    return p;
}

// The letter case must match exactly; a null name matches no row and gives nullptr.
HKEY CRegistry::RootFromName(const wchar_t* name)
{
    for (const RootName& r : kRoots)
        if (name && std::wcscmp(name, r.name) == 0)
            return r.root;
    return nullptr;
}

// A handle outside the table, such as that of a connected remote root, gives the empty text, which
// RootFromName turns into nullptr.
const wchar_t* CRegistry::NameOfRoot(HKEY root)
{
    for (const RootName& r : kRoots)
        if (r.root == root)
            return r.name;
    return L"";
}

// Closes nothing: handles still open must go through Close first or they are lost. m_lastError is
// left alone, so the result of a failed close can still be read after Close has called this.
void CRegistry::Reset()
{
    m_className.Empty();
    m_computerName.Empty();
    m_keyName.Empty();
    m_rootName.Empty();
    m_maxSubKeyNameLength = m_maxClassNameLength = m_maxValueNameLength = m_maxValueDataLength = 0;
    m_securityDescriptorLength = 0;
    m_lastWriteFileTime = FILETIME{};
    m_lastWriteTime = 0;
    m_hKey = nullptr;
    m_hRoot = nullptr;
    m_isRemote = false;
    m_subKeyCount = m_valueCount = 0;
    m_closeRoot = true;
}

// The path counts from m_hRoot, not from the key open before. There is no fallback root as in
// Open, so the root must be set first. An existing key is opened, not replaced; disposition tells
// which of the two happened.
bool CRegistry::CreateKey(const wchar_t* path, const wchar_t* className, DWORD options, REGSAM access,
                          LPSECURITY_ATTRIBUTES security, DWORD* disposition)
{
    if (!path)
        return MissingArgument();
    // Opening a predefined root with an empty path gives back the root's own handle, so m_hKey can
    // equal m_hRoot. Closing it here would take away the root that the next call needs.
    if (m_hKey && m_hKey != m_hRoot)
    {
        RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
    CString cls(className ? className : L"");
    DWORD ignored = 0;
    const bool ok = Record(RegCreateKeyExW(m_hRoot, path, 0, cls.GetBuffer(), options, access, security,
                                           &m_hKey, disposition ? disposition : &ignored));
    if (ok)
        m_keyName = path;
    return ok;
}

// Record stands to the left of && so that it runs in any case: the root is closed even when
// closing the key failed. Reset has to come last, as it clears the handles and sets m_closeRoot
// back to true.
bool CRegistry::Close()
{
    bool ok = true;
    if (m_hKey && m_hKey != m_hRoot)
        ok = Record(RegCloseKey(m_hKey)) && ok;
    m_hKey = nullptr;
    if (m_closeRoot && m_hRoot)
        ok = Record(RegCloseKey(m_hRoot)) && ok;
    Reset();
    return ok;
}

// A null or empty computerName means the local machine. With closeRoot false, Close leaves the
// root handle open for whoever else uses it.
bool CRegistry::Connect(HKEY root, const wchar_t* computerName, bool closeRoot)
{
    if (m_hKey || m_hRoot)
        Close();
    // Read after Close, which may just have reset the flag; a failed connection puts this value
    // back.
    const bool previousCloseRoot = m_closeRoot;
    m_closeRoot = closeRoot;
    m_isRemote = computerName && *computerName;

    LONG result = ERROR_SUCCESS;
    // RegConnectRegistryW does not serve these two roots, which depend on the calling user.
    // Locally the predefined handle is used as it is; for another computer the request is refused.
    if (root == HKEY_CLASSES_ROOT || root == HKEY_CURRENT_USER)
    {
        if (m_isRemote)
            result = ERROR_INVALID_HANDLE;
        else
            m_hRoot = root;
    }
    else
        result = RegConnectRegistryW(computerName, root, &m_hRoot);

    if (!Record(result))
    {
        m_closeRoot = previousCloseRoot;
        return false;
    }
    if (m_isRemote)
        m_computerName = computerName;
    else
    {
        wchar_t name[260];
        DWORD size = 260;
        m_computerName = GetComputerNameW(name, &size) ? name : L"";
    }
    // Named after the root asked for, since m_hRoot may now be a connection handle that is not in
    // the table. DeleteKey gets back to the predefined root through this name.
    m_rootName = NameOfRoot(root);
    return true;
}

// Looks for the path below the open key first and from the root second. RegDeleteKeyW refuses a
// key that has subkeys, so recursive empties it beforehand. An empty path means the open key
// itself, or the root when the key has no name; emptying that recursively is refused as a missing
// argument.
bool CRegistry::DeleteKey(const wchar_t* path, bool recursive)
{
    if (!path || (!*path && recursive))
        return MissingArgument();

    // A root set directly (not through Connect) has no name to parse back; its handle serves.
    HKEY root = RootFromName(m_rootName);
    if (!root)
        root = m_hRoot;
    // A separate object does the searching and enumerating, so this object's handle, name and
    // statistics stay as they are meanwhile.
    CRegistry target;
    if (!target.Connect(root, m_isRemote ? static_cast<const wchar_t*>(m_computerName) : nullptr, false))
        return Record(target.m_lastError);

    const CString given(path);
    bool reachedBelow = false;
    CString below;
    // With "Software\App" open, "Data" is tried as "Software\App\Data". A leading backslash skips
    // this step. The final backslash is taken off m_keyName because CreateKey stores the path as
    // given.
    if (given.IsEmpty() || given[0] != L'\\')
    {
        CString tail(given);
        tail.TrimLeft(L'\\');
        below = m_keyName.IsEmpty() ? tail : WithoutFinalBackslash(m_keyName) + L"\\" + tail;
        reachedBelow = m_hKey && target.Open(below, KEY_ALL_ACCESS);
    }
    // Any failure of the first attempt leads here, not just a missing key: denied access below the
    // open key also makes the path be tried from the root.
    if (!reachedBelow && !target.Open(given, KEY_ALL_ACCESS))
        return Record(target.m_lastError);

    if (recursive)
    {
        CString child;
        // The index stays 0 because a deleted child moves the others down: with A, B and C,
        // removing A makes B number 0, and a rising index would go on to C. The loop ends because
        // a child that cannot be deleted returns at once.
        while (target.EnumKey(0, child))
        {
            if (!target.DeleteKey(child, true))
                return Record(target.m_lastError);
        }
    }
    // Windows keeps a deleted key until its last handle is closed, so the handle used for the
    // search goes before the delete.
    target.Close();

    // m_hKey stays open and is not queried again, so its statistics still show the state before
    // the delete.
    if (reachedBelow)
        return Record(RegDeleteKeyW(m_hKey, WithoutFinalBackslash(given)));

    // Splits the path into parent and last name: "Software\App\Data" has its last backslash at 12,
    // giving "Software\App" and "Data". Without a backslash slash is -1, Mid(0) takes the whole
    // name, and the parent is the root itself, which must not be closed here.
    CString full = WithoutFinalBackslash(given);
    full.TrimLeft(L'\\');
    const int slash = full.ReverseFind(L'\\');
    HKEY parent = root;
    const bool openedParent = slash >= 0;
    if (openedParent && !Record(RegOpenKeyExW(root, full.Left(slash), 0, KEY_ALL_ACCESS, &parent)))
        return false;
    const bool ok = Record(RegDeleteKeyW(parent, full.Mid(slash + 1)));
    if (openedParent)
        RegCloseKey(parent);
    // The path counted from the root may have named the open key or one above it, so the key is
    // opened again by name, now with full access whatever it had before. Open records its own
    // results, hence the delete's result is saved and put back.
    if (m_hKey && !m_keyName.IsEmpty())
    {
        const LONG result = m_lastError;
        Open(CString(m_keyName), KEY_ALL_ACCESS);
        m_lastError = result;
    }
    return ok;
}

// Null is refused, but an empty name is valid: it stands for the key's default value.
bool CRegistry::DeleteValue(const wchar_t* valueName)
{
    if (!valueName)
        return MissingArgument();
    return Record(RegDeleteValueW(m_hKey, valueName));
}

// Also overwrites m_lastWriteFileTime with the time of the enumerated subkey; m_lastWriteTime
// keeps the open key's time.
LONG CRegistry::EnumKeyRaw(DWORD index, wchar_t* name, DWORD* nameSize, wchar_t* className, DWORD* classSize)
{
    m_lastError =
        RegEnumKeyExW(m_hKey, index, name, nameSize, nullptr, className, classSize, &m_lastWriteFileTime);
    return m_lastError;
}

bool CRegistry::EnumKeyWithClass(DWORD index, CString& name, CString& className)
{
    // On the stack and not cleared: scans enumerate and open keys by the thousand.
    wchar_t nameBuf[kNameBuffer + 1], classBuf[kNameBuffer + 1];
    // ERROR_MORE_DATA passes the check below, so the buffers must read as empty text if the call
    // left them unwritten.
    nameBuf[0] = classBuf[0] = L'\0';
    DWORD nameSize = kNameBuffer, classSize = kNameBuffer;
    const LONG r = EnumKeyRaw(index, nameBuf, &nameSize, classBuf, &classSize);
    if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA)
        return false;
    name = nameBuf;
    className = classBuf;
    return true;
}

// False also marks the normal end of the list; GetLastErrorCode then gives ERROR_NO_MORE_ITEMS,
// which tells it from a failure.
bool CRegistry::EnumKey(DWORD index, CString& name)
{
    wchar_t nameBuf[kNameBuffer + 1];
    nameBuf[0] = L'\0';
    DWORD nameSize = kNameBuffer;
    const LONG r = EnumKeyRaw(index, nameBuf, &nameSize, nullptr, nullptr);
    if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA)
        return false;
    name = nameBuf;
    return true;
}

// dataSize goes in as the capacity of data in bytes and comes back as the value's size. A buffer
// that is too small still gives true, with ERROR_MORE_DATA in GetLastErrorCode, so check that
// before using the data.
bool CRegistry::EnumValueFull(DWORD index, CString& name, DWORD& type, BYTE* data, DWORD& dataSize)
{
    return EnumValueRaw(index, name, &type, data, &dataSize);
}

bool CRegistry::EnumValue(DWORD index, CString& name, DWORD& type)
{
    return EnumValueRaw(index, name, &type, nullptr, nullptr);
}

bool CRegistry::EnumValueRaw(DWORD index, CString& name, DWORD* type, BYTE* data, DWORD* dataSize)
{
    std::vector<wchar_t> nameBuf(4096 + 1);
    DWORD nameSize = 4096;
    m_lastError = RegEnumValueW(m_hKey, index, nameBuf.data(), &nameSize, nullptr, type, data, dataSize);
    if (m_lastError != ERROR_SUCCESS && m_lastError != ERROR_MORE_DATA)
        return false;
    name = nameBuf.data();
    return true;
}

bool CRegistry::Flush()
{
    return Record(RegFlushKey(m_hKey));
}

// With data null only the type and the size in bytes are fetched, which is how ReadValueBytes
// learns what to allocate.
bool CRegistry::QueryValue(const wchar_t* valueName, DWORD& type, BYTE* data, DWORD& dataSize)
{
    if (!valueName)
        return MissingArgument();
    return Record(RegQueryValueExW(m_hKey, valueName, nullptr, &type, data, &dataSize));
}

// Sized from the value itself, not from the key statistics: those are read only by Open
// (a key from CreateKey has none) and are stale once a value grows.
bool CRegistry::ReadValueBytes(const wchar_t* valueName, DWORD& type, std::vector<BYTE>& bytes)
{
    try
    {
        LONG result = ERROR_MORE_DATA;
        // The starting ERROR_MORE_DATA only lets the loop begin. If 10 bytes are reported and the
        // value grows to 14 before the read, the next round allocates 14. After eight such rounds
        // the error is recorded and bytes stays unchanged.
        for (int attempt = 0; attempt < 8 && result == ERROR_MORE_DATA; ++attempt)
        {
            DWORD size = 0;
            if (!QueryValue(valueName, type, nullptr, size))
                return false;
            std::vector<BYTE> buffer(size);
            result = RegQueryValueExW(m_hKey, valueName, nullptr, &type, buffer.data(), &size);
            if (result == ERROR_SUCCESS)
            {
                // The value may also have shrunk between the calls; the size from the second one
                // is what was really read.
                buffer.resize(size);
                bytes = std::move(buffer);
            }
            // ERROR_MORE_DATA: the value grew between the two calls; size it again.
        }
        return Record(result);
    }
    catch (const std::bad_alloc&)
    {
        m_lastError = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
}

// The type is not checked: a value of another type is delivered as its raw bytes.
bool CRegistry::GetBinaryValue(const wchar_t* valueName, std::vector<BYTE>& value)
{
    if (!valueName)
        return MissingArgument();
    DWORD type = REG_BINARY;
    return ReadValueBytes(valueName, type, value);
}

// Checks the size, not the type. More than 4 bytes fail with ERROR_MORE_DATA and leave value
// alone; fewer are filled up with zeros, so a binary value 34 12 reads as 0x1234.
bool CRegistry::GetDwordValue(const wchar_t* valueName, DWORD& value)
{
    if (!valueName)
        return MissingArgument();
    BYTE bytes[4] = {};
    DWORD type = REG_DWORD, size = 4;
    if (!QueryValue(valueName, type, bytes, size))
        return false;
    // The lowest byte comes first: 78 56 34 12 gives 0x12345678. The top byte is made unsigned
    // before the shift, since from 0x80 up it would not fit a signed int.
    value = static_cast<DWORD>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                               (static_cast<DWORD>(bytes[3]) << 24));
    return true;
}

// size is the capacity going in; when it is too small the call fails and size returns the bytes
// needed. A null descriptor is refused, so asking for the size takes a real pointer too.
bool CRegistry::GetKeySecurity(SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR descriptor, DWORD& size)
{
    if (!descriptor)
        return MissingArgument();
    return Record(RegGetKeySecurity(m_hKey, info, descriptor, &size));
}

// A failed read or a value of another type empties value; only a null name leaves it as it was.
bool CRegistry::GetStringValue(const wchar_t* valueName, CString& value)
{
    if (!valueName)
        return MissingArgument();
    DWORD type = REG_SZ;
    std::vector<BYTE> buffer;
    bool ok = ReadValueBytes(valueName, type, buffer);
    if (ok && !IsStringType(type))
    {
        m_lastError = ERROR_INVALID_DATA;
        ok = false;
    }
    value = ok ? CString(TextOf(buffer.data(), static_cast<DWORD>(buffer.size()))) : CString();
    return ok;
}

bool CRegistry::GetMultiStringValue(const wchar_t* valueName, std::vector<CString>& values)
{
    if (!valueName)
        return MissingArgument();
    DWORD type = REG_MULTI_SZ;
    std::vector<BYTE> buffer;
    if (!ReadValueBytes(valueName, type, buffer))
        return false;
    if (type != REG_MULTI_SZ)
    {
        m_lastError = ERROR_INVALID_DATA;
        return false;
    }
    // The strings end at the first empty one or at the end of the data, whichever comes first.
    const std::wstring all = snap::WideFromUtf16LeBytes(buffer.data(), buffer.size());
    std::vector<CString> result;
    size_t start = 0;
    while (start < all.size())
    {
        size_t end = all.find(L'\0', start);
        // Data without a final zero still gives its last string. For "ab", zero, "c", zero, zero
        // the strings start at 0 and 3; at 5 the end equals the start and the loop stops.
        if (end == std::wstring::npos)
            end = all.size();
        if (end == start)
            break;
        result.emplace_back(all.substr(start, end - start));
        start = end + 1;
    }
    // The list is built aside, so the caller's values change only on success.
    values = std::move(result);
    return true;
}

// In these overloads the type of the output variable chooses the reader, and with it whether the
// stored type is checked: for text and lists it is, for DWORD and bytes it is not.
bool CRegistry::GetValue(const wchar_t* valueName, CString& value)
{
    return valueName ? GetStringValue(valueName, value) : MissingArgument();
}
bool CRegistry::GetValue(const wchar_t* valueName, std::vector<CString>& values)
{
    return valueName ? GetMultiStringValue(valueName, values) : MissingArgument();
}
bool CRegistry::GetValue(const wchar_t* valueName, DWORD& value)
{
    return valueName ? GetDwordValue(valueName, value) : MissingArgument();
}
bool CRegistry::GetValue(const wchar_t* valueName, std::vector<BYTE>& value)
{
    return valueName ? GetBinaryValue(valueName, value) : MissingArgument();
}

// The hive file appears as subKey directly below m_hRoot, whatever key is open. Windows requires
// the backup and restore privileges for it.
bool CRegistry::LoadKey(const wchar_t* subKey, const wchar_t* file)
{
    if (!subKey || !file)
        return MissingArgument();
    return Record(RegLoadKeyW(m_hRoot, subKey, file));
}

// When not asynchronous the call blocks until a change happens and the event is not used;
// otherwise it returns at once and the event is signalled later. One call reports one change, so
// watching on means calling again.
bool CRegistry::NotifyChange(HANDLE event, DWORD filter, bool watchSubtree, bool asynchronous)
{
    return Record(RegNotifyChangeKeyValue(m_hKey, watchSubtree, filter, event, asynchronous));
}

// The path counts from m_hRoot, never from the key open before, which is closed first even if the
// new one then fails to open.
bool CRegistry::Open(const wchar_t* path, REGSAM access)
{
    if (!m_hRoot)
        m_hRoot = HKEY_CLASSES_ROOT;
    if (m_hKey && m_hKey != m_hRoot)
    {
        m_lastError = RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }
    const CString p = WithoutFinalBackslash(path ? path : L"");
    if (!Record(RegOpenKeyExW(m_hRoot, p, 0, access, &m_hKey)))
        return false;
    // A key opened only for setting values cannot be queried; it is open all the same.
    QueryInfo();
    // Reached with true even if QueryInfo failed, in which case GetLastErrorCode shows the error
    // of QueryInfo although the key is open.
    m_keyName = p;
    return true;
}

bool CRegistry::QueryInfo()
{
    wchar_t classBuf[kNameBuffer + 1];
    classBuf[0] = L'\0';
    DWORD classSize = kNameBuffer;
    if (!Record(RegQueryInfoKeyW(m_hKey, classBuf, &classSize, nullptr, &m_subKeyCount,
                                 &m_maxSubKeyNameLength, &m_maxClassNameLength, &m_valueCount,
                                 &m_maxValueNameLength, &m_maxValueDataLength, &m_securityDescriptorLength,
                                 &m_lastWriteFileTime)))
        return false;
    m_className = classBuf;
    // A FILETIME counts 100-nanosecond steps from 1601; the conversion moves it to 1970, and the
    // fraction of a second is dropped.
    m_lastWriteTime = snap::TimespecFromFileTime(snap::FileTimeToU64(m_lastWriteFileTime)).tv_sec;
    return true;
}

// Windows carries out the exchange at the next restart; until then the key shows its old content,
// which is afterwards kept in oldFile.
bool CRegistry::ReplaceKey(const wchar_t* subKey, const wchar_t* newFile, const wchar_t* oldFile)
{
    return Record(RegReplaceKeyW(m_hKey, subKey, newFile, oldFile));
}

bool CRegistry::RestoreKey(const wchar_t* file, DWORD flags)
{
    return Record(RegRestoreKeyW(m_hKey, file, flags));
}

// The file must not exist yet, or the call fails; Windows also requires the backup privilege.
bool CRegistry::SaveKey(const wchar_t* file, LPSECURITY_ATTRIBUTES security)
{
    return Record(RegSaveKeyW(m_hKey, file, security));
}

// dataSize is in bytes and for text types includes the terminator. Null data is refused even with
// a size of 0.
bool CRegistry::SetValueRaw(const wchar_t* valueName, DWORD type, const BYTE* data, DWORD dataSize)
{
    if (!valueName || !data)
        return MissingArgument();
    return Record(RegSetValueExW(m_hKey, valueName, 0, type, data, dataSize));
}

bool CRegistry::SetBinaryValue(const wchar_t* valueName, const std::vector<BYTE>& value)
{
    // data() of an empty vector may be null, which SetValueRaw refuses; pointing at this byte with
    // size 0 lets an empty value be written.
    static const BYTE none = 0;
    return SetValueRaw(valueName, REG_BINARY, value.empty() ? &none : value.data(),
                       static_cast<DWORD>(value.size()));
}

bool CRegistry::SetDwordValue(const wchar_t* valueName, DWORD value)
{
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                           static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    return SetValueRaw(valueName, REG_DWORD, bytes, 4);
}

bool CRegistry::SetKeySecurity(SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR descriptor)
{
    return Record(RegSetKeySecurity(m_hKey, info, descriptor));
}

bool CRegistry::SetStringValue(const wchar_t* valueName, const wchar_t* value)
{
    const std::vector<BYTE> bytes = BytesOf(value);
    return SetValueRaw(valueName, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// The strings follow one another, each with its terminator, and one more zero ends the list: "a"
// and "b" take 10 bytes, an empty list 2. An empty string inside the list makes
// GetMultiStringValue stop there, so the strings after it are not read back.
bool CRegistry::SetMultiStringValue(const wchar_t* valueName, const std::vector<CString>& values)
{
    std::vector<BYTE> bytes;
    for (const CString& s : values)
    {
        const std::vector<BYTE> one = BytesOf(s);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return SetValueRaw(valueName, REG_MULTI_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// The argument's type decides the stored type: REG_SZ, REG_MULTI_SZ, REG_DWORD or REG_BINARY.
// REG_EXPAND_SZ can only be written through SetValueRaw.
bool CRegistry::SetValue(const wchar_t* valueName, const wchar_t* value)
{
    return valueName ? SetStringValue(valueName, value) : MissingArgument();
}
bool CRegistry::SetValue(const wchar_t* valueName, const std::vector<CString>& values)
{
    return valueName ? SetMultiStringValue(valueName, values) : MissingArgument();
}
bool CRegistry::SetValue(const wchar_t* valueName, DWORD value)
{
    return valueName ? SetDwordValue(valueName, value) : MissingArgument();
}
bool CRegistry::SetValue(const wchar_t* valueName, const std::vector<BYTE>& value)
{
    return valueName ? SetBinaryValue(valueName, value) : MissingArgument();
}

// Looks for subKey directly below the open key, not below m_hRoot.
bool CRegistry::UnLoadKey(const wchar_t* subKey)
{
    return Record(RegUnLoadKeyW(m_hKey, subKey));
}
