/*
 * Exercises an option store kept as XML in two places: a shipped file and the user's own copy of
 * it. A test puts fixture files in place with chosen file times, builds a store over them, and
 * then checks values read, error codes, or the bytes and time of the file on disk. Building the
 * store with true refreshes the user's copy and loads it; with false nothing is read until Load is
 * called. The order of file times decides whether a refresh copies, merges or leaves things alone,
 * so it matters which time each file is given.
 */
#include "tests/framework/OptionsFolders.h"

#include "framework/ProgramOptions.h"

#include "platform/win32/headless/DebugOutput.h"
#include "platform/win32/headless/TextConv.h"
#include "tests/support/CStringPrint.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

using namespace MSXML2;

namespace
{
// Reaches the documents, for checks and for documents a fixture file cannot make.
class TestOptions : public CProgramOptions
{
public:
    using CProgramOptions::CProgramOptions;
    // Hands out the live document, not a copy. Loading other XML through it replaces what the
    // store reads and writes from then on.
    IXMLDOMDocumentPtr Document() const { return m_document; }
    // Save then still returns true but leaves the file alone, as the end of SavesOnlyWhatChanged
    // shows.
    void DisableSaving() { m_saveEnabled = false; }
};

// A variant of another type records a failure without stopping the test, and the placeholder
// returned makes the caller's comparison fail too. The length comes from the BSTR itself, not from
// a search for a terminator.
std::wstring Text(const _variant_t& v)
{
    EXPECT_EQ(v.vt, VT_BSTR);
    return v.vt == VT_BSTR ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"<not text>";
}

// Both are seconds since the Unix epoch. Refreshing depends on which file is newer, so tests use
// these two and offsets such as kOld - 1 to get each order.
constexpr long long kOld = 1'600'000'000;
constexpr long long kNew = 1'700'000'000;
// In the program fixture this option holds 3, whose entry is named SaveAndCopy. A read of L"3"
// therefore means the shipped default, and other values show a user's change.
constexpr const wchar_t* kAction = L"//ToolOptions/ProgramOptions/Action";

class ProgramOptionsTest : public OptionsFolders
{
protected:
    // A loaded store over the program fixture, copied fresh into the data folder.
    std::unique_ptr<TestOptions> Loaded()
    {
        // Only the shipped file is placed; the constructor makes the user's copy from it. A test
        // that has already put a file in the data folder would get a refresh by time instead of a
        // plain copy.
        Place("program", ProgramFile(), kOld);
        return std::make_unique<TestOptions>(true);
    }
};

// Returns 0 when construction succeeds, so a test can compare one number. Exceptions other than
// CLWUException pass through to the test framework.
int ErrorCodeOfConstruction()
{
    try
    {
        TestOptions options(true);
    }
    catch (const CLWUException& e)
    {
        return e.GetErrorCode();
    }
    return 0;
}

TEST_F(ProgramOptionsTest, RefreshesTheUserCopyByFileTime)
{
    struct Case
    {
        const char* name;
        const char* data; // fixture of the user's copy, or none
        // Has no effect when data is null, since then no user's file is placed.
        long long dataTime;
        bool force;
        const wchar_t* action; // what the store then reads
        bool copied;           // the user's copy is now the shipped file itself
    } cases[] = {
        {"no user copy", nullptr, 0, false, L"3", true},
        {"user copy older: updated, the user's value kept", "data-changed", kOld - 1, false, L"0", false},
        {"user copy newer", "data-changed", kOld + 1, false, L"0", false},
        {"same time, other content", "data-changed", kOld, false, L"0", false},
        {"forced over a newer copy", "data-changed", kNew, true, L"3", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts with this folder removed, so nothing an earlier case left there takes
        // part in the comparison of times.
        std::filesystem::remove_all(m_config);
        Place("program", ProgramFile(), kOld);
        if (c.data)
            Place(c.data, DataFile(), c.dataTime);
        CProgramOptions::RefreshUserCopy(c.force);
        // Built with false and loaded by hand, because building with true would run a second
        // refresh of its own and blur what the call above did with the force flag.
        TestOptions options(false);
        options.Load();
        EXPECT_EQ(Text(options.GetValue(kAction, false)), c.action);
        // The case with the older copy (kOld - 1) enters neither branch: its file is a merge of
        // both sources, so only the value read above is checked here. The next test compares a
        // whole merged document.
        if (c.copied)
        {
            EXPECT_EQ(Read(DataFile()), Read(ProgramFile()));
            EXPECT_EQ(Time(DataFile()), Time(ProgramFile())) << "the copy carries the shipped file's time";
        }
        else if (c.dataTime >= kOld)
        {
            EXPECT_EQ(Read(DataFile()), Read(Fixture(c.data))) << "left as it was";
        }
    }
}

// A newer shipped copy brings its options and drops the ones it no longer has; the user's
// value of every option it still has (by path and Name) stays, and so do the settings kept
// as attributes of elements without a Value. Choice entries and an option's attributes other
// than its Value are the shipped copy's.
TEST_F(ProgramOptionsTest, AnUpdateKeepsTheUsersValues)
{
    Place("update-shipped", ProgramFile(), kNew);
    Place("update-user", DataFile(), kOld);
    CProgramOptions::RefreshUserCopy(false);
    TestOptions updated(false);
    updated.Load();
    // The expected file goes through the same kind of document, so both sides are compared as
    // serialized by the same code and not as raw file bytes.
    TestOptions expected(false);
    ASSERT_NE(expected.Document()->load(_variant_t(Fixture("update-merged").wstring().c_str())),
              VARIANT_FALSE);
    EXPECT_EQ(std::wstring(updated.Document()->Getxml()), std::wstring(expected.Document()->Getxml()));
    EXPECT_GT(Time(DataFile()), Time(ProgramFile())) << "so the next start leaves it alone";

    // A second refresh must not alter a single byte, which shows that merging does not repeat
    // itself at each start.
    const std::string once = Read(DataFile());
    CProgramOptions::RefreshUserCopy(false);
    EXPECT_EQ(Read(DataFile()), once);
    // Force skips both the time check and the merge: the user's copy is newer here, and still its
    // values are lost.
    CProgramOptions::RefreshUserCopy(true);
    EXPECT_EQ(Read(DataFile()), Read(ProgramFile())) << "forced, the shipped copy as it is";

    // A shipped copy that does not parse changes nothing; a user's copy that does not parse
    // is left for Load to find.
    for (const char* broken : {"program", "data"})
    {
        SCOPED_TRACE(broken);
        // Converting one side to std::string compares the characters; two plain char pointers
        // would be compared by address.
        if (broken == std::string("program"))
        {
            Place("data-malformed", ProgramFile(), kNew);
            Place("update-user", DataFile(), kOld);
        }
        else
        {
            Place("update-shipped", ProgramFile(), kNew);
            Place("data-malformed", DataFile(), kOld);
        }
        // The shipped file is the newer one in both cases, so the refresh does attempt an update
        // and has to give it up at the file that does not parse.
        const std::string before = Read(DataFile());
        EXPECT_NO_THROW(CProgramOptions::RefreshUserCopy(false));
        EXPECT_EQ(Read(DataFile()), before);
    }
}

TEST_F(ProgramOptionsTest, DeletingTheUserCopyBringsBackTheDefaults)
{
    {
        auto options = Loaded();
        options->SetValue(kAction, _variant_t(0));
        ASSERT_TRUE(options->Save());
    }
    // A new store is built from disk, so the value must have gone through the saved file and not
    // just through memory.
    EXPECT_EQ(Text(TestOptions(true).GetValue(kAction, false)), L"0") << "the change was kept";
    std::filesystem::remove(DataFile());
    EXPECT_EQ(Text(TestOptions(true).GetValue(kAction, false)), L"3");
}

TEST_F(ProgramOptionsTest, WithoutTheShippedCopyConstructionFailsWithCode4)
{
    // Code 4 stands for "There is no options file." The shipped file is required even when the
    // user's copy could be loaded by itself.
    Place("data-changed", DataFile(), kNew);
    EXPECT_EQ(ErrorCodeOfConstruction(), 4) << "even though the user's copy exists";
    EXPECT_NO_THROW(TestOptions(false)) << "without loading nothing is looked for";

    // The copy itself failing: the user's copy is a folder that cannot be replaced.
    Place("program", ProgramFile(), kNew);
    std::filesystem::remove(DataFile());
    // The child makes the folder non-empty, so it can be neither removed nor replaced by a plain
    // file operation.
    std::filesystem::create_directories(DataFile() / "in-the-way");
    // Set after the child is created, because adding an entry changes a folder's own time. It must
    // end up older than the shipped file's kNew, or the refresh would have no reason to replace
    // it.
    SetTime(DataFile(), kOld);
    EXPECT_EQ(ErrorCodeOfConstruction(), 4);
}

TEST_F(ProgramOptionsTest, AMalformedCopyFailsWithCode3AndItsLine)
{
    Place("program", ProgramFile(), kOld);
    Place("data-malformed", DataFile(), kNew);
    try
    {
        // Load on its own reports the malformed file by throwing. Building with true would set the
        // file aside instead, as the next test shows.
        TestOptions options(false);
        options.Load();
        FAIL() << "no exception";
    }
    catch (const CLWUException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 3);
        // The message for code 3 ends in a placeholder, filled here with the offending source
        // line, its leading tab included.
        EXPECT_EQ(e.GetErrorMessage(), CString(L"Invalid format of options file: \t</ProgramOptions>"));
    }
    // Unreadable counts as malformed, with no line to show.
    std::filesystem::remove(DataFile());
    // A folder in the file's place exists but cannot be read as XML. Load gives the same code 3,
    // and the placeholder becomes empty text, so the message ends in a space.
    std::filesystem::create_directories(DataFile());
    TestOptions options(false);
    try
    {
        options.Load();
        FAIL() << "no exception";
    }
    catch (const CLWUException& e)
    {
        EXPECT_EQ(e.GetErrorCode(), 3);
        EXPECT_EQ(e.GetErrorMessage(), CString(L"Invalid format of options file: "));
    }
}

// Started with a user's copy that does not parse, the store keeps that file under a name
// with the time, carries on from the shipped copy and has a warning that names the kept file,
// once: for the application to show.
TEST_F(ProgramOptionsTest, AMalformedUserCopyIsSetAsideForTheShippedOne)
{
    snap::TestClock clock;
    // File times count units of 100 nanoseconds, 10,000,000 to the second, so the Unix seconds are
    // multiplied by that and added to the epoch offset. With the clock fixed, the name worked out
    // below and the one the store chooses fall in the same second.
    clock.fileTime = snap::kFileTimeUnixEpoch + 1'700'000'000ULL * 10000000ULL;
    snap::SetTestClock(&clock);
    SYSTEMTIME now;
    // The stamp is in local time and has to be read after the test clock is set. It has eight date
    // digits, a hyphen and six time digits, 15 characters in all.
    GetLocalTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    const std::filesystem::path kept =
        DataFile().parent_path() / ("options.damaged-" + std::string(stamp) + ".xml");
    const std::filesystem::path second =
        DataFile().parent_path() / ("options.damaged-" + std::string(stamp) + "-2.xml");
    const auto warning = [](const std::filesystem::path& file)
    {
        return L"The options file could not be read, so the default options are used. The "
               L"unreadable file was kept as " +
               file.wstring() + L".";
    };

    Place("program", ProgramFile(), kOld);
    // Newer than the shipped file, so the refresh does not touch it and loading is the step that
    // meets the damage.
    Place("data-malformed", DataFile(), kNew);
    {
        // Declared outside the macro so that the store is still in scope for the checks after it.
        std::unique_ptr<TestOptions> options;
        ASSERT_NO_THROW(options = std::make_unique<TestOptions>(true));
        EXPECT_EQ(Text(options->GetValue(kAction, false)), L"3");
        EXPECT_EQ(options->GetLoadWarning().str(), warning(kept));
    }
    // The damaged file was moved out of the way and a plain copy of the shipped one took its
    // place, which is why the next start has nothing to warn about.
    EXPECT_EQ(Read(DataFile()), Read(ProgramFile()));
    EXPECT_EQ(Read(kept), Read(Fixture("data-malformed")));

    // Once: the next start finds a sound copy.
    TestOptions again(true);
    EXPECT_TRUE(again.GetLoadWarning().IsEmpty());

    // Damaged again within the same second: a second name, the first file untouched.
    Place("data-malformed", DataFile(), kNew);
    // The test clock has not moved, so the first choice of name is already taken and the store has
    // to add -2.
    TestOptions third(true);
    EXPECT_EQ(Read(second), Read(Fixture("data-malformed")));
    EXPECT_EQ(Read(kept), Read(Fixture("data-malformed")));
    EXPECT_EQ(third.GetLoadWarning().str(), warning(second));

    // Nothing to start from: the shipped copy is damaged as well. The user's file stays.
    std::filesystem::remove(second);
    Place("data-malformed", ProgramFile(), kOld);
    // An unclosed element, different from the fixture's content, so the check below recognizes
    // this very file and not an earlier damaged one.
    Write(DataFile(), "<ToolOptions>");
    EXPECT_EQ(ErrorCodeOfConstruction(), 3);
    EXPECT_EQ(Read(DataFile()), "<ToolOptions>");
    EXPECT_FALSE(std::filesystem::exists(second));

    snap::SetTestClock(nullptr);
}

TEST_F(ProgramOptionsTest, APathOfThreeNodesReadsAndWritesTheFirst)
{
    auto options = Loaded();
    const wchar_t* triple = L"//ToolOptions/HidedSection/Triple";
    // Without an index the path selects three nodes, and both GetValue and SetValue act on the
    // first in document order. XPath indexes start at 1, so the checks below look at each node
    // separately.
    EXPECT_EQ(Text(options->GetValue(triple, false)), L"first");
    options->SetValue(triple, _variant_t(L"changed"));
    EXPECT_EQ(Text(options->GetValue(L"//ToolOptions/HidedSection/Triple[1]", false)), L"changed");
    EXPECT_EQ(Text(options->GetValue(L"//ToolOptions/HidedSection/Triple[2]", false)), L"second");
    EXPECT_EQ(Text(options->GetValue(L"//ToolOptions/HidedSection/Triple[3]", false)), L"third");
    EXPECT_EQ(options->ReadTypedItems(L"//ToolOptions/TypedItems/Item").size(), 10u) << "this one reads all";
}

TEST_F(ProgramOptionsTest, MissingOptionsReadAsNothingAndAreNotCreated)
{
    auto options = Loaded();
    EXPECT_EQ(options->GetValue(L"//ToolOptions/Nowhere", false).vt, VT_EMPTY);
    // Asking for the entry name makes no difference when there is no Value to look up. The later
    // read of its Other attribute proves that the element itself exists.
    EXPECT_EQ(options->GetValue(L"//ToolOptions/HidedSection/NoValue", true).vt, VT_EMPTY);
    EXPECT_EQ(options->GetAttribute(L"//ToolOptions/HidedSection/Bare", L"Value").vt, VT_EMPTY);
    EXPECT_EQ(options->GetValue(L"//ToolOptions/[", false).vt, VT_EMPTY) << "not XPath at all";
    // Valid XPath, but its result is a number and not a set of nodes; it is treated like a path
    // that finds nothing.
    EXPECT_EQ(options->GetValue(L"count(//Triple)", false).vt, VT_EMPTY) << "selects no nodes";
    // Unlike GetValue, which gives VT_EMPTY, GetProgramOption gives empty text for an unknown
    // option. Its callers cannot tell a missing option from an empty one.
    const _variant_t none = options->GetProgramOption(L"Nowhere", false);
    EXPECT_EQ(Text(none), L"") << "the empty text, not an empty variant";
    EXPECT_EQ(Text(options->GetAttribute(L"//ToolOptions/HidedSection/NoValue", L"Other")), L"other");

    // Comparing the whole document catches an element or attribute created anywhere by the writes
    // below, not just at the paths written.
    const _bstr_t before = options->Document()->Getxml();
    options->SetValue(L"//ToolOptions/Nowhere", _variant_t(L"x"));
    options->SetValue(L"//ToolOptions/HidedSection/NoValue", _variant_t(L"x"));
    options->SetAttribute(L"//ToolOptions/HidedSection/Bare", L"Other", _variant_t(L"x"));
    options->SetValue(L"//ToolOptions/[", _variant_t(L"x"));
    EXPECT_EQ(options->Document()->Getxml(), before);
    EXPECT_EQ(options->GetValue(L"//ToolOptions/HidedSection/NoValue", false).vt, VT_EMPTY);
}

TEST_F(ProgramOptionsTest, ValuesAreStoredAsTheirText)
{
    auto options = Loaded();
    const wchar_t* path = L"//ToolOptions/HidedSection/Triple";
    struct Case
    {
        // The type decides the text. The unsigned 4294967295 must not turn into -1, true is stored
        // as the number of VARIANT_TRUE, which is -1, and markup characters must come back
        // unescaped.
        _variant_t value;
        const wchar_t* text;
    } cases[] = {
        {_variant_t(7, VT_I4), L"7"},
        {_variant_t(4294967295u, VT_UI4), L"4294967295"},
        {_variant_t(0.25), L"0.25"},
        {_variant_t(true), L"-1"},
        {_variant_t(L"say \"<&>\""), L"say \"<&>\""},
    };
    for (const Case& c : cases)
    {
        options->SetValue(path, c.value);
        EXPECT_EQ(Text(options->GetValue(path, false)), c.text);
    }
    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;
    // VT_NULL has no text form, so the write is ignored and the value of the last case above
    // remains. This check depends on the order of the cases.
    options->SetValue(path, _variant_t(null));
    EXPECT_EQ(Text(options->GetValue(path, false)), L"say \"<&>\"") << "a value without text changes nothing";
}

TEST_F(ProgramOptionsTest, ChoicesReadAsTheChosenEntrysName)
{
    auto options = Loaded();
    EXPECT_EQ(Text(options->GetValue(kAction, false)), L"3");
    // With true, the stored value is matched against the option's entries and the matching entry's
    // Name is returned: 3 gives SaveAndCopy. Without a match the stored text comes back, as for
    // Editor below.
    EXPECT_EQ(Text(options->GetValue(kAction, true)), L"SaveAndCopy");
    EXPECT_EQ(Text(options->GetProgramOption(L"Action", true)), L"SaveAndCopy");
    EXPECT_EQ(Text(options->GetProgramOption(L"Action", false)), L"3");
    EXPECT_EQ(Text(options->GetProgramOption(L"Editor", true)), L"unlisted")
        << "no entry has the stored value";
    EXPECT_EQ(Text(options->GetValue(L"//ToolOptions/ProgramOptions/Editor", true)), L"unlisted");

    const IXMLDOMNodePtr list = options->Document()->selectSingleNode(L"//ToolOptions/List");
    EXPECT_EQ(Text(options->GetChildName(_variant_t(L"1"), list)), L"a");
    EXPECT_EQ(Text(options->GetChildName(_variant_t(L"3"), list)), L"3")
        << "a child without Value ends the search";
    // The value is returned in its own type, not as text, so a caller gets a BSTR when an entry
    // matches and whatever it passed in when none does.
    EXPECT_EQ(options->GetChildName(_variant_t(3, VT_I4), list).vt, VT_I4) << "no match: the value itself";
}

TEST_F(ProgramOptionsTest, SettingAnOptionByEntryName)
{
    auto options = Loaded();
    // With true the text is taken for an entry name and that entry's Value is stored, so Copy
    // becomes 2. An unknown name is stored as it is and still counts as success; with false there
    // is no lookup at all.
    EXPECT_TRUE(options->SetProgramOption(L"Action", L"Copy", true));
    EXPECT_EQ(Text(options->GetValue(kAction, false)), L"2");
    EXPECT_TRUE(options->SetProgramOption(L"Action", L"NoSuchEntry", true));
    EXPECT_EQ(Text(options->GetValue(kAction, false)), L"NoSuchEntry") << "the text is stored unchanged";
    EXPECT_TRUE(options->SetProgramOption(L"Action", L"Copy", false));
    EXPECT_EQ(Text(options->GetValue(kAction, false)), L"Copy");
    // More than one entry of this option is called Paint. The search runs on after a match, so a
    // later entry replaces an earlier one.
    EXPECT_TRUE(options->SetProgramOption(L"Editor", L"Paint", true));
    EXPECT_EQ(Text(options->GetProgramOption(L"Editor", false)), L"paint2.desktop") << "the last entry wins";

    const IXMLDOMNodePtr editor =
        options->Document()->selectSingleNode(L"//ToolOptions/ProgramOptions/Editor");
    EXPECT_EQ(options->LookupEntryValue(editor, L"Viewer"), CString(L"viewer.desktop"));
    EXPECT_EQ(options->LookupEntryValue(editor, L"Other"), CString(L"Other"));
}

TEST_F(ProgramOptionsTest, SetProgramOptionSaysWhetherAValueWasSet)
{
    auto options = Loaded();
    const _bstr_t before = options->Document()->Getxml();
    EXPECT_FALSE(options->SetProgramOption(L"NoSuchOption", L"1", false));
    EXPECT_EQ(options->Document()->Getxml(), before);
    // For the same missing option SetChildValue returns 1 where SetProgramOption returns false, so
    // the two results must not be read the same way.
    EXPECT_EQ(options->SetChildValue(options->GetRootNode(), L"NoSuchOption", L"1", false), 1);

    // Replaces the loaded document directly. With two ProgramOptions elements, options are neither
    // read nor written, although the first one does hold A.
    ASSERT_EQ(
        options->Document()->loadXML(L"<ToolOptions><ProgramOptions><A Name='A' Value='1'/></ProgramOptions>"
                                     L"<ProgramOptions/></ToolOptions>"),
        VARIANT_TRUE);
    EXPECT_FALSE(options->SetProgramOption(L"A", L"2", false)) << "two ProgramOptions elements";
    EXPECT_EQ(Text(options->GetProgramOption(L"A", false)), L"");
    ASSERT_EQ(options->Document()->loadXML(L"<ToolOptions><ProgramOptions><A Name='A'/></ProgramOptions>"
                                           L"</ToolOptions>"),
              VARIANT_TRUE);
    EXPECT_FALSE(options->SetProgramOption(L"A", L"2", false)) << "no Value to change";
}

TEST_F(ProgramOptionsTest, ANestedNameWinsForReadsAndWrites)
{
    auto options = Loaded();
    // Two elements carry the name Twice: one directly under ProgramOptions and one inside Group.
    // The nested one is found first.
    EXPECT_EQ(Text(options->GetProgramOption(L"Twice", false)), L"inner");
    EXPECT_TRUE(options->SetProgramOption(L"Twice", L"new", false));
    EXPECT_EQ(Text(options->GetValue(L"//ToolOptions/ProgramOptions/Group/Inner", false)), L"new");
    EXPECT_EQ(Text(options->GetValue(L"//ToolOptions/ProgramOptions/Twice", false)), L"outer");

    // An empty nested value is passed over by the read, but the write still lands there.
    EXPECT_TRUE(options->SetProgramOption(L"Twice", L"", false));
    EXPECT_EQ(Text(options->GetProgramOption(L"Twice", false)), L"outer");
    // The read has just returned the outer value, yet this write goes to the nested element again,
    // because writing does not skip an empty value.
    EXPECT_TRUE(options->SetProgramOption(L"Twice", L"again", false));
    EXPECT_EQ(Text(options->GetValue(L"//ToolOptions/ProgramOptions/Group/Inner", false)), L"again");

    // An element with attributes but no Name ends the search among its siblings.
    ASSERT_EQ(options->Document()->loadXML(L"<ToolOptions><ProgramOptions><!-- c --><Plain/>"
                                           L"<A Name='A' Value='1'/><Stop Value='x'/><B Name='B' Value='2'/>"
                                           L"</ProgramOptions></ToolOptions>"),
              VARIANT_TRUE);
    // The comment and the element without attributes are passed over, so A is reached. Stop has a
    // Value but no Name, which ends the search before B, for reading and writing alike.
    EXPECT_EQ(Text(options->GetProgramOption(L"A", false)), L"1");
    EXPECT_EQ(Text(options->GetProgramOption(L"B", false)), L"");
    EXPECT_FALSE(options->SetProgramOption(L"B", L"3", false));
}

TEST_F(ProgramOptionsTest, SavesOnlyWhatChanged)
{
    auto options = Loaded();
    const std::string original = Read(DataFile());
    // Moves the file's time into the past, so that a write shows up as a changed time. The same
    // step is repeated before each later check that nothing was written.
    SetTime(DataFile(), kOld - 100);
    const auto untouched = Time(DataFile());

    // Save compares the document with the state last loaded or saved. A flag set by each change
    // would cause a write here, though the value ends where it began.
    options->SetValue(kAction, _variant_t(L"0"));
    options->SetValue(kAction, _variant_t(L"3"));
    EXPECT_TRUE(options->Save());
    EXPECT_EQ(Time(DataFile()), untouched) << "changed and changed back: not written";
    EXPECT_EQ(Read(DataFile()), original);

    const auto mode = std::filesystem::status(DataFile()).permissions();
    options->SetValue(kAction, _variant_t(L"0"));
    EXPECT_TRUE(options->Save());
    EXPECT_NE(Time(DataFile()), untouched);
    EXPECT_EQ(std::filesystem::status(DataFile()).permissions(), mode) << "the replacement keeps the mode";
    EXPECT_EQ(Text(TestOptions(true).GetValue(kAction, false)), L"0");

    // A save is the new state to compare with: nothing more to write, but a value changed back
    // to what was first loaded is written, so the file never keeps the abandoned value.
    SetTime(DataFile(), kOld - 100);
    EXPECT_TRUE(options->Save());
    EXPECT_EQ(Time(DataFile()), untouched) << "saved already";
    // The last save made 0 the state to compare with, so 3 now counts as a change although it is
    // what was first loaded. The file then matches its original bytes again.
    options->SetValue(kAction, _variant_t(L"3"));
    EXPECT_TRUE(options->Save());
    EXPECT_NE(Time(DataFile()), untouched) << "changed back after a save";
    EXPECT_EQ(Read(DataFile()), original);

    // Loading again resets both documents.
    options->Load();
    SetTime(DataFile(), kOld - 100);
    EXPECT_TRUE(options->Save());
    EXPECT_EQ(Time(DataFile()), untouched);

    options->DisableSaving();
    options->SetValue(kAction, _variant_t(L"2"));
    EXPECT_TRUE(options->Save());
    EXPECT_EQ(Time(DataFile()), untouched) << "saving switched off";
}

TEST_F(ProgramOptionsTest, AFailedSaveKeepsTheFileAndSaysSo)
{
    auto options = Loaded();
    const std::string original = Read(DataFile());
    std::wstring logged;
    snap::SetDebugOutputSink([&](std::wstring_view text) { logged += text; });
    options->SetValue(kAction, _variant_t(L"0"));

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the size limit raises SIGXFSZ, which by default ends the process. Ignored, it
    // lets the write fail with an error that Save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Just the soft limit is lowered, so it can be raised again afterwards. At 64 bytes the
    // options document cannot be written in full.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, because the limit holds for the whole process and
    // would also affect files written by the test framework.
    const bool saved1 = options->Save();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    // The sink refers to a local string, so it is removed once the save is over.
    snap::SetDebugOutputSink(nullptr);

    EXPECT_FALSE(saved1);
    EXPECT_EQ(Read(DataFile()), original);
    EXPECT_NE(logged.find(L"Unable to save options file"), std::wstring::npos) << snap::Utf8FromWide(logged);
    size_t files = 0;
    // Adds 1 for each regular file, so a leftover temporary file beside the options file would
    // make the count 2.
    for (const auto& entry : std::filesystem::directory_iterator(DataFile().parent_path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
    EXPECT_TRUE(options->Save()) << "and the next save works";
}

TEST_F(ProgramOptionsTest, TypedItemsFollowTheirTypeName)
{
    auto options = Loaded();
    const TypedItemMap items = options->ReadTypedItems(L"//ToolOptions/TypedItems/Item");
    // The map is keyed by name, so the second Count item adds nothing and the first keeps its
    // place.
    ASSERT_EQ(items.size(), 10u);
    auto at = [&](const wchar_t* name) -> const _variant_t& { return items.at(CString(name)); };
    EXPECT_EQ(at(L"Count").vt, VT_I4);
    EXPECT_EQ(at(L"Count").lVal, 42) << "the first of two equal names";
    EXPECT_EQ(at(L"Ratio").vt, VT_R8);
    EXPECT_DOUBLE_EQ(at(L"Ratio").dblVal, 25.0) << "read up to what is no number";
    EXPECT_DOUBLE_EQ(at(L"Empty").dblVal, 0.0);
    EXPECT_EQ(at(L"When").vt, VT_DATE);
    EXPECT_EQ(_bstr_t(at(L"When")), L"2024-02-29 13:05:09");
    EXPECT_EQ(at(L"On").vt, VT_BOOL);
    EXPECT_EQ(at(L"On").boolVal, VARIANT_TRUE);
    EXPECT_EQ(at(L"Off").boolVal, VARIANT_FALSE);
    // Leading zeros show that no number was made of the text. Type names are matched by exact
    // case, and an unknown one leaves the value as text.
    EXPECT_EQ(Text(at(L"Label")), L"007");
    EXPECT_EQ(Text(at(L"Plain")), L"007");
    EXPECT_EQ(Text(at(L"Shouting")), L"007") << "\"Int\" is not \"int\"";
    EXPECT_EQ(Text(at(L"Odd")), L"7");

    // The failed conversion is not thrown to the caller; the items read before it are returned,
    // here just A.
    const TypedItemMap broken = options->ReadTypedItems(L"//ToolOptions/BrokenTyped/Item");
    ASSERT_EQ(broken.size(), 1u) << "a value that does not convert ends the read";
    EXPECT_EQ(broken.begin()->first, CString(L"A"));
    EXPECT_TRUE(options->ReadTypedItems(L"//Nowhere").empty());
}

TEST_F(ProgramOptionsTest, ChildValuesListEveryAttributeUntilAComment)
{
    auto options = Loaded();
    const std::vector<OptionEntryMap> rows = options->ReadChildValues(L"//ToolOptions/List");
    // Each child element gives one row holding all its attributes. The comment in the list ends
    // the read, so what follows it adds no rows.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (OptionEntryMap{{L"Extra", L"x"}, {L"Name", L"a"}, {L"Value", L"1"}}));
    EXPECT_TRUE(rows[1].empty()) << "an element without attributes still has a row";
    EXPECT_TRUE(options->ReadChildValues(L"//Nowhere").empty());
    EXPECT_EQ(options->GetRootNode()->GetnodeName(), L"ToolOptions");
    EXPECT_EQ(TestOptions(false).GetRootNode(), nullptr);
}

TEST_F(ProgramOptionsTest, LanguageList)
{
    auto options = Loaded();
    LanguageFileMap files;
    ASSERT_TRUE(options->EnumLanguages(files));
    // A language id is the primary language plus the sub-language shifted left by ten bits: 1033
    // is 9 + 1024, 2057 is 9 + 2048, and 12 has a sub-language of 0.
    EXPECT_EQ(files, (LanguageFileMap{{1033, L"english.xml"},
                                      {2057, L"english-uk.xml"},
                                      {1031, L"german.xml"},
                                      {2055, L"german-ch.xml"},
                                      {12, L"french.xml"}}));
    EXPECT_EQ(options->GetLanguageXml(false), CString(L"english.xml"));

    EXPECT_TRUE(options->SetLanguage(2057));
    EXPECT_EQ(options->GetLanguageXml(false), CString(L"english-uk.xml"));
    EXPECT_NE(Read(DataFile()).find("Value=\"2057\" DefValue"), std::string::npos) << "saved at once";

    // English (Australia): the primary language has entries, the sub-language none.
    EXPECT_FALSE(options->SetLanguage(9 | (3 << 10)));
    EXPECT_EQ(Text(options->GetValue(L"//ToolOptions/ProgramOptions/Languages", false)), L"1033")
        << "the first entry of that primary language";
    EXPECT_FALSE(options->SetLanguage(99));
    EXPECT_EQ(Text(options->GetValue(L"//ToolOptions/ProgramOptions/Languages", false)), L"1033");
    EXPECT_TRUE(options->SetLanguage(12)) << "an empty sub-language is 0";

    // Asking for the default is not a plain read: it also makes the default the current language,
    // changing the stored 12 to 1031.
    EXPECT_EQ(options->GetLanguageXml(true), CString(L"german.xml")) << "the default entry";
    EXPECT_EQ(Text(options->GetValue(L"//ToolOptions/ProgramOptions/Languages", false)), L"1031");

    ASSERT_EQ(options->Document()->loadXML(
                  L"<ToolOptions><ProgramOptions><Languages Name='Language' Value='1'>"
                  L"<Language Name='A' Value='1' LanguageXML='a.xml' PrimaryLangID='1' SubLangID='0'/>"
                  L"<Language Name='B' Value='2' PrimaryLangID='2' SubLangID='0'/>"
                  L"<Language Name='C' Value='3' LanguageXML='c.xml' PrimaryLangID='3' SubLangID='0'/>"
                  L"</Languages></ProgramOptions></ToolOptions>"),
              VARIANT_TRUE);
    // B has no LanguageXML, so the listing stops there and C is not reached. The five languages
    // from the first call are gone too, so the map is emptied before it is filled.
    EXPECT_FALSE(options->EnumLanguages(files));
    EXPECT_EQ(files, (LanguageFileMap{{1, L"a.xml"}})) << "the entries before the faulty one stay";
}

TEST_F(ProgramOptionsTest, CopyFromTakesBothDocuments)
{
    auto options = Loaded();
    // Changed before copying, so the current state and the state as loaded differ and the test can
    // tell whether both were taken over.
    options->SetValue(kAction, _variant_t(L"0"));
    TestOptions copy(false);
    ASSERT_TRUE(copy.CopyFrom(*options));
    EXPECT_EQ(Text(copy.GetValue(kAction, false)), L"0");
    copy.SetValue(kAction, _variant_t(L"2"));
    EXPECT_EQ(Text(options->GetValue(kAction, false)), L"0") << "the copy is separate";
    SetTime(DataFile(), kOld - 100);
    copy.SetValue(kAction, _variant_t(L"3"));
    EXPECT_TRUE(copy.Save());
    EXPECT_EQ(Time(DataFile()), snap::kFileTimeUnixEpoch + static_cast<uint64_t>(kOld - 100) * 10000000ULL)
        << "the state as loaded came along: back at it, nothing to write";

    TestOptions empty(false);
    // A source that has loaded nothing cannot be copied from.
    EXPECT_FALSE(copy.CopyFrom(empty));
}

TEST(LWUExceptionTest, MessagesOfTheCodes)
{
    struct Case
    {
        int code;
        const wchar_t* text;
    } cases[] = {
        {0, L"Success"},
        {1, L"Unable to initialize MSXML."},
        {2, L"Unable to load options file."},
        {3, L"Invalid format of options file: %s"},
        {4, L"There is no options file."},
        {5, L"Unknown Error"},
        {-1, L"Unknown Error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLWUException(c.code).GetErrorMessage(), CString(c.text));
    EXPECT_EQ(CLWUException(4, L"given").GetErrorMessage(), CString(L"given"));
}
} // namespace
