// The previewer's pictures decoded ahead on the worker: each handed over once, in its place,
// an undecodable or vanished file as an invalid picture.
#include "previewer/PreviewDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::filesystem::path Folder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "preview-decoder-XXXXXX").string();
    return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

CString Wide(const std::filesystem::path& path)
{
    return CString(path.wstring().c_str());
}

bool WritePng(const std::filesystem::path& path, DWORD width, DWORD height)
{
    CxImage image;
    return image.Create(width, height, 24) && image.Save(path.wstring().c_str(), CXIMAGE_FORMAT_PNG);
}
} // namespace

TEST(PreviewDecoder, EachPictureInItsPlaceOnce)
{
    const std::filesystem::path folder = Folder();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(WritePng(folder / "wide.png", 7, 2));
    ASSERT_TRUE(WritePng(folder / "tall.png", 3, 9));
    std::ofstream(folder / "junk.png") << "not a picture";
    const struct
    {
        const char* name;
        bool valid;
        DWORD width, height;
    } files[] = {{"wide.png", true, 7, 2},
                 {"junk.png", false, 0, 0},
                 {"missing.png", false, 0, 0},
                 {"tall.png", true, 3, 9}};
    std::vector<CString> paths;
    for (const auto& f : files)
        paths.push_back(Wide(folder / f.name));
    CPreviewDecoder decoder(paths);
    // Taken from the last: each waits for its own picture, whatever the worker is on.
    for (size_t i = std::size(files); i-- > 0;)
    {
        std::future<CxImage> picture = decoder.Take(i);
        ASSERT_TRUE(picture.valid()) << files[i].name;
        const CxImage image = picture.get();
        EXPECT_EQ(image.IsValid(), files[i].valid) << files[i].name;
        EXPECT_EQ(image.GetWidth(), files[i].width) << files[i].name;
        EXPECT_EQ(image.GetHeight(), files[i].height) << files[i].name;
        EXPECT_FALSE(decoder.Take(i).valid()) << files[i].name << ": handed over once";
    }
    EXPECT_FALSE(decoder.Take(std::size(files)).valid());
    std::filesystem::remove_all(folder);
}

TEST(PreviewDecoder, EndsWithPicturesNobodyTook)
{
    const std::filesystem::path folder = Folder();
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(WritePng(folder / "a.png", 640, 480));
    {
        CPreviewDecoder decoder(std::vector<CString>(20, Wide(folder / "a.png")));
        EXPECT_EQ(decoder.Take(0).get().GetWidth(), 640u);
    }
    std::filesystem::remove_all(folder);
}
