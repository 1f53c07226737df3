// The "-i" arguments of the real program, under Xvfb with openbox: each argument is one name
// as the shell gave it, double quotes and blanks included; a name that finds no file is
// named in the start's box, a pattern that matches nothing is not; a second start names the
// files that its hand-over to the running program could not hold.
#include "TestPaths.h"
#include "capture/ImageCache.h"
#include "platform/win32/headless/TextConv.h"
#include "tests/app/ProgramWorld.h"

#include <cstdio>

namespace
{
using namespace snaptest;

class CommandLineProgram : public ProgramWorld
{
protected:
    CommandLineProgram() : ProgramWorld("command-line") {}
};
} // namespace

TEST_F(CommandLineProgram, NamesAreTakenAsGivenAndThoseNotFoundAreNamed)
{
    WriteOptions();
    AddPicture("say \"cheese\" now.png", 4, 3, RGB(10, 20, 30), CXIMAGE_FORMAT_PNG);
    const std::string missing = (m_root / "pictures/gone.png").string();
    m_pictures.push_back(missing);
    m_pictures.push_back((m_root / "pictures/*.gif").string());
    StartProgram();
    for (int waited = 0; waited < 20000 && Boxes().empty(); waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"No file was found for these names; they are left out:   " + missing});
    ASSERT_TRUE(PostMessageW(FindWindowW(nullptr, L"SnapcrestShellIconWND"), WM_QUIT, 0, 0));
    EXPECT_EQ(m_program->WaitFor(20000), 0);
    CImageCache collection;
    collection.Load();
    ASSERT_EQ(collection.GetItems().size(), 1u);
    EXPECT_EQ(collection.GetItems()[0]->GetText(), L"say \"cheese\" now");
}

// A second start whose "-i" list is longer than the hand-over block holds: the running program
// takes the files that fit whole, and the second start names the others in its box.
TEST_F(CommandLineProgram, FilesBeyondTheHandOverBlockAreNamed)
{
    WriteOptions();
    StartProgram();
    // 70 names of 1,000 characters each: with their commas, 66 fill 66,066 of the block's
    // 66,559 characters and the 67th would run past it.
    fs::path folder = m_root / "pictures";
    while (folder.string().size() < 700)
        folder /= std::string(150, 'd');
    fs::create_directories(folder);
    const size_t nameLength = 1000 - folder.string().size() - 1;
    ASSERT_LE(nameLength, 255u);
    std::vector<std::string> names;
    for (int i = 0; i < 70; ++i)
    {
        char number[8];
        std::snprintf(number, sizeof number, "%03d-", i);
        names.push_back(number + std::string(nameLength - 4 - 4, 'n') + ".png");
        AddPicture(fs::relative(folder / names.back(), m_root / "pictures").string(), 2, 2, RGB(0, 0, 200),
                   CXIMAGE_FORMAT_PNG);
        ASSERT_EQ(m_pictures.back().size(), 1000u);
    }
    std::vector<std::string> second{SNAPCREST_PROGRAM, "-i"};
    second.insert(second.end(), m_pictures.begin(), m_pictures.end());
    ChildProcess start(second);
    EXPECT_EQ(start.WaitFor(kStateWaitMs), 0);
    std::string named =
        "These files did not fit into the list handed to the running Snapcrest; they are left out:";
    for (size_t i = 66; i < 70; ++i)
        named += "   " + m_pictures[i];
    EXPECT_EQ(Boxes(), std::vector<std::string>{named});

    ASSERT_TRUE(PostMessageW(FindWindowW(nullptr, L"SnapcrestShellIconWND"), WM_QUIT, 0, 0));
    EXPECT_EQ(m_program->WaitFor(20000), 0);
    CImageCache collection;
    collection.Load();
    // The shipped limit keeps the last 30 of the 66 taken.
    ASSERT_EQ(collection.GetItems().size(), 30u);
    EXPECT_EQ(collection.GetItems().front()->GetText(),
              snap::WideFromUtf8(names[36].substr(0, 66) + "...").c_str());
    EXPECT_EQ(collection.GetItems().back()->GetText(),
              snap::WideFromUtf8(names[65].substr(0, 66) + "...").c_str());
}
