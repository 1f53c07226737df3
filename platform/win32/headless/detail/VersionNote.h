// The version record's ELF note, as the generated source of each binary defines it
// (cmake/VersionRecord.cpp.in): name "Snapcrest", type 1, the record text as description,
// both padded to four bytes, in the allocated section ".note.snapcrest.version".
#pragma once

#include <cstddef>
#include <cstdint>

namespace snap::version
{
constexpr uint32_t kNoteType = 1;
constexpr char kNoteName[] = "Snapcrest";
constexpr const char* kNoteSection = ".note.snapcrest.version";

template <size_t N> struct Note
{
    static_assert(N > 1, "a version record is never empty");
    uint32_t nameSize;
    uint32_t descSize;
    uint32_t type;
    char name[12];
    char desc[(N - 1 + 3) & ~static_cast<size_t>(3)];
};

template <size_t N> constexpr Note<N> MakeNote(const char (&text)[N])
{
    Note<N> note{sizeof(kNoteName), N - 1, kNoteType, {}, {}};
    for (size_t i = 0; i < sizeof(kNoteName); ++i)
        note.name[i] = kNoteName[i];
    for (size_t i = 0; i + 1 < N; ++i)
        note.desc[i] = text[i];
    return note;
}
} // namespace snap::version

#define SNAP_VERSION_NOTE(text)                                                                              \
    [[gnu::section(".note.snapcrest.version"), gnu::used,                                                    \
      gnu::aligned(4)]] extern const auto snapVersionNote = snap::version::MakeNote(text)
