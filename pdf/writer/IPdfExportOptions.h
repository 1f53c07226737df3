// The interfaces through which the writer reads the settings of one export. Callers hold
// an IPdfExportOptions and reach the other groups through it. Filter choices travel as
// filter dictionaries: a "Filter" array of names and a "DecodeParms" array of the same
// length holding a parameter dictionary or null per filter. Getters hand out pointers and
// references that stay valid until the setting changes or the options object dies.
#pragma once

#include "pdf/writer/PdfDictionary.h"

#include <memory>
#include <set>
#include <string>

class CxImage;

namespace PDFExport
{
using PdfFontNameSet = std::set<std::wstring>;

class IPdfFontExportOptions
{
public:
    virtual ~IPdfFontExportOptions() = default;
    virtual int SetSubsetThreshold(int percent) = 0;
    virtual int GetSubsetThreshold() const = 0;
    virtual int SetSubsetMode(int mode) = 0;
    virtual int GetSubsetMode() const = 0;
    virtual void SetNoSubsetFonts(const PdfFontNameSet& fonts) = 0;
    virtual const PdfFontNameSet& GetNoSubsetFonts() const = 0;
    virtual void SetSubsetFonts(const PdfFontNameSet& fonts) = 0;
    virtual const PdfFontNameSet& GetSubsetFonts() const = 0;
    virtual int SetFontReserved(int value) = 0;
    virtual int GetFontReserved() const = 0;
    virtual int SetSubsetListMode(int mode) = 0;
    virtual int GetSubsetListMode() const = 0;
};

class IPdfImageExportOptions
{
public:
    virtual ~IPdfImageExportOptions() = default;
    virtual void SetColorImageFilter(const CPdfDictionary* filter) = 0;
    virtual const CPdfDictionary* GetColorImageFilter() const = 0;
    virtual int SetColorImageQuality(int quality) = 0;
    virtual int GetColorImageQuality() const = 0;
    virtual int GetColorImageAutoFilter() const = 0;
    virtual int SetColorImageAutoFilter(int on) = 0;
    virtual void SetGrayImageFilter(const CPdfDictionary* filter) = 0;
    virtual const CPdfDictionary* GetGrayImageFilter() const = 0;
    virtual int SetGrayImageQuality(int quality) = 0;
    virtual int GetGrayImageQuality() const = 0;
    virtual int GetGrayImageAutoFilter() const = 0;
    virtual int SetGrayImageAutoFilter(int on) = 0;
    virtual void SetMonochromeImageFilter(const CPdfDictionary* filter) = 0;
    virtual const CPdfDictionary* GetMonochromeImageFilter() const = 0;
    // Horizontal, then vertical.
    virtual void SetDefaultResolution(const double resolution[2]) = 0;
    virtual const double* GetDefaultResolution() const = 0;
    virtual int GetColorImageFlag() const = 0;
    virtual int SetColorImageFlag(int value) = 0;
    virtual int GetColorImageResolution() const = 0;
    virtual int SetColorImageResolution(int dpi) = 0;
    virtual int SetConvertColorToGray(int on) = 0;
    virtual int GetConvertColorToGray() const = 0;
    virtual int GetGrayImageFlag() const = 0;
    virtual int SetGrayImageFlag(int value) = 0;
    virtual int GetGrayImageResolution() const = 0;
    virtual int SetGrayImageResolution(int dpi) = 0;
    virtual int SetConvertToMonochrome(int on) = 0;
    virtual int GetConvertToMonochrome() const = 0;
    virtual int GetMonochromeImageFlag() const = 0;
    virtual int SetMonochromeImageFlag(int value) = 0;
    virtual int GetMonochromeImageResolution() const = 0;
    virtual int SetMonochromeImageResolution(int dpi) = 0;
};

class IPdfDocInfoExportOptions
{
public:
    virtual ~IPdfDocInfoExportOptions() = default;
    virtual void SetTitle(const std::wstring& text) = 0;
    virtual const std::wstring& GetTitle() const = 0;
    virtual void SetAuthor(const std::wstring& text) = 0;
    virtual const std::wstring& GetAuthor() const = 0;
    virtual void SetSubject(const std::wstring& text) = 0;
    virtual const std::wstring& GetSubject() const = 0;
    virtual void SetCreator(const std::wstring& text) = 0;
    virtual const std::wstring& GetCreator() const = 0;
    virtual void SetProducer(const std::wstring& text) = 0;
    virtual const std::wstring& GetProducer() const = 0;
    virtual void SetKeywords(const std::wstring& text) = 0;
    virtual const std::wstring& GetKeywords() const = 0;
};

class IPdfWatemarkExportOptions
{
public:
    virtual ~IPdfWatemarkExportOptions() = default;
    // Keeps a full copy of picture (none for null) and the value. 1, or 0 when the copy
    // cannot be made, in which case no picture remains.
    virtual int SetWatermark(const CxImage* picture, int value) = 0;
    virtual CxImage* GetWatermarkImage() const = 0;
    virtual int GetWatermarkValue() const = 0;
};

class IPdfEncryptionExportOptions
{
public:
    virtual ~IPdfEncryptionExportOptions() = default;
    virtual int SetEncryption(int on) = 0;
    virtual int GetEncryption() const = 0;
    virtual const std::string& GetOwnerPassword() const = 0;
    virtual void SetOwnerPassword(const std::string& password) = 0;
    virtual void SetUserPassword(const std::string& password) = 0;
    virtual const std::string& GetUserPassword() const = 0;
    // The "P" value, stored as it is.
    virtual int SetPermissions(int permissions) = 0;
    // P from four permissions; all four false gives -3904, all true -4.
    virtual int SetPermissionFlags(bool print, bool modify, bool copy, bool annotate) = 0;
    virtual int GetPermissions() const = 0;
    // 40 or 128 bits: stored, 1. Anything else, and a length the method cannot have (128
    // with method 1, 40 with method 4), is ignored: 0.
    virtual int SetKeyLength(int bits) = 0;
    virtual int GetKeyLength() const = 0;
    // 1 RC4 revision 2 (always 40 bits: the key length becomes 40), 2 RC4 revision 3 (40
    // or 128 bits), 4 AES revision 4 (always 128 bits: the key length becomes 128); returns
    // the method. Any other value is stored too and refused when the file is encrypted.
    virtual int SetEncryptionMethod(int method) = 0;
};

class IPdfExportOptions : public IPdfFontExportOptions,
                          public IPdfImageExportOptions,
                          public IPdfDocInfoExportOptions,
                          public IPdfWatemarkExportOptions,
                          public IPdfEncryptionExportOptions
{
public:
    // Appends the filter named by filter's "Filter" (a name) with a copy of its
    // "DecodeParms" (null when it has none) to the chain in field, making the chain when
    // field is empty. A filter without "Filter" adds nothing. The caller keeps filter.
    virtual void AppendFilter(std::unique_ptr<CPdfDictionary>& field, const CPdfDictionary* filter) const = 0;
    virtual int SetExportReserved(int value) = 0;
    virtual int GetExportReserved() const = 0;
    // Filters of every stream that is not an image.
    virtual void SetStreamFilter(const CPdfDictionary* filter) = 0;
    virtual const CPdfDictionary* GetStreamFilter() const = 0;
    virtual int GetEncryptionMethod() const = 0;
    virtual int SetExportReserved2(int value) = 0;
    virtual int GetExportReserved2() const = 0;
};
} // namespace PDFExport
