// Encrypted documents: the Encrypt dictionary and identifier byte for byte, the cipher
// bytes of strings and streams recomputed with outside tools from the key qpdf reports,
// each method opened by qpdf and Poppler with either password and refused with a wrong
// one, decrypted back to the objects of the plain save; the handler's own checks and
// decryption; and the settings that are refused before anything is written.
#include "pdf/writer/PdfExport.h"
#include "pdf/writer/PdfFilterChain.h"
#include "pdf/writer/PdfNumericObject.h"
#include "pdf/writer/PdfObjectReference.h"
#include "pdf/writer/PdfStreamObj.h"
#include "pdf/writer/PdfStringObject.h"
#include "pdf/writer/PdfText.h"
#include "pdf/writer/StandardSecurityHandler.h"
#include "platform/win32/headless/Path.h"
#include "tests/pdf/writer/CryptoTestSupport.h"
#include "tests/pdf/writer/ExportTestSupport.h"
#include "tests/pdf/writer/ToolRunner.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace PDFExport;
using namespace PdfTestSupport;
using namespace PdfTestTools;

namespace
{
// One set of encryption choices for a test save. The defaults describe an AES file with a 128-bit
// key and two different passwords, so a test changes just the fields it is about.
struct Settings
{
    int method = 4;
    int bits = 128;
    std::string user = "user";
    std::string owner = "owner";
    // As 32 bits this is 0xFFFFF0C0: the bits that the PDF standard reserves as ones are set and
    // the permission bits are clear, which is why Poppler reports print, copy, change and addNotes
    // all as "no" for it.
    int permissions = -3904;
    // When false, SaveDocument sets none of the other fields, which gives the plain file that the
    // encrypted ones are compared with.
    bool encrypt = true;
};

// One page that draws a small colour image, a Flate content stream and Info texts: every
// kind of item the writer encrypts.
int SaveDocument(const std::string& path, const Settings& s, CPdfExport* kept = nullptr)
{
    CPdfExport local;
    // A caller that passes its own document can look at the objects and options after the save,
    // when strings and streams already hold their cipher bytes.
    CPdfExport& doc = kept ? *kept : local;
    CPdfExportOptions options;
    options.SetStreamFilter(MakeFlateDecodeFilter().get());
    // The parentheses need escaping in a literal string and the accented letters lie outside
    // ASCII, so the title also tests that text survives encryption and escaping together.
    options.SetTitle(L"Secret (plan) \u00e9t\u00e9");
    options.SetAuthor(L"Ann");
    if (s.encrypt)
    {
        options.SetEncryption(1);
        options.SetEncryptionMethod(s.method);
        options.SetKeyLength(s.bits);
        options.SetUserPassword(s.user);
        options.SetOwnerPassword(s.owner);
        options.SetPermissions(s.permissions);
    }
    doc.SetOptions(options);
    CxImage picture;
    picture.Create(40, 30, 24, CXIMAGE_FORMAT_PNG);
    // A gradient whose colour values stay within a byte: the largest red is 39 * 6 = 234 and the
    // largest green is 29 * 8 = 232.
    for (long y = 0; y < 30; ++y)
        for (long x = 0; x < 40; ++x)
            picture.SetPixelColor(x, y, RGB(static_cast<BYTE>(x * 6), static_cast<BYTE>(y * 8), 200));
    CPdfImageExp* image = doc.AddImage(&picture);
    CPdfDocPageExp* page = doc.AddPage();
    if (!image || !page)
        return -1;
    // A value that the tests never expect from Save, which gives 0 for success and 2 for a
    // refusal, so a failure to build the page is not mistaken for either.
    const double x = 100, y = 400;
    page->DrawImage(image, &x, &y, 8, 8, 0, 0, 0);
    // CipherBytesAgreeWithOutsideTools searches for this exact text in the decrypted, inflated
    // content stream, so the two have to change together.
    page->WriteContent("0 0 1 RG 4 w 50 50 m 500 700 l S\n");
    return doc.Save(snap::PathFromNative(path).c_str(), nullptr);
}

// The file's objects as qpdf normalises them (numbered in reading order, fixed
// identifier, streams uncompressed), so that two files with the same content compare.
std::string Normalised(const std::string& path, const std::string& folder, const std::string& password)
{
    const std::string out = folder + "/normalised.pdf";
    // The version is forced because the header depends on the features used; without it an
    // encrypted file could differ from the plain one in its first line alone. Decrypting removes
    // the Encrypt dictionary, so only content is left to compare.
    const ToolResult r = RunTool({"qpdf", "--password=" + password, "--decrypt", "--qdf", "--static-id",
                                  "--object-streams=disable", "--force-version=1.6", path, out},
                                 folder);
    // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_EQ(r.status, 0) << r.err;
    // qpdf keeps the first element of the file's own identifier.
    std::string text = ReadFile(out);
    const size_t id = text.find("/ID [");
    if (id != std::string::npos)
        text.erase(id, text.find(']', id) + 1 - id);
    return text;
}

// Gives the text after the first occurrence of start, up to the next occurrence of end. With "/P "
// and "\r" the text "/P -4\r" gives "-4". If end does not follow, the rest of the text is
// returned.
std::string Between(const std::string& text, const std::string& start, const std::string& end)
{
    const size_t from = text.find(start);
    if (from == std::string::npos)
        return "(no " + start + ")";
    const size_t to = text.find(end, from + start.size());
    return text.substr(from + start.size(),
                       to == std::string::npos ? std::string::npos : to - from - start.size());
}
} // namespace

