// Image files to a PDF document, one A4 page per image (landscape for images wider than
// high), each image fitted into its page and centred, with the writer's automatic choice
// between Flate and JPEG for colour and gray images and fax coding for two-colour ones.
// The seed of the images-to-PDF command; bench/pdf_images runs it from the command line.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace PDFExport
{
class IPdfFontExport;
}

// Encryption of the file: method 1 (RC4, 40 bits), 2 (RC4, 40 or 128 bits) or 4 (AES,
// 128 bits); passwords as PDFDocEncoding bytes (an empty owner password gets a random
// one); permissions the "P" value.
struct ImagesToPdfEncryption
{
    int method = 4;
    int keyLength = 128;
    std::string userPassword;
    std::string ownerPassword;
    int permissions = -3904;
};

// Header and footer lines (UTF-8) drawn on every page, in black, at size points from the
// page's left edge plus one margin; "[PAGE_NUMBER]" in them becomes the page number. The
// image then fits between them. chooseFont registers the font in the document and returns
// its resource name (empty when it has none); the writer has no fonts of its own.
struct ImagesToPdfText
{
    std::string header;
    std::string footer;
    double size = 10.0;
    std::function<std::string(PDFExport::IPdfFontExport&)> chooseFont;
    // When given, receives the characters of the lines that no installed font has (each
    // drawn as its font's missing-glyph box) once the file is written.
    std::set<uint32_t>* charsWithoutFont = nullptr;
};

// true when out was written; otherwise error says why and no file was written. Without
// encryption (null) the file is written in the clear; without text (null, or both lines
// empty) the pages hold only their images.
bool WriteImagesToPdf(const std::string& out, const std::vector<std::string>& images, std::string& error,
                      const ImagesToPdfEncryption* encryption = nullptr,
                      const ImagesToPdfText* text = nullptr);
