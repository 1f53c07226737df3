/*
 * Builds tiling patterns and turns them into references to a document object. Copies of a pattern
 * share one cell through a shared_ptr, so content, encoding and the move into a document made
 * through one copy show in the others. Content has to be appended before Encode, because an
 * encoded stream takes no more data. The number helpers read and update entries of the pattern
 * dictionary.
 */
#include "pdf/writer/PdfPattern.h"

#include "pdf/writer/PdfLibException.h"

#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfWriter.h"

namespace PDFExport
{
void SetNumberKey(CPdfDictionary& dictionary, std::string_view key, double value)
{
    // Changes the existing item in place, so pointers to it stay valid.
    if (CPdfNumericObject* number = PdfItemAsNumeric(dictionary.GetItem(key)))
    {
        number->SetValue(value);
        return;
    }
    if (!dictionary.GetItem(key))
        dictionary.SetItemPtr(key, new CPdfNumericObject(value));
}

double GetNumberKey(const CPdfDictionary& dictionary, std::string_view key)
{
    const CPdfNumericObject* number = PdfItemAsNumeric(dictionary.GetItem(key));
    return number ? number->GetValue() : 0.0;
}

void CPdfPatternBase::WriteKeys()
{
    if (CPdfDictionary* dictionary = GetDictionary())
        dictionary->SetItemPtr("Type", new CPdfNamedObject("Pattern"));
}

CPdfTilingPattern::CPdfTilingPattern(CPdfStreamObj* stream) : m_cell(std::make_shared<Cell>())
{
    m_cell->owned.reset(stream);
    m_cell->stream = stream;
}

CPdfStreamObj* CPdfTilingPattern::GetStream() const
{
    return m_cell->stream;
}

CPdfDictionary* CPdfTilingPattern::GetDictionary() const
{
    return m_cell->stream ? m_cell->stream->GetDictionary() : nullptr;
}

CPdfItem* CPdfTilingPattern::MakeReference(IPdfObjectDataBase* table)
{
    if (!table || !m_cell->stream)
        return nullptr;
    // The first call moves the stream into a new object of table; the plain stream pointer stays
    // usable while that object lives. Later calls from any clone reuse the object, so they need
    // the same table.
    if (!m_cell->object)
    {
        CPdfObject* object = table->AddObject();
        object->SetItem(m_cell->owned.release());
        m_cell->object = object;
    }
    return table->MakeReference(*m_cell->object).Clone();
}

bool CPdfTilingPattern::IsSameAs(const CPdfPatternBase& other) const
{
    if (other.GetPatternType() != GetPatternType())
        return false;
    const CPdfDictionary* mine = GetDictionary();
    const CPdfDictionary* theirs = other.GetDictionary();
    if (!mine || !theirs)
        return !mine && !theirs;
    // Missing numbers read as 0.0, so two absent entries match; the text of the whole dictionaries
    // then has to agree too.
    return GetNumberKey(*mine, "PaintType") == GetNumberKey(*theirs, "PaintType") &&
           GetNumberKey(*mine, "TilingType") == GetNumberKey(*theirs, "TilingType") &&
           PdfItemText(mine) == PdfItemText(theirs);
}

void CPdfTilingPattern::WriteKeys()
{
    CPdfDictionary* dictionary = GetDictionary();
    if (!dictionary)
        return;
    CPdfPatternBase::WriteKeys();
    // Turns an earlier number such as 2 into 1, but leaves a value that is not a number.
    SetNumberKey(*dictionary, "PatternType", 1);
}

int CPdfTilingPattern::Encode()
{
    return m_cell->stream ? m_cell->stream->EncodeData(nullptr) : 0;
}

int CPdfTilingPattern::IsEncoded() const
{
    return m_cell->stream ? m_cell->stream->IsEncoded() : 0;
}

int CPdfTilingPattern::AppendContent(std::string_view text)
{
    if (!m_cell->stream)
        throw CPdfLibException("the pattern has no content stream");
    return m_cell->stream->AppendData(text);
}

CPdfTilingPattern* MakeTilingPattern(bool withStream, CPdfDictionary* dictionary)
{
    // Owned from the start, so the dictionary is freed when no stream is wanted.
    std::unique_ptr<CPdfDictionary> given(dictionary);
    if (!withStream)
        return new CPdfTilingPattern(nullptr);
    auto* pattern = new CPdfTilingPattern(new CPdfStreamObj(given ? given.release() : new CPdfDictionary));
    pattern->WriteKeys();
    return pattern;
}
} // namespace PDFExport
