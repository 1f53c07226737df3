// All settings of one PDF export, with their defaults. Plain data plus four owned filter
// dictionaries; copies are deep. The key length and encryption method keep each other
// consistent (see IPdfExportOptions.h); the rest of the encryption settings are checked
// when the file is encrypted.
// Threads: a value object, used by one thread at a time.
#pragma once

#include "pdf/writer/IPdfExportOptions.h"
#include "platform/cximage/CxImage.h"

#include <memory>

namespace PDFExport
{
// The one-line number setters store their argument unchecked and return it. A new field needs a
// default here and a line in operator=, which the copy constructor uses too; without that line a
// copied object keeps the default, and an assigned one keeps its old value.
class CPdfExportOptions : public IPdfExportOptions
{
public:
    CPdfExportOptions() = default;
    // The member defaults are set first and then overwritten by the assignment, which relies on
    // the filter and watermark pointers being initialised.
    CPdfExportOptions(const CPdfExportOptions& other) { *this = other; }
    CPdfExportOptions& operator=(const CPdfExportOptions& other);
    ~CPdfExportOptions() override;

    // Fonts.
    int SetSubsetThreshold(int percent) override { return m_subsetThreshold = percent; }
    int GetSubsetThreshold() const override { return m_subsetThreshold; }
    int SetSubsetMode(int mode) override { return m_subsetMode = mode; }
    int GetSubsetMode() const override { return m_subsetMode; }
    void SetNoSubsetFonts(const PdfFontNameSet& fonts) override;
    // Refers to the member itself, so a later SetNoSubsetFonts shows through it, and it ends with
    // this object.
    const PdfFontNameSet& GetNoSubsetFonts() const override { return m_noSubsetFonts; }
    void SetSubsetFonts(const PdfFontNameSet& fonts) override;
    const PdfFontNameSet& GetSubsetFonts() const override { return m_subsetFonts; }
    int SetFontReserved(int value) override { return m_fontReserved = value; }
    int GetFontReserved() const override { return m_fontReserved; }
    int SetSubsetListMode(int mode) override { return m_subsetListMode = mode; }
    int GetSubsetListMode() const override { return m_subsetListMode; }

    // General.
    void AppendFilter(std::unique_ptr<CPdfDictionary>& field, const CPdfDictionary* filter) const override;
    int SetExportReserved(int value) override { return m_exportReserved = value; }
    int GetExportReserved() const override { return m_exportReserved; }
    // Appends to the chain rather than replacing it: calling it twice with FlateDecode gives two
    // Flate stages. No setter empties a chain; assigning options whose chain is unset does.
    void SetStreamFilter(const CPdfDictionary* filter) override { AppendFilter(m_streamFilter, filter); }
    // Null until the first SetStreamFilter. If no call has added a filter it is an empty
    // dictionary, so callers must test for "Filter" as well as for null.
    const CPdfDictionary* GetStreamFilter() const override { return m_streamFilter.get(); }
    int GetEncryptionMethod() const override { return m_encryptionMethod; }
    int SetExportReserved2(int value) override { return m_exportReserved2 = value; }
    int GetExportReserved2() const override { return m_exportReserved2; }

    // Images.
    void SetColorImageFilter(const CPdfDictionary* filter) override { AppendFilter(m_colorFilter, filter); }
    const CPdfDictionary* GetColorImageFilter() const override { return m_colorFilter.get(); }
    // Not limited to a range here; 0 or 250 is stored as given.
    int SetColorImageQuality(int quality) override { return m_colorQuality = quality; }
    int GetColorImageQuality() const override { return m_colorQuality; }
    // This flag and the filter chain are independent: setting the flag leaves the chain alone, and
    // appending a filter does not change the flag.
    int GetColorImageAutoFilter() const override { return m_colorAutoFilter; }
    int SetColorImageAutoFilter(int on) override { return m_colorAutoFilter = on; }
    void SetGrayImageFilter(const CPdfDictionary* filter) override { AppendFilter(m_grayFilter, filter); }
    const CPdfDictionary* GetGrayImageFilter() const override { return m_grayFilter.get(); }
    int SetGrayImageQuality(int quality) override { return m_grayQuality = quality; }
    int GetGrayImageQuality() const override { return m_grayQuality; }
    int GetGrayImageAutoFilter() const override { return m_grayAutoFilter; }
    int SetGrayImageAutoFilter(int on) override { return m_grayAutoFilter = on; }
    void SetMonochromeImageFilter(const CPdfDictionary* filter) override
    {
        // A dictionary from MakeCCITTFaxFilter fits here as it is, since its "Filter" is a single
        // name.
        AppendFilter(m_monochromeFilter, filter);
    }
    const CPdfDictionary* GetMonochromeImageFilter() const override { return m_monochromeFilter.get(); }
    void SetDefaultResolution(const double resolution[2]) override;
    // Points at the two member values, so it must not be used after this object is gone; a later
    // SetDefaultResolution changes what it shows.
    const double* GetDefaultResolution() const override { return m_defaultResolution; }
    int GetColorImageFlag() const override { return m_colorFlag; }
    int SetColorImageFlag(int value) override { return m_colorFlag = value; }
    int GetColorImageResolution() const override { return m_colorResolution; }
    int SetColorImageResolution(int dpi) override { return m_colorResolution = dpi; }
    int SetConvertColorToGray(int on) override { return m_convertColorToGray = on; }
    int GetConvertColorToGray() const override { return m_convertColorToGray; }
    int GetGrayImageFlag() const override { return m_grayFlag; }
    int SetGrayImageFlag(int value) override { return m_grayFlag = value; }
    int GetGrayImageResolution() const override { return m_grayResolution; }
    int SetGrayImageResolution(int dpi) override { return m_grayResolution = dpi; }
    int SetConvertToMonochrome(int on) override { return m_convertToMonochrome = on; }
    int GetConvertToMonochrome() const override { return m_convertToMonochrome; }
    int GetMonochromeImageFlag() const override { return m_monochromeFlag; }
    int SetMonochromeImageFlag(int value) override { return m_monochromeFlag = value; }
    int GetMonochromeImageResolution() const override { return m_monochromeResolution; }
    int SetMonochromeImageResolution(int dpi) override { return m_monochromeResolution = dpi; }

