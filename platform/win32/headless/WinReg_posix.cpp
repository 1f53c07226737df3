#include "platform/win32/headless/WinReg.h"

#include "platform/win32/headless/AtomicFile.h"
#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/Time.h"
#include "platform/win32/headless/detail/Autostart.h"
#include "platform/win32/headless/detail/RegistryHive.h"
#include "platform/win32/headless/detail/XdgClasses.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

using snap::registry::Node;
using snap::registry::Value;

namespace
{
enum class Root
{
    ClassesRoot,
    CurrentUser,
    LocalMachine,
    Users,
    CurrentConfig,
    DynData,
    FileExts, // the user's Explorer file-extension key, seen through HKEY_CURRENT_USER
    Count
};

constexpr REGSAM kWriteAccess =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | 0x00040000 | 0x00080000;
constexpr size_t kMaxHiveBytes = 64u << 20;
const std::vector<std::wstring> kRunPath{L"software", L"microsoft", L"windows", L"currentversion", L"run"};
const std::vector<std::wstring> kFileExtsPath{L"software",       L"microsoft", L"windows",
                                              L"currentversion", L"explorer",  L"fileexts"};

struct Hive
{
    std::wstring file; // empty: an empty read-only view
    std::unique_ptr<Node> tree;
    struct stat identity
    {
    };
    bool cached = false;
    // The file was missing when the tree was last read: its empty tree stands until it
    // appears.
    bool missing = false;
};

struct Handle
{
    Root root;
    std::vector<std::wstring> path;
    REGSAM access;
    bool run = false; // the Run key
    // The key's node as last found, valid while no tree was replaced since (generation).
    const Node* node = nullptr;
    uint64_t generation = 0;
};

std::recursive_mutex g_mutex;
Hive g_hives[static_cast<int>(Root::Count)];
bool g_hivesReady = false;
std::unordered_map<uintptr_t, Handle> g_handles;
uintptr_t g_nextHandle = 0x1000;
// Counts every replacement of a hive's tree, so that the merged classes root knows when it
// must be made again.
uint64_t g_treeGeneration = 0;
const std::vector<std::wstring> kClassesPath{L"Software", L"Classes"};

std::wstring EnvPath(const char* name)
{
    const char* v = std::getenv(name);
    return v && v[0] == '/' ? snap::PathFromNative(v) : std::wstring();
}

void PrepareHives()
{
    if (g_hivesReady)
        return;
    std::wstring user = EnvPath("SNAPCREST_USER_REGISTRY");
    if (user.empty())
        user = snap::JoinPath(snap::GetUserAppDataFolder(), L"snapcrest/registry/user.reg");
    std::wstring machine = EnvPath("SNAPCREST_MACHINE_REGISTRY");
    if (machine.empty())
        machine = L"/etc/snapcrest/registry/machine.reg";
    g_hives[static_cast<int>(Root::CurrentUser)].file = user;
    g_hives[static_cast<int>(Root::LocalMachine)].file = machine;
    g_hivesReady = true;
}

bool PredefinedRoot(HKEY key, Root& root)
{
    const auto v = reinterpret_cast<uintptr_t>(key);
    if (v < 0x80000000u || v > 0x80000006u || v == 0x80000004u)
        return false;
    static const Root roots[] = {Root::ClassesRoot, Root::CurrentUser,   Root::LocalMachine, Root::Users,
                                 Root::Users,       Root::CurrentConfig, Root::DynData};
    root = roots[v - 0x80000000u];
    return true;
}

bool SamePath(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (snap::CompareNoCase(a[i], b[i]) != 0)
            return false;
    return true;
}

bool IsRunKey(Root root, const std::vector<std::wstring>& path)
{
    return root == Root::CurrentUser && SamePath(path, kRunPath);
}

// The Run key and its parents always exist in the user's hive.
void AddFixedKeys(Root root, Node& tree)
{
    if (root != Root::CurrentUser)
        return;
    Node* node = &tree;
    static const wchar_t* names[] = {L"Software", L"Microsoft", L"Windows", L"CurrentVersion", L"Run"};
    for (const wchar_t* name : names)
        node = node->ChildOrCreate(name);
}

bool Writable(Root root)
{
    if (root == Root::CurrentUser || root == Root::ClassesRoot)
        return true;
    if (root != Root::LocalMachine)
        return false;
    const std::wstring folder = snap::PathFolder(g_hives[static_cast<int>(root)].file);
    return access(snap::NativePath(folder).c_str(), W_OK) == 0;
}

// A read error in the registry's terms: the system's code where it says more than "could
// not read".
LONG ReadError(int err)
{
    const DWORD e = snap::Win32ErrorFromErrno(err);
    return static_cast<LONG>(e == ERROR_INVALID_FUNCTION || e == ERROR_WRITE_FAULT ? ERROR_CANTREAD : e);
}

// The hive file as a tree: a missing file is an empty hive; a file that cannot be read
// whole (over the size limit, not a regular file, a read error) gives an empty tree and
// the error, so that the caller can refuse to write over what it could not read.
LONG ReadTree(Root root, const std::wstring& file, std::unique_ptr<Node>& tree, struct stat* identity)
{
    tree.reset();
    LONG result = ERROR_SUCCESS;
    // O_NONBLOCK: a FIFO in the hive's place must not hang the process.
    const int fd = open(snap::NativePath(file).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st
    {
    };
    if (fd < 0)
    {
        if (errno != ENOENT)
            result = ReadError(errno);
    }
    else if (fstat(fd, &st) != 0)
        result = ReadError(errno);
    else if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxHiveBytes)
        result = ERROR_CANTREAD;
    else
    {
        std::string text(static_cast<size_t>(st.st_size), '\0');
        size_t got = 0;
        while (got < text.size() && result == ERROR_SUCCESS)
        {
            const ssize_t n = read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                result = ReadError(errno);
            else if (n == 0)
                break; // shorter than it was a moment ago: what is there is the hive
            else
                got += static_cast<size_t>(n);
        }
        text.resize(got);
        if (result == ERROR_SUCCESS)
            tree = snap::registry::ParseHive(text);
    }
    if (fd >= 0)
        close(fd);
    if (!tree)
        tree = std::make_unique<Node>();
    if (identity)
        *identity = st;
    AddFixedKeys(root, *tree);
    ++g_treeGeneration;
    return result;
}

bool SameIdentity(const struct stat& a, const struct stat& b)
{
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// from laid over into: its values replace those of the same name, its keys join or merge.
void Overlay(Node& into, const Node& from)
{
    std::vector<std::pair<Node*, const Node*>> pending{{&into, &from}};
    while (!pending.empty())
    {
        const auto [to, source] = pending.back();
        pending.pop_back();
        if (!source->className.empty())
            to->className = source->className;
        to->lastWrite = std::max(to->lastWrite, source->lastWrite);
        for (const Value& v : source->values)
        {
            if (Value* existing = to->FindValue(v.name))
                *existing = v;
            else
                to->values.push_back(v);
        }
        for (const auto& [key, child] : source->children)
            pending.emplace_back(to->ChildOrCreate(child->name), child.get());
    }
}

const Node& TreeForRead(Root root);

// The running RegistryScan of this thread: its depth, and the roots whose disk state it
// has looked at (one bit per Root).
thread_local int t_scanDepth = 0;
thread_local unsigned t_scanChecked = 0;

// Whether a read must look at the disk for root: always outside a scan, once inside one.
bool MustCheckDisk(Root root)
{
    if (t_scanDepth == 0)
        return true;
    const unsigned bit = 1u << static_cast<int>(root);
    if (t_scanChecked & bit)
        return false;
    t_scanChecked |= bit;
    return true;
}

// The classes root as Windows shows it: the XDG view, with the machine's
// "Software\Classes" over it and the user's over both.
const Node& MergedClassesTree()
{
    Hive& hive = g_hives[static_cast<int>(Root::ClassesRoot)];
    static std::unique_ptr<Node> xdg;
    static std::string stamp;
    static uint64_t mergedAt = 0;
    // The tree reads see: the XDG view itself while no layer has classes of its own (no
    // copy of it is made), else the merged copy in hive.tree.
    static const Node* view = nullptr;
    // Inside a scan that has looked at all three layers, the merged tree stands as it is.
    constexpr unsigned kLayers = 1u << static_cast<int>(Root::ClassesRoot) |
                                 1u << static_cast<int>(Root::LocalMachine) |
                                 1u << static_cast<int>(Root::CurrentUser);
    if (t_scanDepth && (t_scanChecked & kLayers) == kLayers && xdg && view && mergedAt == g_treeGeneration)
        return *view;
    if (!xdg || MustCheckDisk(Root::ClassesRoot))
    {
        std::string now = snap::registry::XdgClassesStamp();
        if (!xdg || now != stamp)
        {
            xdg = snap::registry::BuildXdgClassesTree();
            stamp = std::move(now);
            ++g_treeGeneration;
        }
    }
    const Node& machine = TreeForRead(Root::LocalMachine);
    const Node& user = TreeForRead(Root::CurrentUser);
    if (!view || mergedAt != g_treeGeneration)
    {
        std::vector<const Node*> layers;
        for (const Node* layer : {&machine, &user})
        {
            const Node* classes = layer;
            for (const auto& part : kClassesPath)
                classes = classes ? classes->Child(part) : nullptr;
            if (classes)
                layers.push_back(classes);
        }
        hive.tree.reset();
        if (!layers.empty())
        {
            hive.tree = xdg->Clone();
            for (const Node* classes : layers)
                Overlay(*hive.tree, *classes);
        }
        view = hive.tree ? hive.tree.get() : xdg.get();
        mergedAt = g_treeGeneration;
    }
    return *view;
}

// The hive as it is on disk now (re-read only when the file changed).
const Node& TreeForRead(Root root)
{
    Hive& hive = g_hives[static_cast<int>(root)];
    if (root == Root::ClassesRoot)
        return MergedClassesTree();
    if (root == Root::FileExts)
    {
        // Rebuilt only when the XDG folders it is made from changed.
        static std::string stamp;
        if (hive.tree && !MustCheckDisk(Root::FileExts))
            return *hive.tree;
        std::string now = snap::registry::XdgClassesStamp();
        if (!hive.tree || now != stamp)
        {
            hive.tree = snap::registry::BuildXdgFileExtsTree();
            stamp = std::move(now);
            ++g_treeGeneration;
        }
        return *hive.tree;
    }
    if (hive.file.empty())
    {
        if (!hive.tree)
            hive.tree = std::make_unique<Node>();
        return *hive.tree;
    }
    if (hive.tree && !MustCheckDisk(root))
        return *hive.tree;
    struct stat st
    {
    };
    const bool exists = stat(snap::NativePath(hive.file).c_str(), &st) == 0;
    // A missing file is not read again on every look-up: each reading makes the merged
    // classes root anew.
    const bool stillMissing = !exists && hive.missing && hive.tree;
    if (!stillMissing && (!hive.cached || !exists || !SameIdentity(st, hive.identity)))
    {
        // A hive that cannot be read shows as empty; writes to it fail (MutateTree).
        ReadTree(root, hive.file, hive.tree, &hive.identity);
        hive.cached = exists;
        hive.missing = !exists;
    }
    return *hive.tree;
}

uint64_t Now()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return snap::FileTimeToU64(ft);
}

constexpr int kLockWaitMs = 2000;

bool LockWithin(int fd, int milliseconds)
{
    for (int waited = 0;; waited += 5)
    {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (waited >= milliseconds)
            return false;
        usleep(5000);
    }
}

// Runs change on the hive as it is on disk, under the hive's lock, and writes the result.
// change returns a Win32 code and sets changed when the tree must be written.
template <typename F> LONG MutateHive(Root root, F change)
{
    if (!Writable(root))
        return ERROR_ACCESS_DENIED;
    Hive& hive = g_hives[static_cast<int>(root)];
    const std::wstring folder = snap::PathFolder(hive.file);
    if (root == Root::CurrentUser && !snap::EnsurePrivateFolder(folder))
        return static_cast<LONG>(GetLastError());
    const std::string lockPath = snap::NativePath(hive.file) + ".lock";
    const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0)
        return static_cast<LONG>(snap::Win32ErrorFromErrno(errno));
    // Another process holds the lock only for one read-change-write; one that stopped or hung
    // while holding it must not hang this one too.
    if (!LockWithin(lock, kLockWaitMs))
    {
        close(lock);
        return static_cast<LONG>(ERROR_TIMEOUT);
    }
    std::unique_ptr<Node> tree;
    // What could not be read is never replaced: the write fails and the file stays.
    LONG result = ReadTree(root, hive.file, tree, nullptr);
    bool changed = false;
    if (result == ERROR_SUCCESS)
        result = change(*tree, changed);
    if (result == ERROR_SUCCESS && changed)
    {
        // A hive is never written larger than it may be read back.
        std::string text;
        if (!snap::registry::SerializeHive(*tree, kMaxHiveBytes, text))
            result = ERROR_NOT_ENOUGH_QUOTA;
        else if (!snap::ReplaceFileContent(hive.file, text))
            result = static_cast<LONG>(GetLastError());
    }
    hive.tree = std::move(tree);
    ++g_treeGeneration;
    hive.cached = stat(snap::NativePath(hive.file).c_str(), &hive.identity) == 0;
    hive.missing = false;
    if (result != ERROR_SUCCESS && changed)
        hive.cached = false; // the tree in memory was not written
    close(lock);
    return result;
}