// With a counting generator the identifier is known in advance, so the file can be checked as
// text. The layout of the dictionary is compared first, then the O and U values, and last qpdf
// confirms that both passwords match them.
TEST(PdfEncryption, EncryptDictionaryAndIdentifierByteForByte)
{
    TempFolder folder;
    const std::string path = folder / "aes.pdf";
    // Must be in place before the save, which draws the identifier from it: the bytes 00 to 0F
    // expected below are the first sixteen it hands out.
    PredictableRandom random(0);
    ASSERT_EQ(SaveDocument(path, Settings{}), 0);
    const std::string file = ReadFile(path);
    // Searching backwards from position 0 can only match at the very start. Version 1.6 is the
    // first to define AESV2.
    EXPECT_EQ(file.rfind("%PDF-1.6\r\n", 0), 0u);
    // The identifier is the first 16 random bytes, twice.
    EXPECT_NE(file.find("/ID [<000102030405060708090A0B0C0D0E0F> <000102030405060708090A0B0C0D0E0F> ]"),
              std::string::npos)
        << file.substr(file.rfind("trailer"));
    // O and U as the standard's algorithms give them for these passwords, P and identifier;
    // qpdf below accepts both passwords against them.
    const std::string expected =
        "<</CF <</StdCF <</AuthEvent /DocOpen\r\n/CFM /AESV2\r\n/Length 16\r\n>>\r\n>>\r\n"
        "/Filter /Standard\r\n/Length 128\r\n"
        "/O <" +
        Between(file, "/O <", ">") +
        ">\r\n"
        "/P -3904\r\n/R 4\r\n/StmF /StdCF\r\n/StrF /StdCF\r\n/U <" +
        Between(file, "/U <", ">") + ">\r\n/V 4\r\n>>";
    EXPECT_NE(file.find(expected), std::string::npos) << file.substr(file.find("/CF <<") - 20, 400);
    // O is derived from the two passwords, the revision and the key length, not from the
    // identifier, so it stays the same whatever the generator returns.
    EXPECT_EQ(Between(file, "/O <", ">"), "0BA3835F88F90388E74E54584125CE142BE0DE24C6B0D37746E075B891756671");
    // 32 bytes written as two hexadecimal digits each.
    EXPECT_EQ(Between(file, "/U <", ">").size(), 64u);
    // From revision 3 on, only the first 16 bytes of U decide whether a password fits and the rest
    // is filler. Position 32 in the digits is byte 16, where that filler starts.
    EXPECT_EQ(Between(file, "/U <", ">").substr(32), "28BF4E5E4E758A4164004E56FFFA0108");
    EXPECT_NE(file.find("/Encrypt "), std::string::npos);

    for (const std::string password : {"user", "owner"})
    {
        const ToolResult shown =
            RunTool({"qpdf", "--show-encryption", "--password=" + password, path}, folder.Path());
        EXPECT_EQ(shown.status, 0) << shown.err;
        // qpdf names the password it recognised, so an owner password that merely worked as a user
        // password would fail here.
        EXPECT_NE(shown.out.find("Supplied password is " + password + " password"), std::string::npos)
            << shown.out;
    }
}

