// Printers over CUPS and printer DCs that draw with cairo on a PDF surface. The catalogue
// asks libcups; documents go to the spooler through `lp`, whose messages are the user's
// explanation when a job is refused.
#include "platform/win32/print/Print.h"

#include "platform/win32/gdi/detail/GdiObjects.h"
#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/TextConv.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <ft2build.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// Answers questions about printers through libcups and turns the drawing on a printer DC into a
// PDF that lp prints. MakePrinterDc checks the wanted settings against the printer's media list,
// works out the page geometry and puts a CairoDocument into the new DC. That document goes through
// Start, then BeginPage, drawing calls and FinishPage for each page, then Finish, which submits or
// keeps the file; Abort can end it at any point. Cairo's errors stick to the surface or context,
// so a Healthy check after several calls still sees a failure in one of them.
extern char** environ;

namespace snap::gdi
{
namespace
{
constexpr int kPrinterDpi = 600;
// 0.12 points for a pixel. BeginPage scales by it, so drawing calls can work in 600 dpi pixels on
// a surface measured in points.
constexpr double kPointsPerPixel = 72.0 / kPrinterDpi;

// Set by Fail, often to an empty text, and cleared by a successful Submit. It has to be read on
// the thread that ended the document.
thread_local std::wstring t_lastPrintError;

// A null pointer, which cupsGetOption gives for a missing option, becomes an empty string.
std::wstring Wide(const char* text)
{
    return text ? snap::WideFromUtf8(text) : std::wstring();
}

std::string Narrow(const std::wstring& text)
{
    return snap::Utf8FromWide(text);
}

// Hundredths of a millimetre to device pixels.
int Pixels(int hundredthsMm)
{
    // 2540 hundredths of a millimetre are one inch: A4's width of 21000 gives 21000 * 600 / 2540 =
    // 4960.6, rounded to 4961.
    return static_cast<int>(std::lround(hundredthsMm * kPrinterDpi / 2540.0));
}

// The FreeType library of the printed fonts; its faces live as long as cairo's font faces
// that use them.
FT_Library PrintFontLibrary()
{
    // Initialised once, by the first caller. A failure is kept as nullptr and not tried again;
    // FaceOf then refuses every new face.
    static FT_Library library = []
    {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return library;
}

// Cairo tells user data apart by the address of the key, so the contents do not matter.
const cairo_user_data_key_t kFaceKey{};

// Faces of the print library are made and released under this lock: cairo releases them
// when it is done with a document, on the printing thread.
std::mutex& FaceLock()
{
    static std::mutex lock;
    return lock;
}

// Cairo calls this when a font face loses its last reference. It takes FaceLock itself and the
// mutex is not recursive, so a thread that holds the lock must not release a face.
void DoneFace(void* face)
{
    std::lock_guard guard(FaceLock());
    FT_Done_Face(static_cast<FT_Face>(face));
}

// What a document needs from the DEVMODEW, already checked by MakePrinterDc. media describes the
// upright paper even when landscape is set.
struct Settings
{
    std::wstring printer;
    PrinterMedia media;
    bool landscape = false;
    int copies = 1;
    bool collate = true;
};

// One printer DC's document: a PDF file in the private temporary folder while it is drawn.
class CairoDocument : public PrinterCanvas
{
public:
    explicit CairoDocument(Settings settings) : m_settings(std::move(settings))
    {
        const PrinterMedia& m = m_settings.media;
        // Points for the surface, pixels for the offset: A4 becomes about 595.28 by 841.89 points,
        // and a margin of 423 becomes 100 pixels.
        m_widthPt = m.width * 72.0 / 2540.0;
        m_heightPt = m.length * 72.0 / 2540.0;
        m_offset = POINT{Pixels(m.left), Pixels(m.top)};
        if (m_settings.landscape)
        {
            std::swap(m_widthPt, m_heightPt);
            // Landscape is the upright sheet turned a quarter counter-clockwise: its top edge
            // becomes the left one and its right edge the top one, so those two margins give the
            // offset.
            m_offset = POINT{Pixels(m.top), Pixels(m.right)};
        }
    }
    ~CairoDocument() override { Abort(); }

    const Settings& GetSettings() const { return m_settings; }
    POINT Offset() const { return m_offset; }

    // Refuses with ERROR_BUSY while a document is open, and leaves that document as it is. No page
    // is open after success; BeginPage has to follow before anything can be drawn.
    int Start(const std::wstring& title, const std::wstring& output) override
    {
        if (m_surface)
            return Fail(ERROR_BUSY, L"");
        const std::wstring folder = snap::GetPrivateTempFolder();
        if (folder.empty())
            return Fail(ERROR_PATH_NOT_FOUND, L"");
        std::string path = Narrow(folder) + "/SnapcrestPrint-XXXXXX.pdf";
        // The 4 is the length of ".pdf" behind the X's, which mkostemps overwrites in path itself.
        // Creating the file claims a unique name; cairo opens it again by that name, so the
        // descriptor can be closed.
        const int fd = mkostemps(path.data(), 4, O_CLOEXEC);
        if (fd < 0)
            return Fail(ERROR_CANTWRITE, L"");
        close(fd);
        m_path = path;
        m_title = title;
        m_output = output;
        m_surface = cairo_pdf_surface_create(m_path.c_str(), m_widthPt, m_heightPt);
        // On failure cairo returns an error surface, not null, so the status has to be asked.
        // Abort then destroys that surface and removes the file.
        if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS)
        {
            Abort();
            return Fail(ERROR_CANTWRITE, L"");
        }
        const std::string t = Narrow(title);
        cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_TITLE, t.c_str());
        cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATOR, "Snapcrest");
        return 1;
    }

