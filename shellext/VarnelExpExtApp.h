// CVarnelExpExtApp: the module of the shell-extension server. It keeps the lock count
// (each live handler object and each LockServer(TRUE) holds one), hands out its one class
// factory (made on first use and kept until the module unloads), and writes and removes
// the registration under HKEY_CLASSES_ROOT. Thread-safe.
//
// Registration writes, under HKEY_CLASSES_ROOT:
//   AppID\{F1C3776E-41BC-474a-A85A-B169A9DAC61F}  = "Hearthlet"
//   AppID\Hearthlet.DLL                            AppID = the AppID
//   *\ShellEx\ContextMenuHandlers\Snapcrest        = the CLSID (removed and written anew)
//   Folder\ShellEx\ContextMenuHandlers\Snapcrest   = the CLSID (likewise)
// and then the class:
//   Hearth.ConverterExt.1                 = "Snapcrest", CLSID = the CLSID
//   Hearth.ConverterExt                   = "Snapcrest", CLSID, CurVer = "Hearth.ConverterExt.1"
//   CLSID\{86C19E50-DF33-4541-AC9D-C06CE29A6611} (removed and written anew) = "Snapcrest",
//     AppID = the AppID; subkeys ProgID, VersionIndependentProgID, Programmable (no value),
//     InprocServer32 = the library's full path with ThreadingModel = "apartment",
//     TypeLib = the LIBID
// Unregistration removes what registration wrote; the keys AppID, CLSID, "*", "Folder" and
// their ShellEx\ContextMenuHandlers stay. Both stop at the first failing step and return
// its HRESULT; the class step runs only when the first one succeeded.
#pragma once

#include "platform/com/Unknown.h"

#include <string>

class CVarnelExpExtApp
{
public:
    void Lock();
    void Unlock();
    LONG GetLockCount() const;

    // The class factory for CLSID_ConverterExt (riid: IUnknown or IClassFactory);
    // CLASS_E_CLASSNOTAVAILABLE for any other class.
    HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object);
    HRESULT DllCanUnloadNow() const;
    // modulePath: the library's file, written as InprocServer32.
    HRESULT RegisterServer(const std::wstring& modulePath);
    HRESULT UnregisterServer();
    // Drops the cached class factory (the module is going away).
    void Term();
};

// The module of this library.
CVarnelExpExtApp& GetModule();
