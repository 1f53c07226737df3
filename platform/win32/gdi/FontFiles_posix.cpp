/*
 * Maps font files into memory and shares one mapping per path for as long as the file on disk
 * stays the same. MapFontFile checks a path against the table under g_lock and maps it anew when
 * its identity has changed. MapFontFileView makes a separate private mapping with the first bytes
 * replaced by a given header. It needs the table still to hold the mapping it is given, so
 * MapFontFile comes first.
 */
#include "platform/win32/gdi/detail/FontFiles.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>

namespace snap::gdi
{
namespace
{
// Device and inode show that another file took the path; size and modification time show a rewrite
// in place.
struct Identity
{
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    bool operator==(const Identity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

Identity IdentityOf(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

struct Entry
{
    Identity identity;
    std::shared_ptr<const MappedFontFile> file;
};

std::mutex g_lock;
std::map<std::string, Entry> g_files;
// Mappings cost address space only, but a process that walks many fonts should not keep
// them all.
constexpr size_t kKeptFiles = 64;
} // namespace

MappedFontFile::~MappedFontFile()
{
    munmap(const_cast<uint8_t*>(m_data), m_size);
}

std::shared_ptr<const MappedFontFile> MapFontFile(const std::string& path, size_t limit)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st
    {
    };
    // An empty file is refused here because mmap rejects a length of 0.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<unsigned long long>(st.st_size) > limit)
    {
        close(fd);
        return nullptr;
    }
    const Identity identity = IdentityOf(st);
    std::lock_guard guard(g_lock);
    auto found = g_files.find(path);
    if (found != g_files.end() && found->second.identity == identity)
    {
        close(fd);
        return found->second.file;
    }
    void* data = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // A mapping outlives its descriptor, so the file can be closed whether or not mmap succeeded.
    close(fd);
    if (data == MAP_FAILED)
        return nullptr;
    auto file = std::make_shared<const MappedFontFile>(data, static_cast<size_t>(st.st_size));
    // The entry dropped is the first path in map order, not the oldest. Callers that hold its
    // shared_ptr keep the mapping; a changed file reuses its own entry and evicts nothing.
    if (found == g_files.end() && g_files.size() >= kKeptFiles)
        g_files.erase(g_files.begin());
    g_files[path] = Entry{identity, file};
    return file;
}

std::shared_ptr<const MappedFontFile> MapFontFileView(const std::string& path, const MappedFontFile& file,
                                                      const std::vector<uint8_t>& header, size_t size)
{
    if (header.empty() || header.size() > size || size > file.size())
        return nullptr;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st
    {
    };
    void* data = MAP_FAILED;
    {
        std::lock_guard guard(g_lock);
        // The same file as the one the header was read from, not one put in its place since.
        auto found = g_files.find(path);
        if (fstat(fd, &st) == 0 && found != g_files.end() && found->second.file.get() == &file &&
            found->second.identity == IdentityOf(st))
            data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    }
    close(fd);
    if (data == MAP_FAILED)
        return nullptr;
    auto view = std::make_shared<const MappedFontFile>(data, size);
    // MAP_PRIVATE makes this write copy the touched pages, so the font file itself stays
    // unchanged.
    std::memcpy(data, header.data(), header.size());
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages a 5000-byte header protects 8192 bytes.
    mprotect(data, (header.size() + page - 1) / page * page, PROT_READ);
    return view;
}
} // namespace snap::gdi
