// Text recognition of one 1800 x 990 screen-like region of English text through our OCR
// module (the engine of the run, started once) beside the tesseract program on the same file,
// in one run: the median times of each and their ratio, the module's first call (loading and
// starting the engine) on its own line, and whether both read the same words.
// Usage: ocr_bench [rounds]
#include "bench/Stats.h"

#include "platform/cximage/CxImage.h"
#include "platform/ocr/Modi.h"
#include "platform/win32/headless/TextConv.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The page size fits the twenty entries of kLines: baselines start at 40 and step by 48, so the
// last lies at 40 + 19 * 48 = 952, which leaves 38 rows for descenders. A twenty-first line would
// have its baseline at 1000, below the image.
constexpr int kWidth = 1800, kHeight = 990;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Plain ASCII only, because DrawText takes each byte as one character code. The longest line must
// also fit the width from x = 20 on, as there is no wrapping.
const char* const kLines[] = {
    "The screen capture keeps every picture in its collection until the user removes it.",
    "Each capture may be saved as an image file, copied to the clipboard or opened in an editor.",
    "Text capture recognises the words of a rectangle of the screen and copies them as text.",
    "The toolbar window shows the current capture and a film strip of the earlier ones.",
    "Printing lays out several captures on a page with a header and a footer of their own.",
    "A portable document can be made from the chosen captures with their captions below them.",
    "The options dialog changes the hot keys, the capture profiles and the image editors.",
    "Scrolling capture moves a window step by step and joins the steps into one long picture.",
    "The colour picker shows a magnified view of the pixels around the pointer and their value.",
    "The screen ruler measures distances on the desktop in pixels in either direction.",
    "A second start of the program hands its files to the first one and ends at once.",
    "Temporary files older than one day are deleted when the program starts and every day.",
    "Window capture takes the window under the pointer or several chosen with the shift key.",
    "The rubber band selects a rectangle of the frozen desktop with the left mouse button.",
    "Every message the user sees is a text item translated into the current language.",
    "The collection file keeps the captions and texts of all captures across runs.",
    "Resizing an application window asks for the new size and checks its smallest size.",
    "Captured images may carry a border of the profile's colour and weight around them.",
    "Sound plays when a capture is taken unless the options turn the shutter sound off.",
    "The notification area icon opens a menu with every capture command of the program.",
};

