// The document exporter: the one object through which a caller builds and saves a PDF
// document. It owns the whole document in memory (object table and number pool, catalog,
// page tree, the one Resources dictionary that every page shares with its resource object,
// the images, the fonts, its own copy of the export options) and frees all of it when it
// is destroyed. Page, image and font handles it hands out stay valid until then.
//
// Use: construct, SetOptions once, add pages, images and fonts and draw, then Save once.
// Save prepares the document (file version, pattern resources, fonts, stream compression,
// the Info dictionary, encryption) and writes the file atomically: 0 when the file was
// written; 2 when any step failed, in which case no file is written and an existing file
// is left as it was (GetLastError() gives the code, GetFailureReason() the reason in words:
// which file, which step or object, what the system said).
// Failures never leave the exporter as exceptions: null, 0, an empty name or 2 answer.
// Threads: one thread from construction to destruction; the progress sink is called on it.
#pragma once

#include "pdf/writer/PdfDocPage.h"
#include "pdf/writer/PdfExportOptions.h"
#include "pdf/writer/PdfImageExp.h"
#include "pdf/writer/PdfObjectTable.h"
#include "pdf/writer/PdfPageResource.h"
#include "pdf/writer/PdfWriter.h"
#include "pdf/writer/Progress.h"
#include "pdf/writer/TextFont.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CxImage;

namespace PDFExport
{
class IPdfFontExport
{
public:
    virtual ~IPdfFontExport() = default;
    // Makes the PDF font of info for the request and returns its resource name ("F" and a
    // number), or an empty string when no font could be made.
    virtual std::string AddFont(CPdfFontInfo* info, const LOGFONTW* request) = 0;
};

class CPdfExportBase : public CPdfWriter, public IPdfFontExport
{
public:
    // table (not owned) is the document's object table.
    explicit CPdfExportBase(IPdfObjectDataBase* table);
    ~CPdfExportBase() override;

    // Runs Save.
    int Write(const wchar_t* fileName, IProgress* progress) override;
    virtual int Save(const wchar_t* path, IProgress* progress);

    // Copies options; turns a watermark picture into an image XObject of the document
    // that no page draws; sets the file version (PDF 1.6 for AES encryption, else 1.4).
    // Returns the encryption setting when it is not 1, else the encryption method.
    int SetOptions(const CPdfExportOptions& options);
    CPdfExportOptions* GetOptions() { return &m_options; }

    // A new page under node (the root when null); null on failure.
    CPdfDocPageExp* AddPage(CPdfDocPagesCollExp* node = nullptr);
    int SetPaperSize(int code, CPdfDocPageBase* node = nullptr);
    int SetOrientation(int orientation, CPdfDocPageBase* node = nullptr);

    // Turns picture into an image XObject. Without existing: a new object, named in the
    // Resources dictionary ("Img" and a number) and owned by the exporter. With existing
    // (its stream reset first): built into that object, not named, owned by the caller.
    // The picture may be changed (gray and one-bit images are converted in place). Null
    // when the picture cannot become an image; GetFailureReason then says why when the
    // picture's pixels could not be read.
    CPdfImageExp* AddImage(CxImage* picture, CPdfObject* existing = nullptr);

    std::string AddFont(CPdfFontInfo* info, const LOGFONTW* request) override;
    // The font stored under name, or null.
    ITextFont* FindFont(const char* name) const;
    // The characters of the text drawn so far that no installed font could draw (each
    // shown as its font's missing-glyph box), in code point order.
    std::set<uint32_t> GetCharsWithoutFont() const;

    // The indirect object at the end of a chain of references; null on failure.
    CPdfObject* ResolveObject(const CPdfItem* reference);

    // The steps of Save, in their order.
    void UpdateVersion();
    int PreparePatterns();
    int PrepareFonts(IProgress* progress);
    int CompressStreams(IProgress* progress);
    int MakeInfoDictionary();
    // Encrypts every string and stream of the object table with the standard security
    // handler when the options ask for it (methods 1 and 2: RC4 with 40 or 128 bits as the
    // method allows, 4: AES-128), under a fresh random file identifier; without an owner
    // password a random one is made and stored in the options, so the permissions hold.
    // Then adds the Encrypt dictionary and "ID". 1 when done or not asked for; 0 with the
    // last error set when a setting is inconsistent or a step failed (objects may then be
    // partly encrypted: the document cannot be saved any more).
    int Encrypt(IProgress* progress);
    // "ID" of the trailer (twice the identifier's hexadecimal digits) and the Encrypt
    // dictionary as a new indirect object, referred to by the trailer. 1, or 0 on failure.
    int MakeEncryptDictionary(const std::string& fileId, int method, int revision, int keyLength,
                              int32_t permissions, const uint8_t owner[32], const uint8_t user[32]);
    // The options' stream filter applied to stream (not yet encoded); 0 when the filter is
    // malformed, with the stream unchanged.
    int ApplyStreamFilter(CPdfStreamObj* stream);

    CPdfDocCatalog& GetCatalog() { return m_catalog; }
    CPdfDocPagesCollExp* GetRoot() const { return m_root.get(); }
    CPdfObject* GetResourcesObject() const { return m_resourcesObject; }
    CPdfPageResource* GetPageResource() const { return m_resource.get(); }
    CPdfImageExp* GetWatermarkImage() const { return m_watermark; }
    const std::vector<std::unique_ptr<CPdfImageExp>>& GetImages() const { return m_images; }
    IPdfObjectDataBase* GetTable() const { return m_table; }

protected:
    void CreatePageTree();
    void CreateResources();
    void PrepareWatermark();

    CPdfDocCatalog m_catalog;
    std::unique_ptr<CPdfDocPagesCollExp> m_root;
    CPdfObject* m_resourcesObject = nullptr;
    std::unique_ptr<CPdfPageResource> m_resource;
    CPdfImageExp* m_watermark = nullptr;
    std::vector<std::unique_ptr<CPdfImageExp>> m_images;
    CPdfExportOptions m_options;
    // Resource name to font; every font ever added stays owned in m_ownedFonts, so a page
    // never holds a deleted font.
    std::map<std::string, ITextFont*, std::less<>> m_fonts;
    std::vector<std::unique_ptr<ITextFont>> m_ownedFonts;
};

class CPdfExport : public IPdfObjectDataBase, public CPdfExportBase
{
public:
    // Takes ownership of pool (null: a pool of the range 1 to 99999). createTree 1 makes the
    // root Pages node, the Catalog and the Resources object (numbered in that order) with
    // an A4 portrait default paper; any other value leaves the document empty.
    explicit CPdfExport(PdfObjectNumberPool* pool = nullptr, int createTree = 1);
    ~CPdfExport() override;

    CPdfObject* AddObject() override { return m_objects.AddObject(); }
    CPdfObject* AddObjectCopy(const CPdfObject& object) override { return m_objects.AddObjectCopy(object); }
    CPdfObject* GetObject(const PdfObjectId& id) override { return m_objects.GetObject(id); }
    CPdfObject* GetObject(uint32_t number, uint32_t generation) override
    {
        return m_objects.GetObject(number, generation);
    }
    CPdfItem* Resolve(CPdfItem* item) override { return m_objects.Resolve(item); }
    CPdfObjectReference MakeReference(const CPdfObject& object) const override
    {
        return m_objects.MakeReference(object);
    }
    const PdfObjectMap& GetObjects() const override { return m_objects.GetObjects(); }
    PdfObjectMap& GetObjects() override { return m_objects.GetObjects(); }

private:
    CPdfObjectTable m_objects;
};
} // namespace PDFExport
