// The "-i" arguments of the real program, under Xvfb with openbox: each argument is one name
// as the shell gave it, double quotes and blanks included; a name that finds no file is
// named in the start's box, a pattern that matches nothing is not.
#include "capture/ImageCache.h"
#include "tests/app/ProgramWorld.h"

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
