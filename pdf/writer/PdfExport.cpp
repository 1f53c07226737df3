/*
 * Builds a PDF document in an object table and finishes it for writing. The page tree comes before
 * the resources, because the root node carries the reference to them; pages and fonts are then
 * added against both. Save runs the closing steps in a fixed order: fonts write their objects
 * before the streams are compressed, and compression precedes encryption, since those two steps
 * walk the whole table. A step reports failure as 0, often with a reason in m_failure, and Save
 * turns that into a message, the thread's last error and the result 2.
 */
#include "pdf/writer/PdfExport.h"

#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfCrypto.h"
#include "pdf/writer/PdfFilterChain.h"
#include "pdf/writer/PdfLibException.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfStringObject.h"
#include "pdf/writer/PdfText.h"
#include "pdf/writer/StandardSecurityHandler.h"

#include <algorithm>
#include <set>

namespace PDFExport
{
namespace
{
// progress must not be null. One step stands for one item, so three fonts give the range 0 to 3;
// the callers skip the phase when they have no items.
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
    // The catalog holds only a reference to the root node, so the Pages object stays a table entry
    // of its own.
    const CPdfObjectReference pages = m_table->MakeReference(*m_root->m_object);
    dictionary->SetItem("Pages", &pages);
    catalog->SetItem(dictionary.release());
    m_catalog.m_object = catalog;
    SetRoot(catalog->GetNumber(), catalog->GetGeneration());
    // Paper code 9 is A4. Setting it on the root gives pages without a MediaBox of their own one
    // to inherit, and it must precede SetOrientation, which returns 0 when there is no MediaBox.
    SetPaperSize(9);
    SetOrientation(1);
}

// Needs the root node and does nothing without it. AddFont and ResolveObject depend on m_resource,
// so neither gives a result until this has run.
void CPdfExportBase::CreateResources()
{
    if (!m_root)
        return;
    CPdfObject* object = m_table->AddObject();
    auto* dictionary = new CPdfDictionary;
    object->SetItem(dictionary);
    m_resourcesObject = object;
    // The helper works on the very dictionary that the table object already holds, so the object
    // must keep that dictionary for as long as m_resource is in use.
    m_resource.reset(CreatePageResource(dictionary, m_table));
    const CPdfObjectReference reference = m_table->MakeReference(*object);
    if (CPdfDictionary* root = PdfItemAsDictionary(m_root->m_object->GetItem()))
        root->SetItem("Resources", &reference);
}

int CPdfExportBase::Write(const wchar_t* fileName, IProgress* progress)
{
    return Save(fileName, progress);
}

// The result is the encryption method when encryption is 1, otherwise the encryption value itself:
// encryption 1 with method 2 gives 2, encryption 0 gives 0.
int CPdfExportBase::SetOptions(const CPdfExportOptions& options)
{
    m_options = options;
    PrepareWatermark();
    // This resets the version on each call; AES encryption (method 4) then raises it to 6, because
    // AESV2 needs PDF 1.6.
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

// Returns the name under which SetFont finds the font, or an empty string on any failure,
// exceptions included. The exporter owns the font.
std::string CPdfExportBase::AddFont(CPdfFontInfo* info, const LOGFONTW* request)
{
    if (!m_resource)
        return {};
    try
    {
        ITextFont* made = nullptr;
        std::string name = m_resource->CreatePdfFontForFontInfo(made, info, request);
        // Ownership is taken before the checks, so a font that came back without a name is freed
        // on the early return.
        std::unique_ptr<ITextFont> font(made);
        if (!font || name.empty())
            return {};
        m_ownedFonts.push_back(std::move(font));
        // The map holds plain pointers and m_ownedFonts the fonts. When a name comes back a second
        // time the map moves to the new font, while the earlier one stays alive for pages that
        // still have it as their current font.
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

// Asks every owned font, including one whose name in m_fonts now leads to a newer font.
std::set<uint32_t> CPdfExportBase::GetCharsWithoutFont() const
{
    std::set<uint32_t> chars;
    for (const std::unique_ptr<ITextFont>& font : m_ownedFonts)
        font->GetCharsWithoutFont(chars);
    return chars;
}

// Follows a chain of references and returns the last object in it. If the reference leads to
// object 5, which holds a reference to object 8, which holds a dictionary, the result is object 8.
// An item that is not a reference gives null, as does a link to an absent object.
CPdfObject* CPdfExportBase::ResolveObject(const CPdfItem* reference)
{
    if (!m_resource || !m_table)
        return nullptr;
    CPdfObject* object = nullptr;
    const CPdfItem* item = reference;
    // Every step reaches another object; more steps than objects means a cycle.
    for (size_t steps = 0; const CPdfObjectReference* link = PdfItemAsReference(item); ++steps)
    {
        // With two objects that refer to each other, steps 0, 1 and 2 pass and step 3 ends the
        // walk with null.
        if (steps > m_table->GetObjects().size())
            return nullptr;
        object = m_table->GetObject(link->m_number, link->m_generation);
        if (!object)
            return nullptr;
        item = object->GetItem();
    }
    return object;
}

// Raises the version to the highest minimum that an item in the table asks for and never lowers
// it: version 4 with items needing 3 and 5 becomes 5.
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
        // When the scan fails the needed version is unknown, so the highest number this class sets
        // is used rather than one that may be too low.
        m_version = 6;
    }
}

// Gives the tiling patterns a Resources entry, which their content streams need to find fonts and
// images. Returns 1 also when there are no patterns or no resources to share.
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
        // The copy goes without Pattern: a pattern using the page's full resources would reach
        // itself again through that entry.
        copy->SetItemPtr("Pattern", nullptr);
        CPdfObject* object = m_table->AddObject();
        object->SetItem(copy.release());
        // One new object serves all tiling patterns, so the copy is stored once however many
        // patterns there are.
        const CPdfObjectReference reference = m_table->MakeReference(*object);
        for (const auto& [key, value] : *patterns)
        {
            CPdfStreamObj* stream = PdfItemAsStream(m_table->Resolve(value.get()));
            CPdfDictionary* dictionary = stream ? stream->GetDictionary() : nullptr;
            const CPdfNumericObject* type =
                dictionary ? PdfItemAsNumeric(dictionary->GetItem("PatternType")) : nullptr;
            // Pattern type 1 is a tiling pattern, the kind that has a content stream and so needs
            // Resources. Other types, and entries that do not lead to a stream, are passed over
            // without failing the step.
            if (type && type->GetValue() == 1)
                dictionary->SetItem("Resources", &reference);
        }
        return 1;
    }
    catch (const std::exception& failure)
    {
        // Save names the step; this says what inside it failed.
        m_failure = failure.what();
        return 0;
    }
    catch (...)
    {
        return 0;
    }
}

