// A stream item: an owned stream dictionary and the data of its base CPdfStreamBaseExp.
// The writer puts the data into the file byte for byte; "Length" is whatever UpdateLength
// stored last.
#pragma once

#include "pdf/writer/PdfDictionary.h"
#include "pdf/writer/PdfItem.h"
#include "pdf/writer/PdfStreamBaseExp.h"

#include <memory>

namespace PDFExport
{
class CPdfStreamObj : public CPdfItem, public CPdfStreamBaseExp, public IPdfEncryptExp
{
public:
    // An empty dictionary, no data, state 0.
    CPdfStreamObj();
    // Takes ownership of dictionary (null: a stream without a dictionary, which the
    // writer refuses).
    explicit CPdfStreamObj(CPdfDictionary* dictionary);
    CPdfStreamObj(const CPdfStreamObj& other);
    CPdfStreamObj& operator=(const CPdfStreamObj&) = delete;

    CPdfItem* Clone() const override { return new CPdfStreamObj(*this); }
    // Replaces the data by their encrypted form for the object id (state 2, "Length"
    // updated), then encrypts the dictionary's strings. Fails (0) without a handler, for a
    // stream already encrypted and when the handler fails, rather than leave data in the
    // clear.
    int Encrypt(CSecurityHandler* handler, const PdfObjectId* id) override;
    size_t GetSize() const override;

    // "Length" = the current data length. 1, or 0 without a dictionary.
    int UpdateLength() override;

    // Back to raw: no data, state 0, no "Filter" and no "DecodeParms".
    virtual void Reset();
    // Encodes the data with the filters named by the dictionary ("Filter", "DecodeParms";
    // EncodeFilterChain). quality (may be null) is handed to the JPEG and JPEG 2000
    // encoders. Afterwards the dictionary names exactly the filters the data went through,
    // in the order a reader undoes them; filters without an encoder, or whose encoder
    // failed, are gone from it (both entries are, when no filter worked).
    // 1 when the data are final (state 1); 0 when there was nothing to do (empty data, a
    // stream not raw, no usable "Filter") or the chain failed, with nothing changed.
    virtual int EncodeData(const int* quality);

    CPdfDictionary* GetDictionary() { return m_dictionary.get(); }
    const CPdfDictionary* GetDictionary() const { return m_dictionary.get(); }
    // Deletes the old dictionary and takes ownership of the new one.
    void SetDictionary(CPdfDictionary* dictionary) { m_dictionary.reset(dictionary); }

private:
    std::unique_ptr<CPdfDictionary> m_dictionary;
};
} // namespace PDFExport