// As MutateHive, with the classes root sent to the hive that takes its changes.
template <typename F> LONG MutateTree(Root root, F change)
{
    if (root != Root::ClassesRoot)
        return MutateHive(root, change);
    // Changes to the classes root go to the machine's classes where this process may write
    // them (an installation), else to the user's.
    const Root hiveRoot = Writable(Root::LocalMachine) ? Root::LocalMachine : Root::CurrentUser;
    return MutateHive(hiveRoot,
                      [&](Node& tree, bool& changed) -> LONG
                      {
                          Node* classes = &tree;
                          for (const auto& part : kClassesPath)
                              classes = classes->ChildOrCreate(part);
                          return change(*classes, changed);
                      });
}

Node* FindNode(const Node& tree, const std::vector<std::wstring>& path)
{
    if (path.empty())
        return const_cast<Node*>(&tree);
    // A scan reads several keys below one key in turn ("X", "X\shell\open\command",
    // "X\shell"), and the upper levels are the widest: the keys found on the last path are
    // kept while no tree was replaced, and a path that begins with the same names starts
    // below them. Only found keys are kept, and a key is only taken away (RegDeleteKeyW)
    // from a tree that replaces the hive's afterwards.
    static const Node* lastTree = nullptr;
    static uint64_t lastGeneration = 0;
    // The names are kept in strings that are written over, not made anew for each path.
    static std::vector<std::wstring> lastPath;
    static std::vector<const Node*> lastNodes;
    static size_t lastLength = 0;
    size_t reused = 0;
    if (lastTree == &tree && lastGeneration == g_treeGeneration)
        while (reused < path.size() && reused < lastLength && lastPath[reused] == path[reused])
            ++reused;
    else
    {
        lastTree = &tree;
        lastGeneration = g_treeGeneration;
    }
    lastLength = reused;
    const Node* node = reused ? lastNodes[reused - 1] : &tree;
    for (size_t i = reused; node && i < path.size(); ++i)
    {
        node = node->Child(path[i]);
        if (!node)
            break;
        if (lastLength < lastPath.size())
        {
            lastPath[lastLength].assign(path[i]);
            lastNodes[lastLength] = node;
        }
        else
        {
            lastPath.push_back(path[i]);
            lastNodes.push_back(node);
        }
        ++lastLength;
    }
    return const_cast<Node*>(node);
}