// Has each named font write its objects into the table. A failing font does not stop the loop, so
// the rest are still tried; the result is then 0 and m_failure names the last font that failed.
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
            {
                result = 0;
                m_failure = "font " + name + " cannot be written";
            }
        }
        return result;
    }
    catch (const std::exception& failure)
    {
        // Save names the step; this says what inside it failed.
        m_failure = failure.what();
        return 0;
    }
    catch (...)
    {
        return 0;
    }
}

// Encodes the streams in the table with the filters from the options. It must follow PrepareFonts,
// or the streams which the fonts add would miss both passes.
int CPdfExportBase::CompressStreams(IProgress* progress)
{
    try
    {
        PdfObjectMap& objects = m_table->GetObjects();
        if (progress && !objects.empty())
            StartPhase(progress, L"Stream compression...", objects.size());
        // Streams of m_images are kept out of the general filter. They are recognised by the
        // address of their table object, so GetObject must return the table's own entry and not a
        // copy.
        std::set<const CPdfObject*> images;
        for (const auto& image : m_images)
            images.insert(image->GetObject());
        for (auto& [id, object] : objects)
        {
            if (progress)
                progress->Step();
            CPdfStreamObj* stream = PdfItemAsStream(object.GetItem());
            // The result is not tested: a filter setting without both arrays leaves the stream as
            // it is and does not fail the save.
            if (stream && !images.count(&object))
                ApplyStreamFilter(stream);
        }
        // A second pass over all streams, images included, because encoding may have changed the
        // size of the data.
        for (auto& [id, object] : objects)
            if (CPdfStreamObj* stream = PdfItemAsStream(object.GetItem()))
                stream->UpdateLength();
        return 1;
    }
    catch (const std::exception& failure)
    {
        // Save names the step; this says what inside it failed.
        m_failure = failure.what();
        return 0;
    }
    catch (...)
    {
        return 0;
    }
}

