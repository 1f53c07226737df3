// Image files to a PDF document, one A4 page per image (landscape for images wider than
// high), each image fitted into its page and centred, with the writer's automatic choice
// between Flate and JPEG for colour and gray images and fax coding for two-colour ones.
// The seed of the images-to-PDF command; bench/pdf_images runs it from the command line.
#pragma once

#include <string>
#include <vector>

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

// true when out was written; otherwise error says why and no file was written. Without
// encryption (null) the file is written in the clear.
bool WriteImagesToPdf(const std::string& out, const std::vector<std::string>& images, std::string& error,
                      const ImagesToPdfEncryption* encryption = nullptr);
