// PNG screenshots made into multi-page documents, checked by Poppler and qpdf: the image
// kinds and encodings pdfimages reports, and the lossless images rendered back pixel for
// pixel at their places, scales and rotations.
#include "TestPaths.h"
#include "pdf/writer/PdfExport.h"
#include "pdf/writer/PdfFilterChain.h"
#include "platform/win32/headless/Path.h"
#include "tests/pdf/writer/ToolRunner.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>

using namespace PDFExport;
using namespace PdfTestTools;

namespace
{
// Ends in a slash, so a fixture's name is appended as it stands. SNAP_TEST_FIXTURES alone is the
// wider folder, which also holds pdf-fonts for the font test.
const std::string kFixtures = std::string(SNAP_TEST_FIXTURES) + "/pdf-writer/";

// A failed load is recorded with EXPECT, because ASSERT cannot leave a function that returns a
// value; the caller then goes on with whatever picture it got.
CxImage LoadFixture(const std::string& name)
{
    CxImage picture;
    EXPECT_TRUE(picture.Load(snap::PathFromNative(kFixtures + name).c_str()))
        << name << picture.GetLastError();
    return picture;
}

// Pixels lie row by row from the top, three bytes each and without padding. The default raster,
// zero by zero, is what ReadPpm returns for a file it does not take.
struct Raster
{
    int width = 0, height = 0;
    std::string rgb;

