// Data objects in their Windows shape: IDataObject with FORMATETC and STGMEDIUM, as a
// shell extension receives its selection. Only global-memory media (TYMED_HGLOBAL) exist
// here; ReleaseStgMedium frees the block, or releases pUnkForRelease when one is given.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/win32/headless/GlobalMemory.h"

using CLIPFORMAT = WORD;

constexpr CLIPFORMAT CF_HDROP = 15;
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD TYMED_NULL = 0;
constexpr DWORD TYMED_HGLOBAL = 1;
// The value does not fit a positive 32-bit integer; the cast makes it negative, which is what
// FAILED tests for.
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064);
constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069);
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003);

// Declared but not defined, as they are used only through pointers here.
struct DVTARGETDEVICE;
class IEnumFORMATETC;
class IAdviseSink;
class IEnumSTATDATA;

struct FORMATETC
{
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
};

// The caller of GetData owns the filled medium and ends it with ReleaseStgMedium.
struct STGMEDIUM
{
    DWORD tymed;
    // tymed tells which member is valid; with TYMED_HGLOBAL it is hGlobal.
    union
    {
        HGLOBAL hGlobal;
        void* pstg;
    };
    // When set, releasing this object replaces freeing hGlobal, so the block's lifetime is the
    // object's concern.
    IUnknown* pUnkForRelease;
};

void ReleaseStgMedium(STGMEDIUM* medium);

// The order of the methods fixes their vtable slots, so keep it: callers built separately rely on
// it.
class IDataObject : public IUnknown
{
public:
    virtual HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) = 0;
    virtual HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink,
                                              DWORD* connection) = 0;
    virtual HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** advise) = 0;

protected:
    // Protected and non-virtual: it adds no vtable slot and prevents deletion through the
    // interface, leaving lifetime to Release.
    ~IDataObject() = default;
};

inline constexpr IID IID_IDataObject{0x0000010E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
