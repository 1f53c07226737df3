// Image files to a PDF document, one A4 page per image (landscape for images wider than
// high), each image fitted into its page and centred, with the writer's automatic choice
// between Flate and JPEG for colour and gray images and fax coding for two-colour ones.
// The seed of the images-to-PDF command; bench/pdf_images runs it from the command line.
#pragma once

#include <string>
#include <vector>

// true when out was written; otherwise error says why and no file was written.
bool WriteImagesToPdf(const std::string& out, const std::vector<std::string>& images, std::string& error);
