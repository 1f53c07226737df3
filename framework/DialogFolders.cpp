/*
 * Fills in only the program folder, with a trailing slash; when that folder is unknown, every
 * field stays empty.
 */
#include "framework/DialogFolders.h"

#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Path.h"

namespace snap
{
DialogFolders ProgramFolderOnly()
{
    DialogFolders folders;
    const std::wstring program = GetProgramFolder();
    if (!program.empty())
        folders.programFolder = PathWithTrailingSlash(program);
    return folders;
}
} // namespace snap
