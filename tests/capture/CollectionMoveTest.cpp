/*
 * Checks moving a picture collection out of the capture data folder by placing small text files,
 * calling MoveCollectionFromDataFolder and comparing both folders afterwards. The folders are read
 * into maps from file name to content, so a lost, extra or altered file fails the comparison
 * whatever the directory order. One test moves a whole collection and then repeats the call; the
 * other runs a table of half-finished or conflicting starting states.
 */
#include "capture/CollectionMove.h"

#include "tests/capture/CollectionFixture.h"

#include <fstream>
#include <iterator>
#include <map>

namespace fs = std::filesystem;

namespace
{
using Files = std::map<std::string, std::string>;

// A missing folder gives the same empty map as an empty one, so these tests do not tell the two
// apart.
Files FilesIn(const fs::path& folder)
{
    Files files;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] =
                std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    return files;
}

// Adds to what the folder holds and replaces files of the same name. Each stream is a temporary
// that closes at the end of its statement, so the content is written before the move starts.
void PlaceFiles(const fs::path& folder, const Files& files)
{
    fs::create_directories(folder);
    for (const auto& [name, content] : files)
        std::ofstream(folder / name, std::ios::binary) << content;
}

class CollectionMoveTest : public CollectionTest
{
protected:
    void SetUp() override
    {
        // Has to come first: it sets up the folder host and m_folder.
        CollectionTest::SetUp();
        m_old = fs::path(GetCaptureDataFolder().str());
        ASSERT_FALSE(m_old.empty());
    }
    CString Old() const { return CString(m_old.wstring().c_str()); }
    CString New() const { return CString(m_folder.wstring().c_str()); }

    fs::path m_old;
};
} // namespace

TEST_F(CollectionMoveTest, OldCollectionMovesWholeAndTemporaryOutputsStay)
{
    const Files collection{
        {"ImageCache.bin", "index"}, {"sourceimage_001.png", "one"}, {"sourceimage_007.jpg", "seven"}};
    PlaceFiles(m_old, collection);
    PlaceFiles(m_old, {{"SnapcrestPDF123.pdf", "output"}});
    ASSERT_TRUE(MoveCollectionFromDataFolder(Old(), New()));
    EXPECT_EQ(FilesIn(m_folder), collection);
    EXPECT_EQ(FilesIn(m_old), (Files{{"SnapcrestPDF123.pdf", "output"}}));

    // Moved once: a later start finds nothing to move.
    ASSERT_TRUE(MoveCollectionFromDataFolder(Old(), New()));
    // The second call finds no ImageCache.bin in the old folder, still returns true and leaves the
    // new collection as it was.
    EXPECT_EQ(FilesIn(m_folder), collection);
}

// Each way a move can have been cut short, and a collection folder that has its own file.
TEST_F(CollectionMoveTest, MoveCutShortIsTakenUpAndNeverOverwritesANewCollection)
{
    // In the two cut cases ImageCache.bin is still in the old folder and absent from the new one,
    // and the move is completed. With one in both folders, or none in the old, both stay
    // untouched.
    const struct
    {
        const char* what;
        // The old and new folders at the start, then the same two as expected afterwards.
        Files before, beforeNew, after, afterNew;
    } cases[] = {
        {"cut after the first picture",
         {{"ImageCache.bin", "index"}, {"sourceimage_002.png", "two"}},
         {{"sourceimage_001.png", "one"}},
         {},
         {{"ImageCache.bin", "index"}, {"sourceimage_001.png", "one"}, {"sourceimage_002.png", "two"}}},
        {"cut between a copy and the original's deletion",
         {{"ImageCache.bin", "index"}, {"sourceimage_001.png", "one"}},
         {{"sourceimage_001.png", "one"}},
         {},
         {{"ImageCache.bin", "index"}, {"sourceimage_001.png", "one"}}},
        {"a new collection of its own",
         {{"ImageCache.bin", "old index"}, {"sourceimage_001.png", "old one"}},
         {{"ImageCache.bin", "new index"}, {"sourceimage_001.png", "new one"}},
         {{"ImageCache.bin", "old index"}, {"sourceimage_001.png", "old one"}},
         {{"ImageCache.bin", "new index"}, {"sourceimage_001.png", "new one"}}},
        {"pictures without a file: nothing of a collection",
         {{"sourceimage_001.png", "one"}},
         {},
         {{"sourceimage_001.png", "one"}},
         {}},
    };
    for (const auto& c : cases)
    {
        // PlaceFiles only adds, so files left by the previous case would otherwise mix into this
        // one.
        fs::remove_all(m_old);
        fs::remove_all(m_folder);
        PlaceFiles(m_old, c.before);
        PlaceFiles(m_folder, c.beforeNew);
        // True is expected even where nothing is moved.
        EXPECT_TRUE(MoveCollectionFromDataFolder(Old(), New())) << c.what;
        EXPECT_EQ(FilesIn(m_old), c.after) << c.what;
        EXPECT_EQ(FilesIn(m_folder), c.afterNew) << c.what;
    }
}
