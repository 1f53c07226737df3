// The handler object in process: its COM identity, the module's locks, the selection it
// takes, the arguments it builds and the texts it gives.
#include "shellext/ConverterExt.h"

#include "platform/com/DropFiles.h"
#include "platform/com/HeadlessMenu.h"
#include "platform/win32/headless/TextConv.h"
#include "shellext/HearthletIds.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Drives the shell extension's COM object inside the test process, without a host or a
// registration. Objects come from DllGetClassObject through Factory and Create, CTestData hands
// file lists to Initialize, and the static functions of CConverterExt are called directly. Objects
// and locks are counted for the whole module, so a test has to release what it takes, or a later
// DllCanUnloadNow check in the same process fails. The interface language comes from LC_ALL, which
// is shared as well: the tests that change it set it back to C at their end.
extern "C" HRESULT DllCanUnloadNow();
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object);

namespace
{
// Returns one reference, which the caller must release. A failed lookup is recorded, yet the
// function goes on to its return, because gtest's ASSERT macros work only in functions that return
// void.
IClassFactory* Factory()
{
    IClassFactory* factory = nullptr;
    EXPECT_EQ(DllGetClassObject(CLSID_ConverterExt, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    return factory;
}

// T must be the very interface that riid names: the pointer passes through void** and nothing
// converts or checks it. The factory can go at once, since the object lives on its own reference,
// which passes to the caller.
template <typename T> T* Create(REFIID riid)
{
    IClassFactory* factory = Factory();
    T* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, riid, reinterpret_cast<void**>(&object)), S_OK);
    factory->Release();
    return object;
}

// A data object with a CF_HDROP of the paths, or without any file list.
class CTestData final : public IDataObject
{
public:
    // An empty path list and hasList = false are different cases: the first still gives a
    // CF_HDROP, one without files, the second makes GetData refuse the format whatever the paths
    // are.
    explicit CTestData(std::vector<std::wstring> paths, bool hasList = true)
        : m_paths(std::move(paths)), m_hasList(hasList)
    {
    }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The counts are constants because the tests keep this object on the stack; Release must not
    // delete it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        // Only the clipboard format is compared; the aspect, index and medium asked for play no
        // part.
        if (!m_hasList || format->cfFormat != CF_HDROP)
            return DV_E_FORMATETC;
        medium->tymed = TYMED_HGLOBAL;
        // A new block is made for each call. With pUnkForRelease null, the receiver owns it and
        // frees it through ReleaseStgMedium.
        medium->hGlobal = snap::CreateDropFiles(m_paths);
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    // A handler that asked here first would be told E_NOTIMPL, so the selections expected to
    // succeed have to be read through GetData.
    HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    std::vector<std::wstring> m_paths;
    bool m_hasList;
};

// A folder of small fixture files for the selection tests.
class Selection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/snapsel.XXXXXX";
        // mkdtemp writes the unique name over the X's, so templ has to be a writable array and not
        // a pointer to a literal.
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_dir = templ;
        // The files hold a single letter and no picture, so a selection accepted from them is
        // judged by name and not by content.
        for (const char* name : {"A.PNG", "b.gif", "c.bmp", "notes.txt", "x.JPEG"})
            std::ofstream(m_dir + "/" + name) << "x";
        mkdir((m_dir + "/Pics").c_str(), 0700);
        setenv("LC_ALL", "C", 1);
    }
    // The name from mkdtemp contains no quote, so plain single quotes are enough. This also runs
    // after a failed SetUp; m_dir is then empty and rm gets an empty name.
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
    std::wstring W(const std::string& name) const { return snap::WideFromUtf8(m_dir + "/" + name); }
    std::string m_dir;
};

