/*
 * Turns the desktop files, MIME glob lists and mimeapps.list files of the XDG folders into
 * in-memory registry trees. BuildXdgClassesTree gives each usable program and each extension with
 * a handler a key; BuildXdgFileExtsTree makes a smaller tree per extension from the user's own
 * mimeapps.list. Both collect the desktop files first, then use them to filter the associations,
 * and an empty argv marks an entry that must not be offered. The user's folder leads the folder
 * lists, and for desktop files and defaults the first find holds. XdgClassesStamp records the
 * state of the sources for comparison with a later stamp. Nothing is kept between calls.
 */
#include "platform/win32/headless/detail/XdgClasses.h"

#include "platform/win32/headless/CommandLineText.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WinReg.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace snap::registry
{
namespace
{
// Empty parts are dropped, so a trailing or doubled separator adds nothing: "a;;b;" gives "a" and
// "b". Field positions therefore count only the fields that have text.
std::vector<std::string> SplitList(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    while (!text.empty())
    {
        const size_t end = text.find(separator);
        if (end != 0)
            parts.emplace_back(text.substr(0, end));
        // Without a further separator the rest is consumed whole, which ends the loop; end + 1
        // would wrap to 0 for npos and never finish.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return parts;
}

// A variable set to the empty string counts as unset and gives the fallback.
std::string Env(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return v && v[0] ? std::string(v) : fallback;
}

// The user's folder comes first, and callers rely on it: the first folder that has a desktop id
// wins. The list has at least that one entry, even without HOME.
std::vector<std::string> DataDirs()
{
    const char* home = std::getenv("HOME");
    std::vector<std::string> dirs{Env("XDG_DATA_HOME", std::string(home ? home : "") + "/.local/share")};
    for (const auto& d : SplitList(Env("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':'))
        dirs.push_back(d);
    return dirs;
}

// In order of precedence like DataDirs; BuildXdgFileExtsTree takes front() as the user's own
// folder, so that entry must stay first and present.
std::vector<std::string> ConfigDirs()
{
    const char* home = std::getenv("HOME");
    std::vector<std::string> dirs{Env("XDG_CONFIG_HOME", std::string(home ? home : "") + "/.config")};
    for (const auto& d : SplitList(Env("XDG_CONFIG_DIRS", "/etc/xdg"), ':'))
        dirs.push_back(d);
    return dirs;
}

// Every "key=value" line of a key file's text in order, with its group: comment lines and
// lines outside a group are skipped, a key loses the blanks before "=", a value those after.
template <typename F> void ForEachKey(std::string_view text, F&& entry)
{
    // The views handed to entry point into the caller's text and are valid only while that text is
    // unchanged.
    std::string_view group;
    while (!text.empty())
    {
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        // Files with CRLF line ends would otherwise keep the carriage return in each value and
        // fail the "]" test of a group line.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        // A lone "[" fails the second test, so a line that passes has at least two characters and
        // size() - 2 cannot wrap.
        if (line[0] == '[' && line.back() == ']')
        {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || group.empty())
            continue;
        std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        while (!key.empty() && key.back() == ' ')
            key.remove_suffix(1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        entry(group, key, value);
    }
}

// A string value with its escapes undone: \s, \n, \t, \r and \\; any other backslash stays,
// so that an Exec line's quoting escapes (\", \$, \`) reach its own parsing.
std::string UnescapeString(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i)
    {
        // A backslash at the very end has no partner; next is then 0 and the backslash is copied
        // as it stands.
        const char next = value[i] == '\\' && i + 1 < value.size() ? value[i + 1] : 0;
        const char plain = next == 's'    ? ' '
                           : next == 'n'  ? '\n'
                           : next == 't'  ? '\t'
                           : next == 'r'  ? '\r'
                           : next == '\\' ? '\\'
                                          : 0;
        if (plain)
        {
            out += plain;
            // Both characters of the pair are consumed together, so "\\s" in the file becomes "\s"
            // and its second backslash does not start a new escape with the "s".
            ++i;
        }
        else
            out += value[i];
    }
    return out;
}

// The whole file into text (empty when it cannot be read): a small file costs one read,
// where a stream makes two and copies the text twice. A regular file reads short only at
// its end.
void ReadWholeFile(int folder, const char* path, std::string& text)
{
    // The buffer grows to what it already has allocated, so a caller that passes the same string
    // for many files reuses one allocation.
    text.resize(std::max<size_t>(text.capacity(), 16384));
    const int fd = ::openat(folder, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        text.clear();
        return;
    }
    size_t got = 0;
    for (;;)
    {
        // Keeps at least 4096 bytes free before each read. A file that fills the first 16384 bytes
        // doubles the buffer to 32768 and reads on at offset 16384.
        if (text.size() - got < 4096)
            text.resize(text.size() * 2);
        const size_t wanted = text.size() - got;
        const ssize_t n = ::read(fd, text.data() + got, wanted);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a read error both stop here; after an error the text holds what was read
        // so far.
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
        if (static_cast<size_t>(n) < wanted)
            break;
    }
    ::close(fd);
    // Cuts the buffer to the bytes read; the tail is only filler from the resizes above.
    text.resize(got);
}

// Groups of a key file: group -> key -> value (the first of a repeated key holds).
using KeyFile = std::map<std::string, std::map<std::string, std::string>, std::less<>>;

// Values stay raw, with their escapes and lists unsplit. A group that appears twice is merged into
// one, and an unreadable file gives an empty map.
KeyFile ReadKeyFile(const fs::path& file)
{
    KeyFile groups;
    std::string text;
    ReadWholeFile(AT_FDCWD, file.c_str(), text);
    ForEachKey(text, [&](std::string_view group, std::string_view key, std::string_view value)
               { groups[std::string(group)].emplace(key, value); });
    return groups;
}

// The Exec line as an argument vector: quoted arguments lose their quotes and the
// backslash escapes inside them; a file field code becomes the token "%1".
std::vector<std::string> ParseExec(const std::string& exec, bool& hasFile)
{
    // First pass: split at blanks outside quotes. The field codes are handled in a second pass, on
    // whole arguments, when the quotes are gone.
    std::vector<std::string> args;
    std::string current;
    // inToken is kept apart from current being empty, so that "" in the line still yields an empty
    // argument.
    bool inToken = false, quoted = false;
    for (size_t i = 0; i < exec.size(); ++i)
    {
        const char c = exec[i];
        if (quoted)
        {
            if (c == '"')
                quoted = false;
            else if (c == '\\' && i + 1 < exec.size())
                current += exec[++i];
            else
                current += c;
        }
        else if (c == '"')
        {
            quoted = inToken = true;
        }
        else if (c == ' ' || c == '\t')
        {
            if (inToken)
                args.push_back(current);
            current.clear();
            inToken = false;
        }
        else
        {
            current += c;
            inToken = true;
        }
    }
    // The last argument has no blank after it; one whose quote is never closed is kept too.
    if (inToken)
        args.push_back(current);
    std::vector<std::string> out;
    for (auto& a : args)
    {
        // Only the first stand-alone file code becomes an argument and later ones vanish: "app %f
        // %U" gives "app" and "%1". hasFile is only ever set here, so the caller must start it as
        // false.
        if (a == "%f" || a == "%F" || a == "%u" || a == "%U")
        {
            if (!hasFile)
                out.push_back("%1");
            hasFile = true;
            continue;
        }
        // These codes stand for no file, so the whole argument goes rather than leaving an empty
        // one behind.
        if (a == "%i" || a == "%c" || a == "%k" || a == "%d" || a == "%D" || a == "%n" || a == "%N" ||
            a == "%v" || a == "%m")
            continue;
        std::string cleaned;
        for (size_t i = 0; i < a.size(); ++i)
        {
            // Codes inside a longer argument: "--file=%f" becomes "--file=%1", "100%%" becomes
            // "100%", and any other code is dropped with its percent sign. A percent sign at the
            // end of the argument stays.
            if (a[i] == '%' && i + 1 < a.size())
            {
                const char code = a[++i];
                if (code == '%')
                    cleaned += '%';
                else if (code == 'f' || code == 'F' || code == 'u' || code == 'U')
                {
                    cleaned += "%1";
                    hasFile = true;
                }
                continue;
            }
            cleaned += a[i];
        }
        out.push_back(cleaned);
    }
    return out;
}

// Joins the arguments to one command line: "/usr/bin/app" and "%1" give /usr/bin/app "%1".
std::wstring WindowsCommand(const std::vector<std::string>& argv)
{
    std::wstring command;
    for (size_t i = 0; i < argv.size(); ++i)
    {
        if (i)
            command += L' ';
        const std::wstring arg = WideFromUtf8(argv[i]);
        // The placeholder is quoted here whatever it looks like now, because the path put in its
        // place may contain blanks.
        if (arg == L"%1")
            command += L"\"%1\"";
        else if (i == 0)
            command += arg.find(L' ') != std::wstring::npos ? L"\"" + arg + L"\"" : arg;
        else
            command += QuoteCommandLineArgument(arg);
    }
    return command;
}

// Sets or replaces a string value; an existing one is overwritten in place, so a name is not
// listed twice. The empty name is the key's default value.
void SetString(Node& node, const std::wstring& name, const std::wstring& text)
{
    std::vector<uint8_t> data = Utf16LeBytesFromWide(text);
    // Two zero bytes make the terminating UTF-16 null that the stored data of a REG_SZ includes.
    data.push_back(0);
    data.push_back(0);
    if (Value* v = node.FindValue(name))
    {
        v->type = REG_SZ;
        v->data = std::move(data);
        return;
    }
    node.values.push_back(Value{name, REG_SZ, std::move(data)});
}

// Walks down from root and creates the keys that are missing. The tree owns the returned node.
Node* KeyAt(Node& root, std::initializer_list<std::wstring> path)
{
    Node* node = &root;
    for (const auto& part : path)
        node = node->ChildOrCreate(part);
    return node;
}

// What is kept of one desktop file. An empty argv means unusable: such an entry still occupies its
// id but is filtered out wherever programs are offered.
struct Desktop
{
    std::string id;
    std::string name;
    // The program first, with "%1" where the file goes.
    std::vector<std::string> argv;
    // MIME types the file itself claims, used beside those of mimeinfo.cache.
    std::vector<std::string> types;
    // A usable file's class key, made beside its reading: one for "<id>", one for
    // "Applications\<id>".
    std::unique_ptr<Node> key, applicationKey;
};

// A class key of a usable desktop file: its open command and display name.
void FillClassKey(Node& cls, const std::wstring& command, const std::wstring& name)
{
    // The command goes to the default value of shell\open\command. Calling this again on a filled
    // key overwrites it, which the merge of ids differing in case uses.
    Node* shell = cls.ChildOrCreate(L"shell");
    SetString(*shell->ChildOrCreate(L"open")->ChildOrCreate(L"command"), L"", command);
    if (!name.empty())
        SetString(*shell, L"FriendlyCache", name);
}

// The names in a folder, in byte order; subfolders (links to them too) flagged.
std::vector<std::pair<std::string, bool>> FolderEntries(const std::string& dir)
{
    std::vector<std::pair<std::string, bool>> entries;
    DIR* folder = ::opendir(dir.c_str());
    if (!folder)
        return entries;
    while (const dirent* e = ::readdir(folder))
    {
        const std::string_view leaf = e->d_name;
        if (leaf == "." || leaf == "..")
            continue;
        bool isDir = e->d_type == DT_DIR;
        // The folder listing does not tell what a link points to, and some file systems report no
        // type at all, so these cases need a stat, which follows links. When it fails, as for a
        // dangling link, the entry counts as a file.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN)
        {
            struct stat st
            {
            };
            isDir = ::stat((dir + "/" + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entries.emplace_back(leaf, isDir);
    }
    ::closedir(folder);
    // readdir returns names in no defined order; sorting makes the outcome the same on each run,
    // including which of two files with one id is met first.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A file found but not read yet. It refers to its folder by index, since the list of folders still
// grows while files are added.
struct DesktopFile
{
    std::string id;
    size_t folder; // in the list of folders
    std::string leaf;
};

// The desktop files below dir, in the order the desktop looks for them; an id already in
// ids (an earlier folder's, or met before here) is passed over.
void ListDesktopFiles(const std::string& dir, const std::string& prefix, std::set<std::string>& ids,
                      std::vector<std::string>& folders, std::vector<DesktopFile>& files)
{
    // Taken before the recursion below appends more folders, so the index keeps naming this
    // folder.
    const size_t folder = folders.size();
    folders.push_back(dir);
    for (const auto& [leaf, isDir] : FolderEntries(dir))
    {
        if (isDir)
        {
            // A subfolder becomes part of the id: kde/viewer.desktop below applications has the id
            // "kde-viewer.desktop".
            ListDesktopFiles(dir + "/" + leaf, prefix + leaf + "-", ids, folders, files);
            continue;
        }
        // The suffix has 8 characters, so a file called just ".desktop" is passed over as well.
        if (leaf.size() <= 8 || leaf.compare(leaf.size() - 8, 8, ".desktop") != 0)
            continue;
        std::string id = prefix + leaf;
        if (ids.insert(id).second)
            files.push_back(DesktopFile{std::move(id), folder, leaf});
    }
}

// One desktop file: only the keys used here, the first of each in the "Desktop Entry" group.
// An unusable file gives a Desktop without a command, which still hides later ones of its id.
Desktop ReadDesktop(std::string id, int folder, const std::string& leaf, bool withKeys, std::string& text)
{
    // The buffer belongs to the caller and is reused from file to file. The views in keys point
    // into it, so it must not change before the values are copied out below.
    ReadWholeFile(folder, leaf.c_str(), text);
    enum
    {
        kType,
        kHidden,
        kExec,
        kName,
        kMimeType,
        kKeys
    };
    // In the order of the enum above, whose last member gives the count; a new key needs its place
    // in both.
    static constexpr std::string_view kNames[kKeys] = {"Type", "Hidden", "Exec", "Name", "MimeType"};
    std::string_view keys[kKeys];
    bool seen[kKeys] = {};
    ForEachKey(text,
               [&](std::string_view group, std::string_view key, std::string_view value)
               {
                   if (group != "Desktop Entry")
                       return;
                   // The names must match exactly, so a translated "Name[de]" is not taken for
                   // "Name".
                   for (int k = 0; k < kKeys; ++k)
                       if (!seen[k] && key == kNames[k])
                       {
                           seen[k] = true;
                           keys[k] = value;
                       }
               });
    Desktop d;
    d.id = std::move(id);
    bool hasFile = false;
    // Exec is tested here as raw text; it can still come out empty when it holds nothing but
    // dropped codes, hence the further tests of argv.
    if (keys[kType] == "Application" && keys[kHidden] != "true" && !keys[kExec].empty())
    {
        d.name = UnescapeString(keys[kName]);
        // Two layers of escaping are undone in order: the key file's string escapes first, then
        // the quoting of the Exec line.
        d.argv = ParseExec(UnescapeString(keys[kExec]), hasFile);
        // An entry without a file field code gets the file last, as GLib and KDE start it
        // with one: the command says where the file goes.
        if (!d.argv.empty() && !hasFile)
            d.argv.push_back("%1");
        // A bare program name is found along PATH, as the desktop starts it.
        if (!d.argv.empty() && d.argv[0].find('/') == std::string::npos)
        {
            const std::wstring bare = WideFromUtf8(d.argv[0]);
            wchar_t full[MAX_PATH + 1] = {};
            // Leaves room for the terminating null in full, which is also the buffer the search
            // writes its result to. A longer name, or one not found, stays as it is.
            if (bare.size() < MAX_PATH)
            {
                std::wcscpy(full, bare.c_str());
                if (PathFindOnPathW(full, nullptr))
                    d.argv[0] = Utf8FromWide(full);
            }
        }
        d.types = SplitList(keys[kMimeType], ';');
    }
    // An unusable file gets no keys, and a null key is what makes BuildXdgClassesTree skip it.
    if (withKeys && !d.argv.empty())
    {
        d.key = std::make_unique<Node>();
        d.key->name = WideFromUtf8(d.id);
        FillClassKey(*d.key, WindowsCommand(d.argv), WideFromUtf8(d.name));
        // A separate copy, since each of the two places in the tree owns its node.
        d.applicationKey = d.key->Clone();
    }
    return d;
}

// Every desktop file of the data folders by id (the first folder's file of an id holds);
// withKeys makes their class keys too. Files are opened relative to their folder: a long
// path is not walked again for each.
std::map<std::string, Desktop> CollectDesktopFiles(const std::vector<std::string>& dataDirs, bool withKeys)
{
    std::set<std::string> ids;
    std::vector<std::string> folders;
    std::vector<DesktopFile> files;
    // All folders are listed before a file is opened. The shared ids set lets an earlier folder's
    // file hide a later one of the same id without the later one being read.
    for (const auto& dir : dataDirs)
        ListDesktopFiles(dir + "/applications", "", ids, folders, files);
    std::vector<int> descriptors(folders.size(), -2); // -2: not opened yet
    std::map<std::string, Desktop> desktops;
    std::string text;
    for (auto& file : files)
    {
        // A reference, so the opened descriptor is remembered for the folder's other files. A
        // failed open leaves -1, which is not tried again; those files are opened by their full
        // path instead.
        int& folder = descriptors[file.folder];
        if (folder == -2)
            folder = ::open(folders[file.folder].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        Desktop d = folder >= 0 ? ReadDesktop(file.id, folder, file.leaf, withKeys, text)
                                : ReadDesktop(file.id, AT_FDCWD, folders[file.folder] + "/" + file.leaf,
                                              withKeys, text);
        // The end is only a hint for the insertion; the map sorts correctly for ids that arrive
        // out of order.
        desktops.emplace_hint(desktops.end(), std::move(file.id), std::move(d));
    }
    for (const int fd : descriptors)
        if (fd >= 0)
            ::close(fd);
    return desktops;
}

// Extension (lower case, without dot) -> MIME types, from the glob files.
std::map<std::string, std::vector<std::string>> ReadGlobs(const std::vector<std::string>& dataDirs)
{
    std::map<std::string, std::vector<std::string>> globs;
    for (const auto& dir : dataDirs)
    {
        std::ifstream in(dir + "/mime/globs2");
        std::string line;
        while (std::getline(in, line))
        {
            if (line.empty() || line[0] == '#')
                continue;
            // A line reads weight:type:pattern, so "50:image/png:*.png" adds "image/png" to "png".
            // The weight is not used; types keep the order in which they are met, folder by
            // folder.
            const auto parts = SplitList(line, ':');
            if (parts.size() < 3 || parts[2].rfind("*.", 0) != 0)
                continue;
            std::string ext = parts[2].substr(2);
            // Only plain suffixes can become an extension key; "*.tar.gz" passes as "tar.gz",
            // while a pattern with a further wildcard does not.
            if (ext.find_first_of("*?[") != std::string::npos)
                continue;
            // Patterns that differ only in case end up in one entry. The unsigned char parameter
            // matters, as std::tolower is undefined for negative values.
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            auto& types = globs[ext];
            if (std::find(types.begin(), types.end(), parts[1]) == types.end())
                types.push_back(parts[1]);
        }
    }
    return globs;
}

} // namespace

// Lists each path with its modification time, as path:seconds.nanoseconds; and so on. A missing
// file leaves its bare path, so appearing and vanishing change the stamp, and so does an
// environment variable that moves the folders.
std::string XdgClassesStamp()
{
    std::string stamp;
    auto add = [&](const std::string& path)
    {
        struct stat st
        {
        };
        stamp += path;
        if (::stat(path.c_str(), &st) == 0)
            stamp += ":" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        stamp += ";";
    };
    for (const auto& d : DataDirs())
    {
        // A folder's own time changes when an entry in it is added, removed or renamed.
        add(d + "/applications");
        add(d + "/applications/mimeinfo.cache");
        add(d + "/mime/globs2");
    }
    for (const auto& d : ConfigDirs())
        add(d + "/mimeapps.list");
    for (const auto& d : DataDirs())
        add(d + "/applications/mimeapps.list");
    return stamp;
}

std::unique_ptr<Node> BuildXdgClassesTree()
{
    auto root = std::make_unique<Node>();
    const auto dataDirs = DataDirs();
    std::map<std::string, Desktop> desktops = CollectDesktopFiles(dataDirs, true);

    // MIME type -> handling desktop ids in order of preference, and the defaults.
    std::map<std::string, std::vector<std::string>> handlers, added;
    std::map<std::string, std::set<std::string>> removed;
    std::map<std::string, std::string> defaults;
    // Each id once per list; a type may have hundreds, so the lists' contents are kept aside.
    std::set<std::pair<const std::vector<std::string>*, std::string>> inList;
    auto addTo = [&inList](std::vector<std::string>& list, const std::string& id)
    {
        if (inList.emplace(&list, id).second)
            list.push_back(id);
    };
    // Configuration folders come before data folders, so the user's choice of a default is met
    // first.
    std::vector<std::string> mimeapps;
    for (const auto& d : ConfigDirs())
        mimeapps.push_back(d + "/mimeapps.list");
    for (const auto& d : dataDirs)
        mimeapps.push_back(d + "/applications/mimeapps.list");
    for (const auto& file : mimeapps)
    {
        const KeyFile list = ReadKeyFile(file);
        // Returns a copy, empty for a missing group, so the loops below need no test of their own.
        auto group = [&](const char* name)
        {
            const auto it = list.find(name);
            return it == list.end() ? std::map<std::string, std::string>() : it->second;
        };
        // Removals are read before the additions, so that an id listed in both groups of one file
        // is not added. They also hold back additions of the files that follow.
        for (const auto& [type, ids] : group("Removed Associations"))
            for (const auto& id : SplitList(ids, ';'))
                removed[type].insert(id);
        for (const auto& [type, ids] : group("Added Associations"))
            for (const auto& id : SplitList(ids, ';'))
                if (!removed[type].count(id))
                    addTo(added[type], id);
        // The first usable id for a type holds, over the list and over all files; ids of programs
        // that are not installed are passed over. The count test comes first because desktops[id]
        // would insert an empty entry.
        for (const auto& [type, ids] : group("Default Applications"))
            for (const auto& id : SplitList(ids, ';'))
                if (!defaults.count(type) && desktops.count(id) && !desktops[id].argv.empty())
                    defaults[type] = id;
    }
    for (const auto& dir : dataDirs)
    {
        const KeyFile cache = ReadKeyFile(dir + "/applications/mimeinfo.cache");
        const auto it = cache.find("MIME Cache");
        if (it != cache.end())
            for (const auto& [type, ids] : it->second)
                for (const auto& id : SplitList(ids, ';'))
                    addTo(handlers[type], id);
    }
    // Adds programs the caches do not mention, behind those they do.
    for (const auto& [id, d] : desktops)
        for (const auto& type : d.types)
            addTo(handlers[type], id);

    // Created ahead so that the loop can hold a pointer to it; taken out again below when no
    // program was put there.
    Node* applications = root->ChildOrCreate(L"Applications");
    for (auto& [id, d] : desktops)
    {
        if (!d.key)
            continue;
        // The application key is the desktop id as well, not the program file: programs that
        // start through one launcher (flatpak run, env) would share it, the last one winning.
        for (auto [parent, key] : {std::pair{root.get(), &d.key}, std::pair{applications, &d.applicationKey}})
        {
            // Children are stored under their case-folded name. The new slot is a null pointer
            // until the next line fills it, and the name is read before the key is moved away.
            const auto [at, inserted] = parent->children.try_emplace(FoldCase((*key)->name));
            if (inserted)
                at->second = std::move(*key);
            else // ids that differ in case only share a key: the later one's values hold
                FillClassKey(*at->second, WindowsCommand(d.argv), WideFromUtf8(d.name));
        }
    }
    if (applications->children.empty())
        root->children.erase(L"applications");

    // Applied when the lists are put together, when removed holds the removals of all the files.
    auto usable = [&](const std::string& type, const std::string& id)
    {
        const auto it = desktops.find(id);
        return it != desktops.end() && !it->second.argv.empty() && !removed[type].count(id);
    };
    for (const auto& [ext, types] : ReadGlobs(dataDirs))
    {
        Node* key = nullptr;
        for (const auto& type : types)
        {
            // Explicit additions come first, then the other handlers: with "b" added and handlers
            // "a", "b", "c" the order is "b", "a", "c".
            std::vector<std::string> ids = added[type];
            const std::set<std::string> first(ids.begin(), ids.end());
            for (const auto& id : handlers[type])
                if (!first.count(id))
                    ids.push_back(id);
            ids.erase(std::remove_if(ids.begin(), ids.end(),
                                     [&](const std::string& id) { return !usable(type, id); }),
                      ids.end());
            if (ids.empty())
                continue;
            // Made only once a type has a usable program, so an extension without one gets no key.
            // That first type also settles the content type and the default program; later types
            // only extend the lists.
            if (!key)
            {
                key = KeyAt(*root, {L"." + WideFromUtf8(ext)});
                SetString(*key, L"Content Type", WideFromUtf8(type));
                SetString(*key, L"", WideFromUtf8(defaults.count(type) ? defaults[type] : ids.front()));
            }
            for (const auto& id : added[type])
                if (usable(type, id))
                    KeyAt(*key, {L"OpenWithList", WideFromUtf8(id)});
            // A value per program, each once: a type may have hundreds.
            Node* progids = KeyAt(*key, {L"OpenWithProgids"});
            // An earlier type of the same extension may have listed programs already, so the set
            // starts from the values present. Names are folded because value names compare without
            // case.
            std::set<std::wstring> listed;
            for (const Value& v : progids->values)
                listed.insert(FoldCase(v.name));
            for (const auto& id : ids)
            {
                std::wstring name = WideFromUtf8(id);
                // The value's name carries the whole information; its data stays empty.
                if (listed.insert(FoldCase(name)).second)
                    progids->values.push_back(Value{std::move(name), REG_NONE, {}});
            }
        }
    }
    return root;
}

// Holds only what the user's own mimeapps.list says: added associations go to OpenWithList,
// defaults to OpenWithProgids. The system-wide lists and the caches are left out.
std::unique_ptr<Node> BuildXdgFileExtsTree()
{
    auto root = std::make_unique<Node>();
    const auto dataDirs = DataDirs();
    // No class keys are needed here; the files are read to learn which ids have a command.
    std::map<std::string, Desktop> desktops = CollectDesktopFiles(dataDirs, false);
    const KeyFile list = ReadKeyFile(ConfigDirs().front() + "/mimeapps.list");
    auto group = [&](const char* name)
    {
        const auto it = list.find(name);
        return it == list.end() ? std::map<std::string, std::string>() : it->second;
    };
    const auto removed = group("Removed Associations");
    // True for an id with a command that the same mimeapps.list does not remove for this type.
    auto usable = [&](const std::string& type, const std::string& id)
    {
        const auto d = desktops.find(id);
        if (d == desktops.end() || d->second.argv.empty())
            return false;
        const auto r = removed.find(type);
        if (r == removed.end())
            return true;
        const auto ids = SplitList(r->second, ';');
        return std::find(ids.begin(), ids.end(), id) == ids.end();
    };
    const auto added = group("Added Associations");
    const auto defaults = group("Default Applications");
    for (const auto& [ext, types] : ReadGlobs(dataDirs))
    {
        // Gathered over all types of the extension before a key is made, each id once, in the
        // order of the types and of their lists.
        std::vector<std::string> programs, progids;
        for (const auto& type : types)
        {
            if (const auto it = added.find(type); it != added.end())
                for (const auto& id : SplitList(it->second, ';'))
                    if (usable(type, id) && std::find(programs.begin(), programs.end(), id) == programs.end())
                        programs.push_back(id);
            if (const auto it = defaults.find(type); it != defaults.end())
                for (const auto& id : SplitList(it->second, ';'))
                    if (usable(type, id) && std::find(progids.begin(), progids.end(), id) == progids.end())
                        progids.push_back(id);
        }
        if (programs.empty() && progids.empty())
            continue;
        Node* key = KeyAt(*root, {L"." + WideFromUtf8(ext)});
        if (!programs.empty())
        {
            Node* mru = KeyAt(*key, {L"OpenWithList"});
            std::wstring order;
            // Each value is named by one letter, so the list ends at 26 programs, "a" to "z".
            for (size_t i = 0; i < programs.size() && i < 26; ++i)
            {
                const std::wstring letter(1, static_cast<wchar_t>(L'a' + i));
                SetString(*mru, letter, WideFromUtf8(programs[i]));
                order += letter;
            }
            // The letters in order of preference: two programs give the values "a" and "b" and the
            // order "ab".
            SetString(*mru, L"MRUList", order);
        }
        if (!progids.empty())
        {
            Node* ids = KeyAt(*key, {L"OpenWithProgids"});
            // Appended without a lookup: progids holds no id twice, and each extension comes up
            // once in the map.
            for (const auto& id : progids)
                ids->values.push_back(Value{WideFromUtf8(id), REG_NONE, {}});
        }
    }
    return root;
}
} // namespace snap::registry
