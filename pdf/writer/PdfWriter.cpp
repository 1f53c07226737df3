/*
 * Serializes an object table as a PDF file through one output pointer, m_out, which Write aims at
 * the file stream and PdfItemText at a string. Write puts out the header and then the objects,
 * noting in m_xref where each began; WriteXref turns those offsets into the cross-reference
 * section, and the trailer and that section's own offset follow, so the order is fixed. WriteItem
 * picks the writer by item kind, and dictionaries and arrays call back into it for nested items.
 * Failures below Write travel as exceptions; Write turns them into its result, the last-error code
 * and m_failure, and abandons the unfinished file.
 */
#include "pdf/writer/PdfWriter.h"

#include "pdf/writer/PdfLibException.h"

#include "pdf/writer/PdfArray.h"
#include "pdf/writer/PdfBooleanObject.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNullObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfRectangle.h"
#include "pdf/writer/PdfStreamObj.h"
#include "pdf/writer/PdfStringObject.h"
#include "pdf/writer/PdfText.h"

#include <charconv>
#include <locale>
#include <sstream>
#include <uuid/uuid.h>
#include <vector>

namespace PDFExport
{
namespace
{
// Two random identifiers as 32 lower-case hexadecimal digits each.
std::string NewFileIdentifier()
{
    // One call gives one identifier. The unparsed form has 36 characters and a closing zero, hence
    // 37; dropping its four hyphens leaves 32 digits, standing for 16 bytes.
    uuid_t uuid;
    uuid_generate_random(uuid);
    char text[37];
    uuid_unparse_lower(uuid, text);
    std::string digits;
    for (const char* p = text; *p; ++p)
        if (*p != '-')
            digits.push_back(*p);
    return digits;
}

bool IsNameDelimiter(unsigned char c)
{
    switch (c)
    {
    case '[':
    case ']':
    case '<':
    case '>':
    case '(':
    case ')':
    case '{':
    case '}':
    case '\\':
    case '/':
    case '#':
    case '%':
        return true;
    default:
        return false;
    }
}
} // namespace

// Copies the digits right-aligned into an 18-character line of zeros: offset 1234 has four digits,
// which go to index 6, and with generation 0 in use the line is "0000001234 00000 n". The range
// test comes first because a longer number would start left of its column.
std::optional<std::string> FormatXrefEntry(uint64_t offset, uint32_t generation, bool inUse)
{
    if (offset > 9999999999ull || generation > 99999u)
        return std::nullopt;
    std::string line(18, '0');
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, offset).ptr;
    std::copy(digits, end, line.begin() + (10 - (end - digits)));
    line[10] = ' ';
    end = std::to_chars(digits, digits + sizeof digits, generation).ptr;
    std::copy(digits, end, line.begin() + 11 + (5 - (end - digits)));
    line[16] = ' ';
    line[17] = inUse ? 'n' : 'f';
    return line;
}

CPdfWriter::CPdfWriter(IPdfObjectDataBase* table) : m_table(table), m_file(&m_buffer), m_out(&m_file)
{
    m_file.imbue(std::locale::classic());
}

CPdfWriter::~CPdfWriter() = default;

// std::to_chars knows no locale, so no digit grouping can enter an offset or object number. The
// largest value has 20 digits and fits.
void CPdfWriter::PutUnsigned(uint64_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    m_out->write(digits, end - digits);
}