TEST(ConverterExt, AnswersItsInterfacesWithOneIdentity)
{
    IUnknown* unknown = Create<IUnknown>(IID_IUnknown);
    ASSERT_NE(unknown, nullptr);
    const IID answered[] = {IID_IDispatch, IID_IConverterExt, IID_IShellExtInit, IID_IContextMenu,
                            IID_IProvideClassInfo};
    for (const IID& iid : answered)
    {
        // Whatever interface iid names, its first three methods are those of IUnknown, so the
        // pointer can be used through this type for QueryInterface and Release.
        IUnknown* part = nullptr;
        ASSERT_EQ(unknown->QueryInterface(iid, reinterpret_cast<void**>(&part)), S_OK);
        IUnknown* back = nullptr;
        ASSERT_EQ(part->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
        // COM promises equal pointers only for IUnknown, which is why each interface is asked for
        // it before comparing.
        EXPECT_EQ(back, unknown) << snap::Utf8FromWide(snap::GuidToString(iid));
        back->Release();
        part->Release();
    }
    const IID refused[] = {IID_IObjectWithSite, IID_IDataObject, IID_IClassFactory};
    for (const IID& iid : refused)
    {
        // Starts as a non-null value, so that the null check below shows that the refusal itself
        // cleared the pointer.
        void* part = reinterpret_cast<void*>(1);
        EXPECT_EQ(unknown->QueryInterface(iid, &part), E_NOINTERFACE);
        EXPECT_EQ(part, nullptr);
    }
    // Zero shows that the loops gave back every reference they took and that the refused requests
    // left none behind.
    EXPECT_EQ(unknown->Release(), 0u);
}

// An outer object that counts the references the inner one passes to it.
class COuter final : public IUnknown
{
public:
    // Interface pointers of the aggregated object send their requests here. IUnknown is answered
    // with the outer object, anything else goes on to the inner one; until m_inner is set, it is
    // refused.
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (IsEqualIID(riid, IID_IUnknown))
        {
            *object = this;
            AddRef();
            return S_OK;
        }
        return m_inner ? m_inner->QueryInterface(riid, object) : E_NOINTERFACE;
    }
    // Starts from the test's own reference, 1. The object is on the stack, so a count of zero
    // would delete nothing.
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override { return --m_references; }
    // The inner object's own IUnknown, the one pointer whose calls do not come back to the outer
    // object. The test releases it by hand.
    IUnknown* m_inner = nullptr;
    ULONG m_references = 1;
};

