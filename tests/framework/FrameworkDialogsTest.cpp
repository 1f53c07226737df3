// The framework's dialogs without a display: the about box's two-column layout, the
// support report of fixed facts against its exact text (with and without translated
// labels), the facts the report reads from this system, and the mail sender's thread with
// a stand-in xdg-email that records its arguments.
#include "TestPaths.h"
#include "framework/AboutDialog.h"
#include "framework/InternationalControlContainer.h"
#include "framework/LanguageManager.h"
#include "framework/MailSender.h"
#include "framework/ProgramOptions.h"
#include "framework/SupportInfoDialog.h"

#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/Atom.h"
#include "platform/win32/headless/Process.h"
#include "platform/win32/headless/Thread.h"
#include "platform/win32/headless/WinReg.h"

#include "tests/framework/OptionsFolders.h"
#include "tests/framework/TestApp.h"
#include "tests/support/FakeDialogMeasurer.h"
#include "tests/support/StateWait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Adds nothing to CInternationalDialog but a template name, so it gives the unmodified layout. The
// layout test builds it and CAboutDialog from the same markup, and any difference between the two
// then comes from CAboutDialog itself.
class CPlainDialog : public CInternationalDialog
{
public:
    CPlainDialog() : CInternationalDialog(nullptr) {}
    CString GetTemplateName() override { return L"about"; }
};

// Wraps a body in the root element that CreateFromString parses. The body's outer container
// becomes the first child of GetRoot(), and its first column the first child of that, which is the
// path the layout test walks.
std::wstring Box(const std::wstring& body)
{
    return L"<ui:dialogBox id=\"about\" title=\"About\">" + body + L"</ui:dialogBox>";
}

// Builds count single-line texts; the count sets how tall the column gets, since every text adds
// one more element to it.
std::wstring Statics(int count)
{
    std::wstring text;
    for (int i = 0; i < count; ++i)
        text += L"<ui:static stringid=\"Line " + std::to_wstring(i) + L"\" singleLine=\"true\"/>";
    return text;
}

// Ids count from 1 and string ids from 0: Buttons(2) gives button1 with B0 and button2 with B1.
std::wstring Buttons(int count)
{
    std::wstring text;
    for (int i = 0; i < count; ++i)
        text += L"<ui:button id=\"button" + std::to_wstring(i + 1) + L"\" stringid=\"B" + std::to_wstring(i) +
                L"\"/>";
    return text;
}

// Vertical position and size of one element. Horizontal values are left out because the stretching
// under test only moves elements down.
struct Box2
{
    short y, height;
};

// The tops and heights of every node of the second column (or of the first container's
// nodes when there is no second one).
std::vector<Box2> Places(CInternationalControlContainer* column)
{
    // Entries follow sibling order, so index i names the same element in both dialogs. A null
    // column gives an empty list.
    std::vector<Box2> places;
    for (CInternationalControlContainer* node = column ? column->GetFirstChild() : nullptr; node;
         node = node->GetNextSibling())
        places.push_back({node->GetY(), node->GetHeight()});
    return places;
}
} // namespace

