// The collection of the real program as processes: written again after each change (a kill -9
// loses nothing), brought over from the cache folder of older versions, a damaged file (cut, or
// with a count that does not match its records) set aside and named, no capture deleted for
// the limit of the shipped options that stand in for damaged ones, a file that cannot be read
// left alone, and a folder where nothing can be written said once, its failed writes logged
// once. The full and the read-only folder are small tmpfs mounts (root only; skipped
// elsewhere).
#include "TestPaths.h"
#include "tests/app/ProgramFixture.h"

#include "platform/cximage/CxImage.h"

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace snaptest::program;

namespace
{
namespace fs = std::filesystem;

class Collection : public Program
{
protected:
    void TearDown() override
    {
        Program::TearDown();
        if (!m_mount.empty())
            umount2(m_mount.c_str(), MNT_DETACH);
        unsetenv("SNAPCREST_MESSAGE_BOX_LOG");
    }

    std::string Folder() const { return snap::NativePath(GetCollectionFolder().str()); }

    // The items of the collection file as another process reads it now.
    static std::vector<std::wstring> Texts()
    {
        CImageCache collection;
        collection.Load();
        std::vector<std::wstring> texts;
        for (CImageItem* item : collection.GetItems())
            texts.push_back(item->GetText().str());
        return texts;
    }