TEST(ConverterExt, CanBeAggregated)
{
    COuter outer;
    IClassFactory* factory = Factory();
    void* refused = nullptr;
    // An aggregated object may be created only by asking for IUnknown, since the outer object
    // needs the inner one's own IUnknown to control its life.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IContextMenu, &refused), CLASS_E_NOAGGREGATION);
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.m_inner)), S_OK);
    factory->Release();

    IContextMenu* menu = nullptr;
    ASSERT_EQ(outer.m_inner->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&menu)), S_OK);
    // The reference it took is the outer object's; its identity is the outer one.
    EXPECT_EQ(outer.m_references, 2u);
    IUnknown* identity = nullptr;
    // This call travels through the outer object, which answers with itself. The count goes from 2
    // to 3, and the two releases below bring it back to 1.
    ASSERT_EQ(menu->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, &outer);
    identity->Release();
    menu->Release();
    EXPECT_EQ(outer.m_references, 1u);
    // The factory is already released, so the inner object alone keeps the module in use.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    // This counts the inner object's own references, apart from m_references; zero means it is
    // destroyed, and the module may unload.
    EXPECT_EQ(outer.m_inner->Release(), 0u);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(ConverterExt, ModuleUnloadsOnlyWithoutObjectsAndLocks)
{
    // Holds only if the tests that ran earlier in this process left no object and no lock.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    IClassFactory* factory = Factory();
    // A factory held from outside keeps the module too.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    IContextMenu* menu = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, reinterpret_cast<void**>(&menu)), S_OK);
    // From here the menu object is the only reason for the module to stay.
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    menu->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    factory = Factory();
    // The lock belongs to the module, not to this factory: it outlasts the release, and a second
    // factory takes it back.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    factory = Factory();
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    const CLSID other{0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(DllGetClassObject(other, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(none, nullptr);
}

TEST(ConverterExt, DispatchAndClassInfoDescribeTheTypes)
{
    IDispatch* dispatch = Create<IDispatch>(IID_IDispatch);
    UINT count = 0;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(dispatch->GetTypeInfo(0, 0, &info), S_OK);
    BSTR name = nullptr, doc = nullptr;
    // MEMBERID_NIL asks for the texts of the type itself instead of one of its members. The caller
    // owns both strings and frees them.
    ASSERT_EQ(info->GetDocumentation(static_cast<MEMBERID>(MEMBERID_NIL), &name, &doc, nullptr, nullptr),
              S_OK);
    EXPECT_STREQ(name, L"IConverterExt");
    EXPECT_STREQ(doc, L"IConverterExt Interface");
    SysFreeString(name);
    SysFreeString(doc);
    info->Release();
    EXPECT_EQ(dispatch->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    wchar_t member[] = L"Anything";
    LPOLESTR names[] = {member};
    DISPID id = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_IUnknown, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    // Success is expected even for an id that no name lookup gave and with every pointer null, so
    // Invoke must not rely on them.
    EXPECT_EQ(dispatch->Invoke(1, IID_IUnknown, 0, 0, nullptr, nullptr, nullptr, nullptr), S_OK);

    IProvideClassInfo* provide = nullptr;
    ASSERT_EQ(dispatch->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provide)), S_OK);
    // Here the type information describes the class, where GetTypeInfo above described the
    // interface; hence the comparison with the CLSID.
    ASSERT_EQ(provide->GetClassInfo(&info), S_OK);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
    EXPECT_TRUE(IsEqualGUID(attributes->guid, CLSID_ConverterExt));
    EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
    // The attributes belong to info and must go back to it before it is released.
    info->ReleaseTypeAttr(attributes);
    info->Release();
    provide->Release();
    dispatch->Release();
}

TEST_F(Selection, InitializeTakesImagesAndFoldersOnly)
{
    struct Case
    {
        std::vector<std::string> names;
        HRESULT result;
    };
    const Case cases[] = {
        {{"A.PNG", "b.gif"}, S_OK}, // upper-case extensions count
        {{"Pics"}, S_OK},           // a folder
        {{"x.JPEG", "Pics", "c.bmp"}, S_OK},
        {{"c.bmp", "notes.txt"}, E_INVALIDARG}, // one text file refuses it all
        {{"missing.txt"}, E_INVALIDARG},
        {{}, E_INVALIDARG}, // nothing
    };
    for (const Case& c : cases)
    {
        // A new object for each case, so that a selection kept from the case before cannot pass
        // for this one's.
        IShellExtInit* init = Create<IShellExtInit>(IID_IShellExtInit);
        std::vector<std::wstring> paths;
        for (const auto& name : c.names)
            paths.push_back(W(name));
        CTestData data(paths);
        EXPECT_EQ(init->Initialize(nullptr, &data, nullptr), c.result) << testing::PrintToString(c.names);
        // The object lives in this process, so the interface pointer can be cast down to the class
        // to read its selection.
        auto* ext = static_cast<CConverterExt*>(init);
        // Stays empty for a refused case: with c.bmp and notes.txt, the good c.bmp must not be
        // left in the selection.
        std::vector<std::string> expected;
        if (c.result == S_OK)
            for (const auto& name : c.names)
                expected.push_back(m_dir + "/" + name); // case kept
        EXPECT_EQ(ext->Selection(), expected);
        init->Release();
    }
    IShellExtInit* init = Create<IShellExtInit>(IID_IShellExtInit);
    // The path is a good image, so the refusal can come only from the missing list.
    CTestData noList({W("A.PNG")}, false);
    EXPECT_EQ(init->Initialize(nullptr, &noList, nullptr), E_INVALIDARG);
    EXPECT_EQ(init->Initialize(nullptr, nullptr, nullptr), E_INVALIDARG);
    init->Release();
}

TEST_F(Selection, CommonFolderAndArgumentsFollowTheExamples)
{
    const std::string pics = m_dir + "/Pics";
    std::ofstream(pics + "/a.png") << "x";
    std::ofstream(pics + "/b.jpg") << "x";
    mkdir((pics + "/Sub").c_str(), 0700);
    // Each pattern is quoted and ends with a space, so arguments can be joined by plain appending.
    const std::string patterns =
        "\"*.bmp\" \"*.gif\" \"*.jpg\" \"*.jpe\" \"*.jpeg\" \"*.png\" \"*.tif\" \"*.tiff\" ";
    struct Case
    {
        std::vector<std::string> selection;
        std::string folder;
        std::string arguments;
    };
    // A folder selected alone is its own common folder, so its patterns have no prefix; beside
    // a.png the common folder is Pics, and the patterns get "Sub/". Pics2.png is never created and
    // still gets a plain file argument.
    const Case cases[] = {
        {{pics + "/a.png", pics + "/b.jpg"}, pics + "/", "\"a.png\" \"b.jpg\" "},
        {{pics}, pics + "/", patterns},
        {{pics + "/Sub", pics + "/a.png"},
         pics + "/",
         "\"Sub/*.bmp\" \"Sub/*.gif\" \"Sub/*.jpg\" \"Sub/*.jpe\" \"Sub/*.jpeg\" \"Sub/*.png\" \"Sub/*.tif\" "
         "\"Sub/*.tiff\" \"a.png\" "},
        // Components compare whole: "Pics" and "Pics2" share only their parent.
        {{pics + "/a.png", m_dir + "/Pics2.png"}, m_dir + "/", "\"Pics/a.png\" \"Pics2.png\" "},
        // Only the root in common.
        {{"/x.png", pics + "/a.png"}, "/", "\"x.png\" \"" + pics.substr(1) + "/a.png\" "},
    };
    for (const Case& c : cases)
    {
        // A copy, since GetCommonFolder works on the list it is given and the case is const.
        // BuildFileArgument then needs these entries together with the folder returned for them.
        std::vector<std::string> entries = c.selection;
        const std::string folder = CConverterExt::GetCommonFolder(entries);
        EXPECT_EQ(folder, c.folder) << testing::PrintToString(c.selection);
        std::string arguments;
        for (const auto& entry : entries)
            arguments += CConverterExt::BuildFileArgument(entry, folder);
        EXPECT_EQ(arguments, c.arguments) << testing::PrintToString(c.selection);
    }
    // A relative name has no folder to share: the result is empty and the list stays as it was.
    std::vector<std::string> relative{"a.png"};
    EXPECT_EQ(CConverterExt::GetCommonFolder(relative), "");
    EXPECT_EQ(relative, std::vector<std::string>{"a.png"});
}

TEST(ConverterExt, ArgumentsQuoteByTheWindowsRules)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a b.png", "\"a b.png\" "},
        {"say \"hi\".png", "\"say \\\"hi\\\".png\" "},
        {"back\\slash.png", "\"back\\slash.png\" "},
        {"end\\", "\"end\\\\\" "},
        {"q\\\"x.png", "\"q\\\\\\\"x.png\" "},
        {"-log.png", "\"./-log.png\" "},
        {"Снимок.png", "\"Снимок.png\" "},
    };
    // The folder does not exist, so none of the names can be a directory in it, and each is built
    // as a file argument.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(CConverterExt::BuildFileArgument(name, "/nonexistent/"), expected) << name;
}