Node* CreatePath(Node& tree, const std::vector<std::wstring>& path)
{
    Node* node = &tree;
    for (const auto& part : path)
    {
        bool created = false;
        node = node->ChildOrCreate(part, &created);
        if (created)
            node->lastWrite = Now();
    }
    return node;
}

struct Target
{
    Root root;
    std::vector<std::wstring> path;
    REGSAM access;
    bool isHandle;
    bool run = false; // the Run key
};

LONG Resolve(HKEY key, LPCWSTR subKey, Target& target)
{
    PrepareHives();
    if (PredefinedRoot(key, target.root))
    {
        target.path.clear();
        target.access = KEY_ALL_ACCESS;
        target.isHandle = false;
    }
    else
    {
        const auto it = g_handles.find(reinterpret_cast<uintptr_t>(key));
        if (it == g_handles.end())
            return ERROR_INVALID_HANDLE;
        target.root = it->second.root;
        target.path = it->second.path;
        target.access = it->second.access;
        target.isHandle = true;
    }
    if (subKey)
    {
        std::vector<std::wstring> parts = snap::registry::SplitKeyPath(subKey);
        if (target.path.empty())
            target.path = std::move(parts);
        else
        {
            target.path.reserve(target.path.size() + parts.size());
            for (auto& part : parts)
                target.path.push_back(std::move(part));
        }
    }
    // The file-extension key and everything below it come from the XDG view, read-only.
    if (target.root == Root::CurrentUser && target.path.size() >= kFileExtsPath.size() &&
        SamePath(std::vector<std::wstring>(target.path.begin(), target.path.begin() + kFileExtsPath.size()),
                 kFileExtsPath))
    {
        target.root = Root::FileExts;
        target.path.erase(target.path.begin(),
                          target.path.begin() + static_cast<std::ptrdiff_t>(kFileExtsPath.size()));
    }
    target.run = IsRunKey(target.root, target.path);
    return ERROR_SUCCESS;
}

