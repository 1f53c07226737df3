/*
 * Finds the add-ins by walking a folder tree, keeping the executable files whose resolved target
 * lies inside it, and splitting them by their first two bytes. Both groups are sorted before the
 * limit cuts the joined list. The label lookup is separate: it takes one path and shares no state
 * with the walk.
 */
#include "capture/AddinPrograms.h"

#include "framework/VersionInfo.h"

#include "platform/win32/headless/Path.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
bool StartsWithInterpreterLine(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[2] = {};
    // A file shorter than two bytes fails the read and so is not taken for a script.
    return in.read(head, 2) && head[0] == '#' && head[1] == '!';
}

// <programFolder>/addins; run from the build tree, whose shipped data holds no binaries, the
// launchers the build made of its own programs.
fs::path AddinsFolder(const CString& programFolder)
{
    const std::string folder = snap::NativePath(programFolder.GetString());
#ifdef SNAP_BUILD_ADDINS_DIR
    std::error_code error;
    // On an error, such as a missing folder, this yields false and the ordinary "addins" path is
    // used.
    if (fs::equivalent(folder, SNAP_RESOURCE_DIR, error))
        return fs::path(SNAP_BUILD_ADDINS_DIR);
#endif
    return fs::path(folder) / "addins";
}

bool IsHidden(const fs::path& path)
{
    const std::string name = path.filename().string();
    return !name.empty() && name[0] == '.';
}
} // namespace

std::vector<CString> CollectAddinPrograms(const CString& programFolder, size_t limit)
{
    const fs::path root = AddinsFolder(programFolder);
    std::error_code error;
    // Link targets are resolved below, so the root must be resolved too for the two to be
    // comparable.
    const fs::path canonicalRoot = fs::canonical(root, error);
    if (error || !fs::is_directory(canonicalRoot, error))
        return {};
    std::vector<std::string> programs, scripts;
    // Linked folders are not followed, so a link cycle cannot trap the walk.
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error))
    {
        const fs::path& path = walk->path();
        if (IsHidden(path))
        {
            // Skipping the entry alone would still let the walk descend into a hidden folder.
            if (walk->is_directory(error))
                walk.disable_recursion_pending();
            continue;
        }
        const std::wstring wide = snap::PathFromNative(path.string());
        if (!snap::IsExecutableFile(wide))
            continue;
        // A link may name a file anywhere; only what lies inside the tree is an add-in.
        const fs::path target = fs::canonical(path, error);
        if (error)
        {
            error.clear();
            continue;
        }
        // With the root /opt/p/addins, a link to /opt/tool gives "../../tool" and is dropped.
        const std::string relative = fs::relative(target, canonicalRoot, error).string();
        if (error || relative.empty() || relative.rfind("..", 0) == 0)
        {
            error.clear();
            continue;
        }
        (StartsWithInterpreterLine(path) ? scripts : programs).push_back(path.string());
    }
    std::sort(programs.begin(), programs.end());
    std::sort(scripts.begin(), scripts.end());
    std::vector<CString> found;
    // With two programs, four scripts and a limit of 3, both programs and the first script remain.
    for (const auto* kind : {&programs, &scripts})
        for (const std::string& path : *kind)
            if (found.size() < limit)
                found.push_back(CString(snap::PathFromNative(path).c_str()));
    return found;
}

CString GetAddinLabel(const CString& path)
{
    const CString description = GetProductVersionText(path, L"FileDescription");
    if (!description.IsEmpty())
        return description;
    return CString(snap::PathFileName(path.GetString()).c_str());
}
