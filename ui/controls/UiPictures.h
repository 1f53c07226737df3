// The files of the user interface's own folder and the pictures in it.
//
// Layout files and pictures live in the program folder's "wxWidgets" folder. A run from the
// build tree has its program folder in the sources, while the pictures are generated into the
// build tree: a file that the program folder lacks is then taken from that generated folder
// (compiled in; installed programs never have one).
//
// Pictures are read with the image library (format from the content, or BMP where the
// callers say so); a picture that cannot be read stays an empty image and draws nothing.
// GUI thread only.
#pragma once

#include "platform/cximage/CxImage.h"

#include <string>
#include <wx/bitmap.h>

class wxDC;

namespace snap
{
// The program folder ending with "/" (the layer's, as the application has it).
std::wstring UiProgramFolder();
// program folder + "wxWidgets/" + name, or the generated folder's file as said above.
std::wstring UiFilePath(const std::wstring& name);
// Reads the picture; bmpOnly reads it as BMP. False (image empty) when it cannot be read.
bool LoadUiImage(CxImage& image, const std::wstring& name, bool bmpOnly = false);
// A copy of image as a 24-bit bitmap, its alpha plane kept; an empty bitmap for an empty image.
wxBitmap ToBitmap(const CxImage& image);
// Draws image stretched into (x, y, width, height); nothing for an empty image or box.
void DrawImage(wxDC& dc, const CxImage& image, int x, int y, int width, int height);
} // namespace snap
