/*
 * Serves type information from a description held in memory. CreateTypeInfo moves the description
 * into a reference-counted object, which answers questions about the type and its members from
 * that copy without changing it. A member's id is its position in the list plus one, and both the
 * name lookup and the documentation lookup depend on that rule. Attribute records and strings are
 * handed out as fresh allocations for the caller to give back.
 */
#include "platform/com/TypeInfo.h"

#include <atomic>
#include <cwctype>
#include <new>

namespace
{
// Both texts must end together, so "Open" does not match "OpenFile". Characters from 128 up are
// compared as they stand, which leaves accented letters case-sensitive.
bool SameName(const std::wstring& a, const wchar_t* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
    {
        const wchar_t x = a[i] < 128 ? static_cast<wchar_t>(std::towlower(a[i])) : a[i];
        const wchar_t y = b[i] < 128 ? static_cast<wchar_t>(std::towlower(b[i])) : b[i];
        if (x != y)
            return false;
    }
    return i == a.size() && !b[i];
}

class CTypeInfo final : public ITypeInfo
{
public:
    explicit CTypeInfo(snap::TypeDescription description) : m_description(std::move(description)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_ITypeInfo))
            return E_NOINTERFACE;
        *object = static_cast<ITypeInfo*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        // The count is kept in a local because the object, m_references included, may be gone by
        // the return.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT GetTypeAttr(TYPEATTR** attributes) override
    {
        // The record is a heap copy that has to go back through ReleaseTypeAttr.
        if (!attributes)
            return E_POINTER;
        *attributes = new (std::nothrow) TYPEATTR{m_description.guid,
                                                  m_description.lcid,
                                                  m_description.kind,
                                                  static_cast<WORD>(m_description.members.size()),
                                                  m_description.implementedTypes,
                                                  m_description.majorVersion,
                                                  m_description.minorVersion};
        return *attributes ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override
    {
        if (!names || !ids)
            return E_INVALIDARG;
        HRESULT result = S_OK;
        // The loop goes on after an unknown name, so each slot is filled even when the call fails.
        // With members "Open" and "Close", asking for "close" and "Save" gives 2 and
        // DISPID_UNKNOWN, and the result is DISP_E_UNKNOWNNAME.
        for (UINT i = 0; i < count; ++i)
        {
            ids[i] = DISPID_UNKNOWN;
            for (size_t m = 0; names[i] && m < m_description.members.size(); ++m)
                if (SameName(m_description.members[m], names[i]))
                    ids[i] = static_cast<MEMBERID>(m + 1);
            if (ids[i] == DISPID_UNKNOWN)
                result = DISP_E_UNKNOWNNAME;
        }
        return result;
    }

    HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* docString, DWORD* helpContext,
                             BSTR* helpFile) override
    {
        // An id that fits neither the type nor a member returns before any output is written.
        std::wstring text;
        if (memid == static_cast<MEMBERID>(MEMBERID_NIL))
            text = m_description.name;
        else if (memid >= 1 && static_cast<size_t>(memid) <= m_description.members.size())
            text = m_description.members[static_cast<size_t>(memid) - 1];
        else
            return TYPE_E_ELEMENTNOTFOUND;
        if (name)
            *name = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (docString)
            *docString = memid == static_cast<MEMBERID>(MEMBERID_NIL)
                             ? SysAllocStringLen(m_description.docString.data(),
                                                 static_cast<UINT>(m_description.docString.size()))
                             : nullptr;
        if (helpContext)
            *helpContext = 0;
        if (helpFile)
            *helpFile = nullptr;
        return S_OK;
    }

    void ReleaseTypeAttr(TYPEATTR* attributes) override { delete attributes; }

private:
    // Private, so that outside code must go through Release instead of deleting the object.
    ~CTypeInfo() = default;

    snap::TypeDescription m_description;
    // Starts at one: the reference that CreateTypeInfo's caller receives.
    std::atomic<ULONG> m_references{1};
};
} // namespace

namespace snap
{
ITypeInfo* CreateTypeInfo(TypeDescription description)
{
    return new (std::nothrow) CTypeInfo(std::move(description));
}
} // namespace snap