// Saves a document, then repeats the encryption independently: file key from qpdf, object key from
// an MD5 digest, cipher from openssl. The results must equal the bytes that the document object
// still holds after the save.
TEST(PdfEncryption, CipherBytesAgreeWithOutsideTools)
{
    // The file key as qpdf computes it from the user password; the object key and the
    // cipher of a string and of a stream recomputed from it with openssl (whose RC4 takes
    // 16-byte keys only, so the 10-byte object keys of 40-bit files are left to the
    // readers below).
    struct Case
    {
        int method, bits;
        bool aes;
    };
    for (const Case c : {Case{2, 128, false}, Case{4, 128, true}})
    {
        TempFolder folder;
        const std::string path = folder / "doc.pdf";
        PredictableRandom random(0x40);
        CPdfExport doc;
        Settings settings;
        settings.method = c.method;
        settings.bits = c.bits;
        ASSERT_EQ(SaveDocument(path, settings, &doc), 0);
        const ToolResult shown = RunTool(
            {"qpdf", "--show-encryption", "--show-encryption-key", "--password=user", path}, folder.Path());
        const std::string fileKey = FromHex(Between(shown.out, "Encryption key = ", "\n"));
        // The key is printed as hexadecimal digits, so 128 bits are 32 digits and 16 bytes. The
        // test stops here if qpdf printed no key, since everything below is computed from it.
        ASSERT_EQ(fileKey.size(), size_t(c.bits / 8)) << shown.out << shown.err;

        // The Info dictionary's Author ("Ann" in UTF-16 with its byte order mark) and the
        // page's content stream.
        const CPdfObjectReference* infoRef = PdfItemAsReference(doc.GetTrailer().GetItem("Info"));
        ASSERT_NE(infoRef, nullptr);
        const CPdfObject* info = doc.GetObject(infoRef->m_number, infoRef->m_generation);
        const auto* author = PdfItemAsString(PdfItemAsDictionary(info->GetItem())->GetItem("Author"));
        ASSERT_NE(author, nullptr);
        // The length is given because the text contains zero bytes, at which the constructor
        // without a length would stop: 2 bytes of byte order mark and 3 letters of 2 bytes make 8.
        const std::string authorPlain = std::string("\xFE\xFF\0A\0n\0n", 8);
        const CPdfObject* contents = nullptr;
        // The image stream has a Subtype entry and the page content has none, which is how the two
        // are told apart.
        for (const auto& [id, object] : doc.GetObjects())
            if (const CPdfStreamObj* stream = PdfItemAsStream(object.GetItem()))
                if (!stream->GetDictionary()->GetItem("Subtype"))
                    contents = &object;
        ASSERT_NE(contents, nullptr);
        const CPdfStreamObj* stream = PdfItemAsStream(contents->GetItem());
        // 2 is the state a stream has once it is encrypted; the handler test below shows that a
        // further Encrypt is then refused.
        EXPECT_EQ(stream->IsEncoded(), 2);

        // The object key of the PDF standard: MD5 over the file key, three bytes of object number,
        // two bytes of generation and, for AES, a fixed suffix. Each object therefore has its own
        // key although the file has just one.
        const auto objectKey = [&](const CPdfObject& object)
        {
            std::string input = fileKey;
            // Low byte first, so object 7 adds 07 00 00.
            for (int i = 0; i < 3; ++i)
                input.push_back(static_cast<char>(object.GetNumber() >> (8 * i)));
            // The two generation bytes, zero for the objects of a newly written file.
            input += std::string(2, '\0');
            if (c.aes)
                input += "sAlT";
            // The temporary stream is closed at the end of this statement, so the bytes are on
            // disk before openssl reads them.
            std::ofstream(folder / "key.in", std::ios::binary) << input;
            const ToolResult md5 =
                RunTool({"openssl", "dgst", "-md5", "-r", folder / "key.in"}, folder.Path());
            // With -r the digest comes first on the line. The key is five bytes longer than the
            // file key but at most 16: for a 16-byte file key that is min(2 * 21, 32) = 32 digits.
            return md5.out.substr(0, std::min<size_t>(2 * (fileKey.size() + 5), 32));
        };
        // Encrypts plain with openssl and returns what the document should have stored. For AES
        // the first 16 stored bytes are the initialisation vector, kept in clear, so they are
        // handed to openssl and put in front of its output again.
        const auto cipherOf = [&](const std::string& key, const std::string& plain, const std::string& stored)
        {
            std::ofstream(folder / "plain.bin", std::ios::binary) << plain;
            std::vector<std::string> command = {
                "openssl", "enc", "-e", "-in", folder / "plain.bin", "-out", folder / "cipher.bin",
                "-K",      key};
            // openssl pads AES input to whole blocks by default, as the PDF standard asks. RC4
            // sits in the legacy provider of newer releases, and naming one provider stops the
            // default one from loading by itself, so both are named.
            if (c.aes)
                command.insert(command.end(), {"-aes-128-cbc", "-iv", ToHex(stored.substr(0, 16))});
            else
                command.insert(command.end(), {"-rc4", "-provider", "legacy", "-provider", "default"});
            const ToolResult r = RunTool(command, folder.Path());
            EXPECT_EQ(r.status, 0) << r.err;
            return (c.aes ? stored.substr(0, 16) : std::string()) + ReadFile(folder / "cipher.bin");
        };
        EXPECT_EQ(ToHex(author->GetText()), ToHex(cipherOf(objectKey(*info), authorPlain, author->GetText())))
            << c.method;
        EXPECT_EQ(author->IsHexadecimal(), 0);
        // qpdf shows the stream decrypted but still compressed: the bytes that were encrypted.
        const ToolResult raw =
            RunTool({"qpdf", "--password=user", "--show-object=" + std::to_string(contents->GetNumber()),
                     "--raw-stream-data", path},
                    folder.Path());
        // Finding the drawing operators after inflating proves that the stream was compressed
        // first and encrypted afterwards.
        EXPECT_NE(InflateZlib(raw.out).find("0 0 1 RG 4 w 50 50 m 500 700 l S\n"), std::string::npos);
        EXPECT_EQ(ToHex(stream->GetData()), ToHex(cipherOf(objectKey(*contents), raw.out, stream->GetData())))
            << c.method;
        if (c.aes)
        {
            // Every item starts with its own vector from the generator, and is whole blocks.
            EXPECT_NE(author->GetText().substr(0, 16), stream->GetData().substr(0, 16));
            // The 8 plain bytes are padded to one block of 16, and the vector adds another 16.
            EXPECT_EQ(author->GetText().size(), 32u);
            EXPECT_EQ(stream->GetData().size() % 16, 0u);
        }
        // Length has to count the encrypted bytes, vector and padding included, or a reader would
        // cut the stream short.
        const auto* length = PdfItemAsNumeric(stream->GetDictionary()->GetItem("Length"));
        ASSERT_NE(length, nullptr);
        EXPECT_EQ(length->GetValue(), static_cast<double>(stream->GetDataLength()));
    }
}