    // Red, green, blue of the pixel in column x, row y from the top.
    std::string At(int x, int y) const
    {
        // Longer than the three bytes of a colour, so it never equals an expected one, and
        // CompareRendering can still print its first three bytes.
        if (x < 0 || y < 0 || x >= width || y >= height)
            return "(outside)";
        // Widened before multiplying so that large pages do not overflow an int. In a raster 10
        // wide, pixel (2, 1) starts at byte (1 * 10 + 2) * 3 = 36.
        return rgb.substr((size_t(y) * width + x) * 3, 3);
    }
};

// Takes only binary colour PPM with one byte to a sample. Anything else gives the empty raster,
// which the callers notice when they assert the page's width or height.
Raster ReadPpm(const std::string& path)
{
    Raster raster;
    std::istringstream in(ReadFile(path));
    std::string magic;
    int maximum = 0;
    in >> magic >> raster.width >> raster.height >> maximum;
    // Exactly one separating byte follows the header. Skipping whitespace in general would eat
    // pixels whose first byte happens to be 10 or 32; the iterator below reads raw bytes for the
    // same reason.
    in.get();
    if (magic != "P6" || maximum != 255)
        return Raster{};
    raster.rgb.assign(std::istreambuf_iterator<char>(in), {});
    return raster;
}

// CxImage counts rows from the bottom, so the row is turned over: in a picture 10 high, row 0 from
// the top is its row 9. The result has the same three-byte form as Raster::At, so the two compare
// as strings.
std::string ColourOf(const CxImage& picture, long x, long yFromTop)
{
    const RGBQUAD c = picture.GetPixelColor(x, static_cast<long>(picture.GetHeight()) - 1 - yFromTop);
    return std::string{char(c.rgbRed), char(c.rgbGreen), char(c.rgbBlue)};
}

// One placement of an image on a page: DrawImage's arguments.
struct Placement
{
    // In points from the page's lower left corner, with the angle in degrees counter-clockwise.
    // The picture turns about (x, y), its own lower left corner, and at scale 1 a source pixel is
    // one point wide.
    double x, y, scale, angle;
};

// Pages are rendered with four device pixels to a point: Poppler smooths images drawn at
// less than four times their size, and draws them pixel for pixel above.
constexpr int kZoom = 4;

// Compares every device pixel that the placement covers with the source pixel its centre
// maps to. Returns the first difference, or an empty text.
std::string CompareRendering(const Raster& page, double pageHeight, const CxImage& source, Placement p)
{
    // From here on all lengths are device pixels, with y still pointing up. The placement is a
    // copy, so the caller's stays in points.
    pageHeight *= kZoom;
    p.x *= kZoom, p.y *= kZoom, p.scale *= kZoom;
    const double w = source.GetWidth() * p.scale, h = source.GetHeight() * p.scale;
    const double t = p.angle * M_PI / 180, c = std::cos(t), s = std::sin(t);
    // Corners of the unit square: (u, v) -> (x + u w c - v h s, y + u w s + v h c).
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    // The corner at (x, y) need not be the lowest or leftmost one after turning. At 90 degrees the
    // width runs upwards and the height to the left, so the box spans x - h to x.
    for (double u : {0.0, 1.0})
        for (double v : {0.0, 1.0})
        {
            const double px = p.x + u * w * c - v * h * s, py = p.y + u * w * s + v * h * c;
            minX = std::min(minX, px), maxX = std::max(maxX, px);
            minY = std::min(minY, py), maxY = std::max(maxY, py);
        }
    // One flag for each source pixel, so that the device pixels left out below cannot hide a
    // source pixel that was never compared.
    std::vector<bool> seen(size_t(source.GetWidth()) * source.GetHeight(), false);
    // Device rows count down from the top, so maxY gives the first row. On a page 800 high, a
    // picture from y 40 to 440 covers rows 360 to 759. Rounding absorbs the tiny errors of cos and
    // sin, which truncation could turn into a row too many or too few.
    for (int row = int(std::lround(pageHeight - maxY)); row < int(std::lround(pageHeight - minY)); ++row)
        for (int column = int(std::lround(minX)); column < int(std::lround(maxX)); ++column)
        {
            // Takes the pixel's centre relative to the placement's corner, then turns it back by
            // the angle. With p.x 40, scale 4 and no rotation, column 45 gives dx 5.5 and u 1.375,
            // which is source column 1.
            const double dx = column + 0.5 - p.x, dy = pageHeight - row - 0.5 - p.y;
            const double u = (dx * c + dy * s) / w * source.GetWidth();
            // The fraction of the height runs from the bottom; subtracting it from 1 gives the row
            // from the top that ColourOf expects.
            const double v = (1 - (-dx * s + dy * c) / h) * source.GetHeight();
            // Renderers round the edges of rotated pixels their own way: the device pixels
            // next to a source pixel's edge are not compared.
            const double fu = u - std::floor(u), fv = v - std::floor(v);
            // The fraction times the scale is the distance to the nearest edge in device pixels.
            // At scale 4 the centres lie 0.5, 1.5, 1.5 and 0.5 away, so the inner 2 by 2 of each 4
            // by 4 block is compared. At scale 2 all distances are 0.5 and nothing would be.
            if (std::min({fu, 1 - fu, fv, 1 - fv}) * p.scale < 1)
                continue;
            // These index the source directly, so the angle has to be a multiple of 90 degrees:
            // only then is the bounding box the picture itself, without corners that map outside
            // it.
            const long sx = long(std::floor(u)), syTop = long(std::floor(v));
            const std::string expected = ColourOf(source, sx, syTop), actual = page.At(column, row);
            seen[size_t(syTop) * source.GetWidth() + size_t(sx)] = true;
            if (expected != actual)
            {
                // The expected colour is printed first, then the rendered one. The cast to uint8_t
                // keeps bytes above 127 from showing as negative numbers.
                std::ostringstream text;
                text << "device (" << column << ", " << row << ") from source (" << sx << ", " << syTop
                     << "): ";
                for (const std::string* colour : {&expected, &actual})
                    text << " " << int(uint8_t((*colour)[0])) << "," << int(uint8_t((*colour)[1])) << ","
                         << int(uint8_t((*colour)[2]));
                return text.str();
            }
        }
    // Matching colours are not enough: a source pixel without a single compared device pixel also
    // fails, for instance when the picture is drawn too small.
    return std::count(seen.begin(), seen.end(), false) == 0 ? "" : "not every source pixel was drawn";
}

// Kept as the words pdfimages prints, so that they compare as text. The expected values in the
// tests are listed in this order of members.
struct ListedImage
{
    std::string color, components, bits, encoding;
};

// pdfimages -list: the images of each page in drawing order.
std::map<int, std::vector<ListedImage>> ListImages(const std::string& path, const std::string& folder)
{
    const ToolResult list = RunTool({"pdfimages", "-list", path}, folder);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.err, "");
    std::map<int, std::vector<ListedImage>> pages;
    std::istringstream lines(list.out);
    std::string line;
    // The first two lines are the column titles and the rule under them.
    std::getline(lines, line);
    std::getline(lines, line);
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        int page = 0, number = 0, width = 0, height = 0;
        std::string type;
        ListedImage image;
        // The fields before the colour are read to step over them; the columns after the encoding
        // stay unread and go away with this line's stream.
        fields >> page >> number >> type >> width >> height >> image.color >> image.components >>
            image.bits >> image.encoding;
        // A page without images gets no entry, so callers check count or size before they use at
        // and front.
        pages[page].push_back(image);
    }
    return pages;
}

