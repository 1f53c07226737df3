/*
 * Builds registry-shaped trees of file associations from desktop entries, MIME glob files and
 * mimeapps.list files. Folder lists run from the user's own to the system's, and an entry met
 * first wins, so that order is the precedence. BuildXdgClassesTree collects the programs by
 * desktop id, then the preferences that refer to them, and last writes program keys and extension
 * keys. BuildXdgFileExtsTree does similar work for the choices in the user's own mimeapps.list
 * alone. XdgClassesStamp condenses the state of the source paths into a string that can be
 * compared. The builders read the disk anew on each call.
 */
#include "platform/win32/detail/XdgClasses.h"

#include "platform/win32/CommandLineText.h"
#include "platform/win32/Path.h"
#include "platform/win32/Registry.h"
#include "platform/win32/TextConv.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace snap::registry
{
namespace
{
// Empty parts are dropped, so a trailing separator adds no blank entry: "a.desktop;b.desktop;"
// gives two ids.
std::vector<std::string> SplitList(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

std::string Env(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return v && v[0] ? std::string(v) : fallback;
}

std::vector<std::string> DataDirs()
{
    const char* home = std::getenv("HOME");
    std::vector<std::string> dirs{Env("XDG_DATA_HOME", std::string(home ? home : "") + "/.local/share")};
    for (const auto& d : SplitList(Env("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':'))
        dirs.push_back(d);
    return dirs;
}

// The result is never empty and has the user's folder at the front, which BuildXdgFileExtsTree
// relies on.
std::vector<std::string> ConfigDirs()
{
    const char* home = std::getenv("HOME");
    std::vector<std::string> dirs{Env("XDG_CONFIG_HOME", std::string(home ? home : "") + "/.config")};
    for (const auto& d : SplitList(Env("XDG_CONFIG_DIRS", "/etc/xdg"), ':'))
        dirs.push_back(d);
    return dirs;
}

// Groups of a key file: group -> key -> value (the first of a repeated key holds).
using KeyFile = std::map<std::string, std::map<std::string, std::string>>;

// A file that can't be opened gives an empty map, the same as one without groups. Entries before
// the first header are ignored, and a group that appears twice is merged into one.
KeyFile ReadKeyFile(const fs::path& file)
{
    KeyFile groups;
    std::ifstream in(file);
    std::string line, group;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[' && line.back() == ']')
        {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || group.empty())
            continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        groups[group].emplace(key, value);
    }
    return groups;
}

// The Exec line as an argument vector: quoted arguments lose their quotes and the
// backslash escapes inside them; a file field code becomes the token "%1".
std::vector<std::string> ParseExec(const std::string& exec, bool& hasFile)
{
    // Two passes: the first splits and unquotes, the second replaces field codes. A quoted
    // "/opt/My App/run" followed by --open=%u %F first gives three arguments; then --open=%u
    // becomes --open=%1 and sets hasFile, so the lone %F adds nothing.
    std::vector<std::string> args;
    std::string current;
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
            // inToken is set here too, so an empty pair of quotes still counts as an argument.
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
    if (inToken)
        args.push_back(current);
    std::vector<std::string> out;
    for (auto& a : args)
    {
        // hasFile must come in false: a lone file code adds its token only while no file has been
        // placed.
        if (a == "%f" || a == "%F" || a == "%u" || a == "%U")
        {
            if (!hasFile)
                out.push_back("%1");
            hasFile = true;
            continue;
        }
        if (a == "%i" || a == "%c" || a == "%k" || a == "%d" || a == "%D" || a == "%n" || a == "%N" ||
            a == "%v" || a == "%m")
            continue;
        std::string cleaned;
        for (size_t i = 0; i < a.size(); ++i)
        {
            // Inside a longer argument %% becomes one percent sign and the codes other than file
            // codes vanish; a percent sign at the very end is kept as it is.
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

std::wstring WindowsCommand(const std::vector<std::string>& argv)
{
    std::wstring command;
    for (size_t i = 0; i < argv.size(); ++i)
    {
        if (i)
            command += L' ';
        const std::wstring arg = WideFromUtf8(argv[i]);
        // The file token is put in quotes so that a path with spaces stays one argument:
        // /usr/bin/gimp and %1 give /usr/bin/gimp "%1".
        if (arg == L"%1")
            command += L"\"%1\"";
        else if (i == 0)
            command += arg.find(L' ') != std::wstring::npos ? L"\"" + arg + L"\"" : arg;
        else
            command += QuoteCommandLineArgument(arg);
    }
    return command;
}

// Stores text as registry string data: UTF-16LE bytes plus a two-byte terminator, so "ab" takes
// six bytes. A value already found under the name is overwritten in place instead of being added
// again.
void SetString(Node& node, const std::wstring& name, const std::wstring& text)
{
    const auto bytes = Utf16LeBytesFromWide(text);
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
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

// Walks down from root and creates the keys that are missing, so a call can serve just to make a
// key exist.
Node* KeyAt(Node& root, std::initializer_list<std::wstring> path)
{
    Node* node = &root;
    for (const auto& part : path)
        node = node->ChildOrCreate(part);
    return node;
}

// One desktop entry. An empty argv marks it as unusable, and such an entry is kept out of the
// trees.
struct Desktop
{
    std::string id;
    std::string name;
    std::vector<std::string> argv;
    std::vector<std::string> types;
};

// Gathers the desktop files below dir into found, joining folder names with a dash:
// kde/foo.desktop gets the id kde-foo.desktop. Call it for the folders in order of precedence,
// because an id already found is kept.
void CollectDesktopFiles(const fs::path& dir, const std::string& prefix,
                         std::map<std::string, Desktop>& found)
{
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    // The error_code forms report failure without throwing: a missing folder yields no entries,
    // and a failure midway keeps those read so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    // Directory order is unspecified; sorting makes the outcome repeatable when two paths yield
    // one id, such as kde/foo.desktop and kde-foo.desktop.
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries)
    {
        const std::string leaf = entry.path().filename().string();
        if (entry.is_directory(ec))
        {
            CollectDesktopFiles(entry.path(), prefix + leaf + "-", found);
            continue;
        }
        if (leaf.size() <= 8 || leaf.compare(leaf.size() - 8, 8, ".desktop") != 0)
            continue;
        const std::string id = prefix + leaf;
        if (found.count(id))
            continue; // an earlier folder's file of that id holds
        const KeyFile file = ReadKeyFile(entry.path());
        Desktop d;
        d.id = id;
        const auto group = file.find("Desktop Entry");
        if (group != file.end())
        {
            const auto& keys = group->second;
            auto get = [&](const char* k)
            {
                const auto it = keys.find(k);
                return it == keys.end() ? std::string() : it->second;
            };
            bool hasFile = false;
            // Entries of another type, hidden ones and those without Exec keep an empty argv, yet
            // are still stored below.
            if (get("Type") == "Application" && get("Hidden") != "true" && !get("Exec").empty())
            {
                d.name = get("Name");
                d.argv = ParseExec(get("Exec"), hasFile);
                // A bare program name is found along PATH, as the desktop starts it.
                if (!d.argv.empty() && d.argv[0].find('/') == std::string::npos)
                {
                    const std::wstring bare = WideFromUtf8(d.argv[0]);
                    wchar_t full[MAX_PATH + 1] = {};
                    // Keeps the copy within the buffer; a longer name, or one not found, stays as
                    // written.
                    if (bare.size() < MAX_PATH)
                    {
                        std::wcscpy(full, bare.c_str());
                        if (PathFindOnPathW(full, nullptr))
                            d.argv[0] = Utf8FromWide(full);
                    }
                }
                d.types = SplitList(get("MimeType"), ';');
            }
        }
        found.emplace(id, std::move(d)); // an unusable file still hides later ones of its id
    }
}

// Extension (lower case, without dot) -> MIME types, from the glob files.
std::map<std::string, std::vector<std::string>> ReadGlobs(const std::vector<std::string>& dataDirs)
{
    // The lines read weight:type:pattern. From "50:image/png:*.png" the extension png gets
    // image/png; the weight is not used, so types stand in the order read.
    std::map<std::string, std::vector<std::string>> globs;
    for (const auto& dir : dataDirs)
    {
        std::ifstream in(dir + "/mime/globs2");
        std::string line;
        while (std::getline(in, line))
        {
            if (line.empty() || line[0] == '#')
                continue;
            const auto parts = SplitList(line, ':');
            if (parts.size() < 3 || parts[2].rfind("*.", 0) != 0)
                continue;
            std::string ext = parts[2].substr(2);
            // Only a plain suffix can become an extension key: *.tar.gz passes as tar.gz, while a
            // pattern with further wildcards is left out.
            if (ext.find_first_of("*?[") != std::string::npos)
                continue;
            // Patterns that differ only in case, such as *.C and *.c, end up in one list.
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

// Joins each source path with its modification time in a fixed order, so equal stamps mean the
// same paths with the same times.
std::string XdgClassesStamp()
{
    std::string stamp;
    auto add = [&](const std::string& path)
    {
        struct stat st
        {
        };
        // The path goes in even when stat fails, and the time only when it succeeds, so a file
        // that appears or disappears changes the stamp.
        stamp += path;
        if (::stat(path.c_str(), &st) == 0)
            stamp += ":" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        stamp += ";";
    };
    for (const auto& d : DataDirs())
    {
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
    std::map<std::string, Desktop> desktops;
    for (const auto& dir : dataDirs)
        CollectDesktopFiles(dir + "/applications", "", desktops);

    // MIME type -> handling desktop ids in order of preference, and the defaults.
    std::map<std::string, std::vector<std::string>> handlers, added;
    std::map<std::string, std::set<std::string>> removed;
    std::map<std::string, std::string> defaults;
    auto addTo = [](std::vector<std::string>& list, const std::string& id)
    {
        if (std::find(list.begin(), list.end(), id) == list.end())
            list.push_back(id);
    };
    std::vector<std::string> mimeapps;
    for (const auto& d : ConfigDirs())
        mimeapps.push_back(d + "/mimeapps.list");
    for (const auto& d : dataDirs)
        mimeapps.push_back(d + "/applications/mimeapps.list");
    for (const auto& file : mimeapps)
    {
        // Removals are read before additions, so an id in both groups of one file is not added. A
        // removal also blocks additions from files later in the list, as removed is carried from
        // file to file.
        const KeyFile list = ReadKeyFile(file);
        auto group = [&](const char* name)
        {
            const auto it = list.find(name);
            return it == list.end() ? std::map<std::string, std::string>() : it->second;
        };
        for (const auto& [type, ids] : group("Removed Associations"))
            for (const auto& id : SplitList(ids, ';'))
                removed[type].insert(id);
        for (const auto& [type, ids] : group("Added Associations"))
            for (const auto& id : SplitList(ids, ';'))
                if (!removed[type].count(id))
                    addTo(added[type], id);
        // The first listed id with a usable program becomes the default: with
        // "gone.desktop;eog.desktop;" and only eog installed, eog.desktop is taken, and later
        // files can't replace it. This is why the programs must be collected beforehand.
        for (const auto& [type, ids] : group("Default Applications"))
            for (const auto& id : SplitList(ids, ';'))
                if (!defaults.count(type) && desktops.count(id) && !desktops[id].argv.empty())
                    defaults[type] = id;
    }
    // The caches come first and so set the order of preference; the entries' own MimeType lists
    // then add only what the caches lack.
    for (const auto& dir : dataDirs)
    {
        const KeyFile cache = ReadKeyFile(dir + "/applications/mimeinfo.cache");
        const auto it = cache.find("MIME Cache");
        if (it != cache.end())
            for (const auto& [type, ids] : it->second)
                for (const auto& id : SplitList(ids, ';'))
                    addTo(handlers[type], id);
    }
    for (const auto& [id, d] : desktops)
        for (const auto& type : d.types)
            addTo(handlers[type], id);

    for (const auto& [id, d] : desktops)
    {
        if (d.argv.empty())
            continue;
        const std::wstring command = WindowsCommand(d.argv);
        const std::wstring name = WideFromUtf8(d.name);
        // The application key is the desktop id as well, not the program file: programs that
        // start through one launcher (flatpak run, env) would share it, the last one winning.
        for (Node* cls :
             {KeyAt(*root, {WideFromUtf8(id)}), KeyAt(*root, {L"Applications", WideFromUtf8(id)})})
        {
            SetString(*KeyAt(*cls, {L"shell", L"open", L"command"}), L"", command);
            if (!name.empty())
                SetString(*KeyAt(*cls, {L"shell"}), L"FriendlyCache", name);
        }
    }

    // An association may name a program that is not installed, or one that a mimeapps.list removes
    // for this type; both are sorted out here. The lookup in removed may add an empty set, which
    // changes no answer.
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
            // Explicit additions go ahead of the general handlers. With a.desktop added and
            // b.desktop, a.desktop as handlers, the result is a.desktop, b.desktop, and without a
            // configured default a.desktop is taken.
            std::vector<std::string> ids = added[type];
            for (const auto& id : handlers[type])
                addTo(ids, id);
            ids.erase(std::remove_if(ids.begin(), ids.end(),
                                     [&](const std::string& id) { return !usable(type, id); }),
                      ids.end());
            if (ids.empty())
                continue;
            // The first type with a usable program creates the key and sets its content type and
            // default; later types only extend the lists. An extension without a usable program
            // gets no key.
            if (!key)
            {
                key = KeyAt(*root, {L"." + WideFromUtf8(ext)});
                SetString(*key, L"Content Type", WideFromUtf8(type));
                SetString(*key, L"", WideFromUtf8(defaults.count(type) ? defaults[type] : ids.front()));
            }
            // The subkey itself is the entry here: KeyAt creates it and no value is set.
            for (const auto& id : added[type])
                if (usable(type, id))
                    KeyAt(*key, {L"OpenWithList", WideFromUtf8(id)});
            // A value per program, each once: a type may have hundreds.
            Node* progids = KeyAt(*key, {L"OpenWithProgids"});
            // Seeded from the values already there, since an earlier type of this extension may
            // have filled the list. Names are compared case-folded, while the stored name keeps
            // its spelling.
            std::set<std::wstring> listed;
            for (const Value& v : progids->values)
                listed.insert(FoldCase(v.name));
            for (const auto& id : ids)
            {
                std::wstring name = WideFromUtf8(id);
                if (listed.insert(FoldCase(name)).second)
                    progids->values.push_back(Value{std::move(name), REG_NONE, {}});
            }
        }
    }
    return root;
}

// Covers just what the user's mimeapps.list says, so extensions without a usable choice there get
// no key. Additions become the ordered OpenWithList, defaults the OpenWithProgids.
std::unique_ptr<Node> BuildXdgFileExtsTree()
{
    auto root = std::make_unique<Node>();
    const auto dataDirs = DataDirs();
    std::map<std::string, Desktop> desktops;
    for (const auto& dir : dataDirs)
        CollectDesktopFiles(dir + "/applications", "", desktops);
    const KeyFile list = ReadKeyFile(ConfigDirs().front() + "/mimeapps.list");
    auto group = [&](const char* name)
    {
        const auto it = list.find(name);
        return it == list.end() ? std::map<std::string, std::string>() : it->second;
    };
    const auto removed = group("Removed Associations");
    // Removals come from this same file alone, unlike the merged set in BuildXdgClassesTree.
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
            // Value names are single letters from a to z, hence the limit of 26. Programs
            // gimp.desktop and eog.desktop become values a and b with the order string "ab", the
            // first choice foremost.
            for (size_t i = 0; i < programs.size() && i < 26; ++i)
            {
                const std::wstring letter(1, static_cast<wchar_t>(L'a' + i));
                SetString(*mru, letter, WideFromUtf8(programs[i]));
                order += letter;
            }
            SetString(*mru, L"MRUList", order);
        }
        if (!progids.empty())
        {
            Node* ids = KeyAt(*key, {L"OpenWithProgids"});
            for (const auto& id : progids)
                ids->values.push_back(Value{WideFromUtf8(id), REG_NONE, {}});
        }
    }
    return root;
}
} // namespace snap::registry
