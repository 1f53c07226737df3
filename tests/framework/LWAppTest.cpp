/*
 * Tests the application base through CTestApp: single instance, restart, log file, autostart,
 * updating of options, folders, languages, warnings and exit. The fixture points both registry
 * files into the test's own folder, and a handler collects message boxes in m_boxes and answers OK
 * in place of a display. A typical test makes an application, puts the shipped options into the
 * program folder with LoadOptions, calls one step of the start or the exit and then looks at
 * files, registry values and boxes. Where two processes are needed, the helper program is started
 * as the other one. Registry contents and the data folder are remembered once read, so a test that
 * changes what lies beneath them has to reset them first.
 */
#include "tests/framework/TestApp.h"

#include "TestPaths.h"
#include "tests/framework/OptionsFolders.h"
#include "tests/support/ChildProcess.h"

#include "framework/AppFolders.h"
#include "framework/FolderInfo.h"
#include "framework/LWUException.h"
#include "framework/LanguageManager.h"
#include "framework/ProgramOptions.h"
#include "framework/Registry.h"
#include "framework/VersionInfo.h"

#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/Module.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/Time.h"
#include "platform/win32/headless/WinReg.h"
#include "platform/win32/headless/detail/Autostart.h"

#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace
{
const char* const kHelper = SNAP_LWAPP_HELPER;

class LWAppTest : public OptionsFolders
{
protected:
    void SetUp() override
    {
        // The base class sets up first and tears down last, so its folders are there for as long
        // as the registry files and options in them are used.
        OptionsFolders::SetUp();
        setenv("SNAPCREST_USER_REGISTRY", (m_root / "user.reg").c_str(), 1);
        // The folder "machine" is not made here, and without it the machine hive cannot be
        // written. Tests that need it call WritableMachineHive.
        setenv("SNAPCREST_MACHINE_REGISTRY", (m_root / "machine/machine.reg").c_str(), 1);
        // Both resets come after the variables are set. Done earlier, they could let values be
        // remembered that belong to the previous folders.
        snap::ResetRegistryForTesting();
        snap::ResetRetargetedDataFolderForTesting();
        snap::SetMessageBoxHandler(
            [this](const snap::MessageBoxRequest& r)
            {
                m_boxes.push_back(r);
                return IDOK;
            });
    }
    void TearDown() override
    {
        // The handler holds a pointer to this fixture and must not outlive it. The clock is put
        // back too, so that the fixed time of the log test does not reach the tests after it.
        snap::SetMessageBoxHandler(nullptr);
        snap::SetTestClock(nullptr);
        snap::ResetRegistryForTesting();
        snap::ResetRetargetedDataFolderForTesting();
        OptionsFolders::TearDown();
    }

    // Company and product name below the configuration folder. The last part has to agree with the
    // default name of CTestApp.
    fs::path DataFolder() const { return m_config / "VarnelDocuments/LWAppHelper"; }
    fs::path UserOptions() const { return DataFolder() / "options.xml"; }
    static fs::path AppFixture(const std::string& name)
    {
        return fs::path(SNAP_TEST_FIXTURES) / "framework/app-base" / name / "options.xml";
    }
    // The shipped options in the program folder and the user's copy loaded from them.
    void LoadOptions(CTestApp& app, const std::string& fixture = "program")
    {
        fs::copy_file(AppFixture(fixture), ProgramFile(), fs::copy_options::overwrite_existing);
        // The file has to be in the program folder before the options are made, because they are
        // loaded from it. The application takes over the new object and deletes it in
        // ExitInstance.
        app.TakeOptions(new CProgramOptions(true));
    }
    void WritableMachineHive()
    {
        // The folder alone is not enough: the registry was reset in SetUp and may have been read
        // since, so it has to start afresh to notice that it can now write.
        fs::create_directories(m_root / "machine");
        snap::ResetRegistryForTesting();
    }
    // Returns an empty text both for a value that is absent and for one stored empty. A test that
    // must tell the two apart passes found, which is set in either case.
    static CString UserValue(LPCWSTR key, LPCWSTR name, bool* found = nullptr)
    {
        CRegistry reg;
        reg.m_hRoot = HKEY_CURRENT_USER;
        CString value;
        const bool ok = reg.Open(key) && reg.GetStringValue(name, value);
        if (found)
            *found = ok;
        return value;
    }
    // args holds the arguments alone, without the name of the program in front.
    static void ParseArguments(CTestApp& app, const std::vector<std::wstring>& args)
    {
        ParseCommandLineArguments(args, app.m_cmdInfo);
    }
    // A file that does not exist reads as an empty text, which the restart test relies on.
    std::string ReadText(const fs::path& p) const { return Read(p); }

    std::vector<snap::MessageBoxRequest> m_boxes;
};

const wchar_t* const kProductKey = L"Software\\VarnelDocuments\\LWAppHelper";
const wchar_t* const kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
} // namespace

