// Test doubles for documents: a progress sink that records its calls, and a font with its
// factory that stands in for the font library.
#pragma once

#include "pdf/writer/PdfExport.h"
#include "pdf/writer/PdfNamedObject.h"
#include "pdf/writer/Progress.h"
#include "pdf/writer/TextFont.h"

#include <set>
#include <string>
#include <vector>
#include <zlib.h>

namespace PdfTestSupport
{
// The bytes a zlib stream holds (up to 32 MiB), or a text that says it is none.
inline std::string InflateZlib(const std::string& data)
{
    std::string out(size_t{32} << 20, '\0');
    uLongf size = out.size();
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                   data.size()) != Z_OK)
        return "(not a zlib stream)";
    out.resize(size);
    return out;
}

class RecordingProgress : public PDFExport::IProgress
{
public:
    std::vector<std::string> calls;

    int SetInfoText(const std::wstring& text, int32_t reserved) override
    {
        calls.push_back("SetInfoText " + std::string(text.begin(), text.end()) + " " +
                        std::to_string(reserved));
        return 0;
    }
    int SetRange(int32_t minimum, int32_t maximum) override
    {
        calls.push_back("SetRange " + std::to_string(minimum) + " " + std::to_string(maximum));
        return 0;
    }
    int SetStepSize(int32_t step) override
    {
        calls.push_back("SetStepSize " + std::to_string(step));
        return 0;
    }
    int SetPosition(int32_t position) override
    {
        calls.push_back("SetPosition " + std::to_string(position));
        return 0;
    }
    int Step() override
    {
        calls.push_back("Step");
        return 0;
    }
    int GetState() override
    {
        calls.push_back("GetState");
        return 0;
    }
    void Finish(int32_t result, int32_t reserved) override
    {
        calls.push_back("Finish " + std::to_string(result) + " " + std::to_string(reserved));
    }
};

// The phase header followed by count steps.
inline std::vector<std::string> Phase(const std::string& text, int count)
{
    std::vector<std::string> calls{"SetInfoText " + text + " 0", "SetRange 0 " + std::to_string(count),
                                   "SetStepSize 1", "SetPosition 0"};
    calls.insert(calls.end(), static_cast<size_t>(count), "Step");
    return calls;
}

// A font with one-byte codes (simple) or two-byte codes (composite). Codes of a simple
// font are the character itself up to 255; anything above cannot be encoded. A composite
// font's code is the character itself.
class FakeFont : public PDFExport::ITextFont
{
public:
    PDFExport::CPdfDictionary* dictionary = nullptr;
    bool simple = true;
    std::set<uint32_t> used;
    std::vector<std::string>* log = nullptr;
    std::string name;
    int writeResult = 1;

    int IsStandardFont() const override { return simple; }
    int IsSimpleTrueType() const override { return 0; }
    PDFExport::CPdfItem* GetDictItem(std::string_view key) override
    {
        return dictionary ? dictionary->GetItem(key) : nullptr;
    }
    int AddUsedChar(uint32_t ch, int32_t* code, int) override
    {
        if (code && simple && ch > 255)
            return 0;
        used.insert(ch);
        if (code)
            *code = static_cast<int32_t>(ch);
        return 1;
    }
    // Glyph g is the character 'A' + g; glyph 99 has no character.
    bool GetCodeOfGlyph(uint32_t glyph, uint32_t& code) override
    {
        if (glyph == 99)
            return false;
        code = 'A' + glyph;
        return true;
    }
    int WriteFontResources(PDFExport::IPdfObjectDataBase*, const PDFExport::IPdfExportOptions*) override
    {
        if (log)
            log->push_back("write " + name);
        return writeResult;
    }
};

struct FakeFontSettings
{
    bool simple = true;
    std::vector<std::string>* log = nullptr;
    int writeResult = 1;
    std::vector<FakeFont*> made;
};

inline FakeFontSettings& FakeFonts()
{
    static FakeFontSettings settings;
    return settings;
}

inline std::string MakeFakeFont(PDFExport::CPdfPageResource& resources, PDFExport::ITextFont*& font,
                                PDFExport::CPdfFontInfo*, const LOGFONTW*)
{
    using namespace PDFExport;
    IPdfObjectDataBase* table = resources.GetTable();
    CPdfObject* object = table->AddObject();
    auto* dictionary = new CPdfDictionary;
    dictionary->SetItemPtr("Type", new CPdfNamedObject("Font"));
    dictionary->SetItemPtr("Subtype", new CPdfNamedObject("Type1"));
    dictionary->SetItemPtr("BaseFont", new CPdfNamedObject("Helvetica"));
    object->SetItem(dictionary);
    const std::string name = resources.AddDocumentFont(table->MakeReference(*object));
    dictionary->SetItemPtr("Name", new CPdfNamedObject(name));
    auto* made = new FakeFont;
    made->dictionary = dictionary;
    made->simple = FakeFonts().simple;
    made->log = FakeFonts().log;
    made->writeResult = FakeFonts().writeResult;
    made->name = name;
    FakeFonts().made.push_back(made);
    font = made;
    return name;
}

// Installs the fake factory for the lifetime of a test.
class FakeFontScope
{
public:
    FakeFontScope()
    {
        FakeFonts() = FakeFontSettings{};
        PDFExport::SetPdfFontFactory(&MakeFakeFont);
    }
    ~FakeFontScope() { PDFExport::SetPdfFontFactory(nullptr); }
};
} // namespace PdfTestSupport