// Uses EXPECT throughout, so one failing reader does not hide what the other says. Text on
// pdfinfo's error stream counts as a failure even when its status is 0.
void ExpectReadersAccept(const std::string& path, const std::string& folder, int pages)
{
    const ToolResult check = RunTool({"qpdf", "--check", path}, folder);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos) << check.out;
    const ToolResult info = RunTool({"pdfinfo", path}, folder);
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.err, "");
    // The spaces match pdfinfo's own padding, and the line break at the end keeps an expected 1
    // from matching 10.
    EXPECT_NE(info.out.find("Pages:           " + std::to_string(pages) + "\n"), std::string::npos)
        << info.out;
}

Raster RenderPage(const std::string& path, int page, const std::string& folder)
{
    // The page number in the name keeps the renderings of one document apart in the shared folder.
    const std::string prefix = folder + "/page" + std::to_string(page);
    // A point is 1/72 inch, so 72 * 4 = 288 dots per inch give the four device pixels that
    // CompareRendering counts on. With -singlefile the output is the prefix plus .ppm, without a
    // page number added.
    const ToolResult render =
        RunTool({"pdftoppm", "-r", std::to_string(72 * kZoom), "-f", std::to_string(page), "-l",
                 std::to_string(page), "-singlefile", path, prefix},
                folder);
    EXPECT_EQ(render.status, 0) << render.err;
    EXPECT_EQ(render.err, "");
    return ReadPpm(prefix + ".ppm");
}

// A fixture, what pdfimages should say of it, and whether its pixels must come back unchanged.
// Without the last, only the listing and the size are checked.
struct Screenshot
{
    const char* file;
    ListedImage listed;
    bool lossless;
};
} // namespace