    int BeginPage() override
    {
        if (!m_surface || m_cr)
            return Fail(ERROR_INVALID_PARAMETER, L"");
        cairo_pdf_surface_set_size(m_surface, m_widthPt, m_heightPt);
        m_cr = cairo_create(m_surface);
        // The scale comes before the translation, so the offset counts in pixels: 100 moves the
        // origin by 12 points. Drawing at 0, 0 thus lands on the top-left of the printable area.
        cairo_scale(m_cr, kPointsPerPixel, kPointsPerPixel);
        cairo_translate(m_cr, m_offset.x, m_offset.y);
        return Healthy() ? 1 : Fail(ERROR_CANTWRITE, L"");
    }

    int FinishPage() override
    {
        if (!m_cr)
            return Fail(ERROR_INVALID_PARAMETER, L"");
        cairo_show_page(m_cr);
        // Read while the context still exists, because Healthy skips the context's status once
        // m_cr is null.
        const bool healthy = Healthy();
        cairo_destroy(m_cr);
        m_cr = nullptr;
        ReleasePageImages();
        return healthy ? 1 : Fail(ERROR_CANTWRITE, L"");
    }

    // Closes a page that is still open, completes the PDF and passes it on. Returns the job id
    // from Submit, 1 from Keep, or SP_ERROR; in each case the surface is gone afterwards and Start
    // may be called again.
    int Finish() override
    {
        if (!m_surface)
            return Fail(ERROR_INVALID_PARAMETER, L"");
        if (m_cr && FinishPage() <= 0)
        {
            Abort();
            return SP_ERROR;
        }
        // Finishing writes out the rest of the file, so a write error may show only here. The
        // status is read before the surface is destroyed, and a PDF that was not written whole is
        // never submitted.
        cairo_surface_finish(m_surface);
        const bool written = cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
        int result = written ? 1 : Fail(ERROR_CANTWRITE, L"");
        if (written)
            result = m_output.empty() ? Submit() : Keep();
        // Runs after success and failure alike. Keep empties m_path once it has moved the file, so
        // there is nothing left to unlink then.
        Remove();
        return result;
    }

