#include "capture/CollectionMove.h"

#include "capture/FileBytes.h"

#include "platform/win32/headless/AtomicFile.h"
#include "platform/win32/headless/FileFind.h"
#include "platform/win32/headless/FileHandle.h"
#include "platform/win32/headless/FileOps.h"
#include "platform/win32/headless/Path.h"

#include <vector>

namespace
{
constexpr wchar_t kIndexName[] = L"ImageCache.bin";
// A picture of a collection is far below this; a larger file is no capture of ours.
constexpr size_t kMaxPictureBytes = size_t(1) << 31;

bool MoveOne(const CString& from, const CString& to)
{
    if (!snap::PathEntryExists(to.str()) && MoveFileW(from, to))
        return true;
    // Another file system, or a copy of a move cut short before the original went: the copy
    // is made whole before the original is deleted.
    snap::LargeBytes bytes;
    if (!ReadFileBytes(from, kMaxPictureBytes, bytes))
        return false;
    if (!snap::ReplaceFileContent(to.str(), bytes.data(), bytes.size(), snap::FileAccess::OwnerOnly))
        return false;
    return DeleteFileW(from) || GetLastError() == ERROR_FILE_NOT_FOUND;
}
} // namespace

bool MoveCollectionFromDataFolder(const CString& from, const CString& to)
{
    if (from.IsEmpty() || to.IsEmpty() || from == to)
        return true;
    const CString oldIndex = from + kIndexName, newIndex = to + kIndexName;
    if (!snap::IsRegularFile(oldIndex.str()) || snap::PathEntryExists(newIndex.str()))
        return true;
    std::vector<CString> pictures;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((from + L"sourceimage_*").GetString(), &found);
    if (search != INVALID_HANDLE_VALUE)
    {
        do
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                pictures.emplace_back(found.cFileName);
        while (FindNextFileW(search, &found));
        FindClose(search);
    }
    for (const CString& name : pictures)
        if (!MoveOne(from + name, to + name))
            return false;
    return MoveOne(oldIndex, newIndex);
}