// Lays out each case twice, plain and as the about box, and compares the columns element by
// element. Expected positions are derived from the plain dialog instead of being written down, so
// the test doesn't depend on particular text or button heights.
TEST(AboutLayout, TheShorterRightColumnIsStretchedFromItsSecondElementOn)
{
    // Declared ahead of the loop so that it outlives every dialog laid out in it.
    CFakeDialogMeasurer measurer;
    struct Case
    {
        const char* what;
        std::wstring body;
        // True when the about box must shift the right column's elements; false when its layout
        // must equal the plain one.
        bool moved;
    };
    // Only the first case moves: three buttons end above eight texts. In the last case one button
    // is shorter still, but there is no second element to push down, so the layout stays as it
    // was.
    const Case cases[] = {
        {"a right column lower than the left one",
         L"<ui:hContainer align=\"top\"><ui:vContainer align=\"left\">" + Statics(8) +
             L"</ui:vContainer><ui:vContainer align=\"left\">" + Buttons(3) +
             L"</ui:vContainer></ui:hContainer>",
         true},
        {"a right column taller than the left one",
         L"<ui:hContainer align=\"top\"><ui:vContainer align=\"left\">" + Statics(1) +
             L"</ui:vContainer><ui:vContainer align=\"left\">" + Buttons(4) +
             L"</ui:vContainer></ui:hContainer>",
         false},
        {"no second column",
         L"<ui:hContainer align=\"top\"><ui:vContainer align=\"left\">" + Statics(3) +
             L"</ui:vContainer></ui:hContainer>",
         false},
        {"a right column of one element",
         L"<ui:hContainer align=\"top\"><ui:vContainer align=\"left\">" + Statics(8) +
             L"</ui:vContainer><ui:vContainer align=\"left\">" + Buttons(1) +
             L"</ui:vContainer></ui:hContainer>",
         false},
    };
    for (const Case& c : cases)
    {
        CPlainDialog plain;
        plain.CreateFromString(Box(c.body).c_str());
        CAboutDialog about(nullptr, nullptr);
        about.CreateFromString(Box(c.body).c_str());
        // From the root, the first step reaches the horizontal container and the second its left
        // column.
        CInternationalControlContainer* plainLeft = plain.GetRoot().GetFirstChild()->GetFirstChild();
        CInternationalControlContainer* aboutLeft = about.GetRoot().GetFirstChild()->GetFirstChild();
        // Null in the case without a second column, which the code below has to allow for.
        CInternationalControlContainer* plainRight = plainLeft->GetNextSibling();
        CInternationalControlContainer* aboutRight = aboutLeft->GetNextSibling();
        // Falls back to the left column when there is no right one. Two empty lists would compare
        // equal without checking anything.
        const std::vector<Box2> before = Places(plainRight ? plainRight : plainLeft);
        const std::vector<Box2> after = Places(aboutRight ? aboutRight : aboutLeft);
        // Has to stop the test on a mismatch, because the loops below index both lists with the
        // size of the first.
        ASSERT_EQ(before.size(), after.size()) << c.what;
        // Unmoved cases end here with continue. This also keeps the case without a second column
        // away from the code below, which dereferences the right column.
        if (!c.moved)
        {
            for (size_t i = 0; i < before.size(); ++i)
                EXPECT_EQ(after[i].y, before[i].y) << c.what << " element " << i;
            EXPECT_EQ(about.GetTemplateSize(), plain.GetTemplateSize()) << c.what;
            continue;
        }
        // Taken from the plain dialog, before any stretching. If the left column were 80 high and
        // the right one 60, the shortfall would be 20.
        const int shortfall = plainLeft->GetHeight() - plainRight->GetHeight();
        // Guards the case itself: with a shortfall of zero the checks below would pass even if
        // nothing were stretched.
        ASSERT_GT(shortfall, 0) << c.what;
        EXPECT_EQ(after[0].y, before[0].y) << c.what << ": the first element stays";
        // Every later element moves by the same full amount, not by a growing share: with a
        // shortfall of 20, elements 1 and 2 both move by 20. The extra space therefore opens
        // between the first and second element, and the other gaps keep their size.
        for (size_t i = 1; i < before.size(); ++i)
            EXPECT_EQ(after[i].y, before[i].y + shortfall) << c.what << " element " << i;
        // Compares bottom edges, so the right container itself must have grown, not just its
        // children have moved.
        EXPECT_EQ(aboutRight->GetY() + aboutRight->GetHeight(), aboutLeft->GetY() + aboutLeft->GetHeight())
            << c.what << ": the columns end together";
    }
}

namespace
{
// Supplies the language manager with fixed answers, so that the translations don't depend on the
// machine's own language or on an installed product.
class ReportHost : public ILanguageHost
{
public:
    CProgramOptions* GetOptions() override { return options.get(); }
    CString GetProductName() override { return CString(L"Snapcrest"); }
    CString GetCompanyFolderName() override { return CString(L"VarnelDocuments"); }
    CString GetVersionText() override { return CString(L"2.1   Build 034"); }
    CString GetProductURL() override { return CString(L"https://example.org/snapcrest"); }
    // 1031 is 0x0407, German (Germany): sublanguage 1 times 1024 plus primary language 7. The
    // fixture's translation files are the German ones to match.
    LANGID GetUserUILanguage() override { return 1031; }
    // Messages are dropped, so SetUp has to check the results of the load calls.
    void ShowError(LPCWSTR) override {}

