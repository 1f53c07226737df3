/*
 * Builds two fixed printer-settings records as byte vectors. Each builder zero-fills a Blob of the
 * final size, writes the device name at offset 0, lets Common lay the shared settings behind it,
 * then adds the form name and moves the bytes out. Offsets are given by hand, so the layout does
 * not depend on struct packing, and bytes that nothing writes stay zero.
 */
#include "setup/DevModeBlobs.h"

#include <string>

namespace setwright
{
namespace
{
constexpr uint32_t DM_ORIENTATION = 0x00000001;
constexpr uint32_t DM_PAPERLENGTH = 0x00000004;
constexpr uint32_t DM_PAPERWIDTH = 0x00000008;
constexpr uint32_t DM_SCALE = 0x00000010;
// The mask is 0x01 + 0x04 + 0x08 + 0x10 = 0x1D, stored as the bytes 1D 00 00 00.
constexpr uint32_t kFields = DM_ORIENTATION | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE;

constexpr int16_t DMORIENT_PORTRAIT = 1;
constexpr int16_t DMPAPER_USER = 256;
constexpr int16_t DMBIN_AUTO = 7;
constexpr int16_t DMCOLOR_COLOR = 2;
constexpr int16_t DMDUP_SIMPLEX = 1;
constexpr int16_t DMTT_SUBDEV = 3;
constexpr uint16_t kDriverVersion = 0x232;
constexpr int kNameChars = 32;

class Blob
{
public:
    explicit Blob(size_t size) : m_bytes(size, 0) {}
    // Low byte first whatever the host's byte order: 0x232 is stored as 32 02. The caller must
    // keep at + 1 inside the blob, as there is no range check.
    void Word(size_t at, uint16_t value)
    {
        m_bytes[at] = static_cast<uint8_t>(value);
        m_bytes[at + 1] = static_cast<uint8_t>(value >> 8);
    }
    void Dword(size_t at, uint32_t value)
    {
        Word(at, static_cast<uint16_t>(value));
        Word(at + 2, static_cast<uint16_t>(value >> 16));
    }
    // Names are ASCII here: one byte, or one UTF-16 unit, per character.
    void Name(size_t at, const std::string& text, bool wide)
    {
        // At most 31 characters are copied, so the zero fill leaves a terminator in the
        // 32-character field.
        for (size_t i = 0; i < text.size() && i + 1 < kNameChars; ++i)
        {
            if (wide)
                Word(at + 2 * i, static_cast<uint8_t>(text[i]));
            else
                m_bytes[at + i] = static_cast<uint8_t>(text[i]);
        }
    }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// The fields from dmSpecVersion to dmTTOption, whose offsets differ between the two forms only
// by the length of the device name before them.
struct Settings
{
    uint16_t specVersion;
    uint16_t size;
    int16_t defaultSource;
    int16_t duplex;
    int16_t ttOption;
};

// base is the size of the device name field in bytes: 64 for 32 UTF-16 units, 32 for the narrow
// form. The scale therefore lands at 84 or 52.
void Common(Blob& blob, size_t base, const Settings& s)
{
    blob.Word(base + 0, s.specVersion);
    blob.Word(base + 2, kDriverVersion);
    blob.Word(base + 4, s.size);
    blob.Word(base + 6, 0); // dmDriverExtra: no driver-private part
    blob.Dword(base + 8, kFields);
    blob.Word(base + 12, static_cast<uint16_t>(DMORIENT_PORTRAIT));
    blob.Word(base + 14, static_cast<uint16_t>(DMPAPER_USER));
    blob.Word(base + 16, 2970); // tenths of a millimetre: A4
    blob.Word(base + 18, 2100);
    blob.Word(base + 20, 100); // scale
    blob.Word(base + 22, 1);   // copies
    blob.Word(base + 24, static_cast<uint16_t>(s.defaultSource));
    blob.Word(base + 26, 300); // print quality
    blob.Word(base + 28, static_cast<uint16_t>(DMCOLOR_COLOR));
    blob.Word(base + 30, static_cast<uint16_t>(s.duplex));
    blob.Word(base + 32, 300); // vertical resolution
    blob.Word(base + 34, static_cast<uint16_t>(s.ttOption));
}
} // namespace

std::vector<uint8_t> PerUserDevMode()
{
    constexpr size_t kSize = 220;
    Blob blob(kSize);
    blob.Name(0, "Plotmarsh", true);
    Common(blob, 64, Settings{0x401, kSize, 0, DMDUP_SIMPLEX, DMTT_SUBDEV});
    // Common ends at 64 + 36 = 100; the two bytes before the form name stay zero.
    blob.Name(102, "A4", true);
    return blob.Take();
}

std::vector<uint8_t> MachineDevMode()
{
    constexpr size_t kSize = 148;
    Blob blob(kSize);
    blob.Name(0, "Plotmarsh", false);
    Common(blob, 32, Settings{0x400, kSize, DMBIN_AUTO, 0, 0});
    blob.Name(70, "Letter/ANSI A", false);
    return blob.Take();
}
} // namespace setwright
