/*
 * Holds a stream's bytes and dictionary and takes them from raw to encoded to encrypted.
 * AppendData fills the buffer, EncodeData runs the filters and Encrypt comes last, because
 * EncodeData accepts only state 0 while Encrypt takes raw or encoded data. EncodeData does not
 * touch "Length", so UpdateLength has to run after it; Encrypt calls it itself.
 */
#include "pdf/writer/PdfStreamObj.h"

#include "pdf/writer/PdfLibException.h"

#include "pdf/writer/PdfFilterChain.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/SecurityHandler.h"

namespace PDFExport
{
int CPdfStreamBaseExp::AppendData(std::string_view bytes)
{
    if (m_encoded != 0)
        throw CPdfLibException("data added to an encoded stream");
    m_data.append(bytes);
    return 1;
}

void CPdfStreamBaseExp::CopyData(const CPdfStreamBaseExp& other)
{
    if (&other == this)
        return;
    // Written straight to the members, since AppendData would throw once the encoded state is
    // taken over. Bytes already here stay in front.
    m_encoded = other.m_encoded;
    m_data.append(other.m_data);
}

CPdfStreamObj::CPdfStreamObj() : CPdfStreamObj(new CPdfDictionary) {}

CPdfStreamObj::CPdfStreamObj(CPdfDictionary* dictionary) : CPdfItem(kPdfKindStream), m_dictionary(dictionary)
{
}

CPdfStreamObj::CPdfStreamObj(const CPdfStreamObj& other)
    : CPdfItem(other), CPdfStreamBaseExp(), IPdfEncryptExp(),
      m_dictionary(other.m_dictionary ? new CPdfDictionary(*other.m_dictionary) : nullptr)
{
    // The base part starts empty, so the copy ends up with exactly the other's bytes.
    CopyData(other);
}

int CPdfStreamObj::Encrypt(CSecurityHandler* handler, const PdfObjectId* id)
{
    if (m_encoded == 2 || !m_dictionary)
        return 0;
    try
    {
        // Works on a copy, so a handler that fails here leaves data and state as they were.
        std::string data = m_data;
        if (!EncryptItemBytes(handler, id, kPdfKindStream, data))
            return 0;
        m_data.swap(data);
        m_encoded = 2;
        // Reads the size of m_data, so it must follow the swap.
        UpdateLength();
        return m_dictionary->Encrypt(handler, id);
    }
    catch (...)
    {
        return 0;
    }
}

size_t CPdfStreamObj::GetSize() const
{
    return 356 + m_data.size() + (m_dictionary ? m_dictionary->GetSize() : 0);
}

int CPdfStreamObj::UpdateLength()
{
    if (!m_dictionary)
        return 0;
    const CPdfNumericObject length(static_cast<double>(m_data.size()));
    return m_dictionary->SetItem("Length", &length);
}

void CPdfStreamObj::Reset()
{
    m_encoded = 0;
    m_data.clear();
    if (m_dictionary)
    {
        m_dictionary->SetItemPtr("Filter", nullptr);
        m_dictionary->SetItemPtr("DecodeParms", nullptr);
    }
}

int CPdfStreamObj::EncodeData(const int* quality)
{
    if (m_data.empty() || m_encoded != 0 || !m_dictionary)
        return 0;
    try
    {
        // A copy, so the "quality" entry set below stays out of the stream's own dictionary.
        CPdfDictionary parameters(*m_dictionary);
        if (quality)
        {
            const CPdfNumericObject value(*quality);
            if (!parameters.SetItem("quality", &value))
                return 0;
        }
        std::string output;
        CPdfDictionary applied;
        if (EncodeFilterChain(parameters, m_encoded, m_data, output, &applied) != 1)
            return 0;
        // Copies first, so that nothing has changed when one of them fails.
        const CPdfItem* filter = applied.GetItem("Filter");
        // "DecodeParms" is looked up after this call, which may change that entry; a pointer taken
        // earlier might no longer hold.
        DropEmptyDecodeParms(applied);
        const CPdfItem* parms = applied.GetItem("DecodeParms");
        std::unique_ptr<CPdfItem> filterCopy(filter ? filter->Clone() : nullptr);
        std::unique_ptr<CPdfItem> parmsCopy(parms ? parms->Clone() : nullptr);
        if (!m_dictionary->SetItemPtr("Filter", filterCopy.release()) ||
            !m_dictionary->SetItemPtr("DecodeParms", parmsCopy.release()))
            return 0;
        m_data.swap(output);
        m_encoded = 1;
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}
} // namespace PDFExport
