// pdf_images [OPTION]... [--] OUT.pdf IMAGE...: writes one A4 page per image file, the
// image fitted and centred, with the writer's automatic filter choice. Exits 0 when OUT.pdf
// was written, 1 with a message when an image or the file failed (OUT.pdf is then not
// written), 2 for a wrong command line: an argument starting with "-" before "--" is an
// option, never a path, and an unknown one is refused.
// Options (encryption, so that outside readers can check such files):
//   --encrypt rc4-40|rc4-128|aes-128   --user-password TEXT   --owner-password TEXT
//   --allow LIST   permissions granted, comma-separated from print, modify, copy,
//                  annotate (or none, the default)
// Header and footer text on every page ("[PAGE_NUMBER]" becomes the page number), in an
// embedded subset of the system font FACE (default DejaVu Sans) chosen as the
// images-to-PDF command chooses its fonts:
//   --header TEXT   --footer TEXT   --font FACE
#include "pdf/fonts/PdfFontCreator.h"
#include "pdf/writer/ImagesToPdf.h"
#include "pdf/writer/PdfExportOptions.h"
#include "pdf/writer/PdfText.h"
#include "platform/win32/GdiFont.h"
#include "platform/win32/TextConv.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>

namespace
{
int Usage()
{
    std::fprintf(stderr,
                 "usage: pdf_images [--encrypt rc4-40|rc4-128|aes-128] [--user-password TEXT]\n"
                 "                  [--owner-password TEXT] [--allow print,modify,copy,annotate|none]\n"
                 "                  [--header TEXT] [--footer TEXT] [--font FACE]\n"
                 "                  [--] OUT.pdf IMAGE...\n");
    return 2;
}

bool Password(const char* which, const char* text, std::string& bytes)
{
    wchar_t bad = 0;
    if (PDFExport::MakePdfPassword(snap::WideFromUtf8(text), bytes, &bad))
        return true;
    std::fprintf(stderr, "pdf_images: the %s password holds U+%04X, which PDF passwords cannot hold\n", which,
                 static_cast<unsigned>(bad));
    return false;
}

std::optional<int> Permissions(const std::string& list)
{
    bool grant[4] = {false, false, false, false};
    static const char* const kNames[4] = {"print", "modify", "copy", "annotate"};
    std::istringstream in(list);
    for (std::string name; std::getline(in, name, ',');)
    {
        bool known = name == "none";
        for (int i = 0; i < 4; ++i)
            if (name == kNames[i])
                known = grant[i] = true;
        if (!known)
            return std::nullopt;
    }
    PDFExport::CPdfExportOptions options;
    return options.SetPermissionFlags(grant[0], grant[1], grant[2], grant[3]);
}

// The images-to-PDF command's font creator: always the embedded font.
class HeaderFontCreator : public PDFExport::CPdfFontCreator
{
public:
    explicit HeaderFontCreator(PDFExport::IPdfFontExport& fonts) : m_fonts(fonts) {}
    PDFExport::IPdfFontExport* GetFontExport() override { return &m_fonts; }
    void OnFontChosen(const LOGFONTW&, int) override {}
    int PreferEmbeddedFont(const LOGFONTW&) override { return 0; }

private:
    PDFExport::IPdfFontExport& m_fonts;
};

// The request the command makes for header and footer text: the face, the Cyrillic
// character set, regular style.
LOGFONTW HeaderFontRequest(const std::string& face, double size)
{
    LOGFONTW request{};
    request.lfHeight = static_cast<LONG>(size);
    request.lfCharSet = 204;
    const std::wstring wide = snap::WideFromUtf8(face);
    for (size_t i = 0; i < wide.size() && i + 1 < static_cast<size_t>(LF_FACESIZE); ++i)
        request.lfFaceName[i] = wide[i];
    return request;
}
} // namespace

int main(int argc, char** argv)
{
    std::optional<ImagesToPdfEncryption> encryption;
    std::string user, owner;
    int permissions = -3904;
    bool passwords = false;
    std::vector<std::string> paths;
    ImagesToPdfText text;
    std::string face = "DejaVu Sans";
    bool options = true;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (options && option == "--")
        {
            options = false;
            continue;
        }
        if (!options || option.empty() || option[0] != '-')
        {
            paths.push_back(option);
            continue;
        }
        const bool takesValue = option == "--encrypt" || option == "--user-password" ||
                                option == "--owner-password" || option == "--allow" || option == "--header" ||
                                option == "--footer" || option == "--font";
        if (!takesValue)
        {
            std::fprintf(stderr, "pdf_images: unknown option: %s\n", option.c_str());
            return Usage();
        }
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (option == "--header" || option == "--footer" || option == "--font")
            (option == "--header" ? text.header : option == "--footer" ? text.footer : face) = value;
        else if (option == "--encrypt")
        {
            encryption.emplace();
            if (value == "rc4-40")
                encryption->method = 1, encryption->keyLength = 40;
            else if (value == "rc4-128")
                encryption->method = 2, encryption->keyLength = 128;
            else if (value != "aes-128")
                return Usage();
        }
        else if (option == "--user-password" || option == "--owner-password")
        {
            passwords = true;
            const bool isUser = option == "--user-password";
            if (!Password(isUser ? "user" : "owner", value.c_str(), isUser ? user : owner))
                return 2;
        }
        else
        {
            const std::optional<int> p = Permissions(value);
            if (!p)
                return Usage();
            permissions = *p;
            passwords = true;
        }
    }
    if (paths.size() < 2 || (passwords && !encryption))
        return Usage();
    if (encryption)
    {
        encryption->userPassword = user;
        encryption->ownerPassword = owner;
        encryption->permissions = permissions;
    }
    const std::vector<std::string> images(paths.begin() + 1, paths.end());
    std::string error;
    text.chooseFont = [&](PDFExport::IPdfFontExport& fonts)
    {
        HeaderFontCreator creator(fonts);
        return creator.GetFontInfo(HeaderFontRequest(face, text.size), 1).name;
    };
    std::set<uint32_t> withoutFont;
    text.charsWithoutFont = &withoutFont;
    if (!WriteImagesToPdf(paths[0], images, error, encryption ? &*encryption : nullptr, &text))
    {
        std::fprintf(stderr, "pdf_images: %s\n", error.c_str());
        return 1;
    }
    if (!withoutFont.empty())
    {
        std::string list;
        for (uint32_t ch : withoutFont)
        {
            char code[16];
            std::snprintf(code, sizeof code, "%sU+%04X", list.empty() ? "" : " ", ch);
            list += code;
        }
        std::fprintf(stderr, "pdf_images: no installed font has %s; drawn as boxes\n", list.c_str());
    }
    return 0;
}