// Returns 0 for a null stream or a filter setting that lacks either array, and 1 otherwise,
// including when there is no filter or the data stay raw.
int CPdfExportBase::ApplyStreamFilter(CPdfStreamObj* stream)
{
    if (!stream)
        return 0;
    const CPdfDictionary* filter = m_options.GetStreamFilter();
    if (!filter)
        return 1;
    // Takes an array held directly in the setting or one reached through references; anything else
    // gives null.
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
    // A stream that is already encoded keeps its dictionary, since new filter names would no
    // longer describe its bytes.
    if (names->GetCount() == 0 || stream->IsEncoded())
        return 1;
    const CPdfDictionary* old = stream->GetDictionary();
    // SetDictionary replaces the stream's own dictionary, so the state to fall back on has to be
    // copied first.
    auto previous = old ? std::make_unique<CPdfDictionary>(*old) : std::make_unique<CPdfDictionary>();
    auto filtered = std::make_unique<CPdfDictionary>(*previous);
    // The arrays are cloned because each stream dictionary owns its items, while the setting is
    // used again for the next stream. The other keys of the stream are carried over from the copy.
    filtered->SetItemPtr("Filter", names->Clone());
    filtered->SetItemPtr("DecodeParms", parms->Clone());
    stream->SetDictionary(filtered.release());
    // Data that could not be encoded (an empty stream among them) stay raw, and then the
    // dictionary must not name the filters.
    if (!stream->EncodeData(nullptr))
        stream->SetDictionary(previous.release());
    return 1;
}

// Fills the object that the trailer's Info entry leads to, or a new one when it leads nowhere, so
// saving again updates the same object instead of adding another.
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
        // Whatever else the object held is replaced by a new dictionary; an existing dictionary
        // keeps its other keys.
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
        // The six entries are set even for empty texts, so a text cleared in the options also
        // replaces the old entry.
        for (const auto& [key, text] : texts)
            dictionary->SetItemPtr(key, new CPdfStringObject(0, MakePdfTextString(*text)));
        const CPdfObjectReference reference = m_table->MakeReference(*object);
        return m_trailer.SetItem("Info", &reference);
    }
    catch (const std::exception& failure)
    {
        // Save names the step; this says what inside it failed.
        m_failure = failure.what();
        return 0;
    }
    catch (...)
    {
        return 0;
    }
}

namespace
{
// "V" to "R"; 0 for a method or key length that the method cannot have (RC4 of method 1
// has 40 bits only, AESV2 128 bits only).
int RevisionFor(int method, int keyLength)
{
    if (method == 1 && keyLength == 40)
        return 2;
    // Both key lengths give revision 3, so the revision alone does not tell the key size and the
    // length has to be passed on beside it.
    if (method == 2 && (keyLength == 40 || keyLength == 128))
        return 3;
    if (method == 4 && keyLength == 128)
        return 4;
    return 0;
}

std::string RandomBytes(size_t count)
{
    std::string bytes(count, '\0');
    // The buffer starts as zeros, so a failed random source must throw: returning would hand out
    // predictable bytes.
    if (!PdfRandomBytes(reinterpret_cast<uint8_t*>(bytes.data()), count))
        throw CPdfLibException("no random bytes for the encryption keys", ERROR_INVALID_DATA);
    return bytes;
}

// The first argument 1 goes with hexadecimal digits, two for each byte; the caller owns the new
// string.
CPdfStringObject* HexString(std::string_view bytes)
{
    std::string digits;
    HexEncode(bytes, digits);
    return new CPdfStringObject(1, digits);
}
} // namespace