    // Null until SetUp fills it, and GetOptions hands out the bare pointer, so the manager must
    // not load anything before that.
    std::unique_ptr<CProgramOptions> options;
};

// Gives the report tests a program folder with a language list and two small German maps, loaded
// into a real language manager.
class SupportReport : public OptionsFolders
{
protected:
    void SetUp() override
    {
        // Runs first because the files below are written into the program folder that the base
        // fixture provides.
        OptionsFolders::SetUp();
        fs::copy_file(fs::path(SNAP_TEST_FIXTURES) / "framework/language-maps/options.xml",
                      m_program / "options.xml");
        // Holds only the product label. Keeping it apart from the second file lets the translated
        // report show that both maps were read.
        Write(m_program / "german.xml",
              "<LanguageOptions>"
              "<ItemForTranslation ItemName=\"Product\" ItemTranslation=\"Produkt\"/>"
              "</LanguageOptions>");
        // Covers three kinds of entry: a plain label, labels whose {applicationname} is replaced
        // by the product name, giving "Datenordner von Snapcrest", and the MODI pair, where one
        // entry is a label and the other a value. Labels such as "System Memory" have no entry on
        // purpose of the comparison: the translated report shows them unchanged.
        Write(m_program / "lwgerman.xml",
              "<LanguageOptions>"
              "<ItemForTranslation ItemName=\"Operating System\" ItemTranslation=\"Betriebssystem\"/>"
              "<ItemForTranslation ItemName=\"$applicationname Data Folder\" "
              "ItemTranslation=\"Datenordner von {applicationname}\"/>"
              "<ItemForTranslation ItemName=\"$applicationname Folder\" "
              "ItemTranslation=\"Programmordner von {applicationname}\"/>"
              "<ItemForTranslation ItemName=\"MODI_Description\" ItemTranslation=\"Texterkennung\"/>"
              "<ItemForTranslation ItemName=\"MODI_Installed\" ItemTranslation=\"installiert\"/>"
              "</LanguageOptions>");
        // The options must exist, and the files above be in place, before the manager's first
        // load.
        m_host.options = std::make_unique<CProgramOptions>(true);
        ASSERT_TRUE(m_manager.LoadLanguageList());
        ASSERT_TRUE(m_manager.LoadTranslationMap(true, L""));
        // Adds to the map loaded before it: the translated report contains both "Produkt" from the
        // first file and "Betriebssystem" from this one.
        ASSERT_TRUE(m_manager.LoadTranslationMap(false, L"lw"));
    }

    // Leaves the .NET, log path, Office, text recognition, Acrobat, Explorer and program facts at
    // their defaults, so the first report shows what happens to lines without a fact.
    static SupportFacts Facts()
    {
        SupportFacts facts;
        facts.productName = L"Snapcrest";
        facts.version = L"2.1   Build 034";
        // The blank at the end is part of the fact, and the expected report keeps it before the
        // line break.
        facts.operatingSystem = L"Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64 x86_64 ";
        facts.memory = L"15.5 GB";
        facts.locale = L"German (Germany)";
        facts.resolution = L"1280x1024";
        facts.bitsPerPixel = 24;
        facts.documents = L"/home/u/Documents/";
        facts.documentsTest = L"ok";
        facts.pictures = L"/home/u/Pictures/";
        facts.picturesTest = L"failed";
        facts.temp = L"/home/u/.cache/snapcrest/tmp/";
        facts.tempTest = L"ok";
        facts.appData = L"/home/u/.config/";
        facts.appDataTest = L"ok";
        facts.dataFolder = L"/home/u/.config/VarnelDocuments/Snapcrest/";
        facts.programFolder = L"/usr/share/snapcrest/";
        return facts;
    }

    // Declared before the manager, which holds its address: members are destroyed in reverse
    // order, so the host outlives the manager.
    ReportHost m_host;
    CLanguageManager m_manager{&m_host};
};
} // namespace

