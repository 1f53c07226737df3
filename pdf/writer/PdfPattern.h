// Patterns behind the Pattern colour space. A tiling pattern may carry a pattern stream
// (its cell content and dictionary); clones share that stream. The stream belongs to the
// pattern until MakeReference adds it to a document, then to the document's object table;
// every clone refers to the same object afterwards.
#pragma once

#include "pdf/writer/PdfObjectDataBase.h"
#include "pdf/writer/PdfStreamObj.h"

#include <memory>
#include <string_view>

namespace PDFExport
{
class CPdfPatternBase
{
public:
    virtual ~CPdfPatternBase() = default;
    virtual CPdfPatternBase* Clone() const = 0;
    // A new reference to the pattern's object, adding it to table first; null without a
    // stream or a table.
    virtual CPdfItem* MakeReference(IPdfObjectDataBase* table) = 0;
    virtual CPdfDictionary* GetDictionary() const = 0;
    virtual bool IsSameAs(const CPdfPatternBase& other) const = 0;
    // "Type" /Pattern in the pattern dictionary (nothing without one).
    virtual void WriteKeys();
    // 1 tiling, 2 shading.
    virtual int GetPatternType() const = 0;
};

class CPdfTilingPattern : public CPdfPatternBase, public IPdfEncodersExp
{
public:
    // Takes ownership of stream (may be null: a pattern without a cell).
    explicit CPdfTilingPattern(CPdfStreamObj* stream);

    CPdfPatternBase* Clone() const override { return new CPdfTilingPattern(*this); }
    CPdfItem* MakeReference(IPdfObjectDataBase* table) override;
    CPdfDictionary* GetDictionary() const override;
    // Same type; with streams on both sides equal "PaintType" and "TilingType" and equal
    // dictionaries; a pattern with a stream never equals one without.
    bool IsSameAs(const CPdfPatternBase& other) const override;
    // With a stream: "Type" /Pattern and "PatternType" 1.
    void WriteKeys() override;
    int GetPatternType() const override { return 1; }

    // The pattern stream, encoded without a quality; 0 without a stream.
    int Encode() override;
    int IsEncoded() const override;
    // Appends to the cell content; throws CPdfLibException once it is encoded or without a
    // stream.
    int AppendContent(std::string_view text);
    int Reserved() const { return 0; }

    CPdfStreamObj* GetStream() const;

private:
    struct Cell
    {
        std::unique_ptr<CPdfStreamObj> owned;
        CPdfStreamObj* stream = nullptr;
        CPdfObject* object = nullptr;
    };
    std::shared_ptr<Cell> m_cell;
};

// A new tiling pattern; with withStream, its stream's dictionary is dictionary (taken over)
// or a new empty one, and WriteKeys has run.
CPdfTilingPattern* MakeTilingPattern(bool withStream, CPdfDictionary* dictionary);

// Stores the number under key, replacing an earlier number; any other value under key stays.
void SetNumberKey(CPdfDictionary& dictionary, std::string_view key, double value);
// The number under key, 0.0 when absent or not a number.
double GetNumberKey(const CPdfDictionary& dictionary, std::string_view key);
} // namespace PDFExport
