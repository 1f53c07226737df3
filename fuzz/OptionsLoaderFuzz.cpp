// Fuzz target of the options store: arbitrary bytes as the user's options file, arbitrary
// texts as the paths and names of the reads and writes.
// Input: two bytes (little-endian) give the length of a block of paths, one per line, in
// UTF-8; the bytes after that block are the options file.
// Besides not crashing, it checks that a name put into a predicate through
// XPathStringLiteral selects exactly the elements of that name.
#include "framework/AppFolders.h"
#include "framework/ProgramOptions.h"

#include "platform/win32/headless/AtomicFile.h"
#include "platform/win32/headless/TextConv.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// A private data folder for the whole run.
struct Folders
{
    Folders()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp ? tmp : "/tmp") + "/optionsfuzz.XXXXXX";
        if (!mkdtemp(templ.data()))
            std::abort();
        setenv("XDG_CONFIG_HOME", templ.c_str(), 1);
    }
};

class FuzzOptions : public CProgramOptions
{
public:
    FuzzOptions() : CProgramOptions(false) {}
    const MSXML2::IXMLDOMDocumentPtr& Document() const { return m_document; }
};

void CheckLiteral(const FuzzOptions& options, const std::wstring& name)
{
    if (name.find(L'\0') != std::wstring::npos)
        return;
    const std::wstring literal = snap::XPathStringLiteral(name);
    if (literal.empty())
        return; // refused: too many changes of quote
    const std::wstring path = L"//*[@Name = " + literal + L"]";
    MSXML2::IXMLDOMNodeListPtr found;
    try
    {
        found = options.Document()->selectNodes(path.c_str());
    }
    catch (const _com_error&)
    {
        __builtin_trap(); // a quoted name must always make a valid path
    }
    for (long i = 0; i < found->Getlength(); ++i)
        if (found->Getitem(i)->Getattributes()->getNamedItem(L"Name")->Gettext().view() != name)
            __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Folders folders;
    size_t pathBytes = size >= 2 ? static_cast<size_t>(data[0] | (data[1] << 8)) : 0;
    const size_t start = size >= 2 ? 2 : size;
    if (pathBytes > size - start)
        pathBytes = size - start;
    const std::wstring block =
        snap::WideFromUtf8(std::string_view(reinterpret_cast<const char*>(data) + start, pathBytes));
    std::vector<std::wstring> paths;
    for (size_t at = 0; at <= block.size() && paths.size() < 16;)
    {
        const size_t end = std::min(block.find(L'\n', at), block.size());
        paths.push_back(block.substr(at, end - at));
        at = end + 1;
    }
    const char* document = reinterpret_cast<const char*>(data) + start + pathBytes;
    const size_t documentSize = size - start - pathBytes;
    if (!snap::ReplaceFileContent(GetOptionsFilePath(0).GetString(), document, documentSize))
        std::abort();

    FuzzOptions options;
    try
    {
        options.Load();
    }
    catch (const CLWUException& e)
    {
        if (e.GetErrorCode() != 3 && e.GetErrorCode() != 2)
            __builtin_trap();
    }
    for (const std::wstring& p : paths)
    {
        const wchar_t* s = p.c_str();
        options.GetValue(s, false);
        options.GetValue(s, true);
        options.GetAttribute(s, s);
        options.GetProgramOption(s, true);
        options.ReadTypedItems(s);
        options.ReadChildValues(s);
        options.SetValue(s, _variant_t(s));
        options.SetAttribute(s, L"Name", _variant_t(s));
        options.SetProgramOption(s, s, true);
        CheckLiteral(options, p);
    }
    LanguageFileMap languages;
    options.EnumLanguages(languages);
    options.GetLanguageXml(false);
    for (const auto& entry : languages)
        options.SetLanguage(entry.first);
    options.GetLanguageXml(true);
    options.GetRootNode();
    options.Save();
    return 0;
}
