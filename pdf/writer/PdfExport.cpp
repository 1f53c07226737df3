#include "pdf/writer/PdfExport.h"

#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfStringObject.h"
#include "pdf/writer/PdfText.h"

#include <set>

namespace PDFExport
{
namespace
{
struct StepFailure
{
    DWORD error;
};

void StartPhase(IProgress* progress, const wchar_t* text, size_t count)
{
    progress->SetInfoText(text, 0);
    progress->SetRange(0, static_cast<int32_t>(count));
    progress->SetStepSize(1);
    progress->SetPosition(0);
}
} // namespace

CPdfExportBase::CPdfExportBase(IPdfObjectDataBase* table) : CPdfWriter(table) {}

CPdfExportBase::~CPdfExportBase() = default;

void CPdfExportBase::CreatePageTree()
{
    if (!m_root)
        m_root.reset(CreatePagesNode(nullptr, this));
    if (!m_root)
        return;
    CPdfObject* catalog = m_table->AddObject();
    auto dictionary = std::make_unique<CPdfDictionary>();
    dictionary->SetItemPtr("Type", new CPdfNamedObject("Catalog"));
    const CPdfObjectReference pages = m_table->MakeReference(*m_root->m_object);
    dictionary->SetItem("Pages", &pages);
    catalog->SetItem(dictionary.release());
    m_catalog.m_object = catalog;
    SetRoot(catalog->GetNumber(), catalog->GetGeneration());
    SetPaperSize(9);
    SetOrientation(1);
}

void CPdfExportBase::CreateResources()
{
    if (!m_root)
        return;
    CPdfObject* object = m_table->AddObject();
    auto* dictionary = new CPdfDictionary;
    object->SetItem(dictionary);
    m_resourcesObject = object;
    m_resource.reset(CreatePageResource(dictionary, m_table));
    const CPdfObjectReference reference = m_table->MakeReference(*object);
    if (CPdfDictionary* root = PdfItemAsDictionary(m_root->m_object->GetItem()))
        root->SetItem("Resources", &reference);
}

int CPdfExportBase::Write(const wchar_t* fileName, IProgress* progress)
{
    return Save(fileName, progress);
}

int CPdfExportBase::SetOptions(const CPdfExportOptions& options)
{
    m_options = options;
    PrepareWatermark();
    SetVersion(4);
    if (m_options.GetEncryption() == 1 && m_options.GetEncryptionMethod() == 4)
        SetVersion(6);
    return m_options.GetEncryption() != 1 ? m_options.GetEncryption() : m_options.GetEncryptionMethod();
}

CPdfDocPageExp* CPdfExportBase::AddPage(CPdfDocPagesCollExp* node)
{
    return CreatePage(node ? node : m_root.get(), this);
}

int CPdfExportBase::SetPaperSize(int code, CPdfDocPageBase* node)
{
    CPdfDocPageBase* target = node ? node : m_root.get();
    return target ? target->SetPaperSize(code) : 0;
}

int CPdfExportBase::SetOrientation(int orientation, CPdfDocPageBase* node)
{
    CPdfDocPageBase* target = node ? node : m_root.get();
    return target ? target->SetOrientation(orientation) : 0;
}

std::string CPdfExportBase::AddFont(CPdfFontInfo* info, const LOGFONTW* request)
{
    if (!m_resource)
        return {};
    try
    {
        ITextFont* made = nullptr;
        std::string name = m_resource->CreatePdfFontForFontInfo(made, info, request);
        std::unique_ptr<ITextFont> font(made);
        if (!font || name.empty())
            return {};
        m_ownedFonts.push_back(std::move(font));
        m_fonts[name] = made;
        return name;
    }
    catch (...)
    {
        return {};
    }
}

ITextFont* CPdfExportBase::FindFont(const char* name) const
{
    if (!name)
        return nullptr;
    auto it = m_fonts.find(std::string_view(name));
    return it == m_fonts.end() ? nullptr : it->second;
}

CPdfObject* CPdfExportBase::ResolveObject(const CPdfItem* reference)
{
    if (!m_resource || !m_table)
        return nullptr;
    CPdfObject* object = nullptr;
    const CPdfItem* item = reference;
    // Every step reaches another object; more steps than objects means a cycle.
    for (size_t steps = 0; const CPdfObjectReference* link = PdfItemAsReference(item); ++steps)
    {
        if (steps > m_table->GetObjects().size())
            return nullptr;
        object = m_table->GetObject(link->m_number, link->m_generation);
        if (!object)
            return nullptr;
        item = object->GetItem();
    }
    return object;
}

void CPdfExportBase::UpdateVersion()
{
    if (m_version == 6)
        return;
    try
    {
        int version = m_version;
        for (const auto& [id, object] : m_table->GetObjects())
            if (const CPdfItem* item = object.GetItem())
                version = std::max(version, item->GetMinVersion());
        m_version = version;
    }
    catch (...)
    {
        m_version = 6;
    }
}

int CPdfExportBase::PreparePatterns()
{
    try
    {
        CPdfDictionary* patterns = m_resource ? m_resource->GetPatterns() : nullptr;
        CPdfDictionary* resources =
            m_resourcesObject ? PdfItemAsDictionary(m_resourcesObject->GetItem()) : nullptr;
        if (!patterns || patterns->GetCount() == 0 || !resources || resources->GetCount() == 0)
            return 1;
        auto copy = std::make_unique<CPdfDictionary>(*resources);
        copy->SetItemPtr("Pattern", nullptr);
        CPdfObject* object = m_table->AddObject();
        object->SetItem(copy.release());
        const CPdfObjectReference reference = m_table->MakeReference(*object);
        for (const auto& [key, value] : *patterns)
        {
            CPdfStreamObj* stream = PdfItemAsStream(m_table->Resolve(value.get()));
            CPdfDictionary* dictionary = stream ? stream->GetDictionary() : nullptr;
            const CPdfNumericObject* type =
                dictionary ? PdfItemAsNumeric(dictionary->GetItem("PatternType")) : nullptr;
            if (type && type->GetValue() == 1)
                dictionary->SetItem("Resources", &reference);
        }
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

int CPdfExportBase::PrepareFonts(IProgress* progress)
{
    try
    {
        if (progress && !m_fonts.empty())
            StartPhase(progress, L"Font preparing...", m_fonts.size());
        int result = 1;
        for (const auto& [name, font] : m_fonts)
        {
            if (progress)
                progress->Step();
            // A font that cannot write its widths or font program would make a broken file.
            if (!font->WriteFontResources(m_table, &m_options))
                result = 0;
        }
        return result;
    }
    catch (...)
    {
        return 0;
    }
}

int CPdfExportBase::CompressStreams(IProgress* progress)
{
    try
    {
        PdfObjectMap& objects = m_table->GetObjects();
        if (progress && !objects.empty())
            StartPhase(progress, L"Stream compression...", objects.size());
        std::set<const CPdfObject*> images;
        for (const auto& image : m_images)
            images.insert(image->GetObject());
        for (auto& [id, object] : objects)
        {
            if (progress)
                progress->Step();
            CPdfStreamObj* stream = PdfItemAsStream(object.GetItem());
            if (stream && !images.count(&object))
                ApplyStreamFilter(stream);
        }
        for (auto& [id, object] : objects)
            if (CPdfStreamObj* stream = PdfItemAsStream(object.GetItem()))
                stream->UpdateLength();
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

int CPdfExportBase::ApplyStreamFilter(CPdfStreamObj* stream)
{
    if (!stream)
        return 0;
    const CPdfDictionary* filter = m_options.GetStreamFilter();
    if (!filter)
        return 1;
    const auto arrayOf = [this](const CPdfItem* item) -> const CPdfArray*
    {
        if (const CPdfArray* array = PdfItemAsArray(item))
            return array;
        CPdfObject* object = PdfItemAsReference(item) ? ResolveObject(item) : nullptr;
        return object ? PdfItemAsArray(object->GetItem()) : nullptr;
    };
    const CPdfArray* names = arrayOf(filter->GetItem("Filter"));
    const CPdfArray* parms = arrayOf(filter->GetItem("DecodeParms"));
    if (!names || !parms)
        return 0;
    if (names->GetCount() == 0 || stream->IsEncoded())
        return 1;
    const CPdfDictionary* old = stream->GetDictionary();
    auto previous = old ? std::make_unique<CPdfDictionary>(*old) : std::make_unique<CPdfDictionary>();
    auto filtered = std::make_unique<CPdfDictionary>(*previous);
    filtered->SetItemPtr("Filter", names->Clone());
    filtered->SetItemPtr("DecodeParms", parms->Clone());
    stream->SetDictionary(filtered.release());
    // Data that could not be encoded (an empty stream among them) stay raw, and then the
    // dictionary must not name the filters.
    if (!stream->EncodeData(nullptr))
        stream->SetDictionary(previous.release());
    return 1;
}

int CPdfExportBase::MakeInfoDictionary()
{
    try
    {
        CPdfObject* object = nullptr;
        if (const CPdfItem* info = m_trailer.GetItem("Info"))
            object = ResolveObject(info);
        if (!object)
            object = m_table->AddObject();
        CPdfDictionary* dictionary = PdfItemAsDictionary(object->GetItem());
        if (!dictionary)
        {
            dictionary = new CPdfDictionary;
            object->SetItem(dictionary);
        }
        const std::pair<const char*, const std::wstring*> texts[] = {
            {"Title", &m_options.GetTitle()},       {"Author", &m_options.GetAuthor()},
            {"Subject", &m_options.GetSubject()},   {"Creator", &m_options.GetCreator()},
            {"Producer", &m_options.GetProducer()}, {"Keywords", &m_options.GetKeywords()},
        };
        for (const auto& [key, text] : texts)
            dictionary->SetItemPtr(key, new CPdfStringObject(0, MakePdfTextString(*text)));
        const CPdfObjectReference reference = m_table->MakeReference(*object);
        return m_trailer.SetItem("Info", &reference);
    }
    catch (...)
    {
        return 0;
    }
}

int CPdfExportBase::PrepareEncryption(IProgress*)
{
    if (m_options.GetEncryption() == 0)
        return 1;
    // No security handler is built in: writing the document in the clear instead would
    // pass it off as protected.
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
}

int CPdfExportBase::Save(const wchar_t* path, IProgress* progress)
{
    try
    {
        UpdateVersion();
        if (!PreparePatterns() || !PrepareFonts(progress) || !CompressStreams(progress) ||
            !MakeInfoDictionary())
            throw StepFailure{ERROR_INVALID_DATA};
        if (!PrepareEncryption(progress))
            throw StepFailure{::GetLastError() ? ::GetLastError() : ERROR_INVALID_DATA};
        return CPdfWriter::Write(path, progress);
    }
    catch (const StepFailure& failure)
    {
        SetLastError(failure.error);
    }
    catch (const std::bad_alloc&)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    catch (...)
    {
        SetLastError(ERROR_INVALID_DATA);
    }
    return 2;
}

CPdfExport::CPdfExport(PdfObjectNumberPool* pool, int createTree) : CPdfExportBase(this), m_objects(pool)
{
    if (createTree != 1)
        return;
    // A failure here leaves a document without a tree or resources; AddPage then gives
    // null and Save writes what exists.
    try
    {
        CreatePageTree();
        CreateResources();
    }
    catch (...)
    {
        m_resource.reset();
    }
}

CPdfExport::~CPdfExport() = default;
} // namespace PDFExport