TEST(PdfImagesTools, ScreenshotsBecomePagesWithTheChosenEncodings)
{
    TempFolder folder;
    const std::string path = folder / "screenshots.pdf";
    // The order is the page order: entry i belongs to sources[i], images[i] and page i + 1.
    const Screenshot shots[] = {
        {"screenshot-colour.png", {"rgb", "3", "8", "image"}, true},
        {"screenshot-palette.png", {"index", "1", "8", "image"}, true},
        {"screenshot-gray.png", {"index", "1", "8", "image"}, true},
        {"text-two-colour.png", {"index", "1", "1", "ccitt"}, true},
        // A black-and-white picture takes the monochrome way as well.
        {"text-black-white.png", {"index", "1", "1", "ccitt"}, true},
        {"photo-colour.png", {"rgb", "3", "8", "jpeg"}, false},
        {"photo-gray.png", {"gray", "1", "8", "jpeg"}, false},
    };

    CPdfExport doc;
    CPdfExportOptions options;
    // The same automatic choice has to serve both kinds of picture: the screenshots must come out
    // lossless and the photos as JPEG.
    options.SetColorImageAutoFilter(1);
    options.SetGrayImageAutoFilter(1);
    options.SetMonochromeImageFilter(MakeCCITTFaxFilter(-1, 0, 0).get());
    options.SetStreamFilter(MakeFlateDecodeFilter().get());
    doc.SetOptions(options);

    const double margin = 10;
    std::vector<CxImage> sources;
    std::vector<CPdfImageExp*> images;
    for (const Screenshot& shot : shots)
    {
        sources.push_back(LoadFixture(shot.file));
        // AddImage takes a pointer to a picture it may change, so it gets a copy and the one in
        // sources stays the reference for the comparison.
        CxImage picture = sources.back();
        CPdfImageExp* image = doc.AddImage(&picture);
        ASSERT_NE(image, nullptr) << shot.file;
        images.push_back(image);
        CPdfDocPageExp* page = doc.AddPage();
        ASSERT_EQ(page->SetMediaBox(0, 0, picture.GetWidth() + 2 * margin, picture.GetHeight() + 2 * margin),
                  1);
        // At scale 1 a pixel takes one point, so the page, larger by twice the margin, leaves 10
        // points free on every side.
        ASSERT_EQ(page->DrawImage(image, &margin, &margin, 1, 1, 0, 0, 0), 1);
    }

    // One page with the colour screenshot at other scales and rotations.
    const double placementHeight = 200;
    // For the turned pictures (x, y) is where their own lower left corner goes: at 90 degrees the
    // picture lies to the left of x, at 180 to the left and below, at 270 to the right and below.
    // They must not overlap, or one would be compared with another's pixels.
    const Placement placements[] = {
        {10, 10, 1, 0},     {70, 10, 2, 0},     {250, 10, 1, 90},
        {290, 190, 1, 180}, {120, 190, 1, 270}, {180, 100, 0.5, 0},
    };
    CPdfDocPageExp* placed = doc.AddPage();
    ASSERT_EQ(placed->SetMediaBox(0, 0, 300, placementHeight), 1);
    // Draws the image added for the first page again, without a second AddImage.
    for (const Placement& p : placements)
        ASSERT_EQ(placed->DrawImage(images[0], &p.x, &p.y, p.scale, p.scale, 0, 0, p.angle), 1);

    ASSERT_EQ(doc.Save(snap::PathFromNative(path).c_str(), nullptr), 0);
    // The extra page is the one with the placements.
    const int pageCount = static_cast<int>(std::size(shots)) + 1;
    ExpectReadersAccept(path, folder.Path(), pageCount);

    // Every image decodes in pikepdf too (JPEG images among them), at its own size.
    const ToolResult decoded = RunTool(
        {"/usr/bin/python3", std::string(SNAP_TEST_SOURCE_DIR) + "/decode-images.py", path}, folder.Path());
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    std::ostringstream sizes;
    for (const CxImage& source : sources)
        sizes << source.GetWidth() << ' ' << source.GetHeight() << '\n';
    // Strips the last word of each line, so "640 480 RGB" becomes "640 480". The rest must be one
    // line for each source in order, although the first image is also drawn on the last page.
    EXPECT_EQ(std::regex_replace(decoded.out, std::regex(" [A-Z0-9;]+\n"), "\n"), sizes.str()) << decoded.out;

    const auto listed = ListImages(path, folder.Path());
    for (size_t i = 0; i < std::size(shots); ++i)
    {
        const int page = static_cast<int>(i) + 1;
        ASSERT_EQ(listed.count(page), 1u) << shots[i].file;
        // Each of these pages was given a single image, so the first entry is the one meant.
        const ListedImage& image = listed.at(page).front();
        EXPECT_EQ(image.color, shots[i].listed.color) << shots[i].file;
        EXPECT_EQ(image.components, shots[i].listed.components) << shots[i].file;
        EXPECT_EQ(image.bits, shots[i].listed.bits) << shots[i].file;
        EXPECT_EQ(image.encoding, shots[i].listed.encoding) << shots[i].file;

        // JPEG changes colours slightly, so a pixel comparison would fail for the photos.
        if (!shots[i].lossless)
            continue;
        const CxImage& source = sources[i];
        const Raster raster = RenderPage(path, page, folder.Path());
        // Checked before any pixel is read: an empty raster from a failed rendering ends the test
        // here instead of as a colour difference.
        ASSERT_EQ(raster.width, int(source.GetWidth() + 2 * margin) * kZoom) << shots[i].file;
        EXPECT_EQ(CompareRendering(raster, source.GetHeight() + 2 * margin, source, {margin, margin, 1, 0}),
                  "")
            << shots[i].file;
    }

    const Raster raster = RenderPage(path, pageCount, folder.Path());
    ASSERT_EQ(raster.height, int(placementHeight) * kZoom);
    for (const Placement& p : placements)
    {
        // Halving the size averages pixels; only the exact placements are compared.
        if (p.scale < 1)
            continue;
        EXPECT_EQ(CompareRendering(raster, placementHeight, sources[0], p), "")
            << "at " << p.x << ", " << p.y << " scale " << p.scale << " angle " << p.angle;
    }
    // The page's background stays white around the placements.
    EXPECT_EQ(raster.At(5 * kZoom, 5 * kZoom), "\xFF\xFF\xFF");
}