int CPdfWriter::Write(const wchar_t* fileName, IProgress* progress)
{
    m_fileName = fileName ? fileName : L"";
    m_failure.clear();
    DWORD error = ERROR_SUCCESS;
    try
    {
        if (!m_table || m_fileName.empty())
            throw CPdfLibException("no file name or no document to write", ERROR_INVALID_PARAMETER);
        const PdfObjectMap& objects = m_table->GetObjects();
        // A file without objects has no catalog for "Root" to name.
        if (objects.empty())
            throw CPdfLibException("the document has no objects", ERROR_INVALID_DATA, m_fileName);
        if (!m_buffer.Open(m_fileName, false))
            throw CPdfLibException("the file cannot be made", m_buffer.GetError(), m_fileName);
        // A stream keeps its failed state, so without clear() one failed save would spoil the
        // next. Old m_xref entries would likewise reach the new cross-reference section with
        // offsets of the former file.
        m_file.clear();
        m_out = &m_file;
        m_xref.clear();

        // Put reports no errors, but a failed write leaves m_file in a failed state that lasts.
        // One test after each object is therefore enough, and the reason can name that object.
        const auto checkStream = [this](const std::string& what)
        {
            if (!m_file.good())
                throw CPdfLibException(what + " cannot be written",
                                       m_buffer.GetError() ? m_buffer.GetError() : ERROR_WRITE_FAULT,
                                       m_fileName);
        };

        WriteHeader();
        checkStream("the header");
        if (progress)
        {
            progress->SetInfoText(L"File writing...", 0);
            progress->SetRange(0, static_cast<int32_t>(objects.size()));
            progress->SetStepSize(1);
            progress->SetPosition(0);
        }
        for (const auto& [id, object] : objects)
        {
            if (progress)
                progress->Step();
            const std::string what = "object " + std::to_string(object.GetNumber());
            uint64_t offset = 0;
            try
            {
                offset = WriteObject(&object);
            }
            catch (const CPdfLibException& failure)
            {
                throw CPdfLibException(what + ": " + failure.what(), failure.GetSystemError(), m_fileName);
            }
            checkStream(what);
            // Recorded after the stream test, so an entry stands for an object whose bytes were
            // accepted. The key is the number alone: a second object with the same number would
            // replace the first one's entry.
            m_xref[object.GetNumber()] = XrefEntry{offset, object.GetGeneration(), 1};
        }
        const uint64_t xref = WriteXref();
        WriteTrailer();
        Put("startxref\n");
        PutUnsigned(xref);
        Put("\n%%EOF");
        checkStream("the cross-reference section");
        // Commit comes after the last stream test, so a file with a failed write does not take the
        // place of the previous one.
        if (!m_buffer.Commit())
            throw CPdfLibException("the file cannot be completed",
                                   m_buffer.GetError() ? m_buffer.GetError() : ERROR_CANTWRITE, m_fileName);
        return 0;
    }
    catch (const CPdfLibException& failure)
    {
        error = failure.GetSystemError() ? failure.GetSystemError() : ERROR_INVALID_DATA;
        m_failure = failure.GetFile().empty() && !m_fileName.empty()
                        ? CPdfLibException::Describe(failure.what(), 0, m_fileName)
                        : failure.what();
    }
    catch (const std::bad_alloc&)
    {
        error = ERROR_NOT_ENOUGH_MEMORY;
        m_failure = CPdfLibException::Describe("the file cannot be written", error, m_fileName);
    }
    catch (const std::exception& failure)
    {
        error = m_buffer.GetError() ? m_buffer.GetError() : ERROR_INVALID_DATA;
        m_failure = CPdfLibException::Describe(std::string("the file cannot be written: ") + failure.what(),
                                               0, m_fileName);
    }
    catch (...)
    {
        // Write must not throw; whatever else failed still names the file.
        error = m_buffer.GetError() ? m_buffer.GetError() : ERROR_INVALID_DATA;
        m_failure = CPdfLibException::Describe("the file cannot be written", error, m_fileName);
    }
    // The handlers above have already read m_buffer's error, before Abort could change it.
    // SetLastError follows the cleanup because system calls made there could overwrite the code.
    m_buffer.Abort();
    m_file.clear();
    SetLastError(error ? error : ERROR_INVALID_DATA);
    return 2;
}

int CPdfWriter::WriteHeader()
{
    Put("%PDF-");
    Put(m_version == 4 ? "1.4" : m_version == 5 ? "1.5" : "1.6");
    Put("\n%\xFF\xFF\xFF\xFF\n");
    return 0;
}

uint64_t CPdfWriter::WriteObject(const CPdfObject* object)
{
    if (!object || !m_out->good())
        return 0;
    // Taken before the first byte, since a cross-reference entry points at the object number. Text
    // made for PdfItemText has no place in a file and gets 0.
    const uint64_t offset = m_out == &m_file ? m_buffer.Tell() : 0;
    PutUnsigned(object->GetNumber());
    Put(" ");
    PutUnsigned(object->GetGeneration());
    Put(" obj\n");
    WriteItem(object->GetItem());
    Put("\nendobj\n");
    return offset;
}

