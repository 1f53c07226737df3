// Font files mapped read-only and shared by the process: every font object, and every
// caller holding bytes handed out by GetFontBytes, reads one mapping of a file instead of a
// copy of its own.
//
// MapFontFile keeps one mapping per path and checks the file on disk each time (device,
// inode, size, modification time): a file replaced or rewritten since is mapped again;
// holders of the old mapping keep reading the old one. Files are replaced, not changed in
// place, by package updates; a file truncated in place while mapped faults its readers, as
// it does FreeType's own mapped faces.
// Threads: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace snap::gdi
{
class MappedFontFile
{
public:
    MappedFontFile(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
    ~MappedFontFile();
    MappedFontFile(const MappedFontFile&) = delete;
    MappedFontFile& operator=(const MappedFontFile&) = delete;
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// The file's bytes; null when it cannot be opened, is empty or is larger than limit.
std::shared_ptr<const MappedFontFile> MapFontFile(const std::string& path, size_t limit);

// The first size bytes of file (MapFontFile's mapping of path) mapped once more, with header
// in place of its first bytes: a face of a collection read as a font file of its own, its
// directory in front and its tables where the collection has them, without copying them.
// Only the page that holds the header is the process's own. Null when file is no longer
// the mapping of path kept for what is on disk, or header or size do not fit it.
std::shared_ptr<const MappedFontFile> MapFontFileView(const std::string& path, const MappedFontFile& file,
                                                      const std::vector<uint8_t>& header, size_t size);
} // namespace snap::gdi