// The picture that was fax coded above gets Flate in the monochrome slot. It must still be stored
// with one bit to a pixel, so the depth does not hang on the fax filter; pdfimages then calls the
// encoding plain "image".
TEST(PdfImagesTools, TwoColourScreenshotWithoutFaxCodingIsOneBit)
{
    TempFolder folder;
    const std::string path = folder / "onebit.pdf";
    CPdfExport doc;
    CPdfExportOptions options;
    options.SetMonochromeImageFilter(MakeFlateDecodeFilter().get());
    doc.SetOptions(options);
    const CxImage source = LoadFixture("text-two-colour.png");
    CxImage picture = source;
    CPdfImageExp* image = doc.AddImage(&picture);
    ASSERT_NE(image, nullptr);
    CPdfDocPageExp* page = doc.AddPage();
    // No margin here: the page is exactly the picture, so it is compared at the origin with the
    // source's height as the page height.
    page->SetMediaBox(0, 0, source.GetWidth(), source.GetHeight());
    const double origin = 0;
    page->DrawImage(image, &origin, &origin, 1, 1, 0, 0, 0);
    ASSERT_EQ(doc.Save(snap::PathFromNative(path).c_str(), nullptr), 0);
    ExpectReadersAccept(path, folder.Path(), 1);
    const auto listed = ListImages(path, folder.Path());
    ASSERT_EQ(listed.count(1), 1u);
    EXPECT_EQ(listed.at(1).front().color, "index");
    EXPECT_EQ(listed.at(1).front().bits, "1");
    EXPECT_EQ(listed.at(1).front().encoding, "image");
    const Raster raster = RenderPage(path, 1, folder.Path());
    EXPECT_EQ(CompareRendering(raster, source.GetHeight(), source, {0, 0, 1, 0}), "");
}

// Runs the built program itself. Throughout these tests status 0 means a document was made, 1 that
// a file or font failed, and 2 that the arguments were refused.
TEST(PdfImagesProgram, WritesOnePagePerImageOrSaysWhyNot)
{
    TempFolder folder;
    const std::string program = SNAP_PDF_IMAGES;
    const std::string out = folder / "two.pdf";
    const ToolResult made = RunTool(
        {program, out, kFixtures + "screenshot-colour.png", kFixtures + "photo-gray.png"}, folder.Path());
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    ExpectReadersAccept(out, folder.Path(), 2);
    // Without a page range pdfinfo prints the size of the first page, here the one with the colour
    // screenshot.
    const ToolResult info = RunTool({"pdfinfo", out}, folder.Path());
    // A4 in whole points, as the program's driver makes its pages.
    EXPECT_NE(info.out.find("842 x 595 pts"), std::string::npos) << "A4 landscape\n" << info.out;
    const auto listed = ListImages(out, folder.Path());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed.at(2).front().encoding, "jpeg");

    const std::string notAnImage = folder / "notes.txt";
    {
        // The block closes the stream, so the text is on disk before the program opens the file.
        std::ofstream text(notAnImage);
        text << "not a picture\n";
    }
    const ToolResult unreadable = RunTool(
        {program, folder / "bad.pdf", kFixtures + "screenshot-colour.png", notAnImage}, folder.Path());
    EXPECT_EQ(unreadable.status, 1);
    // rfind from position 0 tests for a beginning: the program's name and the file are fixed, the
    // reason after them is left open.
    EXPECT_EQ(unreadable.err.rfind("pdf_images: " + notAnImage + ": ", 0), 0u) << unreadable.err;
    // The first image given is good, so this also covers a failure that comes after part of the
    // work has been done.
    EXPECT_FALSE(std::ifstream(folder / "bad.pdf").good()) << "no file after a failure";

    const ToolResult unwritable =
        RunTool({program, folder / "missing/x.pdf", kFixtures + "screenshot-colour.png"}, folder.Path());
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err, "pdf_images: " + folder / "missing/x.pdf" +
                                  ": the file cannot be made: The system cannot find the file specified.\n");

    EXPECT_EQ(RunTool({program, out}, folder.Path()).status, 2) << "no image given";
}

namespace
{
// Runs the program in folder as the current folder, so that relative names reach it as
// they are written.
ToolResult RunIn(const std::string& folder, const std::vector<std::string>& arguments)
{
    // The current folder belongs to the whole process, so it is put back for whatever resolves
    // relative names later. Nothing else in the process may depend on it while the tool runs.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    ToolResult result = RunTool(arguments, folder);
    std::filesystem::current_path(previous);
    return result;
}
} // namespace