// Each method is saved to the same path in turn and compared with one plain save in two ways: as
// normalised objects and as a rendered page. Wrong and absent passwords must make the readers
// fail.
TEST(PdfEncryption, OutsideReadersOpenEveryMethodWithEitherPassword)
{
    struct Case
    {
        int method, bits, permissions;
        const char *r, *algorithm, *poppler;
    };
    // P is a set of bits in a signed number. -4 clears just the two lowest, which grant nothing,
    // so everything is allowed; -2056 is 0xFFFFF7F8, which also clears the two print bits and
    // leaves copy, change and addNotes.
    const Case cases[] = {
        {1, 40, -3904, "R = 2", "", "print:no copy:no change:no addNotes:no algorithm:RC4"},
        {2, 40, -4, "R = 3", "", "print:yes copy:yes change:yes addNotes:yes algorithm:RC4"},
        {2, 128, -3904, "R = 3", "", "print:no copy:no change:no addNotes:no algorithm:RC4"},
        {4, 128, -2056, "R = 4", "stream encryption method: AESv2",
         "print:no copy:yes change:yes addNotes:yes algorithm:AES"},
    };
    TempFolder folder;
    const std::string plain = folder / "plain.pdf";
    ASSERT_EQ(SaveDocument(plain, Settings{0, 0, "", "", 0, false}), 0);
    const std::string reference = Normalised(plain, folder.Path(), "");
    ASSERT_EQ(RunTool({"pdftoppm", "-r", "20", "-png", plain, folder / "plain"}, folder.Path()).status, 0);
    // pdftoppm adds the page number to the prefix it is given, hence "plain-1.png".
    const std::string plainImage = ReadFile(folder / "plain-1.png");
    // Without this, two failed renderings would both read as empty and compare as equal.
    ASSERT_FALSE(plainImage.empty());

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.r + std::string(" ") + std::to_string(c.bits));
        const std::string path = folder / "secret.pdf";
        Settings settings;
        settings.method = c.method;
        settings.bits = c.bits;
        settings.permissions = c.permissions;
        ASSERT_EQ(SaveDocument(path, settings), 0);

        for (const std::string password : {"user", "owner"})
        {
            const ToolResult shown =
                RunTool({"qpdf", "--show-encryption", "--password=" + password, path}, folder.Path());
            EXPECT_EQ(shown.status, 0) << shown.err;
            // Both lines are searched as one text, for example "R = 3" directly followed by "P =
            // -4", so the number cannot match somewhere else in the output.
            EXPECT_NE(shown.out.find(std::string(c.r) + "\nP = " + std::to_string(c.permissions) + "\n"),
                      std::string::npos)
                << shown.out;
            EXPECT_NE(shown.out.find(c.algorithm), std::string::npos) << shown.out;
            EXPECT_NE(shown.out.find("Supplied password is " + password), std::string::npos) << shown.out;
            EXPECT_EQ(Normalised(path, folder.Path(), password), reference);

            // Poppler takes the two passwords through separate options, so each is tested in its
            // own role.
            const ToolResult info =
                RunTool({"pdfinfo", password == "user" ? "-upw" : "-opw", password, path}, folder.Path());
            EXPECT_EQ(info.status, 0) << info.err;
            EXPECT_NE(info.out.find(std::string("Encrypted:       yes (") + c.poppler + ")"),
                      std::string::npos)
                << info.out;
            EXPECT_NE(info.out.find("Secret (plan) \u00e9t\u00e9"), std::string::npos) << info.out;
        }
        const ToolResult check = RunTool({"qpdf", "--check", "--password=user", path}, folder.Path());
        EXPECT_EQ(check.status, 0) << check.out << check.err;

        ASSERT_EQ(
            RunTool({"pdftoppm", "-upw", "user", "-r", "20", "-png", path, folder / "secret"}, folder.Path())
                .status,
            0);
        EXPECT_EQ(ReadFile(folder / "secret-1.png"), plainImage) << "renders as the plain file does";

        // A wrong password, no password at all, and a wrong password given to qpdf.
        for (const std::vector<std::string>& refused :
             {std::vector<std::string>{"pdfinfo", "-upw", "wrong", path},
              std::vector<std::string>{"pdfinfo", path},
              std::vector<std::string>{"qpdf", "--decrypt", "--password=wrong", path, folder / "out.pdf"}})
        {
            const ToolResult r = RunTool(refused, folder.Path());
            EXPECT_NE(r.status, 0) << refused[1] << r.out;
        }
    }
}