    // Works in any state and can be repeated, since each pointer is set to null and each list
    // emptied after its release. The destructor relies on it, also for the font faces, which
    // Finish leaves in place for a further document.
    void Abort() override
    {
        if (m_cr)
            cairo_destroy(m_cr);
        m_cr = nullptr;
        if (m_surface)
        {
            cairo_surface_finish(m_surface);
            cairo_surface_destroy(m_surface);
        }
        m_surface = nullptr;
        ReleasePageImages();
        Remove();
        // Font faces are kept by cairo's own caches until their last user is gone.
        for (auto& [key, face] : m_faces)
            cairo_font_face_destroy(face);
        m_faces.clear();
    }

    // All rectangles of the area go into one path that is filled once; an empty area paints
    // nothing and still counts as success.
    bool FillArea(const Region& area, COLORREF color) override
    {
        if (!Drawing())
            return false;
        cairo_save(m_cr);
        SetColour(color);
        AddRegion(area);
        cairo_fill(m_cr);
        cairo_restore(m_cr);
        return Healthy();
    }

    bool PaintImage(const RECT& dest, int width, int height, const ImageRows& row,
                    const Region& clip) override
    {
        if (!Drawing())
            return false;
        // Each RGB24 pixel takes 32 bits with the top byte unused, so row can write whole uint32_t
        // values.
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
        {
            cairo_surface_destroy(image);
            return false;
        }
        // Kept until the page is shown: the page records the picture itself, where a picture
        // released before would be copied for it first.
        m_pageImages.push_back(image);
        cairo_surface_flush(image);
        unsigned char* data = cairo_image_surface_get_data(image);
        const int imageStride = cairo_image_surface_get_stride(image);
        // Rows are placed by cairo's stride, which can be larger than width * 4. Cairo requires
        // the flush before such direct writes and the mark_dirty after them.
        for (int y = 0; y < height; ++y)
            row(y, reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * imageStride));
        cairo_surface_mark_dirty(image);
        cairo_save(m_cr);
        AddRegion(clip);
        // An empty clip region leaves an empty path, and clipping to that hides the whole picture.
        cairo_clip(m_cr);
        // From here one unit is one picture pixel: a 200 by 100 picture for a 600 by 300 dest is
        // scaled by 3 both ways, and the rectangle of 200 by 100 filled below covers dest exactly.
        cairo_translate(m_cr, dest.left, dest.top);
        cairo_scale(m_cr, double(dest.right - dest.left) / width, double(dest.bottom - dest.top) / height);
        cairo_set_source_surface(m_cr, image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_GOOD);
        // Without an extend: the rectangle filled is the picture's own, and a padded source
        // makes cairo composite a larger copy of every picture that is scaled down.
        cairo_rectangle(m_cr, 0, 0, width, height);
        cairo_fill(m_cr);
        cairo_restore(m_cr);
        return Healthy();
    }

    bool ShowLine(const PrintedLine& line, const Region& clip) override
    {
        if (!Drawing())
            return false;
        cairo_save(m_cr);
        AddRegion(clip);
        cairo_clip(m_cr);
        SetColour(line.color);
        // Underlines are filled before the move and turn below, so their rectangles are in the
        // DC's pixels, while glyph positions are relative to line.x and line.y.
        for (const RECT& r : line.underlines)
            cairo_rectangle(m_cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_fill(m_cr);
        cairo_translate(m_cr, line.x, line.y);
        // With y pointing down, cairo turns clockwise for positive angles; the minus makes a
        // positive line.angle turn counter-clockwise.
        cairo_rotate(m_cr, -line.angle);
        cairo_font_options_t* options = cairo_font_options_create();
        // Without hinting, glyph shapes and advances are not fitted to a pixel grid, so they scale
        // evenly on paper.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_set_font_options(m_cr, options);
        cairo_font_options_destroy(options);
        bool shown = true;
        // ShowRun stands before shown in the expression so that the remaining runs are still drawn
        // after one has failed.
        for (const GlyphRun& run : line.runs)
            shown = ShowRun(run) && shown;
        cairo_restore(m_cr);
        return shown && Healthy();
    }

private:
    // One face's glyphs with the characters they stand for, so that the page's text reads
    // back as it was written.
    bool ShowRun(const GlyphRun& run)
    {
        if (run.glyphs.empty())
            return true;
        cairo_font_face_t* face = FaceOf(run.fontPath, run.faceIndex);
        if (!face)
            return false;
        cairo_set_font_face(m_cr, face);
        cairo_set_font_size(m_cr, run.em);
        std::vector<cairo_glyph_t> glyphs;
        glyphs.reserve(run.glyphs.size());
        for (const GlyphRun::Glyph& g : run.glyphs)
            glyphs.push_back(cairo_glyph_t{g.index, g.x, g.y});
        std::vector<cairo_text_cluster_t> clusters;
        size_t bytes = 0, counted = 0;
        // A cluster ties b bytes of UTF-8 to n glyphs. For "fin" with an fi ligature the clusters
        // {2, 1} and {1, 1} add up to 3 bytes and 2 glyphs, which must equal the sizes of text and
        // glyphs.
        for (const auto& [b, n] : run.clusters)
        {
            clusters.push_back(cairo_text_cluster_t{b, n});
            bytes += size_t(std::max(0, b));
            counted += size_t(std::max(0, n));
        }
        // Clusters that do not add up would put the page in an error state: then glyphs alone.
        if (bytes == run.text.size() && counted == glyphs.size())
            cairo_show_text_glyphs(m_cr, run.text.data(), int(run.text.size()), glyphs.data(),
                                   int(glyphs.size()), clusters.data(), int(clusters.size()),
                                   run.rightToLeft ? CAIRO_TEXT_CLUSTER_FLAG_BACKWARD
                                                   : cairo_text_cluster_flags_t(0));
        else
            cairo_show_glyphs(m_cr, glyphs.data(), int(glyphs.size()));
        // Says only that the face was found; errors from cairo itself are caught by the Healthy
        // check at the end of ShowLine.
        return true;
    }

    // The gate of the drawing methods: a page must be open and free of errors. The last error is
    // set only for the missing page.
    bool Drawing()
    {
        if (!m_cr)
            SetLastError(ERROR_INVALID_PARAMETER);
        return m_cr != nullptr && Healthy();
    }

    // False without a surface. A missing context is accepted, because between pages there is none.
    bool Healthy() const
    {
        return m_surface && cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS &&
               (!m_cr || cairo_status(m_cr) == CAIRO_STATUS_SUCCESS);
    }

    // Replaces the thread's spooler message, so an empty text wipes that of an earlier failure. It
    // returns SP_ERROR so that callers can fail in one statement.
    int Fail(DWORD error, const std::wstring& message)
    {
        t_lastPrintError = message;
        SetLastError(error);
        return SP_ERROR;
    }

    void ReleasePageImages()
    {
        for (cairo_surface_t* image : m_pageImages)
            cairo_surface_destroy(image);
        m_pageImages.clear();
    }

    void SetColour(COLORREF c)
    {
        cairo_set_source_rgb(m_cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
    }

    void AddRegion(const Region& region)
    {
        for (const Region::Band& band : region.Bands())
            for (const auto& [x0, x1] : band.spans)
                cairo_rectangle(m_cr, x0, band.top, x1 - x0, band.bottom - band.top);
    }

    // Gives a borrowed face; the reference belongs to m_faces. A failed load is not remembered, so
    // the next run with that font tries again.
    cairo_font_face_t* FaceOf(const std::string& path, int index)
    {
        const auto key = std::make_pair(path, index);
        if (const auto it = m_faces.find(key); it != m_faces.end())
            return it->second;
        FT_Library library = PrintFontLibrary();
        FT_Face ft = nullptr;
        {
            // Opening and closing faces both change the shared FT_Library, so they take turns. The
            // lock ends with this block, which lets the failure path below call DoneFace without a
            // deadlock.
            std::lock_guard guard(FaceLock());
            if (!library || path.empty() || FT_New_Face(library, path.c_str(), index, &ft) != 0)
            {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return nullptr;
            }
        }
        cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_HINTING);
        // The user data makes cairo close the FT_Face when it drops the font face, which may be
        // long after this document. If it cannot be attached, nobody else would close it, so both
        // are released here.
        if (cairo_font_face_set_user_data(face, &kFaceKey, ft, &DoneFace) != CAIRO_STATUS_SUCCESS)
        {
            cairo_font_face_destroy(face);
            DoneFace(ft);
            return nullptr;
        }
        m_faces.emplace(key, face);
        return face;
    }

    // The finished file to the spooler: `lp` with an argument vector, never a shell.
    int Submit()
    {
        const Settings& s = m_settings;
        // Orientation is not passed on, since the PDF pages already have the turned size. Copies
        // and collation are left to the spooler; the file holds each page once.
        std::vector<std::string> args = {"lp",
                                         "-d",
                                         Narrow(s.printer),
                                         "-n",
                                         std::to_string(std::max(1, s.copies)),
                                         "-o",
                                         s.collate ? "collate=true" : "collate=false",
                                         "-o",
                                         "media=" + Narrow(s.media.name),
                                         "-t",
                                         Narrow(m_title.empty() ? std::wstring(L"Snapcrest") : m_title),
                                         m_path};
        std::string out, err;
        int status = -1;
        if (!RunProgram(args, out, err, status))
            return Fail(ERROR_FILE_NOT_FOUND, L"The print spooler (lp) could not be started.");
        if (status != 0)
        {
            // lp explains a refusal on stderr; stdout is used when stderr stayed empty. Trailing
            // newlines and spaces are cut for display.
            std::string message = !err.empty() ? err : out;
            while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
                message.pop_back();
            return Fail(ERROR_ACCESS_DENIED, snap::WideFromUtf8(message));
        }
        // "request id is <printer>-<job> (1 file(s))"
        const size_t paren = out.find(" (");
        // Searching backwards from the bracket finds the dash before the job number even if the
        // printer's name has dashes: "request id is Front-Desk-42 (1 file(s))" gives 42.
        const size_t dash = out.rfind('-', paren);
        int job = 0;
        if (dash != std::string::npos)
            job = std::atoi(out.c_str() + dash + 1);
        t_lastPrintError.clear();
        // The job was accepted even if no number could be read from the text, and success must be
        // above 0, so 1 stands in.
        return job > 0 ? job : 1;
    }

    int Keep()
    {
        const std::string target = Narrow(m_output);
        if (std::rename(m_path.c_str(), target.c_str()) == 0)
        {
            m_path.clear();
            return 1;
        }
        return Fail(ERROR_CANTWRITE, L"");
    }

    void Remove()
    {
        if (!m_path.empty())
            unlink(m_path.c_str());
        m_path.clear();
    }

    // Runs a program found on PATH and collects its output. The result tells whether it started;
    // status holds its exit code, or 128 when it did not exit normally.
    static bool RunProgram(const std::vector<std::string>& args, std::string& out, std::string& err,
                           int& status)
    {
        int outPipe[2], errPipe[2];
        if (pipe2(outPipe, O_CLOEXEC) != 0)
            return false;
        if (pipe2(errPipe, O_CLOEXEC) != 0)
        {
            close(outPipe[0]);
            close(outPipe[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The pipes are close-on-exec, but the copies made by dup2 are not, so the child keeps
        // just these two ends, as its stdout and stderr.
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its write ends; while they are open, read would never report the
        // end of the output.
        close(outPipe[1]);
        close(errPipe[1]);
        if (spawned == 0)
        {
            pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
            std::string* sinks[2] = {&out, &err};
            int open = 2;
            // Both pipes are served together, because a child blocked on one full pipe while the
            // parent waits on the other would never end.
            while (open > 0)
            {
                if (poll(fds, 2, -1) < 0)
                    break;
                for (int i = 0; i < 2; ++i)
                    if (fds[i].fd >= 0 && fds[i].revents)
                    {
                        char buffer[512];
                        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                        // Once a sink holds 65536 bytes, further output is still read but dropped,
                        // so the child can go on writing and finish.
                        if (n > 0 && sinks[i]->size() < 65536)
                            sinks[i]->append(buffer, size_t(n));
                        else if (n <= 0)
                        {
                            // poll skips negative descriptors, so a pipe at its end is no longer
                            // watched while the other one still is. The real descriptor is closed
                            // below.
                            fds[i].fd = -1;
                            --open;
                        }
                    }
            }
            int wstatus = 0;
            while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR)
            {
            }
            status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128;
        }
        close(outPipe[0]);
        close(errPipe[0]);
        return spawned == 0;
    }

    Settings m_settings;
    double m_widthPt = 0;
    double m_heightPt = 0;
    POINT m_offset{};
    std::string m_path;
    std::wstring m_title;
    std::wstring m_output;
    cairo_surface_t* m_surface = nullptr;
    // Set exactly while a page is open, from BeginPage until FinishPage or Abort.
    cairo_t* m_cr = nullptr;
    // The pictures of the page being drawn.
    std::vector<cairo_surface_t*> m_pageImages;
    std::map<std::pair<std::string, int>, cairo_font_face_t*> m_faces;
};

// The printer's destination and its media information, released together.
struct Destination
{
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
    ~Destination()
    {
        if (info)
            cupsFreeDestInfo(info);
        if (dest)
            cupsFreeDests(1, dest);
    }
};

// CUPS also counts in hundredths of a millimetre, so sizes are copied unchanged. The CUPS name
// stands in when there is no localised one.
PrinterMedia MediaOf(cups_size_t size, cups_dest_t* dest, cups_dinfo_t* info)
{
    PrinterMedia m;
    m.name = Wide(size.media);
    const char* shown = cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size);
    m.displayName = shown ? Wide(shown) : m.name;
    m.width = size.width;
    m.length = size.length;
    m.left = size.left;
    m.bottom = size.bottom;
    m.right = size.right;
    m.top = size.top;
    return m;
}
} // namespace