TEST_F(LWAppTest, SecondProcessSeesTheFirstInstance)
{
    // Reading the answer waits until the helper has done its instance test, so the order between
    // the processes is certain. The helper then stays the instance until its input is closed.
    snaptest::ChildProcess first({kHelper, "instance"});
    ASSERT_EQ(first.ReadLine(), "first");
    {
        // The block ends this helper before the test goes on, so that only the first one is left
        // running.
        snaptest::ChildProcess second({kHelper, "instance"});
        EXPECT_EQ(second.ReadLine(), "second");
    }

    CTestApp app;
    EXPECT_FALSE(app.CheckSingleInstance());
    EXPECT_EQ(app.m_activations, 1) << "the running instance is asked to come forward";

    // Closing the input makes the helper give up the instance. Waiting for its end comes before
    // the next question, which could otherwise still find it running.
    first.CloseInput();
    ASSERT_EQ(first.Wait(), 0);
    EXPECT_TRUE(app.CheckSingleInstance());
    {
        snaptest::ChildProcess later({kHelper, "instance"});
        EXPECT_EQ(later.ReadLine(), "second") << "this process is the instance now";
    }
    // Releasing gives the instance back although this process goes on, so the next helper is
    // "first" again.
    EXPECT_TRUE(app.ReleaseResources());
    snaptest::ChildProcess after({kHelper, "instance"});
    EXPECT_EQ(after.ReadLine(), "first");
}

