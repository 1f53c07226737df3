// The table behind kernel-object handles. Each object type derives from KernelObject; its
// destructor does the type's own closing (dropping a lock, reaping a child). Handles are
// small numbers counted up from 16, so neither a null handle nor INVALID_HANDLE_VALUE is
// ever issued, and a closed handle's number is not given out again.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <memory>

namespace snap::kernel
{
class KernelObject
{
public:
    virtual ~KernelObject() = default;
    // The closing that can fail (a file's data not written back); false with the last error
    // set. The destructor still runs afterwards.
    virtual bool Close() { return true; }
};

// An object that WaitForSingleObject can wait for besides a process (a thread): the wait's
// answer (WAIT_OBJECT_0 or WAIT_TIMEOUT) after at most milliseconds (INFINITE: for good).
class WaitableObject : public KernelObject
{
public:
    virtual DWORD Wait(DWORD milliseconds) = 0;
};

HANDLE Insert(std::unique_ptr<KernelObject> object);
// The object behind a handle; nullptr (last error ERROR_INVALID_HANDLE) for a handle that
// is not open. The pointer stays valid until the handle is closed; closing a handle while
// another thread still uses it is outside the contract, as on Windows.
KernelObject* Find(HANDLE handle);
template <class T> T* FindAs(HANDLE handle)
{
    T* object = dynamic_cast<T*>(Find(handle));
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}
// Takes the object out of the table; nullptr when the handle is not open.
std::unique_ptr<KernelObject> Remove(HANDLE handle);
} // namespace snap::kernel