// Builds the DC from the printer's defaults, overridden by those fields of devMode whose dmFields
// bit is set; a null devMode takes the defaults alone. Returns nullptr with the last error set
// when the printer, paper or page area cannot be used.
HDC MakePrinterDc(const wchar_t* device, const void* devMode)
{
    if (!device || !*device)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DEVMODEW settings{};
    if (!snap::GetDefaultDevMode(device, settings))
        return nullptr;
    const auto* asked = static_cast<const DEVMODEW*>(devMode);
    std::vector<PrinterMedia> media;
    size_t defaultIndex = 0;
    if (!snap::GetPrinterMedia(device, media, defaultIndex) || media.empty())
        return nullptr;
    const PrinterMedia* chosen = &media[defaultIndex];
    Settings s;
    s.printer = device;
    if (asked)
    {
        // The form name wins over the paper number because it is exact. With an empty name and
        // DMPAPER_USER neither branch applies, and the printer's default paper stays chosen.
        if (asked->dmFields & DM_FORMNAME && asked->dmFormName[0])
        {
            const auto it = std::find_if(media.begin(), media.end(),
                                         [&](const PrinterMedia& m) { return m.name == asked->dmFormName; });
            if (it == media.end())
            {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            chosen = &*it;
        }
        else if (asked->dmFields & DM_PAPERSIZE && asked->dmPaperSize != DMPAPER_USER)
        {
            const auto it =
                std::find_if(media.begin(), media.end(),
                             [&](const PrinterMedia& m)
                             { return snap::PaperNumberOfSize(m.width, m.length) == asked->dmPaperSize; });
            if (it == media.end())
            {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            chosen = &*it;
        }
        if (asked->dmFields & DM_ORIENTATION)
            s.landscape = asked->dmOrientation == DMORIENT_LANDSCAPE;
        if (asked->dmFields & DM_COPIES)
            s.copies = std::max<short>(1, asked->dmCopies);
        if (asked->dmFields & DM_COLLATE)
            s.collate = asked->dmCollate != DMCOLLATE_FALSE;
    }
    s.media = *chosen;
    const PrinterMedia& m = s.media;
    // Margins that use up the paper leave nothing to print on, so left + right must be below the
    // width and top + bottom below the length.
    if (m.width <= 0 || m.length <= 0 || m.left + m.right >= m.width || m.top + m.bottom >= m.length)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_unique<DcObject>();
    object->kind = DcKind::Printer;
    SIZE paper{Pixels(m.width), Pixels(m.length)};
    // A4 with margins of 423 on all sides leaves 20154 by 28854, which is 4761 by 6816 pixels;
    // landscape swaps the two to 6816 by 4761.
    SIZE printable{Pixels(m.width - m.left - m.right), Pixels(m.length - m.top - m.bottom)};
    if (s.landscape)
    {
        std::swap(paper.cx, paper.cy);
        std::swap(printable.cx, printable.cy);
    }
    auto document = std::make_shared<CairoDocument>(std::move(s));
    object->physicalOffset = document->Offset();
    object->physicalSize = paper;
    object->resolution = printable;
    object->logPixels = SIZE{kPrinterDpi, kPrinterDpi};
    object->printer = std::move(document);
    // Taken only to enter the finished DC: the CUPS queries above can wait for a server and should
    // not hold up threads that need this lock.
    std::lock_guard guard(Lock());
    return AddDc(std::move(object));
}
} // namespace snap::gdi

using namespace snap::gdi;

namespace snap
{
BOOL EnumeratePrinters(std::vector<PrinterInfo>& printers)
{
    printers.clear();
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // A count of 0 means either no printers or a failed request, and only the last error tells
    // them apart. "Not found" is the server's way of saying that the list is empty.
    if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
        cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
    {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    for (int i = 0; i < count; ++i)
    {
        const cups_dest_t& d = dests[i];
        // An instance is a saved set of options for a printer that is listed anyway, so it would
        // show up as a duplicate.
        if (d.instance)
            continue;
        auto option = [&](const char* name) { return Wide(cupsGetOption(name, d.num_options, d.options)); };
        PrinterInfo p;
        p.name = Wide(d.name);
        p.deviceUri = option("device-uri");
        p.makeAndModel = option("printer-make-and-model");
        p.location = option("printer-location");
        p.info = option("printer-info");
        const std::wstring state = option("printer-state");
        // A missing state counts as idle, and the number is held within 3 to 5, so text that is no
        // number (0) also ends up as 3.
        p.state =
            state.empty() ? 3 : std::clamp(static_cast<int>(std::wcstol(state.c_str(), nullptr, 10)), 3, 5);
        p.accepting = option("printer-is-accepting-jobs") != L"false";
        p.isDefault = d.is_default != 0;
        printers.push_back(std::move(p));
    }
    cupsFreeDests(count, dests);
    return TRUE;
}

BOOL GetPrinterMedia(const std::wstring& printer, std::vector<PrinterMedia>& media, size_t& defaultIndex)
{
    media.clear();
    defaultIndex = 0;
    Destination d;
    const std::string name = snap::Utf8FromWide(printer);
    d.dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    if (!d.dest)
    {
        // No destination and no real error means that the name is unknown; any other status means
        // that the server could not be asked.
        SetLastError(cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND || cupsLastError() == IPP_STATUS_OK
                         ? ERROR_INVALID_PRINTER_NAME
                         : ERROR_NOT_READY);
        return FALSE;
    }
    d.info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d.dest);
    if (!d.info)
    {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    const int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, d.dest, d.info, CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < count; ++i)
    {
        cups_size_t size{};
        if (cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, d.dest, d.info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size) &&
            size.width > 0 && size.length > 0)
            media.push_back(MediaOf(size, d.dest, d.info));
    }
    // The printer's "media-default" names its paper; the library's own default follows the
    // locale rather than the printer.
    std::wstring wanted;
    if (ipp_attribute_t* named = cupsFindDestDefault(CUPS_HTTP_DEFAULT, d.dest, d.info, "media"))
        wanted = Wide(ippGetString(named, 0, nullptr));
    cups_size_t fallback{};
    if (wanted.empty() &&
        cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, d.dest, d.info, CUPS_MEDIA_FLAGS_DEFAULT, &fallback))
        wanted = Wide(fallback.media);
    // Some lists hold the default paper only under its borderless name, so iso_a4_210x297mm also
    // matches iso_a4_210x297mm_borderless. The first match in list order wins; without one, index
    // 0 stays.
    const std::wstring borderless = wanted + L"_borderless";
    const auto it =
        std::find_if(media.begin(), media.end(),
                     [&](const PrinterMedia& m) { return m.name == wanted || m.name == borderless; });
    if (it != media.end())
        defaultIndex = size_t(it - media.begin());
    // Success therefore promises at least one paper and a valid defaultIndex, which
    // GetDefaultDevMode relies on when it indexes media unchecked.
    if (media.empty())
    {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    return TRUE;
}

BOOL GetDefaultDevMode(const std::wstring& printer, DEVMODEW& devMode)
{
    std::vector<PrinterMedia> media;
    size_t index = 0;
    if (!GetPrinterMedia(printer, media, index))
        return FALSE;
    // Everything is zeroed first, so the copies below, limited to one character less than their
    // arrays, always end in a terminator. A longer device name is cut to 31 characters.
    devMode = DEVMODEW{};
    devMode.dmSize = sizeof(DEVMODEW);
    std::wcsncpy(devMode.dmDeviceName, printer.c_str(), CCHDEVICENAME - 1);
    const PrinterMedia& m = media[index];
    devMode.dmFields =
        DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_COLLATE | DM_FORMNAME;
    devMode.dmOrientation = DMORIENT_PORTRAIT;
    devMode.dmPaperSize = PaperNumberOfSize(m.width, m.length);
    devMode.dmPaperWidth = static_cast<short>(m.width / 10);
    devMode.dmPaperLength = static_cast<short>(m.length / 10);
    devMode.dmCopies = 1;
    devMode.dmCollate = DMCOLLATE_TRUE;
    if (m.name.size() < CCHFORMNAME)
        std::wcsncpy(devMode.dmFormName, m.name.c_str(), CCHFORMNAME - 1);
    return TRUE;
}

short PaperNumberOfSize(int width, int length)
{
    struct Known
    {
        short number;
        int width;
        int length;
    };
    static constexpr Known known[] = {{DMPAPER_LETTER, 21590, 27940},
                                      {DMPAPER_LEGAL, 21590, 35560},
                                      {DMPAPER_A3, 29700, 42000},
                                      {DMPAPER_A4, 21000, 29700},
                                      {DMPAPER_A5, 14800, 21000}};
    // Each side may differ by up to 1 mm: 21600 by 27900 is 10 and 40 away from Letter and gives
    // DMPAPER_LETTER. The sides are not swapped, so 29700 by 21000 is DMPAPER_USER, not A4.
    for (const Known& k : known)
        if (std::abs(k.width - width) <= 100 && std::abs(k.length - length) <= 100)
            return k.number;
    return DMPAPER_USER;
}

std::wstring GetLastPrintError()
{
    return t_lastPrintError;
}
} // namespace snap