// Encrypts the table's items in place and records the parameters in the trailer. Returns 1 at once
// when encryption is off; on failure it returns 0 with both the last error and m_failure set,
// which Save reads.
int CPdfExportBase::Encrypt(IProgress* progress)
{
    if (m_options.GetEncryption() == 0)
        return 1;
    try
    {
        const int method = m_options.GetEncryptionMethod(), keyLength = m_options.GetKeyLength();
        const int revision = RevisionFor(method, keyLength);
        if (revision == 0)
            throw CPdfLibException("no encryption method " + std::to_string(method) + " with " +
                                       std::to_string(keyLength) + "-bit keys",
                                   ERROR_INVALID_PARAMETER);
        // SetOptions raises the version only for encryption 1, while any value but 0 encrypts
        // here, so the version is secured again.
        if (revision == 4)
            m_version = std::max(m_version, 6);
        // A fixed identifier would give every file with the same passwords the same keys.
        const std::string fileId = RandomBytes(16);
        // Without an owner password anyone could lift the permissions with the user
        // password (or with none); a random one keeps them.
        if (m_options.GetOwnerPassword().empty())
        {
            std::string owner;
            // The 16 bytes become 32 digits, which just fills the 32 bytes that the standard
            // handler uses of a password.
            HexEncode(RandomBytes(16), owner);
            m_options.SetOwnerPassword(owner);
        }
        const std::string& user = m_options.GetUserPassword();
        const int32_t permissions = m_options.GetPermissions();
        uint8_t owner[32], userEntry[32];
        // The owner entry comes first because the user entry is computed from it, together with
        // the permissions and the file identifier. Key lengths go in as bytes: 128 bits give 16,
        // 40 bits give 5.
        ComputeOwnerPasswordEntry(m_options.GetOwnerPassword(), user, revision, keyLength / 8, owner);
        ComputeUserPasswordEntry(reinterpret_cast<const uint8_t*>(user.data()), user.size(), owner,
                                 permissions, reinterpret_cast<const uint8_t*>(fileId.data()), fileId.size(),
                                 revision, keyLength / 8, userEntry, true);
        CStandardSecurityHandler handler(fileId, method, keyLength, permissions, revision, owner, userEntry,
                                         0, revision == 4, revision == 4, true);
        // The file key must exist before the first object is encrypted. It derives from the user
        // password, so the same password has to be used here and for the user entry.
        handler.ComputeFileKey(user);

        PdfObjectMap& objects = m_table->GetObjects();
        if (progress && !objects.empty())
            StartPhase(progress, L"Encryption...", objects.size());
        for (auto& [id, object] : objects)
        {
            if (progress)
                progress->Step();
            // The object's number and generation enter its own key, so they must be the ones under
            // which the file will name the object.
            const PdfObjectId identity{object.GetNumber(), object.GetGeneration()};
            CPdfItem* item = object.GetItem();
            if (item && !item->Encrypt(&handler, &identity))
                throw CPdfLibException("object " + std::to_string(object.GetNumber()) +
                                           " cannot be encrypted",
                                       ERROR_INVALID_DATA);
        }
        // This must come after the loop: the dictionary becomes a table object too, and a reader
        // needs its strings unencrypted to work out the key.
        if (!MakeEncryptDictionary(fileId, method, revision, keyLength, permissions, owner, userEntry))
            throw CPdfLibException("the encryption dictionary cannot be made", ERROR_INVALID_DATA);
        return 1;
    }
    catch (const CPdfLibException& failure)
    {
        SetLastError(failure.GetSystemError());
        m_failure = failure.what();
    }
    catch (const std::bad_alloc&)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        m_failure = "not enough memory to encrypt the document";
    }
    catch (...)
    {
        SetLastError(ERROR_INVALID_DATA);
        m_failure = "the document cannot be encrypted";
    }
    return 0;
}