TEST(PdfImagesProgram, RefusesUnknownOptionsAndTakesDashedNamesAfterTheirMarker)
{
    TempFolder folder;
    const std::string program = SNAP_PDF_IMAGES;
    const std::string image = kFixtures + "screenshot-colour.png";
    // Compared byte for byte, so a new or reworded option in the program has to be entered here
    // too.
    const std::string usage =
        "usage: pdf_images [--encrypt rc4-40|rc4-128|aes-128] [--user-password TEXT]\n"
        "                  [--owner-password TEXT] [--allow print,modify,copy,annotate|none]\n"
        "                  [--header TEXT] [--footer TEXT] [--font FACE] [--caption TEXT]\n"
        "                  [--align left|centre|right] [--cells N]\n"
        "                  [--] OUT.pdf IMAGE...\n";
    // An unknown option is named before the usage text; a missing or bad value gives the usage
    // alone. In the second case --header takes out.pdf as its text, which leaves the image as the
    // output name and no image. Options are also recognised after names, and a lone dash counts as
    // one.
    const struct
    {
        std::vector<std::string> arguments;
        std::string err;
    } refused[] = {
        {{"--heading", "out.pdf", image}, "pdf_images: unknown option: --heading\n" + usage},
        {{"--header", "out.pdf", image}, usage},
        {{"out.pdf", image, "--footer"}, usage},
        {{"out.pdf", "-v", image}, "pdf_images: unknown option: -v\n" + usage},
        {{"out.pdf", image, "-"}, "pdf_images: unknown option: -\n" + usage},
        {{"out.pdf", "--"}, usage},
        {{"out.pdf"}, usage},
        {{"--align", "middle", "out.pdf", image}, usage},
        {{"--cells", "0", "out.pdf", image}, usage},
    };
    for (const auto& c : refused)
    {
        std::vector<std::string> arguments{program};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ToolResult result = RunIn(folder.Path(), arguments);
        EXPECT_EQ(result.status, 2) << c.err;
        EXPECT_EQ(result.err, c.err);
        // The count stays the same in every round, so this loop has to run before -shot.png is
        // copied into the folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2)
            << "nothing but the tool's output files: " << c.err;
    }

    // Help that was asked for goes to standard output with status 0; the same text after a mistake
    // goes to the error stream with status 2.
    const ToolResult help = RunIn(folder.Path(), {program, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, usage);
    EXPECT_EQ(help.err, "");

    std::filesystem::copy_file(image, folder / "-shot.png");
    // Only the first marker ends the options. The second is taken as an image name that cannot be
    // read, hence status 1 and not the 2 of a usage mistake.
    const ToolResult made = RunIn(folder.Path(), {program, "--", "-out.pdf", "-shot.png", "--"});
    EXPECT_EQ(made.status, 1) << "a second \"--\" is a name: " << made.err;
    EXPECT_EQ(made.err.rfind("pdf_images: --: ", 0), 0u) << made.err;
    const ToolResult dashed = RunIn(folder.Path(), {program, "--", "-out.pdf", "-shot.png"});
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    // The folder in front keeps qpdf and pdfinfo from taking the dashed name for an option.
    ExpectReadersAccept(folder / "-out.pdf", folder.Path(), 1);
}

TEST(PdfImagesProgram, SaysWhenAFolderIsGivenForAFile)
{
    TempFolder folder;
    const std::string program = SNAP_PDF_IMAGES;
    const std::string image = kFixtures + "screenshot-colour.png";
    std::filesystem::create_directory(folder / "pictures");
    // The folder comes after a good image, so the program must refuse it without leaving the
    // output behind.
    const ToolResult input =
        RunTool({program, folder / "out.pdf", image, folder / "pictures"}, folder.Path());
    EXPECT_EQ(input.status, 1);
    EXPECT_EQ(input.err, "pdf_images: " + folder / "pictures" + ": is a folder\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.pdf"));

    const ToolResult output = RunTool({program, folder / "pictures", image}, folder.Path());
    EXPECT_EQ(output.status, 1);
    EXPECT_EQ(output.err, "pdf_images: " + folder / "pictures" + ": is a folder\n");
    // Nothing may be written inside the folder that was named as the output either.
    EXPECT_TRUE(std::filesystem::is_empty(folder / "pictures"));
}