uint64_t CPdfWriter::WriteXref()
{
    const uint64_t offset = m_buffer.Tell();
    Put("xref\n");
    const auto putEntry = [this](uint64_t entryOffset, uint32_t generation, bool inUse)
    {
        const std::optional<std::string> line = FormatXrefEntry(entryOffset, generation, inUse);
        // Ten digits reach 9999999999 bytes; a longer file cannot be described.
        if (!line)
            throw CPdfLibException("the file is too long for its cross-reference section",
                                   ERROR_NOT_SUPPORTED);
        Put(*line);
        // The 18 characters and the line end, stored as CR LF, make the fixed 20 bytes by which
        // readers compute an entry's position.
        Put("\n");
    };

    // One section; each run of consecutive numbers is a subsection, and the free entry of
    // object 0 opens the first one (joined to a run that starts at 1).
    struct Run
    {
        std::map<uint32_t, XrefEntry>::const_iterator begin, end;
        uint32_t start, count;
    };
    std::vector<Run> runs;
    // The map is sorted by number, so one walk finds the runs: objects 1, 2, 3, 7 and 8 give start
    // 1 with count 3 and start 7 with count 2. Each run takes at least its first entry, so the
    // loop advances.
    for (auto it = m_xref.cbegin(); it != m_xref.cend();)
    {
        Run run{it, it, it->first, 0};
        while (run.end != m_xref.end() && run.end->first == run.start + run.count)
        {
            ++run.end;
            ++run.count;
        }
        it = run.end;
        runs.push_back(run);
    }
    // For those objects the first subsection is "0 4", the free entry together with 1 to 3, and "7
    // 2" follows. If the first run starts at 5, "0 1" stands alone and the run gets its own
    // heading.
    const bool joined = !runs.empty() && runs.front().start == 1;
    Put("0 ");
    PutUnsigned(joined ? uint64_t{runs.front().count} + 1 : 1);
    Put("\n");
    putEntry(0, 65535, false);
    for (size_t i = 0; i < runs.size(); ++i)
    {
        if (i > 0 || !joined)
        {
            PutUnsigned(runs[i].start);
            Put(" ");
            PutUnsigned(runs[i].count);
            Put("\n");
        }
        for (auto it = runs[i].begin; it != runs[i].end; ++it)
            putEntry(it->second.offset, it->second.generation, it->second.inUse != 0);
    }
    return offset;
}

int CPdfWriter::WriteTrailer()
{
    Put("trailer\n");
    // "Size" is one more than the highest object number, gaps included: 9 when the highest is 8.
    // The sum is made in double because 4294967295 + 1 would wrap to 0 in 32 bits.
    uint32_t largest = 0;
    if (m_table && !m_table->GetObjects().empty())
        largest = m_table->GetObjects().rbegin()->first.first;
    const CPdfNumericObject size(static_cast<double>(largest) + 1.0);
    m_trailer.SetItem("Size", &size);
    m_trailer.SetItemPtr("Prev", nullptr);
    const CPdfObjectReference root(m_rootNumber, m_rootGeneration);
    m_trailer.SetItem("Root", &root);
    // An "ID" already set has to survive: the file key of an encrypted document is derived from
    // it, and a new one would leave the data unreadable.
    if (!m_trailer.GetItem("ID"))
    {
        auto id = std::make_unique<CPdfArray>();
        id->AddPtr(new CPdfStringObject(1, NewFileIdentifier()));
        id->AddPtr(new CPdfStringObject(1, NewFileIdentifier()));
        m_trailer.SetItemPtr("ID", id.release());
    }
    WriteDictionary(&m_trailer);
    Put("\n");
    return 1;
}

int CPdfWriter::WriteItem(const CPdfItem* item)
{
    if (!item)
        return 0;
    switch (item->GetType())
    {
    case kPdfKindReference:
        return WriteReference(static_cast<const CPdfObjectReference*>(item));
    case kPdfKindDictionary:
        return WriteDictionary(static_cast<const CPdfDictionary*>(item));
    case kPdfKindArray:
        return WriteArray(static_cast<const CPdfArray*>(item));
    case kPdfKindStream:
        return WriteStream(static_cast<const CPdfStreamObj*>(item));
    case kPdfKindBoolean:
        return WriteBoolean(static_cast<const CPdfBooleanObject*>(item));
    case kPdfKindNumeric:
        return WriteNumber(static_cast<const CPdfNumericObject*>(item));
    case kPdfKindString:
        return WriteString(static_cast<const CPdfStringObject*>(item));
    case kPdfKindName:
        return WriteName(static_cast<const CPdfNamedObject*>(item));
    case kPdfKindNull:
        return WriteNull(static_cast<const CPdfNullObject*>(item));
    case kPdfKindRectangle:
        return WriteRectangle(static_cast<const CPdfRectangle*>(item));
    default:
        // Indirect objects are written by WriteObject, never inside another item.
        return 1;
    }
}

int CPdfWriter::WriteReference(const CPdfObjectReference* item)
{
    if (!item)
        return 0;
    PutUnsigned(item->m_number);
    Put(" ");
    PutUnsigned(item->m_generation);
    Put(" R");
    return 1;
}