// No predictable generator is set up here, so two saves with equal settings must differ in
// everything that depends on random bytes and still decrypt to the same objects.
TEST(PdfEncryption, EverySaveHasItsOwnIdentifierAndCipher)
{
    TempFolder folder;
    for (const int method : {2, 4})
    {
        Settings settings;
        settings.method = method;
        ASSERT_EQ(SaveDocument(folder / "a.pdf", settings), 0);
        ASSERT_EQ(SaveDocument(folder / "b.pdf", settings), 0);
        const std::string a = ReadFile(folder / "a.pdf"), b = ReadFile(folder / "b.pdf");
        // If the entry were missing, Between would return the same marker for both files and this
        // check would fail as well.
        EXPECT_NE(Between(a, "/ID [<", ">"), Between(b, "/ID [<", ">"));
        EXPECT_EQ(Between(a, "/ID [<", ">").size(), 32u);
        // Only the first 16 bytes are compared, because the filler after them may be equal in both
        // files.
        EXPECT_NE(Between(a, "/U <", ">").substr(0, 32), Between(b, "/U <", ">").substr(0, 32));
        // The identifier is part of what the file key is computed from, so even RC4, which has no
        // vector, gives different bytes for the same author.
        EXPECT_NE(Between(a, "/Author (", ")\r\n"), Between(b, "/Author (", ")\r\n"));
        EXPECT_EQ(Normalised(folder / "a.pdf", folder.Path(), "user"),
                  Normalised(folder / "b.pdf", folder.Path(), "user"));
    }
}