// More images than the shipped collection keeps (30): each keeps its own page, in order, up
// to the largest collection (254); one more is refused before anything is read or written.
TEST(PdfImagesProgram, EveryImageUpToTheLargestCollectionKeepsItsPage)
{
    TempFolder folder;
    const std::string program = SNAP_PDF_IMAGES;
    // Each image as wide as its number, so that a page showing another's picture tells.
    std::vector<std::string> images;
    // One more than the limit: the last image is used only by the refused run at the end.
    for (int i = 1; i <= 255; ++i)
    {
        CxImage picture;
        ASSERT_TRUE(picture.Create(DWORD(i), 3, 24));
        images.push_back(folder / ("image" + std::to_string(i) + ".png"));
        ASSERT_TRUE(picture.Save(snap::PathFromNative(images.back()).c_str(), CXIMAGE_FORMAT_PNG));
    }
    // 31 is the first count past the shipped size, 254 the last one allowed.
    for (const size_t count : {31u, 254u})
    {
        const std::string out = folder / ("images" + std::to_string(count) + ".pdf");
        std::vector<std::string> arguments{program, out};
        arguments.insert(arguments.end(), images.begin(), images.begin() + long(count));
        const ToolResult made = RunTool(arguments, folder.Path());
        ASSERT_EQ(made.status, 0) << count << " images: " << made.err;
        EXPECT_EQ(made.err, "");
        ExpectReadersAccept(out, folder.Path(), int(count));
        // Parsed here because ListImages drops the width, which is what identifies an image in
        // this test.
        const ToolResult list = RunTool({"pdfimages", "-list", out}, folder.Path());
        std::istringstream lines(list.out);
        std::string line;
        std::getline(lines, line);
        std::getline(lines, line);
        std::vector<std::pair<int, int>> pages;
        // The type column is read into line only to step over it, and getline then drops the rest
        // of the row. The loop ends when no further page number can be read.
        for (int page = 0, number = 0, width = 0; lines >> page >> number >> line >> width;)
        {
            pages.emplace_back(page, width);
            std::getline(lines, line);
        }
        ASSERT_EQ(pages.size(), count);
        // Image n is n pixels wide and belongs on page n, so both numbers must be i + 1. A
        // missing, doubled or swapped page breaks the pair.
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(pages[i], std::make_pair(int(i) + 1, int(i) + 1)) << "page " << i + 1;
    }

    std::vector<std::string> arguments{program, folder / "images255.pdf"};
    arguments.insert(arguments.end(), images.begin(), images.end());
    const ToolResult refused = RunTool(arguments, folder.Path());
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "pdf_images: at most 254 images make one PDF, 255 were given\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "images255.pdf"));
}