    // Document information.
    void SetTitle(const std::wstring& text) override { m_title = text; }
    const std::wstring& GetTitle() const override { return m_title; }
    void SetAuthor(const std::wstring& text) override { m_author = text; }
    const std::wstring& GetAuthor() const override { return m_author; }
    void SetSubject(const std::wstring& text) override { m_subject = text; }
    const std::wstring& GetSubject() const override { return m_subject; }
    void SetCreator(const std::wstring& text) override { m_creator = text; }
    const std::wstring& GetCreator() const override { return m_creator; }
    void SetProducer(const std::wstring& text) override { m_producer = text; }
    const std::wstring& GetProducer() const override { return m_producer; }
    void SetKeywords(const std::wstring& text) override { m_keywords = text; }
    const std::wstring& GetKeywords() const override { return m_keywords; }

    // Watermark.
    int SetWatermark(const CxImage* picture, int value) override;
    // The picture stays owned here, but the pointer lets the caller change it even through const
    // options. SetWatermark and assignment replace the picture, which ends the pointer.
    CxImage* GetWatermarkImage() const override { return m_watermark.get(); }
    // Kept even when SetWatermark could not copy its picture, so test GetWatermarkImage first.
    int GetWatermarkValue() const override { return m_watermarkValue; }

    // Encryption.
    int SetEncryption(int on) override { return m_encryption = on; }
    // Setting a method or a password does not switch encryption on; this stays 0 until
    // SetEncryption.
    int GetEncryption() const override { return m_encryption; }
    const std::string& GetOwnerPassword() const override { return m_ownerPassword; }
    void SetOwnerPassword(const std::string& password) override { m_ownerPassword = password; }
    void SetUserPassword(const std::string& password) override { m_userPassword = password; }
    const std::string& GetUserPassword() const override { return m_userPassword; }
    // Takes the finished bit mask, while SetPermissionFlags builds one; both write the same field,
    // so the last call wins.
    int SetPermissions(int permissions) override { return m_permissions = permissions; }
    int SetPermissionFlags(bool print, bool modify, bool copy, bool annotate) override;
    int GetPermissions() const override { return m_permissions; }
    // Choose the method first. On fresh options (method 4) SetKeyLength(40) returns 0; after
    // SetEncryptionMethod(2) the same call is accepted.
    int SetKeyLength(int bits) override;
    int GetKeyLength() const override { return m_keyLength; }
    // Can change the key length as well: going to method 4 after 40 bits were set brings back 128.
    int SetEncryptionMethod(int method) override;

private:
    int m_exportReserved = 0;
    double m_defaultResolution[2] = {0.0, 0.0};
    int m_colorFlag = 1;
    int m_grayFlag = 1;
    int m_monochromeFlag = 1;
    int m_colorResolution = 300;
    int m_grayResolution = 300;
    int m_monochromeResolution = 300;
    int m_convertColorToGray = 0;
    int m_convertToMonochrome = 0;
    int m_colorQuality = 100;
    int m_grayQuality = 100;
    int m_encryption = 0;
    // No permission bit granted.
    int m_permissions = -3904;
    // Together with the default method 4 this must be 128: another default would start with a pair
    // that SetKeyLength refuses.
    int m_keyLength = 128;
    int m_encryptionMethod = 4;
    std::string m_ownerPassword;
    std::string m_userPassword;
    int m_colorAutoFilter = 0;
    int m_grayAutoFilter = 0;
    // Null means that no filter was ever set. As unique owners the four chains cannot be copied
    // member by member, which is why operator= clones them.
    std::unique_ptr<CPdfDictionary> m_colorFilter;
    std::unique_ptr<CPdfDictionary> m_monochromeFilter;
    std::unique_ptr<CPdfDictionary> m_grayFilter;
    std::unique_ptr<CPdfDictionary> m_streamFilter;
    int m_subsetMode = 1;
    int m_subsetThreshold = 50;
    int m_subsetListMode = 0;
    int m_fontReserved = 0;
    PdfFontNameSet m_noSubsetFonts;
    PdfFontNameSet m_subsetFonts;
    int m_watermarkValue = 0;
    // Null means no watermark picture, whatever m_watermarkValue holds.
    std::unique_ptr<CxImage> m_watermark;
    int m_exportReserved2 = 0;
    std::wstring m_title;
    std::wstring m_author;
    std::wstring m_subject;
    std::wstring m_creator;
    std::wstring m_producer;
    std::wstring m_keywords;
};

// The filter dictionary of monochrome images: "Filter" /CCITTFaxDecode and "DecodeParms"
// with "Columns", "Rows", "K" and "BlackIs1" true.
std::unique_ptr<CPdfDictionary> MakeCCITTFaxFilter(double k, double columns, double rows);
} // namespace PDFExport