TEST_F(SupportReport, FixedFactsGiveTheExactText)
{
    SupportFacts facts = Facts();
    // Passing false keeps the English labels although the German maps are loaded. An empty MDAC
    // version still gets its line, unlike the optional facts, whose lines disappear altogether.
    EXPECT_EQ(FormatSupportReport(facts, &m_manager, false).str(),
              L"Product:\t\tSnapcrest\t(2.1   Build 034)\r\n"
              L"\r\n"
              L"Operating System:\tDebian GNU/Linux 12 (bookworm) 6.1.0-18-amd64 x86_64 \r\n"
              L"System Memory:\t15.5 GB\r\n"
              L"Current Locale:\tGerman (Germany)\r\n"
              L"Current Resolution:\t1280x1024\r\n"
              L"Current Colors:\t24 bpp\r\n"
              L"MDAC Version:\t\r\n"
              L"\r\n"
              L"My Documents Folder:\t/home/u/Documents/\t(ok)\r\n"
              L"My Pictures Folder:\t\t/home/u/Pictures/\t(failed)\r\n"
              L"User Temp Folder:\t\t/home/u/.cache/snapcrest/tmp/\t(ok)\r\n"
              L"User App Data Folder:\t/home/u/.config/\t(ok)\r\n"
              L"\r\n"
              L"Snapcrest Data Folder:\t/home/u/.config/VarnelDocuments/Snapcrest/\r\n"
              L"Snapcrest Folder:\t/usr/share/snapcrest/\r\n"
              L"\r\n")
        << "no .NET, log, Office, text recognition, Acrobat, Explorer or family lines";

    // Filling the optional facts adds their lines to the same report. The .NET and log lines join
    // existing blocks, the others form a block at the end, and each program is written as a line
    // of its own without a label.
    facts.dotNet = L"v2.0.50727";
    facts.logPath = L"/home/u/Snapcrest_log.txt";
    facts.office = L"Word 2003";
    facts.textRecognition = true;
    facts.acrobat = L"Acrobat 9";
    facts.explorer = L"6.0";
    facts.programs = {L"Varnel Converter  (1.2.0.3)"};
    EXPECT_EQ(FormatSupportReport(facts, &m_manager, true).str(),
              L"Produkt:\t\tSnapcrest\t(2.1   Build 034)\r\n"
              L"\r\n"
              L"Betriebssystem:\tDebian GNU/Linux 12 (bookworm) 6.1.0-18-amd64 x86_64 \r\n"
              L"System Memory:\t15.5 GB\r\n"
              L"Current Locale:\tGerman (Germany)\r\n"
              L"Current Resolution:\t1280x1024\r\n"
              L"Current Colors:\t24 bpp\r\n"
              L"MDAC Version:\t\r\n"
              L".NET_Framework:\tv2.0.50727  \r\n"
              L"\r\n"
              L"My Documents Folder:\t/home/u/Documents/\t(ok)\r\n"
              L"My Pictures Folder:\t\t/home/u/Pictures/\t(failed)\r\n"
              L"User Temp Folder:\t\t/home/u/.cache/snapcrest/tmp/\t(ok)\r\n"
              L"User App Data Folder:\t/home/u/.config/\t(ok)\r\n"
              L"Log File Path:\t\t/home/u/Snapcrest_log.txt\r\n"
              L"\r\n"
              L"Datenordner von Snapcrest:\t/home/u/.config/VarnelDocuments/Snapcrest/\r\n"
              L"Programmordner von Snapcrest:\t/usr/share/snapcrest/\r\n"
              L"\r\n"
              L"Microsoft Office:\tWord 2003\r\n"
              L"Texterkennung:\tinstalliert\r\n"
              L"Adobe Acrobat:\tAcrobat 9\r\n"
              L"Internet Explorer:\t6.0\r\n"
              L"Varnel Converter  (1.2.0.3)\r\n");
    // Without translation the labels stay as written, the item's value is still looked up.
    const std::wstring english = FormatSupportReport(facts, &m_manager, false).str();
    // The leading line break in the search text makes sure the untranslated label starts its line.
    EXPECT_NE(english.find(L"\r\nMODI_Description:\tinstalliert\r\n"), std::wstring::npos);
    EXPECT_EQ(english.find(L"Produkt"), std::wstring::npos);
}