// When encryption is on and no owner password is set, the save makes one and leaves it in the
// options of the document, where the caller can read it. The password must really open the file as
// owner, and it must not equal the user password.
TEST(PdfEncryption, MissingOwnerPasswordIsMadeUp)
{
    TempFolder folder;
    struct Case
    {
        std::string user;
        const char* openWith;
    };
    for (const Case& c : {Case{"user", "user"}, Case{"", ""}})
    {
        const std::string path = folder / "made-up.pdf";
        CPdfExport doc;
        Settings settings;
        settings.user = c.user;
        settings.owner = "";
        ASSERT_EQ(SaveDocument(path, settings, &doc), 0);
        const std::string owner = doc.GetOptions()->GetOwnerPassword();
        EXPECT_EQ(owner.size(), 32u);
        EXPECT_NE(owner, c.user);

        // The user password keeps its own role: qpdf must report it as the user password, with the
        // permissions still in force.
        const ToolResult asUser = RunTool(
            {"qpdf", "--show-encryption", std::string("--password=") + c.openWith, path}, folder.Path());
        EXPECT_NE(asUser.out.find("Supplied password is user password"), std::string::npos) << asUser.out;
        EXPECT_NE(asUser.out.find("P = -3904"), std::string::npos);
        const ToolResult asOwner =
            RunTool({"qpdf", "--show-encryption", "--password=" + owner, path}, folder.Path());
        EXPECT_NE(asOwner.out.find("Supplied password is owner password"), std::string::npos) << asOwner.out;
        if (c.user.empty())
        {
            EXPECT_EQ(RunTool({"pdfinfo", path}, folder.Path()).status, 0) << "opens without a password";
        }
    }

    // Made from the generator, so two documents get different ones.
    CPdfExport first, second;
    Settings settings;
    settings.owner = "";
    ASSERT_EQ(SaveDocument(folder / "1.pdf", settings, &first), 0);
    ASSERT_EQ(SaveDocument(folder / "2.pdf", settings, &second), 0);
    EXPECT_NE(first.GetOptions()->GetOwnerPassword(), second.GetOptions()->GetOwnerPassword());
}

TEST(PdfEncryption, PasswordsInPdfDocEncoding)
{
    struct Case
    {
        std::wstring text;
        bool ok;
        std::string bytes;
        wchar_t bad;
    };
    // PDFDocEncoding agrees with Latin-1 for the accented letters but gives other characters their
    // own codes, such as A0 for the euro sign and 80 for the bullet. Characters without a code,
    // and the zero character, are refused and reported.
    const Case cases[] = {
        {L"abc 123", true, "abc 123", L'-'},
        {L"\u00e9t\u00e9", true, "\xE9t\xE9", L'-'},
        {L"\u20ac\u2022\u02d8\u0178\u00ff", true, "\xA0\x80\x18\x98\xFF", L'-'},
        {L"", true, "", L'-'},
        {L"a\u4e2d", false, "", L'\u4e2d'},
        {L"\u00ad", false, "", L'\u00ad'},
        {std::wstring(L"a\0b", 3), false, "", L'\0'},
        {L"\U0001F600", false, "", L'\U0001F600'},
    };
    for (const Case& c : cases)
    {
        // Starting values that show what a call changes: a refusal must clear the old bytes, and a
        // success must leave the reported character alone.
        std::string bytes = "old";
        wchar_t bad = L'-';
        EXPECT_EQ(MakePdfPassword(c.text, bytes, &bad), c.ok);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(bad, c.bad);
    }

    // Poppler takes the bytes of its command line as they are, qpdf converts its UTF-8.
    TempFolder folder;
    const std::string path = folder / "accent.pdf";
    Settings settings;
    ASSERT_TRUE(MakePdfPassword(L"\u00e9t\u00e9", settings.user));
    ASSERT_EQ(SaveDocument(path, settings), 0);
    EXPECT_EQ(RunTool({"pdfinfo", "-upw", "\xE9t\xE9", path}, folder.Path()).status, 0);
    const ToolResult shown =
        RunTool({"qpdf", "--show-encryption", "--password=\u00e9t\u00e9", path}, folder.Path());
    EXPECT_NE(shown.out.find("Supplied password is user password"), std::string::npos)
        << shown.out << shown.err;
    // The letters without accents must not open the file, which shows that the accents were
    // encoded and not dropped.
    EXPECT_NE(RunTool({"pdfinfo", "-upw", "ete", path}, folder.Path()).status, 0);
}