// The open key itself: gone when deleted after the handle was opened.
LONG OpenKeyNode(HKEY key, REGSAM needed, Target& target, Node*& node)
{
    if (const LONG r = Resolve(key, nullptr, target); r != ERROR_SUCCESS)
        return r;
    if ((target.access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    node = FindNode(TreeForRead(target.root), target.path);
    return node ? ERROR_SUCCESS : (target.isHandle ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND);
}

// As OpenKeyNode for reading, without the key's path (target.path stays empty for a
// handle): an open handle keeps the node it found while the trees stay as they are, so
// that a scan's thousands of reads do not walk the tree again each time.
LONG ReadKeyNode(HKEY key, REGSAM needed, Target& target, Node*& node)
{
    Root root;
    if (PredefinedRoot(key, root))
        return OpenKeyNode(key, needed, target, node);
    PrepareHives();
    const auto it = g_handles.find(reinterpret_cast<uintptr_t>(key));
    if (it == g_handles.end())
        return ERROR_INVALID_HANDLE;
    Handle& handle = it->second;
    target.root = handle.root;
    target.access = handle.access;
    target.isHandle = true;
    target.run = handle.run;
    if ((target.access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    const Node& tree = TreeForRead(target.root);
    if (!handle.node || handle.generation != g_treeGeneration)
    {
        handle.node = FindNode(tree, handle.path);
        handle.generation = g_treeGeneration;
    }
    node = const_cast<Node*>(handle.node);
    return node ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// Keys beyond the hive reader's limits could be written but never read back.
bool ReadableKeyPath(const std::vector<std::wstring>& path)
{
    if (path.size() > snap::registry::kMaxKeyDepth)
        return false;
    for (const auto& part : path)
        if (part.size() > snap::registry::kMaxKeyNameLength)
            return false;
    return true;
}

HKEY NewHandle(Target&& target, REGSAM access, const Node* node = nullptr)
{
    const uintptr_t id = g_nextHandle;
    g_nextHandle += 4;
    g_handles[id] = Handle{target.root, std::move(target.path), access, target.run, node, g_treeGeneration};
    return reinterpret_cast<HKEY>(id);
}

std::vector<Value> RunValues()
{
    std::vector<Value> values;
    for (const auto& e : snap::autostart::List())
    {
        Value v;
        v.name = e.name;
        v.type = REG_SZ;
        v.data = snap::Utf16LeBytesFromWide(e.command);
        v.data.push_back(0);
        v.data.push_back(0);
        values.push_back(std::move(v));
    }
    return values;
}

// The key's values: the node's own, or the Run key's made from its autostart entries into
// storage.
const std::vector<Value>& ValuesOf(const Target& target, const Node& node, std::vector<Value>& storage)
{
    if (!target.run)
        return node.values;
    storage = RunValues();
    return storage;
}

LONG CopyName(const std::wstring& name, LPWSTR buffer, DWORD* length)
{
    if (!buffer || !length)
        return ERROR_INVALID_PARAMETER;
    if (*length <= name.size())
        return ERROR_MORE_DATA;
    std::wmemcpy(buffer, name.c_str(), name.size() + 1);
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Copies value data the way the query functions report it: the size needed in every case,
// ERROR_MORE_DATA when the buffer is too small.
LONG CopyData(const std::vector<uint8_t>& data, BYTE* buffer, DWORD* size)
{
    if (!size)
        return buffer ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const DWORD needed = static_cast<DWORD>(data.size());
    if (buffer)
    {
        if (*size < needed)
        {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (needed)
            std::memcpy(buffer, data.data(), needed);
    }
    *size = needed;
    return ERROR_SUCCESS;
}
} // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, HKEY* result)
{
    std::lock_guard lock(g_mutex);
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Target target;
    if (const LONG r = Resolve(key, subKey, target); r != ERROR_SUCCESS)
        return r;
    if ((access & kWriteAccess) && !Writable(target.root))
        return ERROR_ACCESS_DENIED;
    const Node* node = FindNode(TreeForRead(target.root), target.path);
    if (!node)
        return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(std::move(target), access, node);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR className, DWORD, REGSAM access,
                     const SECURITY_ATTRIBUTES*, HKEY* result, DWORD* disposition)
{
    std::lock_guard lock(g_mutex);
    if (!result || !subKey)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Target target;
    if (const LONG r = Resolve(key, subKey, target); r != ERROR_SUCCESS)
        return r;
    if (target.isHandle && !(target.access & KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;
    if (!ReadableKeyPath(target.path))
        return ERROR_INVALID_PARAMETER;
    bool createdAny = false;
    const LONG r = MutateTree(target.root,
                              [&](Node& tree, bool& changed) -> LONG
                              {
                                  Node* node = &tree;
                                  for (const auto& part : target.path)
                                  {
                                      bool created = false;
                                      node = node->ChildOrCreate(part, &created);
                                      if (created)
                                      {
                                          node->lastWrite = Now();
                                          createdAny = changed = true;
                                      }
                                  }
                                  if (createdAny && className)
                                      node->className = className;
                                  return ERROR_SUCCESS;
                              });
    if (r != ERROR_SUCCESS)
        return r;
    if (disposition)
        *disposition = createdAny ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(std::move(target), access);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    std::lock_guard lock(g_mutex);
    Root root;
    if (PredefinedRoot(key, root))
        return ERROR_SUCCESS;
    return g_handles.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegFlushKey(HKEY key)
{
    // Every change is already on disk.
    std::lock_guard lock(g_mutex);
    Target target;
    return Resolve(key, nullptr, target);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize)
{
    std::lock_guard lock(g_mutex);
    Target target;
    Node* node = nullptr;
    if (const LONG r = ReadKeyNode(key, KEY_QUERY_VALUE, target, node); r != ERROR_SUCCESS)
        return r;
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    const std::wstring_view name = valueName ? valueName : L"";
    std::vector<Value> run;
    for (const Value& v : ValuesOf(target, *node, run))
        if (snap::CompareNoCase(v.name, name) == 0)
        {
            if (type)
                *type = v.type;
            return CopyData(v.data, data, dataSize);
        }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    std::lock_guard lock(g_mutex);
    Target target;
    Node* node = nullptr;
    if (const LONG r = OpenKeyNode(key, KEY_SET_VALUE, target, node); r != ERROR_SUCCESS)
        return r;
    if (!data && dataSize)
        return ERROR_INVALID_PARAMETER;
    const std::wstring name = valueName ? valueName : L"";
    if (name.size() > snap::registry::kMaxValueNameLength)
        return ERROR_INVALID_PARAMETER;
    if (IsRunKey(target.root, target.path))
    {
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            return ERROR_INVALID_PARAMETER;
        std::wstring command = snap::WideFromUtf16LeBytes(data, dataSize);
        command.resize(std::wcslen(command.c_str()));
        return static_cast<LONG>(snap::autostart::Write(name, command));
    }
    return MutateTree(target.root,
                      [&](Node& tree, bool& changed) -> LONG
                      {
                          // A class key seen through the merged view may live in another
                          // layer: the value is written to a key of the same path here.
                          Node* n = target.root == Root::ClassesRoot ? CreatePath(tree, target.path)
                                                                     : FindNode(tree, target.path);
                          if (!n)
                              return ERROR_KEY_DELETED;
                          Value v{name, type, std::vector<uint8_t>(data, data + dataSize)};
                          if (Value* existing = n->FindValue(name))
                          {
                              v.name = existing->name;
                              *existing = std::move(v);
                          }
                          else
                              n->values.push_back(std::move(v));
                          n->lastWrite = Now();
                          changed = true;
                          return ERROR_SUCCESS;
                      });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName)
{
    std::lock_guard lock(g_mutex);
    Target target;
    Node* node = nullptr;
    if (const LONG r = OpenKeyNode(key, KEY_SET_VALUE, target, node); r != ERROR_SUCCESS)
        return r;
    const std::wstring name = valueName ? valueName : L"";
    if (IsRunKey(target.root, target.path))
        return static_cast<LONG>(snap::autostart::Remove(name));
    return MutateTree(target.root,
                      [&](Node& tree, bool& changed) -> LONG
                      {
                          Node* n = FindNode(tree, target.path);
                          if (!n)
                              return ERROR_KEY_DELETED;
                          const auto it = std::find_if(n->values.begin(), n->values.end(),
                                                       [&](const Value& v)
                                                       { return snap::CompareNoCase(v.name, name) == 0; });
                          if (it == n->values.end())
                              return ERROR_FILE_NOT_FOUND;
                          n->values.erase(it);
                          n->lastWrite = Now();
                          changed = true;
                          return ERROR_SUCCESS;
                      });
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey)
{
    std::lock_guard lock(g_mutex);
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    Target target;
    if (const LONG r = Resolve(key, subKey, target); r != ERROR_SUCCESS)
        return r;
    if (target.path.empty() || IsRunKey(target.root, target.path))
        return ERROR_ACCESS_DENIED;
    return MutateTree(target.root,
                      [&](Node& tree, bool& changed) -> LONG
                      {
                          const std::vector<std::wstring> parentPath(target.path.begin(),
                                                                     target.path.end() - 1);
                          Node* parent = FindNode(tree, parentPath);
                          Node* node = parent ? parent->Child(target.path.back()) : nullptr;
                          if (!node)
                              return ERROR_FILE_NOT_FOUND;
                          if (!node->children.empty())
                              return ERROR_ACCESS_DENIED;
                          parent->children.erase(snap::registry::FoldCase(target.path.back()));
                          parent->lastWrite = Now();
                          changed = true;
                          return ERROR_SUCCESS;
                      });
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD*, LPWSTR className,
                   DWORD* classLength, FILETIME* lastWrite)
{
    std::lock_guard lock(g_mutex);
    Target target;
    Node* node = nullptr;
    if (const LONG r = ReadKeyNode(key, KEY_ENUMERATE_SUB_KEYS, target, node); r != ERROR_SUCCESS)
        return r;
    if (index >= node->children.size())
        return ERROR_NO_MORE_ITEMS;
    // Keys are enumerated 0, 1, 2, …: the next one is a step from the last one given, not
    // a walk from the start. The place holds while no tree was replaced or changed.
    static const Node* lastNode = nullptr;
    static DWORD lastIndex = 0;
    static uint64_t lastGeneration = 0;
    static decltype(node->children.cbegin()) lastPlace;
    auto place = node->children.cbegin();
    if (lastNode == node && lastGeneration == g_treeGeneration && index >= lastIndex)
        place = std::next(lastPlace, index - lastIndex);
    else
        place = std::next(place, index);
    lastNode = node;
    lastIndex = index;
    lastGeneration = g_treeGeneration;
    lastPlace = place;
    const Node& child = *place->second;
    if (const LONG r = CopyName(child.name, name, nameLength); r != ERROR_SUCCESS)
        return r;
    if (className && classLength)
        if (const LONG r = CopyName(child.className, className, classLength); r != ERROR_SUCCESS)
            return r;
    if (lastWrite)
        *lastWrite = snap::FileTimeFromU64(child.lastWrite);
    return ERROR_SUCCESS;
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD*, DWORD* type, BYTE* data,
                   DWORD* dataSize)
{
    std::lock_guard lock(g_mutex);
    Target target;
    Node* node = nullptr;
    if (const LONG r = ReadKeyNode(key, KEY_QUERY_VALUE, target, node); r != ERROR_SUCCESS)
        return r;
    std::vector<Value> run;
    const std::vector<Value>& values = ValuesOf(target, *node, run);
    if (index >= values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& v = values[index];
    if (const LONG r = CopyName(v.name, name, nameLength); r != ERROR_SUCCESS)
        return r;
    if (type)
        *type = v.type;
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    return CopyData(v.data, data, dataSize);
}

LONG RegQueryInfoKeyW(HKEY key, LPWSTR className, DWORD* classLength, DWORD*, DWORD* subKeys,
                      DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                      DWORD* maxValueLength, DWORD* securityDescriptorLength, FILETIME* lastWrite)
{
    std::lock_guard lock(g_mutex);
    Target target;
    Node* node = nullptr;
    if (const LONG r = ReadKeyNode(key, KEY_QUERY_VALUE, target, node); r != ERROR_SUCCESS)
        return r;
    if (className && classLength)
        if (const LONG r = CopyName(node->className, className, classLength); r != ERROR_SUCCESS)
            return r;
    size_t maxSub = 0, maxClass = 0, maxName = 0, maxData = 0;
    for (const auto& [k, child] : node->children)
    {
        maxSub = std::max(maxSub, child->name.size());
        maxClass = std::max(maxClass, child->className.size());
    }
    std::vector<Value> run;
    const std::vector<Value>& list = ValuesOf(target, *node, run);
    for (const Value& v : list)
    {
        maxName = std::max(maxName, v.name.size());
        maxData = std::max(maxData, v.data.size());
    }
    if (subKeys)
        *subKeys = static_cast<DWORD>(node->children.size());
    if (maxSubKeyLength)
        *maxSubKeyLength = static_cast<DWORD>(maxSub);
    if (maxClassLength)
        *maxClassLength = static_cast<DWORD>(maxClass);
    if (values)
        *values = static_cast<DWORD>(list.size());
    if (maxValueNameLength)
        *maxValueNameLength = static_cast<DWORD>(maxName);
    if (maxValueLength)
        *maxValueLength = static_cast<DWORD>(maxData);
    if (securityDescriptorLength)
        *securityDescriptorLength = 0;
    if (lastWrite)
        *lastWrite = snap::FileTimeFromU64(node->lastWrite);
    return ERROR_SUCCESS;
}

BOOL GetComputerNameW(LPWSTR buffer, DWORD* size)
{
    char host[256] = {};
    if (!size || gethostname(host, sizeof host - 1) != 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::wstring name = snap::PathFromNative(host);
    if (!buffer || *size <= name.size())
    {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(111); // ERROR_BUFFER_OVERFLOW
        return FALSE;
    }
    std::wmemcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return TRUE;
}

LONG RegConnectRegistryW(LPCWSTR machineName, HKEY key, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    Root root;
    if (!PredefinedRoot(key, root))
        return ERROR_INVALID_HANDLE;
    std::wstring machine = machineName ? machineName : L"";
    while (!machine.empty() && machine[0] == L'\\')
        machine.erase(0, 1);
    wchar_t local[256];
    DWORD size = 256;
    if (!machine.empty() && (!GetComputerNameW(local, &size) || snap::CompareNoCase(machine, local) != 0))
        return ERROR_BAD_NETPATH;
    *result = key;
    return ERROR_SUCCESS;
}

LONG RegLoadKeyW(HKEY, LPCWSTR, LPCWSTR)
{
    return ERROR_NOT_SUPPORTED;
}
LONG RegUnLoadKeyW(HKEY, LPCWSTR)
{
    return ERROR_NOT_SUPPORTED;
}
LONG RegReplaceKeyW(HKEY, LPCWSTR, LPCWSTR, LPCWSTR)
{
    return ERROR_NOT_SUPPORTED;
}
LONG RegRestoreKeyW(HKEY, LPCWSTR, DWORD)
{
    return ERROR_NOT_SUPPORTED;
}
LONG RegSaveKeyW(HKEY, LPCWSTR, const SECURITY_ATTRIBUTES*)
{
    return ERROR_NOT_SUPPORTED;
}
LONG RegGetKeySecurity(HKEY, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, DWORD*)
{
    return ERROR_NOT_SUPPORTED;
}
LONG RegSetKeySecurity(HKEY, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR)
{
    return ERROR_NOT_SUPPORTED;
}
LONG RegNotifyChangeKeyValue(HKEY, BOOL, DWORD, HANDLE, BOOL)
{
    return ERROR_NOT_SUPPORTED;
}

namespace snap
{
RegistryScan::RegistryScan()
{
    if (t_scanDepth++ == 0)
        t_scanChecked = 0;
}

RegistryScan::~RegistryScan()
{
    --t_scanDepth;
}

void ResetRegistryForTesting()
{
    std::lock_guard lock(g_mutex);
    for (Hive& h : g_hives)
        h = Hive();
    ++g_treeGeneration;
    g_hivesReady = false;
    g_handles.clear();
}
} // namespace snap