// Paints kLines in black on a white 24-bit image, glyph by glyph through FreeType. False when the
// font cannot be opened or sized, or the image cannot be created.
bool DrawText(CxImage& image)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // FreeType returns 0 for success, and the chain stops at the first error, so each call runs
    // only once the one before has filled its handle. Width 0 means the same as the height, 26
    // pixels.
    if (FT_Init_FreeType(&library) || FT_New_Face(library, kFont, 0, &face) ||
        FT_Set_Pixel_Sizes(face, 0, 26))
        return false;
    if (!image.Create(kWidth, kHeight, 24))
        return false;
    // The value 255 in every byte is white whatever the channel order, so a whole row can be
    // filled at once.
    for (DWORD row = 0; row < kHeight; ++row)
        std::fill_n(image.GetBits(row), image.GetEffWidth(), BYTE(255));
    int baseline = 40;
    for (const char* line : kLines)
    {
        int pen = 20;
        for (const char* c = line; *c; ++c)
        {
            // A character that fails to load draws nothing and leaves the pen where it is.
            if (FT_Load_Char(face, static_cast<unsigned char>(*c), FT_LOAD_RENDER))
                continue;
            // The face has a single glyph slot that the next FT_Load_Char overwrites, so the
            // bitmap and the advance must be used within this pass.
            const FT_GlyphSlot glyph = face->glyph;
            for (unsigned row = 0; row < glyph->bitmap.rows; ++row)
                for (unsigned column = 0; column < glyph->bitmap.width; ++column)
                {
                    const long x = pen + glyph->bitmap_left + long(column);
                    // bitmap_top counts upwards from the baseline while y grows downwards: with
                    // baseline 40 and bitmap_top 19, the bitmap's first row lands on y = 21.
                    const long y = baseline - glyph->bitmap_top + long(row);
                    // Parts of a glyph outside the page are clipped here, before the row is
                    // flipped for storage.
                    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
                        continue;
                    // The bitmap holds coverage from 0 to 255, so it is inverted for dark text on
                    // white: 255 becomes 0, 0 stays white at 255. Rows are pitch bytes apart,
                    // which may exceed the width.
                    const BYTE grey =
                        BYTE(255 - glyph->bitmap.buffer[row * unsigned(glyph->bitmap.pitch) + column]);
                    // Rows are stored bottom-up.
                    image.SetPixelColor(x, kHeight - 1 - y, RGBQUAD{grey, grey, grey, 0}, false);
                }
            // The advance is in 1/64 pixel, so 1000 moves the pen by 15 whole pixels.
            pen += int(glyph->advance.x >> 6);
        }
        baseline += 48;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

// Splits at any run of white space, so line breaks in one text and single spaces in the other make
// no difference to the comparison.
std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Starts a new process per call, so its time includes the program's start and its own loading.
// Empty text when the pipe cannot be opened.
std::string RunProgram(const std::string& path)
{
    FILE* pipe = popen(("tesseract '" + path + "' stdout 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    pclose(pipe);
    return out;
}

// Opens the file anew on each call, so reading it counts in the time as it does for the program.
// modi must be initialized; a failed recognition gives empty text.
std::string RunModule(IModi& modi, const std::wstring& path)
{
    CModiOCRImage* image = modi.Create(path.c_str());
    std::string out;
    if (image && image->OCR(9, TRUE, TRUE) == 0)
        for (int i = 0; i < image->GetWordCount(); ++i)
        {
            wchar_t word[200] = {};
            image->GetWord(i)->GetText(word, 200);
            out += snap::Utf8FromWide(word) + " ";
        }
    modi.Destroy(image);
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    // At least one round, so the medians have a sample: "0" or a word that is no number gives 1.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char folder[] = "/tmp/ocr-bench.XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string path = std::string(folder) + "/region.png";
    CxImage image;
    if (!DrawText(image) || !image.Save(snap::WideFromUtf8(path).c_str(), CXIMAGE_FORMAT_PNG))
    {
        std::fprintf(stderr, "ocr_bench: the text region could not be made\n");
        return 1;
    }
    IModi modi;
    // The clock starts before InitializeMODI, so that the start of the engine falls into the first
    // call and not into the rounds.
    const auto start = std::chrono::steady_clock::now();
    if (!modi.InitializeMODI())
    {
        std::fprintf(stderr, "ocr_bench: the OCR module did not start\n");
        return 1;
    }
    const std::string first = RunModule(modi, snap::WideFromUtf8(path));
    const double firstCall = Seconds(std::chrono::steady_clock::now() - start);

    std::vector<double> module, program;
    std::string moduleText = first, programText;
    for (int i = 0; i < rounds; ++i)
    {
        // Both sides run in every round, so a change in the machine's load touches both medians.
        auto t = std::chrono::steady_clock::now();
        moduleText = RunModule(modi, snap::WideFromUtf8(path));
        module.push_back(Seconds(std::chrono::steady_clock::now() - t));
        t = std::chrono::steady_clock::now();
        programText = RunProgram(path);
        program.push_back(Seconds(std::chrono::steady_clock::now() - t));
    }
    modi.TerminateMODI();
    // Only the texts of the last round are compared.
    const std::vector<std::string> a = Words(moduleText), b = Words(programText);
    size_t same = 0;
    // Counts matches by position, so one word missing early shifts all that follow: "a b c"
    // against "b c" gives 0.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        same += a[i] == b[i];
    std::printf("region %dx%d, %d rounds\n", kWidth, kHeight, rounds);
    std::printf("module first call (load, start, recognise): %.3f s\n", firstCall);
    std::printf("module   median (min-max) %s s\n", SpreadText(module, 3).c_str());
    std::printf("tesseract median (min-max) %s s\n", SpreadText(program, 3).c_str());
    std::printf("ratio module/program %.2f\n", Median(module) / Median(program));
    std::printf("words: module %zu, program %zu, same in order %zu: %s\n", a.size(), b.size(), same,
                a == b ? "the same words" : "DIFFERENT");
    std::remove(path.c_str());
    rmdir(folder);
    // Status 3 tells differing words apart from a failed setup, which returns 1.
    return a == b ? 0 : 3;
}