    static bool WaitForTexts(const std::vector<std::wstring>& texts, int milliseconds)
    {
        for (int waited = 0; waited <= milliseconds; waited += 100)
        {
            if (Texts() == texts)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Hands the file to the running instance as a second start does.
    void HandOver(const std::string& file)
    {
        snaptest::ChildProcess second(Command({"-i", file}));
        ASSERT_EQ(second.WaitFor(kStateWaitMs), 0);
    }

    // A tmpfs of size bytes (0700, so the folder needs no change) on the collection folder.
    bool MountCollectionFolder(const std::string& options)
    {
        const std::string folder = Folder();
        fs::create_directories(folder);
        if (mount("tmpfs", folder.c_str(), "tmpfs", 0, ("mode=0700," + options).c_str()) != 0)
            return false;
        m_mount = folder;
        return true;
    }

    std::string LogBoxes()
    {
        const std::string boxes = std::string(std::getenv("HOME")) + "/boxes.log";
        setenv("SNAPCREST_MESSAGE_BOX_LOG", boxes.c_str(), 1);
        return boxes;
    }

    // Whether the box log has a line within milliseconds.
    static bool WaitForBox(const std::string& boxes, int milliseconds)
    {
        for (int waited = 0; waited <= milliseconds; waited += 100)
        {
            if (!ReadBytes(boxes).empty())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Pictures in slots 1 to count, each of a size of its own, and a collection file of their
    // items (no small copies: the program makes them from the pictures) whose count field says
    // fileCount. The pictures' bytes by slot.
    std::map<int, std::string> PlaceCollection(int count, uint32_t fileCount)
    {
        fs::create_directories(Folder());
        std::string file;
        const auto int32 = [&](uint32_t v)
        {
            for (int i = 0; i < 4; ++i)
                file.push_back(char(v >> (8 * i)));
        };
        int32(7);
        int32(fileCount);
        std::map<int, std::string> pictures;
        for (int slot = 1; slot <= count; ++slot)
        {
            CxImage image;
            EXPECT_TRUE(image.Create(DWORD(20 + slot), 10, 24));
            char name[32];
            std::snprintf(name, sizeof name, "sourceimage_%03d.png", slot);
            EXPECT_TRUE(image.Save(snap::WideFromUtf8(Folder() + name).c_str(), CXIMAGE_FORMAT_PNG));
            pictures[slot] = ReadBytes(Folder() + name);
            file.push_back(1); // an image item
            int32(0);          // no preview
            int32(0);          // no thumbnail
            int32(0);
            int32(0);
            file.push_back(char(slot));
            int32(0); // caption
            int32(0); // text
            int32(8);
            file.append(std::string(".\0p\0n\0g\0", 8));
            int32(uint32_t(20 + slot));
            int32(10);
            int32(0); // description
            int32(0); // capture mode
        }
        std::ofstream(CollectionFile(), std::ios::binary) << file;
        m_placedFile = file;
        return pictures;
    }

    // The "sourceimage_" files of the collection folder by name.
    std::map<std::string, std::string> Pictures() const
    {
        std::map<std::string, std::string> pictures;
        for (const auto& entry : fs::directory_iterator(Folder()))
            if (entry.path().filename().string().starts_with("sourceimage_"))
                pictures[entry.path().filename().string()] = ReadBytes(entry.path().string());
        return pictures;
    }

    // Waits until the collection folder has a picture of that name.
    bool WaitForPicture(const std::string& name, int milliseconds) const
    {
        for (int waited = 0; waited <= milliseconds; waited += 100)
        {
            if (fs::exists(Folder() + name))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // StartFirst with the program's standard error going to a file; the file's path.
    std::string StartFirstWithErrorsLogged()
    {
        const std::string log = std::string(std::getenv("HOME")) + "/stderr.log";
        const int saved = dup(2);
        const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(file, 2);
        close(file);
        StartFirst();
        dup2(saved, 2);
        close(saved);
        return log;
    }

    void Quit()
    {
        ASSERT_TRUE(PostMessageW(FindWindowW(nullptr, kTitle.c_str()), WM_QUIT, 0, 0));
        EXPECT_EQ(m_first->WaitFor(30000), 0);
    }

    std::string m_mount;
    std::string m_placedFile;
};
} // namespace

TEST_F(Collection, KilledAfterACaptureTheRestartFindsIt)
{
    StartFirst();
    HandOver(m_folder + "/a.png");
    EXPECT_TRUE(WaitForTexts({L"a"}, kStateWaitMs)) << "the collection file follows the change";
    kill(m_first->Pid(), SIGKILL);
    m_first->Wait();

    StartFirst();
    HandOver(m_folder + "/b.png");
    ASSERT_TRUE(WaitForTexts({L"a", L"b"}, kStateWaitMs));
    Quit();
    const std::vector<std::string> pictures{"sourceimage_001.png", "sourceimage_002.png"};
    for (const std::string& name : pictures)
        EXPECT_TRUE(fs::exists(Folder() + name)) << name;
}

// Older versions kept the collection in the cache; it comes over at the first start, across
// file systems where the data folder is a mount of its own.
TEST_F(Collection, AnOldCollectionInTheCacheMovesToTheDataFolder)
{
    const std::string old = snap::NativePath(GetCaptureDataFolder().str());
    ASSERT_FALSE(old.empty());
    const std::string fixture = std::string(SNAP_TEST_FIXTURES) + "/capture/collection/one-image-item.bin";
    ASSERT_EQ(std::system(("cp " + fixture + " " + old + "ImageCache.bin && convert -size 640x480 xc:navy " +
                           old + "sourceimage_001.png")
                              .c_str()),
              0);
    const std::string picture = ReadBytes(old + "sourceimage_001.png");
    const bool mounted = MountCollectionFolder("size=4m");
    StartFirst();
    Quit();
    CImageCache collection;
    collection.Load();
    ASSERT_EQ(collection.GetItems().size(), 1u) << (mounted ? "across file systems" : "");
    EXPECT_EQ(collection.GetItems()[0]->GetCaption(), L"abc");
    EXPECT_EQ(ReadBytes(Folder() + "sourceimage_001.png"), picture);
    EXPECT_FALSE(fs::exists(old + "ImageCache.bin"));
    EXPECT_FALSE(fs::exists(old + "sourceimage_001.png"));
}

TEST_F(Collection, ADamagedFileIsSetAsideAndNamed)
{
    const std::string fixture =
        ReadBytes(std::string(SNAP_TEST_FIXTURES) + "/capture/collection/one-image-item.bin");
    fs::create_directories(Folder());
    std::ofstream(Folder() + "ImageCache.bin", std::ios::binary) << fixture.substr(0, fixture.size() - 7);
    const std::string boxes = LogBoxes();
    StartFirst();
    EXPECT_TRUE(WaitForBox(boxes, kStateWaitMs));
    Quit();
    std::string kept;
    for (const auto& entry : fs::directory_iterator(Folder()))
        if (entry.path().filename().string().starts_with("ImageCache.damaged-"))
            kept = entry.path().string();
    ASSERT_FALSE(kept.empty()) << "the damaged file is kept";
    EXPECT_EQ(ReadBytes(kept), fixture.substr(0, fixture.size() - 7));
    EXPECT_EQ(ReadBytes(boxes), "The collection file could not be read to its end. It was kept as " + kept +
                                    ", with the pictures of the captures that could not be read beside it; "
                                    "the captures read before the damage are in the collection.\n");
}

// A count that does not match the records is damage: the file is set aside with the pictures no
// item read from it owns and named, and the next capture writes no picture of it over.
TEST_F(Collection, ADamagedCountIsSetAsideWithThePicturesNoItemOwns)
{
    const struct
    {
        const char* what;
        uint32_t count;
        size_t read;
    } cases[] = {{"a count of -1", 0xFFFFFFFFu, 0}, {"a count of 3 with 5 stored", 3, 3}};
    for (const auto& c : cases)
    {
        SetUp();
        const std::map<int, std::string> placed = PlaceCollection(5, c.count);
        const std::string boxes = LogBoxes();
        StartFirst();
        ASSERT_TRUE(WaitForBox(boxes, kStateWaitMs)) << c.what;
        HandOver(m_folder + "/a.png");
        const std::string next = "sourceimage_00" + std::to_string(c.read + 1) + ".png";
        EXPECT_TRUE(WaitForPicture(next, 20000)) << c.what;
        Quit();

        std::string kept;
        std::multiset<std::string> pictures;
        for (const auto& [name, bytes] : Pictures())
        {
            if (name.find(".damaged-") != std::string::npos || name < next)
                pictures.insert(bytes);
        }
        for (const auto& entry : fs::directory_iterator(Folder()))
            if (entry.path().filename().string().starts_with("ImageCache.damaged-"))
                kept = entry.path().string();
        ASSERT_FALSE(kept.empty()) << c.what;
        EXPECT_EQ(ReadBytes(kept), m_placedFile) << c.what;
        EXPECT_EQ(ReadBytes(boxes), "The collection file could not be read to its end. It was kept as " +
                                        kept +
                                        ", with the pictures of the captures that could not be read beside "
                                        "it; the captures read before the damage are in the collection.\n")
            << c.what;
        std::multiset<std::string> expected;
        for (const auto& [slot, bytes] : placed)
            expected.insert(bytes);
        EXPECT_EQ(pictures, expected) << c.what << ": every picture of the file is kept";
        CImageCache collection;
        collection.Load();
        EXPECT_EQ(collection.GetItems().size(), c.read + 1) << c.what;
        TearDown();
    }
}

// Damaged options are set aside and the shipped ones serve, whose limit is below the items of
// the collection: loading deletes none of them, the next capture pushes out the oldest alone.
TEST_F(Collection, DamagedOptionsDeleteNoCapture)
{
    const std::map<int, std::string> placed = PlaceCollection(32, 32);
    const std::string options =
        std::string(std::getenv("XDG_CONFIG_HOME")) + "/VarnelDocuments/Snapcrest/options.xml";
    fs::create_directories(fs::path(options).parent_path());
    std::ofstream(options) << "<ToolOptions><HidedSection><ImagesInFilmStrip Value=";
    const std::string boxes = LogBoxes();
    StartFirst();
    ASSERT_TRUE(WaitForBox(boxes, kStateWaitMs));
    EXPECT_EQ(
        ReadBytes(boxes).rfind("The options file could not be read, so the default options are used.", 0), 0u)
        << ReadBytes(boxes);
    HandOver(m_folder + "/a.png");
    EXPECT_TRUE(WaitForPicture("sourceimage_033.png", 20000));
    Quit();

    CImageCache collection;
    collection.Load();
    ASSERT_EQ(collection.GetItems().size(), 32u);
    EXPECT_EQ(collection.GetItems()[0]->GetSlot(), 2);
    EXPECT_EQ(collection.GetItems().back()->GetSlot(), 33);
    const std::map<std::string, std::string> pictures = Pictures();
    EXPECT_EQ(pictures.size(), 32u);
    EXPECT_FALSE(pictures.contains("sourceimage_001.png")) << "pushed out by the capture";
    for (int slot = 2; slot <= 32; ++slot)
    {
        char name[32];
        std::snprintf(name, sizeof name, "sourceimage_%03d.png", slot);
        EXPECT_EQ(pictures.contains(name) ? pictures.at(name) : "", placed.at(slot)) << name;
    }
}

// A collection file that is there but cannot be read (root reads any file, so a folder and a
// pipe stand in its place) is said once, with its reason, and left as it is for the run: no
// save writes a new file over it, no capture takes the slot of a picture beside it.
TEST_F(Collection, AFileThatCannotBeReadIsSaidAndLeftAlone)
{
    const struct
    {
        const char* what;
        int (*plant)(const char* path);
        fs::file_type type;
    } cases[] = {
        {"a folder", [](const char* path) { return mkdir(path, 0700); }, fs::file_type::directory},
        {"a pipe", [](const char* path) { return mkfifo(path, 0600); }, fs::file_type::fifo},
    };
    for (const auto& c : cases)
    {
        SetUp();
        const std::map<int, std::string> placed = PlaceCollection(1, 1);
        fs::remove(CollectionFile());
        ASSERT_EQ(c.plant(CollectionFile().c_str()), 0) << c.what;
        const std::string boxes = LogBoxes();
        StartFirst();
        ASSERT_TRUE(WaitForBox(boxes, kStateWaitMs)) << c.what;
        HandOver(m_folder + "/a.png");
        EXPECT_TRUE(WaitForPicture("sourceimage_002.png", 20000)) << c.what;
        Quit();
        EXPECT_EQ(fs::symlink_status(CollectionFile()).type(), c.type) << c.what;
        EXPECT_EQ(ReadBytes(Folder() + "sourceimage_001.png"), placed.at(1)) << c.what;
        EXPECT_EQ(ReadBytes(boxes), "The collection file " + CollectionFile() +
                                        " cannot be read: Access is denied. Snapcrest leaves it as it is and "
                                        "keeps no collection in this run: captures made now may be lost "
                                        "when Snapcrest ends.\n")
            << c.what;
        TearDown();
    }
}

// A full and a read-only collection folder: the first capture that cannot be kept is said, with
// the folder and the reason, once in the run.
TEST_F(Collection, AFolderWhereNothingCanBeWrittenIsSaidOnce)
{
    const struct
    {
        const char* what;
        const char* options;
        const char* reason;
    } cases[] = {
        {"full", "size=64k", "There is not enough space on the disk"},
        {"read-only", "size=64k,ro", "The file system is read-only"},
    };
    for (const auto& c : cases)
    {
        SetUp();
        if (!MountCollectionFolder(c.options))
            GTEST_SKIP() << "no tmpfs mount here (not root)";
        if (std::string(c.what) == "full")
            std::system(("dd if=/dev/zero of=" + Folder() + "filler bs=4k 2>/dev/null").c_str());
        const std::string boxes = LogBoxes();
        const std::string errors = StartFirstWithErrorsLogged();
        HandOver(m_folder + "/a.png");
        EXPECT_TRUE(WaitForBox(boxes, kStateWaitMs)) << c.what;
        HandOver(m_folder + "/b.png");
        // Its write, a second later, fails too.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        Quit();
        std::istringstream lines(ReadBytes(errors));
        int logged = 0;
        for (std::string line; std::getline(lines, line);)
            logged += line.starts_with("snapcrest: a file of the collection could not be written") ? 1 : 0;
        EXPECT_EQ(logged, 1) << c.what << ": " << ReadBytes(errors);
        std::string folder = Folder();
        folder.pop_back();
        const std::string said = ReadBytes(boxes);
        EXPECT_EQ(said.rfind("Snapcrest cannot keep its captures in " + folder + ": " + c.reason, 0), 0u)
            << c.what << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
        TearDown();
        m_mount.clear();
    }
}