TEST(PdfEncryption, InconsistentSettingsAndFailuresWriteNothing)
{
    // The key length follows the method where the method has only one.
    CPdfExportOptions options;
    EXPECT_EQ(options.SetKeyLength(40), 0) << "AES has 128-bit keys only";
    EXPECT_EQ(options.GetKeyLength(), 128);
    EXPECT_EQ(options.SetEncryptionMethod(1), 1);
    EXPECT_EQ(options.GetKeyLength(), 40);
    EXPECT_EQ(options.SetKeyLength(128), 0) << "method 1 has 40-bit keys only";
    EXPECT_EQ(options.SetEncryptionMethod(2), 2);
    EXPECT_EQ(options.SetKeyLength(128), 1);
    EXPECT_EQ(options.SetKeyLength(40), 1);
    // The length was 40 just before, so choosing AES has to raise it to 128 by itself.
    EXPECT_EQ(options.SetEncryptionMethod(4), 4);
    EXPECT_EQ(options.GetKeyLength(), 128);

    TempFolder folder;
    const std::string path = folder / "kept.pdf";
    // An existing file at the target path shows whether a failed save touches it.
    std::ofstream(path, std::ios::binary) << "previous";
    struct Case
    {
        int method;
        bool randomFails;
        DWORD error;
    };
    // Unknown methods are reported as a bad parameter, a generator that fails as invalid data.
    // Method 1 is included because RC4 needs random bytes too, though it has no vector.
    for (const Case c : {Case{9, false, ERROR_INVALID_PARAMETER}, Case{0, false, ERROR_INVALID_PARAMETER},
                         Case{4, true, ERROR_INVALID_DATA}, Case{1, true, ERROR_INVALID_DATA}})
    {
        PredictableRandom random(0, c.randomFails);
        Settings settings;
        settings.method = c.method;
        // Cleared each time, so the error of the previous case cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(SaveDocument(path, settings), 2) << c.method;
        EXPECT_EQ(GetLastError(), c.error) << c.method;
        EXPECT_EQ(ReadFile(path), "previous");
    }

    // A document whose streams are encrypted already cannot be encrypted again.
    CPdfExport doc;
    Settings settings;
    // Passing doc keeps the encrypted objects alive for the second save.
    ASSERT_EQ(SaveDocument(folder / "once.pdf", settings, &doc), 0);
    EXPECT_EQ(doc.Save(snap::PathFromNative(folder / "twice.pdf").c_str(), nullptr), 2);
    EXPECT_FALSE(std::filesystem::exists(folder / "twice.pdf"));
}

TEST(PdfEncryption, ProgressAndAnEmptyDocument)
{
    TempFolder folder;
    CPdfExport doc;
    CPdfExportOptions options;
    options.SetEncryption(1);
    options.SetUserPassword("u");
    doc.SetOptions(options);
    RecordingProgress progress;
    ASSERT_EQ(doc.Save(snap::PathFromNative(folder / "p.pdf").c_str(), &progress), 0);
    // Compression must come before encryption, since encrypted bytes hardly compress, and writing
    // comes last.
    std::vector<std::string> expected = Phase("Stream compression...", 3);
    for (const auto& phase : {Phase("Encryption...", 4), Phase("File writing...", 5)})
        expected.insert(expected.end(), phase.begin(), phase.end());
    EXPECT_EQ(progress.calls, expected);

    // No objects at all: no encryption phase, and the Encrypt dictionary all the same.
    CPdfExport empty(nullptr, 0);
    empty.SetOptions(options);
    ASSERT_TRUE(empty.GetObjects().empty());
    RecordingProgress quiet;
    // Called directly, without Save, so that the only calls that could be recorded are those of
    // the encryption phase.
    ASSERT_EQ(empty.Encrypt(&quiet), 1);
    EXPECT_TRUE(quiet.calls.empty());
    EXPECT_NE(empty.GetTrailer().GetItem("Encrypt"), nullptr);
    // The one object is the Encrypt dictionary itself, added to a document that had none.
    EXPECT_EQ(empty.GetObjects().size(), 1u);
}

