// The file writer: turns the object table of a finished document into a PDF file, with
// header, every indirect object in number order, one cross-reference section, the
// trailer, "startxref" and "%%EOF".
//
// Bytes: line ends outside stream data are CR LF, stream data are stored byte for byte,
// offsets count the bytes as stored and are 64-bit. Object numbers with gaps give one
// cross-reference section with a subsection per run of consecutive numbers.
// The file is replaced atomically: a failed Write keeps the previous file as it was and
// leaves no temporary file behind; the failure is the result 2, GetLastError() gives
// the Win32 code and GetFailureReason() the reason in words (which file, which object,
// what the system said). Nothing is shown or logged.
// Threads: one writer, one thread; the progress sink is called on that thread.
#pragma once

#include "pdf/writer/PdfDictionary.h"
#include "pdf/writer/PdfFilebufExp.h"
#include "pdf/writer/PdfObjectDataBase.h"
#include "pdf/writer/Progress.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace PDFExport
{
class CPdfArray;
class CPdfBooleanObject;
class CPdfNamedObject;
class CPdfNullObject;
class CPdfNumericObject;
class CPdfRectangle;
class CPdfStreamObj;
class CPdfStringObject;

class CPdfWriter
{
public:
    struct XrefEntry
    {
        uint64_t offset = 0;
        uint32_t generation = 0;
        int inUse = 1;
    };

    // table is not owned and must outlive the writer.
    explicit CPdfWriter(IPdfObjectDataBase* table);
    CPdfWriter(const CPdfWriter&) = delete;
    CPdfWriter& operator=(const CPdfWriter&) = delete;
    virtual ~CPdfWriter();

    // Writes the whole file: 0 on success, 2 on any failure (no table or an empty one,
    // the file cannot be made, a write fails, an item cannot be written).
    virtual int Write(const wchar_t* fileName, IProgress* progress);

    // The catalog, referred to by the trailer's "Root".
    void SetRoot(uint32_t number, uint32_t generation)
    {
        m_rootNumber = number;
        m_rootGeneration = generation;
    }
    uint32_t GetRootNumber() const { return m_rootNumber; }
    uint32_t GetRootGeneration() const { return m_rootGeneration; }
    // Minor version of the header: 4 gives PDF-1.4, 5 PDF-1.5, anything else PDF-1.6.
    int GetVersion() const { return m_version; }
    void SetVersion(int version) { m_version = version; }
    // Entries added before Write ("Info", "Encrypt", a fixed "ID") are written with the
    // ones Write sets ("Size", "Root", a fresh "ID" when there is none). They stay after a
    // save, so a second save keeps the identifier.
    CPdfDictionary& GetTrailer() { return m_trailer; }
    const std::wstring& GetFileName() const { return m_fileName; }
    // Why the last Write failed (UTF-8); empty after a successful one.
    const std::string& GetFailureReason() const { return m_failure; }

    // Parts of the file, written to the output stream. Each item writer returns 0 for a
    // null item (writing nothing) and 1 otherwise; an item that cannot be written (a
    // stream without dictionary) throws CPdfLibException.
    int WriteHeader();
    // Offset of the object's first byte; 0 for a null object or a failed stream.
    uint64_t WriteObject(const CPdfObject* object);
    // Writes the cross-reference section of the recorded entries; returns its offset.
    uint64_t WriteXref();
    int WriteTrailer();

    int WriteItem(const CPdfItem* item);
    int WriteReference(const CPdfObjectReference* item);
    int WriteDictionary(const CPdfDictionary* item);
    int WriteArray(const CPdfArray* item);
    int WriteStream(const CPdfStreamObj* item);
    int WriteBoolean(const CPdfBooleanObject* item);
    int WriteNumber(const CPdfNumericObject* item);
    int WriteString(const CPdfStringObject* item);
    int WriteName(const CPdfNamedObject* item);
    int WriteNull(const CPdfNullObject* item);
    int WriteRectangle(const CPdfRectangle* item);

    const std::map<uint32_t, XrefEntry>& GetXref() const { return m_xref; }

protected:
    IPdfObjectDataBase* m_table;
    std::wstring m_fileName;
    std::string m_failure;
    CPdfFilebufExp m_buffer;
    std::ostream m_file;
    uint32_t m_rootNumber = 0;
    uint32_t m_rootGeneration = 0;
    std::map<uint32_t, XrefEntry> m_xref;
    int m_version = 4;
    CPdfDictionary m_trailer;

private:
    friend std::string PdfItemText(const CPdfItem* item);
    void Put(std::string_view text) { m_out->write(text.data(), static_cast<std::streamsize>(text.size())); }
    void PutUnsigned(uint64_t value);

    // Where the item writers write: the file, or a string for PdfItemText.
    std::ostream* m_out;
};

// The text the writer produces for item, with LF line ends (the file stores them as CR LF)
// and stream data as they are.
std::string PdfItemText(const CPdfItem* item);

// One cross-reference entry without its line end: ten offset digits, five generation
// digits, "n" or "f". Nothing when the offset or generation does not fit its digits.
std::optional<std::string> FormatXrefEntry(uint64_t offset, uint32_t generation, bool inUse);
} // namespace PDFExport
