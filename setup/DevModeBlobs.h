// The default printer settings of the DWG printer Plotmarsh, as the printer actions store
// them: the public part of a DEVMODE, byte for byte as Windows lays it out (little-endian,
// packed). There are no driver-private bytes here (that part belongs to the printer's driver),
// so dmDriverExtra is 0 and each blob is exactly its dmSize long.
//
// Per user, DEVMODEW of 220 bytes (version 0x401): device name and form name UTF-16LE in 32
// characters each. Machine-wide, DEVMODEA of 148 bytes (version 0x400): both names in 32
// bytes. Both state the fields orientation, paper length, paper width and scale as set.
#pragma once

#include <cstdint>
#include <vector>

namespace setwright
{
std::vector<uint8_t> PerUserDevMode();
std::vector<uint8_t> MachineDevMode();
} // namespace setwright