// Builds the O and U entries by hand, gives them to a handler as a reader would, and checks
// passwords before using the handler in both directions. The three revisions cover 40-bit RC4,
// 128-bit RC4 and AES.
TEST(PdfSecurityHandler, ChecksPasswordsAndDecryptsWhatItEncrypted)
{
    const std::string fileId = "0123456789abcdef";
    for (const int revision : {2, 3, 4})
    {
        SCOPED_TRACE(revision);
        const int bytes = revision == 2 ? 5 : 16;
        uint8_t owner[32], user[32];
        // O has to be computed first, because it is part of the input from which U is derived.
        ComputeOwnerPasswordEntry("boss", "guest", revision, bytes, owner);
        ComputeUserPasswordEntry(reinterpret_cast<const uint8_t*>("guest"), 5, owner, -4,
                                 reinterpret_cast<const uint8_t*>(fileId.data()), 16, revision, bytes, user,
                                 true);
        CStandardSecurityHandler handler(fileId,
                                         revision == 2   ? 1
                                         : revision == 3 ? 2
                                                         : 4,
                                         bytes * 8, -4, revision, owner, user, 0, revision == 4,
                                         revision == 4, true);
        EXPECT_EQ(handler.CheckUserPassword("guest"), 1);
        EXPECT_EQ(handler.CheckUserPassword("boss"), 0);
        EXPECT_EQ(handler.CheckOwnerPassword("boss"), 1);
        EXPECT_EQ(handler.CheckOwnerPassword("guest"), 0);
        EXPECT_TRUE(handler.IsCopyAllowed(false));

        int prompts = 0;
        // The callback answers wrongly once and then correctly, so Authenticate must ask again
        // after a refusal. Returning false on a third call ends the loop if the right password
        // were not accepted.
        EXPECT_EQ(handler.Authenticate(
                      [&prompts](const std::wstring&, std::string& password)
                      {
                          password = ++prompts == 1 ? "nope" : "guest";
                          return prompts <= 2;
                      }),
                  1);
        EXPECT_EQ(prompts, 2);
        uint8_t key[16] = {};
        std::memcpy(key, handler.GetFileKey(), static_cast<size_t>(handler.GetFileKeyLength()));

        // A string, a hexadecimal string and a stream, encrypted and decrypted for object 7.
        const PdfObjectId id{7, 0};
        // Spaces between hexadecimal digits are ignored, so "48 6 9" stands for the bytes 48 69,
        // the text "Hi".
        CPdfStringObject text(0, "attack at dawn"), hex(1, "48 6 9"), empty(0, "");
        ASSERT_EQ(text.Encrypt(&handler, &id), 1);
        ASSERT_EQ(hex.Encrypt(&handler, &id), 1);
        ASSERT_EQ(empty.Encrypt(&handler, &id), 1);
        // The cipher bytes replace the digits, so the string must no longer be marked as
        // hexadecimal.
        EXPECT_EQ(hex.IsHexadecimal(), 0);
        // AES pads even an empty text with a full block, which with the vector makes 32 bytes; RC4
        // keeps the length, here 0.
        EXPECT_EQ(empty.GetText().size(), revision == 4 ? 32u : 0u);
        // Decrypts a copy in place, so the stored cipher text can be used again. The returned
        // string keeps its full size; the length of the plain text comes back through the pointer,
        // which is why the callers cut the result themselves.
        const auto decrypted = [&](std::string data, size_t* length) {
            return handler.EncryptData(Data(data), data.size(), &id, kPdfKindString, length, 0) ? data
                                                                                                : "(refused)";
        };
        size_t length = 0;
        EXPECT_EQ(decrypted(text.GetText(), &length).substr(0, 14), "attack at dawn");
        EXPECT_EQ(decrypted(hex.GetText(), &length).substr(0, 2), "Hi") << "the bytes the digits stand for";
        if (revision == 4)
        {
            // Left by the call for the hexadecimal string: two bytes remain once the padding is
            // taken off.
            EXPECT_EQ(length, 2u);
            std::string tampered = text.GetText();
            tampered.back() ^= 0x55;
            EXPECT_EQ(decrypted(tampered, nullptr), "(refused)") << "bad padding";
            EXPECT_EQ(decrypted(text.GetText().substr(0, 16), nullptr), "(refused)") << "vector only";
        }

        CPdfStreamObj stream;
        stream.AppendData("q 1 0 0 1 0 0 cm Q");
        ASSERT_EQ(stream.Encrypt(&handler, &id), 1);
        EXPECT_EQ(stream.IsEncoded(), 2);
        EXPECT_EQ(stream.Encrypt(&handler, &id), 0) << "twice is refused";
        // Without a handler the call reports failure.
        EXPECT_EQ(text.Encrypt(nullptr, &id), 0);
    }
}