TEST_F(LWAppTest, SupportModeSkipsTheInstanceTestAndShowsTheSheet)
{
    snaptest::ChildProcess running({kHelper, "instance"});
    ASSERT_EQ(running.ReadLine(), "first");

    CTestApp app;
    // In support mode the instance test answers true without asking the running instance to come
    // forward, hence no activation, although another process holds the instance.
    ParseArguments(app, {L"/INFO"});
    ASSERT_TRUE(app.IsSupportMode());
    EXPECT_TRUE(app.CheckSingleInstance());
    EXPECT_EQ(app.m_activations, 0);
    // The sheet needs a display, which this test has not: the start ends all the same.
    EXPECT_TRUE(app.ShowSupportSheetOnRequest());

    // Without the switch the call answers false, and the start would go on as usual. Neither
    // application has shown a message box.
    CTestApp normal;
    EXPECT_FALSE(normal.ShowSupportSheetOnRequest());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(LWAppTest, RestartStartsTheProgramAgainOnlyUnderItsOwnName)
{
    const fs::path marker = m_root / "marker.txt";
    // The helper inherits the variable and so does the program it starts, which is how the
    // restarted program learns where to leave its mark.
    setenv("LWAPP_HELPER_MARKER", marker.c_str(), 1);
    // The helper is copied under each name, since the name of the file on disk decides.
    // "LwAppHelper" differs from the product name only in the case of its letters and still
    // restarts.
    struct Case
    {
        const char* name;
        bool restarts;
    } cases[] = {{"otherhelper", false}, {"LwAppHelper", true}};
    for (const Case& c : cases)
    {
        // A mark left by an earlier round would end the waiting at once and pass for a restart.
        fs::remove(marker);
        const fs::path copy = m_root / c.name;
        fs::copy_file(kHelper, copy, fs::copy_options::overwrite_existing);
        {
            snaptest::ChildProcess helper({copy.string(), "restart"});
            EXPECT_EQ(helper.ReadLine(), c.restarts ? "done 1" : "done 0") << c.name;
        }
        // The restarted program runs on its own; give it time to leave its mark.
        for (int i = 0; i < 50 && c.restarts && !fs::exists(marker); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The loop waits at most 50 times 100 ms, 5 seconds, and leaves as soon as the mark is
        // there. If no restart is expected it does not wait, and the absent file reads as an empty
        // text.
        EXPECT_EQ(ReadText(marker), c.restarts ? "started\n" : "") << c.name;
    }
    unsetenv("LWAPP_HELPER_MARKER");
}

TEST_F(LWAppTest, NoRestartWithoutRequest)
{
    CTestApp app;
    EXPECT_FALSE(app.IsRestartRequested());
    // Nothing is started without a request: the count stays 0, where the helper's restart under
    // its own name brings it to 1.
    app.RestartIfRequested();
    EXPECT_EQ(app.m_activations, 0);
    EXPECT_TRUE(app.SetRestartRequested(true));
    EXPECT_TRUE(app.IsRestartRequested());
}

TEST_F(LWAppTest, LogSwitchWritesTheHeaderToTheGivenPath)
{
    // In a TZ value the sign counts the hours west of Greenwich as positive, so a zone ahead of
    // UTC has a minus.
    setenv("TZ", "UTC-2", 1); // the header shows local time, two hours ahead
    tzset();
    // Year, month, day of the week, day, then 13:05:09 UTC; the conversion does not use the day of
    // the week. Two hours on, the header says 15:5:9 on 3/7/2024, with the month before the day
    // and no leading zeros.
    SYSTEMTIME st{2024, 3, 0, 7, 13, 5, 9, 0};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    const snap::TestClock clock{0, snap::FileTimeToU64(ft)};
    snap::SetTestClock(&clock);

    CTestApp app;
    CProductInfo keys(app); // the product key, so that LogPath can be written
    const fs::path log = m_root / "logs" / "run.log";
    Write(log, std::string(200, 'X')); // an earlier, longer log
    // The switch is given twice, and the first path counts.
    ParseArguments(app, {L"-log", log.wstring(), L"-log", L"/ignored/second.log"});
    ASSERT_TRUE(app.OpenLogFile());
    // The exact comparison also shows that the 200 characters of the earlier log are gone: the
    // file is started anew and not just written over from the front.
    EXPECT_EQ(ReadText(log), "\n LWAppHelper log started at: 15:5:9 on 3/7/2024\n");
    EXPECT_EQ(UserValue(kProductKey, L"LogPath"), CString(log.wstring()));

    // The file is read while the log is still open, so each written line has to reach it at once.
    app.WriteLog(L"dropped %s (%d)\n", L"a.png", 2);
    EXPECT_EQ(ReadText(log), "\n LWAppHelper log started at: 15:5:9 on 3/7/2024\ndropped a.png (2)\n");

    app.ResetLogPath();
    EXPECT_TRUE(app.GetLogPath().IsEmpty());
    bool found = false;
    // The value is emptied and not deleted, which is why found matters here. From now on WriteLog
    // leaves the file alone.
    EXPECT_EQ(UserValue(kProductKey, L"LogPath", &found), L"");
    EXPECT_TRUE(found);
    app.WriteLog(L"after the end\n");
    EXPECT_EQ(ReadText(log).find("after"), std::string::npos);
    unsetenv("TZ");
    tzset();
}

TEST_F(LWAppTest, LogWithoutValueGoesToTheDataFolder)
{
    CTestApp app;
    ParseArguments(app, {L"-log"});
    ASSERT_TRUE(app.OpenLogFile());
    EXPECT_EQ(app.GetLogPath(), CString((DataFolder() / "LWAppHelper_log.txt").wstring()));
    // The time in the header is the real one, so only the beginning of the text is compared; rfind
    // with position 0 finds it at the very start or nowhere.
    EXPECT_EQ(ReadText(DataFolder() / "LWAppHelper_log.txt").rfind("\n LWAppHelper log started at: ", 0), 0u);
}

TEST_F(LWAppTest, LogThatCannotBeCreatedLeavesLoggingOff)
{
    CTestApp app;
    CProductInfo keys(app);
    // Folders that do not exist are not made for the log. The failed opening leaves the same state
    // as ResetLogPath, with an empty path and a stored but empty LogPath.
    ParseArguments(app, {L"-log", (m_root / "no/such/folder/x.log").wstring()});
    EXPECT_FALSE(app.OpenLogFile());
    EXPECT_TRUE(app.GetLogPath().IsEmpty());
    bool found = false;
    EXPECT_EQ(UserValue(kProductKey, L"LogPath", &found), L"");
    EXPECT_TRUE(found);

    CTestApp quiet;
    EXPECT_FALSE(quiet.OpenLogFile()) << "no switch, no log";
}

TEST_F(LWAppTest, AutostartOptionWritesAndDeletesTheEntry)
{
    CTestApp app;
    LoadOptions(app);
    // Autostart lives in two places, the Run key in the registry and a file in the autostart
    // folder. Both have to be written and removed together.
    const fs::path entry = m_config / "autostart" / snap::autostart::FileNameFor(L"LWAppHelper");
    const CString program(snap::GetExecutablePath());

    app.SetAutoStart();
    EXPECT_EQ(UserValue(kRunKey, L"LWAppHelper"), program);
    ASSERT_TRUE(fs::exists(entry));
    EXPECT_NE(ReadText(entry).find("Exec=" +
                                   snap::Utf8FromWide(snap::autostart::ExecFromCommandLine(program.str()))),
              std::string::npos);

    // Neither an empty text nor "2" removes the entry written above; "0" further down does.
    for (const wchar_t* other : {L"", L"2"})
    {
        ASSERT_TRUE(app.GetOptions()->SetProgramOption(L"AddProgramToStartupGroup", other, false));
        app.SetAutoStart();
        EXPECT_TRUE(fs::exists(entry)) << "\"" << other << "\" changes nothing";
    }

    ASSERT_TRUE(app.GetOptions()->SetProgramOption(L"AddProgramToStartupGroup", L"0", false));
    app.SetAutoStart();
    EXPECT_FALSE(fs::exists(entry));
    // Starts as true so that the check below can only pass if UserValue has really reported the
    // value as absent.
    bool found = true;
    UserValue(kRunKey, L"LWAppHelper", &found);
    EXPECT_FALSE(found);
}

TEST_F(LWAppTest, MissingAutostartOptionLeavesTheRunKeyAlone)
{
    CTestApp app;
    LoadOptions(app, "without-autostart");
    {
        CRegistry run;
        run.m_hRoot = HKEY_CURRENT_USER;
        ASSERT_TRUE(run.Open(kRunKey, KEY_ALL_ACCESS));
        // The path is not that of this program, so both writing the entry anew and deleting it
        // would show.
        ASSERT_TRUE(run.SetStringValue(L"LWAppHelper", L"/opt/earlier/lwapphelper"));
    }
    app.SetAutoStart();
    EXPECT_EQ(UserValue(kRunKey, L"LWAppHelper"), L"/opt/earlier/lwapphelper");

    // An application without options at all writes nothing either. It has another name so that the
    // entry made above cannot be mistaken for its own.
    CTestApp noOptions(L"Other");
    noOptions.SetAutoStart();
    bool found = true;
    UserValue(kRunKey, L"Other", &found);
    EXPECT_FALSE(found);
}

// A new product-information file marks an installation or an update: the options become the
// shipped ones with the user's values kept, in the file and in the loaded store alike.
TEST_F(LWAppTest, NewerShippedConfigUpdatesTheOptionsOnce)
{
    CTestApp app;
    LoadOptions(app);
    const wchar_t* const toolbar = L"//ToolOptions/ProgramOptions/ToolbarButtons";
    // A value the user has changed, saved to the user's file. The update must carry it over into
    // the new options.
    app.GetOptions()->SetValue(toolbar, _variant_t(L"1"));
    ASSERT_TRUE(app.GetOptions()->Save());
    std::string shippedOptions = ReadText(ProgramFile());
    const std::string before = "\t\t<ToolbarButtons";
    // The shipped options gain an entry that the user's copy does not have yet, so the test can
    // see both sides of the merge: the kept value and the added option.
    shippedOptions.insert(shippedOptions.find(before), "\t\t<Added Name=\"Added\" Value=\"new\" />\n");
    Write(ProgramFile(), shippedOptions);
    const fs::path shipped = m_program / "config.dat";
    const fs::path known = DataFolder() / "config.dat";
    Write(shipped, "[ProductInformation]\nProductURL=https://shipped.example/\n");
    // Fixed times let the test make the shipped file older or newer than the known copy without
    // waiting.
    SetTime(shipped, 2000000000);

    // First start after installing: no copy of the product information yet.
    ASSERT_TRUE(app.CheckDataFiles());
    EXPECT_NE(ReadText(UserOptions()).find("Name=\"ToolbarButtons\" Value=\"1\""), std::string::npos)
        << ReadText(UserOptions());
    EXPECT_NE(ReadText(UserOptions()).find("Name=\"Added\" Value=\"new\""), std::string::npos);
    // The file has been checked, now the loaded store. Left as it was, it would not know the added
    // option.
    EXPECT_EQ(OptionText(app.GetOptions()->GetValue(toolbar, false)), L"1");
    EXPECT_EQ(OptionText(app.GetOptions()->GetProgramOption(L"Added", false)), L"new") << "reloaded";
    EXPECT_EQ(ReadText(known), ReadText(shipped));
    // The copy takes over the time as well as the content. The next start compares the two times,
    // finds them equal and leaves the options alone.
    EXPECT_EQ(Time(known), Time(shipped));
    CRegistry product;
    product.m_hRoot = HKEY_CURRENT_USER;
    EXPECT_TRUE(product.Open(kProductKey)) << "the product key is made";

    // The same or an older shipped copy leaves the user's options alone.
    Write(UserOptions(), "changed since");
    // First the same time as the known copy, then an earlier one. The text in the user's file is
    // not XML, so a rewritten file could not go unnoticed.
    for (long long shippedTime : {2000000000LL, 1900000000LL})
    {
        SetTime(shipped, shippedTime);
        ASSERT_TRUE(app.CheckDataFiles());
        EXPECT_EQ(ReadText(UserOptions()), "changed since") << shippedTime;
    }

    // An update ships a newer one; the user's copy is no options file the update could
    // read, so it stays for the options store to set aside.
    SetTime(known, 2000000000);
    SetTime(shipped, 2100000000);
    ASSERT_TRUE(app.CheckDataFiles());
    EXPECT_EQ(ReadText(UserOptions()), "changed since");
    EXPECT_EQ(ReadText(known), ReadText(shipped));
}

TEST_F(LWAppTest, ProductAddressesComeFromConfigDat)
{
    CTestApp app;
    // Without a config.dat in the data folder the application's own defaults are given.
    EXPECT_EQ(app.GetProductURL(), L"https://default.example/");
    EXPECT_EQ(app.GetSupportEmail(), L"default@example.org");

    // The section name differs in case, blanks stand around the equals sign and behind the value,
    // and the lines end in CR LF. The address still comes out bare.
    Write(DataFolder() / "config.dat", "[productinformation]\r\nProductURL = https://config.example/ \r\n");
    EXPECT_EQ(app.GetProductURL(), L"https://config.example/");
    // Each value falls back on its own: the file has an address but no mail entry. ReadConfigValue
    // itself gives an empty text for an absent name, so the default is put in by its caller.
    EXPECT_EQ(app.GetSupportEmail(), L"default@example.org");
    EXPECT_EQ(CProductInfo(app).ReadConfigValue(L"Missing"), L"");
}

TEST_F(LWAppTest, EventSourceIsRegisteredOnceWhereTheMachineHiveIsWritable)
{
    const wchar_t* const key = L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\LWAppHelper";
    CTestApp app;
    app.RegisterEventSource(); // read-only machine hive: nothing, silently
    {
        CRegistry reg;
        reg.m_hRoot = HKEY_LOCAL_MACHINE;
        EXPECT_FALSE(reg.Open(key));
    }

    WritableMachineHive();
    app.RegisterEventSource();
    CRegistry reg;
    reg.m_hRoot = HKEY_LOCAL_MACHINE;
    // Full access, because the test changes a value through the same key further down.
    ASSERT_TRUE(reg.Open(key, KEY_ALL_ACCESS));
    // size goes in as the room in data and comes back as the number of bytes stored.
    DWORD type = 0, size = 1024;
    BYTE data[1024];
    ASSERT_TRUE(reg.QueryValue(L"EventMessageFile", type, data, size));
    EXPECT_EQ(type, REG_EXPAND_SZ);
    // The stored bytes are the path in UTF-16 with the low byte first, ended by one zero
    // character, which is the two zero bytes added below.
    std::vector<uint8_t> expected =
        snap::Utf16LeBytesFromWide((app.GetProgramFolder() + L"EventLogMessage.dll").str());
    expected.push_back(0);
    expected.push_back(0);
    EXPECT_EQ(std::vector<uint8_t>(data, data + size), expected);
    DWORD types = 0;
    ASSERT_TRUE(reg.GetDwordValue(L"TypesSupported", types));
    EXPECT_EQ(types, 7u);

    // 1 differs from the 7 written at the first registration, so a second writing would show.
    ASSERT_TRUE(reg.SetDwordValue(L"TypesSupported", 1));
    app.RegisterEventSource();
    ASSERT_TRUE(reg.GetDwordValue(L"TypesSupported", types));
    EXPECT_EQ(types, 1u) << "an existing source is left as it is";
}

TEST_F(LWAppTest, DataFolderFollowsTheRetargetedFolder)
{
    CTestApp app;
    // Joining an empty name adds a separator at the end, which the application's folders carry.
    // Asking for the data folder also creates it.
    EXPECT_EQ(app.GetDataFolder(), CString((DataFolder() / "").wstring()));
    EXPECT_TRUE(fs::is_directory(DataFolder()));
    // Index 0 stands for the user's file in the data folder and 1 for the shipped one in the
    // program folder.
    EXPECT_EQ(app.GetOptionsFilePath(0), CString((DataFolder() / "options.xml").wstring()));
    EXPECT_EQ(app.GetOptionsFilePath(1), CString((m_program / "options.xml").wstring()));
    EXPECT_EQ(app.GetProgramFolder(), CString((m_program / "").wstring()));

    // The application has already answered once and the folder is remembered, so without the reset
    // the new registry value would not be looked at.
    snap::ResetRetargetedDataFolderForTesting();
    {
        // Making a CProductInfo creates the product key, which has to be there before the value
        // can be set.
        CProductInfo keys(app);
        CRegistry reg;
        reg.m_hRoot = HKEY_CURRENT_USER;
        ASSERT_TRUE(reg.Open(kProductKey, KEY_ALL_ACCESS));
        ASSERT_TRUE(reg.SetStringValue(L"RetargetedAppData", (m_root / "elsewhere").wstring().c_str()));
    }
    // The test makes the target folder itself; the company and product folders below it are made
    // when the application is asked.
    fs::create_directories(m_root / "elsewhere");
    EXPECT_EQ(app.GetDataFolder(), CString((m_root / "elsewhere/VarnelDocuments/LWAppHelper/").wstring()));
    EXPECT_TRUE(fs::is_directory(m_root / "elsewhere/VarnelDocuments/LWAppHelper"));
}

// The framework's helpers ask the living application only: one that has gone must not be
// asked (a dangling answer), and the one made later answers in its stead.
TEST_F(LWAppTest, FolderHelpersAskTheApplicationWhileItLives)
{
    // The path given while no application lives, with a product folder of its own.
    const CString plain = CString((m_config / "VarnelDocuments/Snapcrest/options.xml").wstring());
    EXPECT_EQ(GetOptionsFilePath(0), plain) << "no application yet";
    {
        CTestApp app;
        EXPECT_EQ(GetOptionsFilePath(0), CString(UserOptions().wstring()));
        EXPECT_EQ(GetUserDataFolder(), CString((DataFolder() / "").wstring()));
    }
    EXPECT_EQ(GetOptionsFilePath(0), plain) << "the application has gone";

    // Two applications at once. The later one answers while it lives. When it goes the helpers
    // return to the plain folder and not to the first application, although that one is still
    // there.
    CTestApp first(L"First");
    {
        CTestApp second(L"Second");
        EXPECT_EQ(GetUserDataFolder(), CString((m_config / "VarnelDocuments/Second/").wstring()));
    }
    EXPECT_EQ(GetUserDataFolder(), CString((m_config / "VarnelDocuments/Snapcrest/").wstring()))
        << "the latest application answered, and no other once it went";
}

// The dialogs the application makes are given its folders and name, so that they never ask
// the application object themselves.
TEST_F(LWAppTest, DialogFoldersAreTheApplications)
{
    CTestApp app;
    const snap::DialogFolders folders = app.GetDialogFolders();
    EXPECT_EQ(folders.dataFolder, (DataFolder() / "").wstring());
    EXPECT_EQ(folders.programFolder, (m_program / "").wstring());
    // The program folder has no help page for the language, so the fallback folder is given.
    EXPECT_EQ(folders.helpFolder, (m_program / "docs/en/").wstring());
    EXPECT_EQ(folders.productName, L"LWAppHelper Title");
}

TEST_F(LWAppTest, ExitSavesAndDeletesTheOptions)
{
    CTestApp app;
    LoadOptions(app);
    // The change is not saved here, so finding it in the file afterwards shows that the exit has
    // written it.
    app.GetOptions()->SetValue(L"//ToolOptions/ProgramOptions/ToolbarButtons", _variant_t(L"1"));
    EXPECT_EQ(app.ExitInstance(), 0);
    // The pointer is cleared with the deletion; the second exit below depends on finding null
    // there.
    EXPECT_EQ(app.GetOptions(), nullptr);
    EXPECT_NE(ReadText(UserOptions()).find("Name=\"ToolbarButtons\" Value=\"1\""), std::string::npos);
    EXPECT_EQ(app.ExitInstance(), 0) << "a second exit has nothing to save";
}

TEST_F(LWAppTest, RestoreDefaultOptionsCopiesAndReloads)
{
    CTestApp app;
    LoadOptions(app);
    app.GetOptions()->SetValue(L"//ToolOptions/ProgramOptions/ToolbarButtons", _variant_t(L"1"));
    // Saving first puts the changed value into the file too, so that the restoring has to undo it
    // in both places, in the loaded store and on disk.
    ASSERT_TRUE(app.GetOptions()->Save());
    EXPECT_TRUE(app.RestoreDefaultOptions());
    EXPECT_EQ(OptionText(app.GetOptions()->GetValue(L"//ToolOptions/ProgramOptions/ToolbarButtons", false)),
              L"0");
    EXPECT_EQ(ReadText(UserOptions()), ReadText(ProgramFile()));
}

TEST_F(LWAppTest, LanguageNameAndHelpFolder)
{
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    CTestApp app;
    // True asks for the short name, false for the full one. Once options are loaded, the language
    // set there decides and the locale no longer matters.
    EXPECT_EQ(app.GetUILanguageName(true), L"de") << "without options: the user's locale";
    EXPECT_EQ(app.GetUILanguageName(false), L"German (Germany)");
    LoadOptions(app);
    EXPECT_EQ(app.GetUILanguageName(true), L"English");

    EXPECT_EQ(app.GetHelpFolder(), CString((m_program / "docs/en/").wstring()))
        << "no index.htm in docs/English";
    // The folder of the language counts only if it holds an index.htm, so this one file moves the
    // help from docs/en to docs/English.
    Write(m_program / "docs/English/index.htm", "<html></html>");
    EXPECT_EQ(app.GetHelpFolder(), CString((m_program / "docs/English/").wstring()));
    EXPECT_EQ(app.GetHelpFileName(), CString((m_program / "docs/English/index.htm").wstring()));
    // The environment belongs to the whole process, so the locale is set back before other tests
    // run.
    setenv("LC_ALL", "C.UTF-8", 1);
}

TEST_F(LWAppTest, LanguageAndTranslationMapsAreLoaded)
{
    CTestApp app;
    LoadOptions(app);
    EXPECT_FALSE(app.InitLanguage()) << "no language file in the program folder";
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"Unable to load translation map");
    EXPECT_EQ(m_boxes[0].caption, L"LWAppHelper Title");
    EXPECT_EQ(m_boxes[0].type, MB_OK | MB_ICONERROR);

    const fs::path maps = fs::path(SNAP_TEST_FIXTURES) / "framework/language-maps";
    // A language comes in two files: one with the program's texts and one, with "lw" in front, for
    // the framework.
    for (const char* file : {"english.xml", "lwenglish.xml"})
        fs::copy_file(maps / file, m_program / file);
    EXPECT_TRUE(app.InitLanguage());
    EXPECT_EQ(TranslateTextItem(L"Shared"), L"program text");
    EXPECT_EQ(TranslateTextItem(L"FrameworkOnly"), L"from lw");
    EXPECT_EQ(TranslateTextItem(L"About"), CString(L"Version " + GetVersionText() + L"\nLWAppHelper Title"));
    // What the application hands its dialogs translates the same.
    const snap::Translator translate = app.GetTranslator();
    // The translator refers to the application's own language manager, so both ways of asking draw
    // on the same loaded texts.
    EXPECT_EQ(translate.Manager(), app.GetLanguageManager());
    EXPECT_EQ(translate(L"Shared"), L"program text");
    EXPECT_EQ(translate(L"FrameworkOnly"), L"from lw");
}

TEST_F(LWAppTest, ConfigSwitchTakesTheLanguageFromTheSystem)
{
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    CTestApp app;
    LoadOptions(app);
    const wchar_t* const languages = L"//ToolOptions/ProgramOptions/Languages";
    // No language file is in place yet, so this loading fails with a box and its result is not
    // checked. What matters is that the option still holds 1033 despite the German locale.
    app.InitLanguage();
    EXPECT_EQ(OptionText(app.GetOptions()->GetValue(languages, false)), L"1033")
        << "without the switch it stays";

    // German has no language file here: the switch sets it, and loading falls back to the
    // default language, which is current afterwards.
    for (const char* file : {"english.xml", "lwenglish.xml"})
        fs::copy_file(fs::path(SNAP_TEST_FIXTURES) / "framework/language-maps" / file, m_program / file);
    ParseArguments(app, {L"-Config"});
    // Drops the box of the failed loading above, so that the count below belongs to the next call
    // alone.
    m_boxes.clear();
    EXPECT_TRUE(app.InitLanguage());
    // One box for the German files that are not there. The call still succeeds because the default
    // language could be loaded, and the option goes back to 1033 with it.
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(OptionText(app.GetOptions()->GetValue(languages, false)), L"1033");

    Write(m_program / "german.xml", "<LanguageOptions><ItemForTranslation ItemName=\"Shared\" "
                                    "ItemTranslation=\"Programmtext\" /></LanguageOptions>");
    // The framework's file has to exist as well, but it may be empty.
    Write(m_program / "lwgerman.xml", "<LanguageOptions />");
    m_boxes.clear();
    EXPECT_TRUE(app.InitLanguage());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(OptionText(app.GetOptions()->GetValue(languages, false)), L"1031");
    // Asking for DefValue right behind makes sure that the current value is found and not the
    // default.
    EXPECT_NE(ReadText(UserOptions()).find("Value=\"1031\" DefValue"), std::string::npos) << "and saved";
    EXPECT_EQ(TranslateTextItem(L"Shared"), L"Programmtext");
    setenv("LC_ALL", "C.UTF-8", 1);
}

TEST_F(LWAppTest, WarningsShowTheirTextWhenSwitchedOn)
{
    CTestApp app;
    app.ShowWarning(L"Shown", nullptr); // no options: nothing
    EXPECT_TRUE(m_boxes.empty());
    LoadOptions(app);
    // A warning that is switched off and one that the options do not know both stay quiet.
    app.ShowWarning(L"Silent", nullptr);
    app.ShowWarning(L"Missing", nullptr);
    EXPECT_TRUE(m_boxes.empty());
    // A warning that is on goes for its dialog, which this program folder does not describe:
    // the box says so (the dialog itself is shown by the GUI tests).
    const std::wstring unbuilt = L"The dialog \"warning_dlg\" of commonui.xml could not be built.";
    app.ShowWarning(L"Shown", nullptr);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, unbuilt);
    EXPECT_EQ(m_boxes[0].caption, L"LWAppHelper Title");

    // A name is a name, whatever quotes it holds: it never becomes part of the expression.
    m_boxes.clear();
    app.ShowWarning(L"Say \"hi\"", nullptr);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, unbuilt);
    m_boxes.clear();
    // Pasted into a search expression, each of these names would close the quotes and also match
    // "Shown", which would bring up a box. One tries it with double quotes and the other with
    // single ones. Taken as plain names they match nothing.
    app.ShowWarning(L"none\" or @Name = \"Shown", nullptr);
    app.ShowWarning(L"none' or @Name = 'Shown", nullptr);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(LWAppTest, MessageBoxShowsTheExceptionText)
{
    CTestApp app;
    EXPECT_EQ(app.ShowMessageBox(CLWUException(4)), IDOK);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"There is no options file.");
    EXPECT_EQ(m_boxes[0].caption, L"LWAppHelper Title");
    // Just an OK button and no icon, unlike the box for a failed loading of the language.
    EXPECT_EQ(m_boxes[0].type, MB_OK);

    app.ShowAboutBox();
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1].caption, L"LWAppHelper Title");
}

TEST_F(LWAppTest, ApplicationObjectIsReachable)
{
    // No application may be alive when this test starts, so the ones of earlier tests must have
    // taken their pointer back when they ended.
    EXPECT_EQ(GetLWApp(), nullptr);
    {
        CTestApp app;
        EXPECT_EQ(GetLWApp(), &app);
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_STREQ(app.m_pszAppName, L"LWAppHelper");
        EXPECT_EQ(app.GetMutexName(), L"LWAppHelper");
        EXPECT_EQ(app.GetOptionsFileName(), L"options.xml");
        EXPECT_TRUE(app.InitInstance());
        EXPECT_NE(app.GetLanguageManager(), nullptr);
    }
    // The destructor clears the pointer, so nobody can reach an application that has gone.
    EXPECT_EQ(GetLWApp(), nullptr);
}