TEST_F(SupportReport, FactsComeFromThisSystem)
{
    // Points both registry files into the test's own folder. Nothing is stored in them here, which
    // is why the facts for .NET, Office, Acrobat and the programs are expected to be empty below.
    setenv("SNAPCREST_USER_REGISTRY", (m_root / "user.reg").c_str(), 1);
    setenv("SNAPCREST_MACHINE_REGISTRY", (m_root / "machine.reg").c_str(), 1);
    // Comes after both variables are set, so that registry contents held from an earlier test
    // aren't used.
    snap::ResetRegistryForTesting();
    CTestApp app;
    const SupportFacts facts = GatherSupportFacts(app);
    EXPECT_EQ(facts.productName, L"LWAppHelper Title");
    std::ifstream release("/etc/os-release");
    std::string line, pretty;
    // Skips the 13 characters of PRETTY_NAME=" and drops the closing quote. For
    // PRETTY_NAME="Debian", 20 characters long, substr(13, 6) leaves Debian.
    while (std::getline(release, line))
        if (line.rfind("PRETTY_NAME=", 0) == 0)
            pretty = line.substr(13, line.size() - 14);
    // Without the file or the entry there is nothing to compare with. Otherwise the name must
    // start the text; more may follow it, such as the kernel version in the fixed facts.
    if (!pretty.empty())
    {
        EXPECT_EQ(facts.operatingSystem.str().rfind(std::wstring(pretty.begin(), pretty.end()), 0), 0u)
            << "the real system is named";
    }
    // The amount differs between machines, so only the B of a unit such as GB is looked for.
    EXPECT_NE(facts.memory.str().find(L"B"), std::wstring::npos);
    EXPECT_TRUE(facts.dotNet.IsEmpty());
    EXPECT_TRUE(facts.office.IsEmpty());
    EXPECT_TRUE(facts.acrobat.IsEmpty());
    EXPECT_TRUE(facts.programs.empty());
    EXPECT_EQ(facts.tempTest, L"ok");
    // The folder is reported with a closing slash, which the path in m_program lacks.
    EXPECT_EQ(facts.programFolder.str(), m_program.wstring() + L"/");
    // Keeps registry contents read from this test's folder from reaching the next test.
    snap::ResetRegistryForTesting();
}

namespace
{
class MailThread : public OptionsFolders
{
protected:
    void SetUp() override
    {
        OptionsFolders::SetUp();
        m_log = m_root / "argv";
        // getenv gives null for an unset variable, and a std::string can't be built from null.
        const char* path = std::getenv("PATH");
        m_path = path ? path : "";
        setenv("PATH", (std::string(SNAP_TEST_FIXTURES) + "/openers:/usr/bin:/bin").c_str(), 1);
        setenv("FAKE_MAIL_LOG", m_log.c_str(), 1);
        // The handler writes to this fixture and may be called on the mail thread. Tests therefore
        // wait for the thread before they read m_boxes.
        snap::SetMessageBoxHandler(
            [this](const snap::MessageBoxRequest& r)
            {
                m_boxes.push_back(r);
                return IDOK;
            });
    }
    void TearDown() override
    {
        // The handler holds a pointer to this fixture, so it must be gone before the fixture is
        // destroyed. PATH belongs to the whole process and is put back for later tests.
        snap::SetMessageBoxHandler(nullptr);
        setenv("PATH", m_path.c_str(), 1);
        unsetenv("FAKE_MAIL_LOG");
        OptionsFolders::TearDown();
    }
    // Every recorded argument ends in a zero character, so blanks and line breaks inside an
    // argument can't be taken for its end.
    std::string Recorded() const { return Read(m_log); }

    fs::path m_log;
    std::string m_path;
    std::vector<snap::MessageBoxRequest> m_boxes;
};
} // namespace