// Puts the encryption dictionary in the table and links it from the trailer. The values must be
// exactly those the handler worked with, or no password would open the file.
int CPdfExportBase::MakeEncryptDictionary(const std::string& fileId, int method, int revision, int keyLength,
                                          int32_t permissions, const uint8_t owner[32],
                                          const uint8_t user[32])
{
    try
    {
        auto id = std::make_unique<CPdfArray>();
        // The two halves of the identifier are equal in a newly written file; the first one takes
        // part in the key.
        id->AddPtr(HexString(fileId));
        id->AddPtr(HexString(fileId));
        auto filter = std::make_unique<CPdfDictionary>();
        filter->SetItemPtr("CFM", new CPdfNamedObject(revision == 4 ? "AESV2" : "V2"));
        filter->SetItemPtr("AuthEvent", new CPdfNamedObject("DocOpen"));
        // This length counts bytes, the dictionary's own Length below counts bits: for AESV2 that
        // is 16 here and 128 there.
        filter->SetItemPtr("Length", new CPdfNumericObject(16));
        auto filters = std::make_unique<CPdfDictionary>();
        filters->SetItemPtr("StdCF", filter.release());
        auto dictionary = std::make_unique<CPdfDictionary>();
        dictionary->SetItemPtr("Filter", new CPdfNamedObject("Standard"));
        dictionary->SetItemPtr("V", new CPdfNumericObject(method));
        dictionary->SetItemPtr("Length", new CPdfNumericObject(keyLength));
        dictionary->SetItemPtr("R", new CPdfNumericObject(revision));
        // The explicit length 32 matters because the raw entries may contain zero bytes; each
        // becomes 64 digits.
        dictionary->SetItemPtr("O", HexString({reinterpret_cast<const char*>(owner), 32}));
        dictionary->SetItemPtr("U", HexString({reinterpret_cast<const char*>(user), 32}));
        dictionary->SetItemPtr("P", new CPdfNumericObject(permissions));
        // StrF and StmF choose the filter for strings and for streams; both must name the entry
        // made in CF above.
        dictionary->SetItemPtr("StrF", new CPdfNamedObject("StdCF"));
        dictionary->SetItemPtr("StmF", new CPdfNamedObject("StdCF"));
        dictionary->SetItemPtr("CF", filters.release());
        CPdfObject* object = m_table->AddObject();
        object->SetItem(dictionary.release());
        const CPdfObjectReference reference = m_table->MakeReference(*object);
        // Both trailer entries must be set for success, as the key cannot be derived from Encrypt
        // without ID.
        return m_trailer.SetItemPtr("ID", id.release()) && m_trailer.SetItem("Encrypt", &reference) ? 1 : 0;
    }
    catch (...)
    {
        return 0;
    }
}

// Throws nothing: a failure gives 2, with the reason in m_failure and a code in the last error.
// Otherwise the writer's own result is returned.
int CPdfExportBase::Save(const wchar_t* path, IProgress* progress)
{
    // A reason left by an earlier save would otherwise be appended to this one's message.
    m_failure.clear();
    const std::wstring file = path ? path : L"";
    try
    {
        // Each step that fails may have told why in m_failure; Encrypt also sets the code.
        const auto step = [this, &file](int done, const char* what, DWORD error = ERROR_INVALID_DATA)
        {
            if (done)
                return;
            SetLastError(error ? error : ERROR_INVALID_DATA);
            throw CPdfLibException(m_failure.empty() ? what : what + (": " + m_failure), 0, file);
        };
        UpdateVersion();
        step(PreparePatterns(), "the pattern resources cannot be prepared");
        step(PrepareFonts(progress), "the fonts cannot be prepared");
        step(CompressStreams(progress), "the streams cannot be compressed");
        step(MakeInfoDictionary(), "the document information cannot be made");
        // Encrypt runs in a statement of its own because the order of argument evaluation is not
        // fixed: within one call GetLastError might be read before Encrypt has set the code.
        const int encrypted = Encrypt(progress);
        step(encrypted, "the document cannot be encrypted", ::GetLastError());
        return CPdfWriter::Write(path, progress);
    }
    catch (const CPdfLibException& failure)
    {
        // A code of 0 means the last error was set before the throw, so it is left alone.
        if (failure.GetSystemError())
            SetLastError(failure.GetSystemError());
        m_failure = failure.what();
    }
    catch (const std::bad_alloc&)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        m_failure = CPdfLibException::Describe("the document cannot be saved", ERROR_NOT_ENOUGH_MEMORY, file);
    }
    catch (...)
    {
        // Save must not throw: the reason is all that is left to give.
        SetLastError(ERROR_INVALID_DATA);
        m_failure = CPdfLibException::Describe("the document cannot be saved", 0, file);
    }
    return 2;
}

// The exporter is its own object table. The base receives this before m_objects is constructed, so
// the base constructors may store the pointer but must not use the table; that is why the tree is
// built in the body.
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
        // Without m_resource a half-built set of resources is not used: AddFont then returns an
        // empty name.
        m_resource.reset();
    }
}

// m_objects is destroyed before the members of the base, so the handles and fonts kept there must
// not touch table objects in their destructors.
CPdfExport::~CPdfExport() = default;
} // namespace PDFExport
