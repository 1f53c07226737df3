// The identifiers of the shell-extension server: its class, interface, type library and
// application ids, and the names it registers under. The GUIDs are fixed: registrations
// already on machines and the shell's handler keys name them.
#pragma once

#include "platform/com/Unknown.h"

// {86C19E50-DF33-4541-AC9D-C06CE29A6611}
inline constexpr CLSID CLSID_ConverterExt{
    0x86C19E50, 0xDF33, 0x4541, {0xAC, 0x9D, 0xC0, 0x6C, 0xE2, 0x9A, 0x66, 0x11}};
// {76B8BA36-DFC6-4ECB-B175-6D7917A7DAA6}
inline constexpr IID IID_IConverterExt{
    0x76B8BA36, 0xDFC6, 0x4ECB, {0xB1, 0x75, 0x6D, 0x79, 0x17, 0xA7, 0xDA, 0xA6}};
// {09FC2136-4129-46E3-9061-4940ECD142F7}, version 1.0, locale 0x409
inline constexpr GUID LIBID_HearthLib{
    0x09FC2136, 0x4129, 0x46E3, {0x90, 0x61, 0x49, 0x40, 0xEC, 0xD1, 0x42, 0xF7}};

namespace hearthlet
{
// Written as the registration has always written it (letter case included).
inline constexpr const wchar_t* kAppId = L"{F1C3776E-41BC-474a-A85A-B169A9DAC61F}";
inline constexpr const wchar_t* kClassId = L"{86C19E50-DF33-4541-AC9D-C06CE29A6611}";
inline constexpr const wchar_t* kLibraryId = L"{09FC2136-4129-46E3-9061-4940ECD142F7}";
inline constexpr const wchar_t* kProgId = L"Hearth.ConverterExt.1";
inline constexpr const wchar_t* kVersionIndependentProgId = L"Hearth.ConverterExt";
inline constexpr const wchar_t* kFriendlyName = L"Snapcrest";
inline constexpr const wchar_t* kModuleName = L"Hearthlet";
inline constexpr const wchar_t* kHandlerName = L"Snapcrest";
inline constexpr const wchar_t* kThreadingModel = L"apartment";
// The string of the menu command in the string table.
inline constexpr unsigned kMenuTextId = 122;
} // namespace hearthlet
