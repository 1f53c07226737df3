// CConverterExt: the context-menu handler of the shell extension. For a selection of image
// files of the accepted types and folders it offers one command, "Save to Snapcrest", which
// starts the main program beside this library with "-i" and the selection, so that the
// program adds those images to its collection.
//
// COM: answers IUnknown, IDispatch, IConverterExt (a dual interface without members of its
// own), IShellExtInit, IContextMenu and IProvideClassInfo; anything else is E_NOINTERFACE.
// It may be aggregated: then its IUnknown methods go to the outer object, and the outer
// object holds the inner one's own IUnknown (CreateInstance hands that out). Every live
// object holds one lock of the module (HearthletModule.h). Single-threaded (the apartment
// model): no locking inside the object.
//
// Texts are narrow, UTF-8 (the ANSI code page here). Paths use "/".
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/com/ShellExtension.h"

#include <string>
#include <vector>

class IConverterExt : public IDispatch
{
protected:
    ~IConverterExt() = default;
};

// One command of the menu.
struct MenuItem
{
    std::string m_Text;
    std::string m_Program;
    // One "%s" for the file arguments.
    std::string m_Params;
    std::string m_Description;
};

class CConverterExt final : public IConverterExt,
                            public IShellExtInit,
                            public IContextMenu,
                            public IProvideClassInfo
{
public:
    // A new object with no references; outer is the controlling unknown of an aggregate, or
    // null. The caller takes its first reference through NonDelegatingUnknown() (aggregated)
    // or QueryInterface.
    explicit CConverterExt(IUnknown* outer);

    // The object's own IUnknown: its identity, and what an aggregating object holds.
    IUnknown* NonDelegatingUnknown() { return &m_inner; }

    // IUnknown (delegating to the controlling unknown)
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IDispatch over the type information of IConverterExt; Invoke does nothing and
    // succeeds.
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argumentError) override;

    // IProvideClassInfo: the coclass.
    HRESULT GetClassInfo(ITypeInfo** info) override;

    // IShellExtInit: takes the selection from the data object's CF_HDROP. S_OK when every
    // entry is accepted; E_INVALIDARG (and an empty selection) for no file list, an empty
    // one, or one entry that is neither an accepted image file nor a folder.
    HRESULT Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY progId) override;

    // IContextMenu
    // Inserts the command at index with firstId; returns the number of ids used (1), or 0
    // with CMF_DEFAULTONLY.
    HRESULT QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT lastId, UINT flags) override;
    // Starts the main program: S_OK once it runs; E_INVALIDARG for a verb text or a number
    // past the commands; the failure of the start (HRESULT_FROM_WIN32) when it cannot run.
    HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) override;
    // The help text only (GCS_HELPTEXTA, or GCS_HELPTEXTW into a wchar_t buffer), cut to
    // size; E_INVALIDARG for anything else.
    HRESULT GetCommandString(UINT_PTR command, UINT flags, UINT* reserved, CHAR* buffer, UINT size) override;

    // The selection taken by Initialize, in its order.
    const std::vector<std::string>& Selection() const { return m_selection; }
    const std::vector<MenuItem>& MenuItems() const { return MenuItemArr; }

    // The lower-case extensions accepted, with the dot, in their fixed order.
    static const std::vector<std::string>& AcceptedExtensions();
    // An accepted image file by its extension (compared without case), or a folder.
    static bool IsValidPath(const std::string& path);
    // The folder common to every entry ("/" at its end), and each entry rewritten relative
    // to it (a selected folder equal to it becomes empty). Components compare whole and
    // with case. Without any common folder: empty, entries unchanged.
    static std::string GetCommonFolder(std::vector<std::string>& selection);
    // The arguments of one entry, each quoted for a Windows-form command line and followed
    // by a blank: one per accepted extension ("R/*.ext") when folder + R is a folder, else
    // R itself. A relative R starting with "-" is given as "./R", never as a switch.
    static std::string BuildFileArgument(const std::string& relative, const std::string& folder);
    // The main program beside this library.
    static std::string GetMainProgramPath();
    // String id of this library's table in the user-interface language, else English; at
    // most 1,023 bytes, never half a character. Empty when the table lacks it.
    static std::string LoadStringUILanguage(unsigned id);

private:
    ~CConverterExt();

    class CInnerUnknown final : public IUnknown
    {
    public:
        explicit CInnerUnknown(CConverterExt& owner) : m_owner(owner) {}
        HRESULT QueryInterface(REFIID riid, void** object) override;
        ULONG AddRef() override;
        ULONG Release() override;

    private:
        CConverterExt& m_owner;
    };

    void GenerateMenuItemArray();
    HRESULT TypeInfoOf(bool coclass, ITypeInfo** info);

    CInnerUnknown m_inner;
    IUnknown* m_outer; // the controlling unknown: the aggregate, or m_inner
    ULONG m_references = 0;
    std::vector<MenuItem> MenuItemArr;
    std::vector<std::string> m_selection;
};