TEST_F(MailThread, TheRequestIsCopiedSoTheCallerMayFreeEverything)
{
    // The texts live on the heap so that the test can free them while the mail is still being
    // sent.
    auto recipient = std::make_unique<std::string>("support@example.org");
    auto subject = std::make_unique<std::string>("Snapcrest Support Info: ");
    auto body = std::make_unique<std::string>("Details\r\n\r\n\r\n" + std::string(79, '-') + "\r\n");
    // A path longer than MAX_PATH is attached whole.
    const std::string longPath = "/tmp/" + std::string(300, 'p') + "/options.xml";
    // The long path has 5 + 300 + 12 = 317 characters against a MAX_PATH of 260. The second name
    // contains a blank and must still arrive as one argument.
    auto list = std::make_unique<MailAttachmentList>(MailAttachmentList{longPath, "/tmp/log file.txt"});
    setenv("FAKE_MAIL_DELAY", "0.3", 1);
    const HANDLE thread =
        StartMailThread(nullptr, recipient->c_str(), subject->c_str(), body->c_str(), list.get());
    ASSERT_NE(thread, nullptr);
    // Built while the texts still exist. The separators are added as characters because a "\0"
    // string literal would append nothing. Attachments keep their list order, and the recipient
    // comes last, without an option.
    const std::string expected = std::string("--utf8") + '\0' + "--subject" + '\0' + *subject + '\0' +
                                 "--body" + '\0' + *body + '\0' + "--attach" + '\0' + longPath + '\0' +
                                 "--attach" + '\0' + "/tmp/log file.txt" + '\0' + "support@example.org" +
                                 '\0';
    // Freed memory often still holds its old text. Overwriting the recipient first makes a late
    // read through the caller's pointer show up as a row of x.
    std::fill(recipient->begin(), recipient->end(), 'x');
    recipient.reset();
    subject.reset();
    body.reset();
    list.reset();
    // The log is complete only once the thread has ended, so this wait must come before
    // Recorded().
    EXPECT_EQ(WaitForSingleObject(thread, snaptest::kStateWaitMs), WAIT_OBJECT_0);
    CloseHandle(thread);
    // TearDown doesn't clear this variable, so it is removed here, once the thread no longer needs
    // it.
    unsetenv("FAKE_MAIL_DELAY");
    EXPECT_EQ(Recorded(), expected);
    EXPECT_TRUE(m_boxes.empty());
}

// Empty texts are no texts: the mail program is handed the attachments alone.
TEST_F(MailThread, EmptyRecipientSubjectAndTextAreLeftOut)
{
    const MailAttachmentList list{"/tmp/a b.png", "/tmp/c.html"};
    // The list is a local that outlives the wait below; this test is about the arguments, not
    // about copying.
    const HANDLE thread = StartMailThread(nullptr, "", "", "", &list);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, snaptest::kStateWaitMs), WAIT_OBJECT_0);
    CloseHandle(thread);
    // No --subject, --body or recipient appears, not even as an empty argument, while --utf8 is
    // still passed.
    EXPECT_EQ(Recorded(), std::string("--utf8") + '\0' + "--attach" + '\0' + "/tmp/a b.png" + '\0' +
                              "--attach" + '\0' + "/tmp/c.html" + '\0');
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(MailThread, WithoutAMailProgramTheBoxSaysWhy)
{
    setenv("PATH", m_root.c_str(), 1);
    // The direct call reports failure twice, through its result and through one box, which is
    // already recorded when it returns.
    EXPECT_FALSE(SendMapiMail(nullptr, "a@example.org", "s", "b", 0, nullptr));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"Cannot launch your email client."
                               L"The mail program xdg-email (package xdg-utils) was not found on PATH.\r\n");
    EXPECT_EQ(m_boxes[0].caption, L"Error");
    EXPECT_EQ(m_boxes[0].type, MB_OK);

    // The thread reports through its box, and no owner means no message.
    const HANDLE thread = StartMailThread(nullptr, nullptr, nullptr, nullptr, nullptr);
    // The thread starts even though sending will fail, so a valid handle says nothing about the
    // outcome. Null texts and a null list are accepted here.
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, snaptest::kStateWaitMs), WAIT_OBJECT_0);
    CloseHandle(thread);
    // One box from the direct call and one from the thread.
    EXPECT_EQ(m_boxes.size(), 2u);
    // Windows gives the same number for the same registered name, so equal values show that the
    // sender registers exactly this name.
    EXPECT_EQ(GetSendingCompletedMessage(), RegisterWindowMessageW(L"wm_sending_completed"));
}
