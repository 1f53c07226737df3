/*
 * Answers free-space queries either from an installed handler or from statvfs, turning block
 * counts into bytes and failures into Win32 error codes.
 */
#include "platform/win32/headless/DiskSpace.h"

#include "platform/win32/headless/Path.h"

#include <cerrno>
#include <mutex>
#include <sys/statvfs.h>

namespace
{
std::mutex g_lock;
snap::FreeSpaceHandler g_handler;
} // namespace

namespace snap
{
void SetFreeSpaceHandler(FreeSpaceHandler handler)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_handler = std::move(handler);
}
} // namespace snap

BOOL GetDiskFreeSpaceExW(LPCWSTR path, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER totalBytes,
                         PULARGE_INTEGER totalFreeBytes)
{
    if (!path)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Copied under the lock and called outside it, so a slow handler blocks nobody and may itself
    // call SetFreeSpaceHandler.
    snap::FreeSpaceHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        handler = g_handler;
    }
    if (handler)
    {
        ULONGLONG bytes = 0;
        if (!handler(path, bytes))
        {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
        // The handler gives a single number, so the total size reads the same as the free space.
        for (PULARGE_INTEGER out : {freeToCaller, totalBytes, totalFreeBytes})
            if (out)
                out->QuadPart = bytes;
        return TRUE;
    }
    struct statvfs volume
    {
    };
    if (statvfs(snap::NativePath(path).c_str(), &volume) != 0)
    {
        SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // The block counts are in units of f_frsize; f_bsize is used only when that is 0. Widening
    // before the multiplication keeps the product in 64 bits: 1000 blocks of 4096 give 4096000.
    const ULONGLONG unit = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
    if (freeToCaller)
        freeToCaller->QuadPart = ULONGLONG(volume.f_bavail) * unit;
    if (totalBytes)
        totalBytes->QuadPart = ULONGLONG(volume.f_blocks) * unit;
    // f_bfree also counts blocks reserved for privileged users, so this can exceed freeToCaller.
    if (totalFreeBytes)
        totalFreeBytes->QuadPart = ULONGLONG(volume.f_bfree) * unit;
    return TRUE;
}