int CPdfWriter::WriteDictionary(const CPdfDictionary* item)
{
    if (!item)
        return 0;
    Put("<<");
    for (const auto& [key, value] : *item)
    {
        const CPdfNamedObject name(key);
        WriteName(&name);
        Put(" ");
        WriteItem(value.get());
        Put("\n");
    }
    Put(">>");
    return 1;
}

int CPdfWriter::WriteArray(const CPdfArray* item)
{
    if (!item)
        return 0;
    Put("[");
    for (size_t i = 0; i < item->GetCount(); ++i)
    {
        WriteItem(item->GetAt(i));
        Put(" ");
    }
    Put("]");
    return 1;
}

int CPdfWriter::WriteRectangle(const CPdfRectangle* item)
{
    if (!item)
        return 0;
    Put("[");
    for (size_t i = 0; i < 4; ++i)
    {
        WriteItem(item->GetAt(i));
        Put(" ");
    }
    Put("]");
    return 1;
}

int CPdfWriter::WriteStream(const CPdfStreamObj* item)
{
    if (!item)
        return 0;
    // Without a dictionary there is no "Length", and no reader could find the data's end.
    if (!item->GetDictionary())
        throw CPdfLibException("a stream without dictionary");
    WriteDictionary(item->GetDictionary());
    Put("\nstream\n");
    const bool toFile = m_out == &m_file;
    // Outside binary mode m_buffer stores a line feed as CR LF, which would alter the data and
    // make them longer than "Length" says. The mode ends before "endstream", whose preceding line
    // end is not part of the data.
    if (toFile)
        m_buffer.SetBinary(true);
    Put(item->Buffer());
    if (toFile)
        m_buffer.SetBinary(false);
    Put("\nendstream");
    return 1;
}

int CPdfWriter::WriteBoolean(const CPdfBooleanObject* item)
{
    if (!item)
        return 0;
    Put(item->GetValue() ? "true" : "false");
    return 1;
}

int CPdfWriter::WriteNumber(const CPdfNumericObject* item)
{
    if (!item)
        return 0;
    Put(FormatPdfNumber(item->GetValue()));
    return 1;
}

// The hexadecimal form gets no conversion here, so its text must already consist of hexadecimal
// digits, as that of NewFileIdentifier does.
int CPdfWriter::WriteString(const CPdfStringObject* item)
{
    if (!item)
        return 0;
    std::string text;
    text.reserve(item->GetText().size() + 2);
    text.push_back(item->IsHexadecimal() ? '<' : '(');
    for (const char c : item->GetText())
    {
        switch (c)
        {
        case '\\':
        case '(':
        case ')':
            text.push_back('\\');
            text.push_back(c);
            break;
        // A bare line feed would be stored as CR LF, and readers take a bare carriage return for a
        // line feed; the escapes preserve both bytes.
        case '\n':
            text.append("\\n");
            break;
        case '\r':
            text.append("\\r");
            break;
        default:
            text.push_back(c);
        }
    }
    text.push_back(item->IsHexadecimal() ? '>' : ')');
    Put(text);
    return 1;
}

int CPdfWriter::WriteName(const CPdfNamedObject* item)
{
    if (!item)
        return 0;
    static const char kHex[] = "0123456789ABCDEF";
    std::string text("/");
    for (const char c : item->Name())
    {
        // Unsigned, because a char above 127 may be negative and byte >> 4 would then index
        // outside kHex. "A B" becomes "/A#20B" and "A/B" becomes "/A#2FB".
        const unsigned char byte = static_cast<unsigned char>(c);
        // "!" is written as #21 too, the form files of this writer have always had.
        if (byte >= 0x22 && byte <= 0x7E && !IsNameDelimiter(byte))
            text.push_back(c);
        else
        {
            text.push_back('#');
            text.push_back(kHex[byte >> 4]);
            text.push_back(kHex[byte & 0x0F]);
        }
    }
    Put(text);
    return 1;
}

int CPdfWriter::WriteNull(const CPdfNullObject* item)
{
    if (!item)
        return 0;
    Put("null");
    return 1;
}

// Reuses the item writers by pointing m_out at a string; they need no table, so the writer gets
// none. A null item gives an empty text. A stream without dictionary throws to the caller, since
// the handlers are in Write.
std::string PdfItemText(const CPdfItem* item)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    CPdfWriter writer(nullptr);
    writer.m_out = &text;
    if (item && item->GetType() == kPdfKindObject)
        writer.WriteObject(static_cast<const CPdfObject*>(item));
    else
        writer.WriteItem(item);
    return text.str();
}
} // namespace PDFExport