TEST(ConverterExt, MenuTextFollowsTheInterfaceLanguage)
{
    const std::pair<const char*, std::string> cases[] = {
        {"ru_RU.UTF-8", "Сохранить в Snapcrest"},
        {"de_CH.UTF-8", "Save to Snapcrest"},
        {"de_DE.UTF-8", "Save to Snapcrest"},
        {"fr_FR.UTF-8", "Save to Snapcrest"},
        {"C", "Save to Snapcrest"},
        {"pt_BR.UTF-8", "Save to Snapcrest"},
    };
    for (const auto& [locale, text] : cases)
    {
        // LC_ALL outranks the other locale variables, so the outcome does not depend on the
        // machine. The text has to be chosen anew on each call, as the loop changes the language
        // within one process.
        setenv("LC_ALL", locale, 1);
        EXPECT_EQ(CConverterExt::LoadStringUILanguage(hearthlet::kMenuTextId), text) << locale;
    }
    setenv("LC_ALL", "C", 1);
    // An id without a text gives an empty string.
    EXPECT_EQ(CConverterExt::LoadStringUILanguage(999), "");
}

TEST_F(Selection, MenuAndCommandStrings)
{
    // Overrides the C locale of SetUp before any text is asked for.
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    IShellExtInit* init = Create<IShellExtInit>(IID_IShellExtInit);
    CTestData data({W("A.PNG")});
    ASSERT_EQ(init->Initialize(nullptr, &data, nullptr), S_OK);
    IContextMenu* menu = nullptr;
    ASSERT_EQ(init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&menu)), S_OK);

    HMENU hmenu = snap::CreateHeadlessMenu();
    // A foreign item makes it visible that the refused call adds nothing and that the handler's
    // own item goes in front of it.
    ASSERT_TRUE(InsertMenuA(hmenu, 0, MF_BYPOSITION, 7, "Open"));
    EXPECT_EQ(menu->QueryContextMenu(hmenu, 0, 100, 200, CMF_DEFAULTONLY), 0);
    EXPECT_EQ(snap::HeadlessMenuItems(hmenu).size(), 1u);
    // The result is the highest command offset used plus one. The single command has offset 0, so
    // its id is the first one allowed, 100.
    EXPECT_EQ(menu->QueryContextMenu(hmenu, 0, 100, 200, CMF_NORMAL), 1);
    const auto items = snap::HeadlessMenuItems(hmenu);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, 100u);
    EXPECT_EQ(items[0].text, "Сохранить в Snapcrest");
    snap::DestroyHeadlessMenu(hmenu);

    char narrow[64] = {};
    // The command has no verb name to give or validate, and offset 1 lies past the only command,
    // 0.
    EXPECT_EQ(menu->GetCommandString(0, GCS_VERBA, nullptr, narrow, sizeof narrow), E_INVALIDARG);
    EXPECT_EQ(menu->GetCommandString(0, GCS_VALIDATEA, nullptr, narrow, sizeof narrow), E_INVALIDARG);
    EXPECT_EQ(menu->GetCommandString(1, GCS_HELPTEXTA, nullptr, narrow, sizeof narrow), E_INVALIDARG);
    ASSERT_EQ(menu->GetCommandString(0, GCS_HELPTEXTA, nullptr, narrow, sizeof narrow), S_OK);
    EXPECT_STREQ(narrow, "Сохранить в Snapcrest");
    // Cut to the buffer without half a letter: "Со" is four bytes, a fifth would split "х".
    ASSERT_EQ(menu->GetCommandString(0, GCS_HELPTEXTA, nullptr, narrow, 6), S_OK);
    EXPECT_STREQ(narrow, "Со");
    wchar_t wide[64] = {};
    // For the wide form the CHAR pointer really points to wchar_t, and the size counts characters,
    // not bytes. The size 3 below thus leaves room for two letters and the terminator.
    ASSERT_EQ(menu->GetCommandString(0, GCS_HELPTEXTW, nullptr, reinterpret_cast<CHAR*>(wide), 64), S_OK);
    EXPECT_STREQ(wide, L"Сохранить в Snapcrest");
    ASSERT_EQ(menu->GetCommandString(0, GCS_HELPTEXTW, nullptr, reinterpret_cast<CHAR*>(wide), 3), S_OK);
    EXPECT_STREQ(wide, L"Со");

    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = "open";
    EXPECT_EQ(menu->InvokeCommand(&info), E_INVALIDARG);
    // A verb with a zero high part is an offset instead of a string; 1 is again past the only
    // command.
    info.lpVerb = MAKEINTRESOURCEA(1);
    EXPECT_EQ(menu->InvokeCommand(&info), E_INVALIDARG);
    menu->Release();
    init->Release();
    setenv("LC_ALL", "C", 1);
}
} // namespace