TEST(PdfImagesProgram, DrawsHeaderAndFooterWithThePageNumber)
{
    TempFolder folder;
    const std::string image = kFixtures + "screenshot-colour.png";
    // Fontconfig pinned to DejaVu Sans, the face asked for, whatever else is installed (the
    // system's own configuration also leaks a little inside fontconfig).
    std::ofstream(folder / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig><dir>"
                                            "/usr/share/fonts/truetype/dejavu</dir><cachedir>"
                                         << folder.Path() << "</cachedir></fontconfig>\n";
    const char* saved = std::getenv("FONTCONFIG_FILE");
    // Copied because setenv may invalidate the text that getenv returned; afterwards saved only
    // tells whether the variable was set.
    const std::string keep = saved ? saved : "";
    setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
    const ToolResult made = RunTool({SNAP_PDF_IMAGES, "--header", "Seite [PAGE_NUMBER] \u00E9\u0416",
                                     "--footer", "[PAGE_NUMBER]/[PAGE_NUMBER]", "--caption", "Bild caf\u00E9",
                                     folder / "out.pdf", image, image},
                                    folder.Path());
    // A letter no installed font has is drawn as a box and named.
    const ToolResult boxes = RunTool(
        {SNAP_PDF_IMAGES, "--header", "a\U00016A40\U00016A41", folder / "boxes.pdf", image}, folder.Path());
    // A face whose licence forbids embedding: nothing is written, and the reason is given.
    std::ofstream(folder / "restricted.conf")
        << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << SNAP_TEST_FIXTURES << "/pdf-fonts</dir><cachedir>"
        << folder.Path() << "</cachedir></fontconfig>\n";
    setenv("FONTCONFIG_FILE", (folder / "restricted.conf").c_str(), 1);
    const ToolResult restricted = RunTool({SNAP_PDF_IMAGES, "--font", "Snap Fixture Restricted", "--header",
                                           "x", folder / "restricted.pdf", image},
                                          folder.Path());
    // Put back before the first assertion, since a failing ASSERT leaves the test at once and
    // later tests would inherit the changed fonts.
    if (saved)
        setenv("FONTCONFIG_FILE", keep.c_str(), 1);
    else
        unsetenv("FONTCONFIG_FILE");
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.err, "");
    // A missing letter is only a warning: the document is still made and the status stays 0,
    // unlike the face that may not be embedded.
    EXPECT_EQ(boxes.status, 0) << boxes.err;
    EXPECT_EQ(boxes.err, "pdf_images: no installed font has U+16A40 U+16A41; drawn as boxes\n");
    EXPECT_EQ(restricted.status, 1);
    EXPECT_EQ(restricted.err,
              "pdf_images: no font can be made for the header (\"Snap Fixture Restricted\", which "
              "may not allow embedding or is not installed)\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "restricted.pdf"));
    for (const char* page : {"1", "2"})
    {
        // The final dash sends the text to standard output. Page 2 must read "Seite 2" and "2/2",
        // so the placeholder is replaced at each occurrence and anew on each page.
        const ToolResult text =
            RunTool({"pdftotext", "-f", page, "-l", page, "-layout", folder / "out.pdf", "-"}, folder.Path());
        EXPECT_NE(text.out.find(std::string("Seite ") + page + " \u00E9\u0416"), std::string::npos)
            << text.out;
        EXPECT_NE(text.out.find(std::string(page) + "/" + page), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("Bild caf\u00E9"), std::string::npos) << text.out;
    }
    const ToolResult fonts = RunTool({"pdffonts", folder / "out.pdf"}, folder.Path());
    // The three columns say embedded, subset and with a Unicode map; the map is what lets
    // pdftotext return the accented and Cyrillic letters.
    EXPECT_NE(fonts.out.find("CID TrueType      Identity-H       yes yes yes"), std::string::npos)
        << fonts.out;
    EXPECT_EQ(RunTool({"qpdf", "--check", folder / "out.pdf"}, folder.Path()).status, 0);
}

TEST(PdfImagesProgram, EncryptsAsTheOptionsSay)
{
    TempFolder folder;
    const std::string program = SNAP_PDF_IMAGES, image = kFixtures + "screenshot-colour.png";
    struct Case
    {
        std::vector<std::string> options;
        const char *shown, *method;
    };
    // P is the permission word as a signed number. With nothing allowed it is -3904; printing adds
    // 4 + 2048 and copying 16 + 512, which gives -1324. The first case has no --allow and shows
    // the same value as "none".
    const Case cases[] = {
        {{"--encrypt", "rc4-40", "--user-password", "u", "--owner-password", "o"}, "R = 2\nP = -3904\n", ""},
        {{"--encrypt", "rc4-128", "--user-password", "u", "--owner-password", "o", "--allow", "print,copy"},
         "R = 3\nP = -1324\n",
         ""},
        {{"--encrypt", "aes-128", "--user-password", "\u00e9", "--owner-password", "o", "--allow", "none"},
         "R = 4\nP = -3904\n",
         "stream encryption method: AESv2"},
    };
    for (const Case& c : cases)
    {
        // Each round uses the same name, so the program also has to replace an existing document.
        const std::string out = folder / "secret.pdf";
        std::vector<std::string> arguments = {program};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {out, image});
        const ToolResult made = RunTool(arguments, folder.Path());
        ASSERT_EQ(made.status, 0) << made.err;
        // Opened with the owner password; qpdf's remark checked below shows that it was not taken
        // for the user password.
        const ToolResult shown = RunTool({"qpdf", "--show-encryption", "--password=o", out}, folder.Path());
        EXPECT_EQ(shown.out.rfind(c.shown, 0), 0u) << shown.out;
        EXPECT_NE(shown.out.find(c.method), std::string::npos) << shown.out;
        EXPECT_NE(shown.out.find("Supplied password is owner password"), std::string::npos) << shown.out;
        // Every case sets a user password, so a reader that gives none must fail.
        EXPECT_NE(RunTool({"pdfinfo", out}, folder.Path()).status, 0) << "no file in the clear";
    }

    // Settings that cannot be honoured write nothing.
    const std::vector<std::vector<std::string>> refused = {
        {"--user-password", "u"},
        {"--encrypt", "des"},
        {"--encrypt", "aes-128", "--allow", "print,fly"},
        {"--encrypt", "aes-128", "--user-password", "\u4e2d"},
    };
    for (const auto& options : refused)
    {
        std::vector<std::string> arguments = {program};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {folder / "refused.pdf", image});
        const ToolResult r = RunTool(arguments, folder.Path());
        // Names the case by its second argument, so each row needs at least two.
        EXPECT_EQ(r.status, 2) << options[1];
        EXPECT_FALSE(std::filesystem::exists(folder / "refused.pdf"));
    }
}
