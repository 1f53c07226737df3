// Setwright: the custom actions shared by the maker's installers (setwright.so). Each takes the
// installer session, reads its input from "CustomActionData" (ActionData.h), changes the
// registry or an INI file, and returns 0 (ERROR_SUCCESS) on every path, so that no action ever
// fails an installation. The only failures a person hears of are message boxes with an OK
// button (recorded by the session, platform/msi/Msi.h). Registry keys that cannot be opened
// or created are skipped.
//
//   SetupAppDir                  fields: company key, product key, product code, component id.
//                                "App Dir" = the component's folder with a trailing "/" under
//                                HKLM\Software\<company>\<product>, under HKCU when the machine
//                                hive cannot be written
//   CheckForRebootCA             HKCU\Software\VarnelDocuments "NeedReboot" (DWORD): deleted
//                                when read; above 0 asks for a reboot at the end
//   RunUninstallQuestionPage     field 0, the product name, cut to 49 characters and
//                                percent-encoded into the feedback page's address, opened with
//                                the ".html" program (the address as its one argument), else
//                                with the desktop's opener
//   WriteToRegistryForPDFCreator fields 2 product code, 3 component id, 4 and 5 the Word
//                                toolbar flags: the INI value, then the four HKCR keys of
//                                Tarnwick. The INI value is written only into a key file that
//                                is an ".ini" file; for any other the message is recorded and
//                                the file left alone
//   ConverterDwgPaperSizeHookXP  HKCU\Printers\DevModePerUser "Plotmarsh" = DEVMODEW
//   ConverterDwgPaperSizeHook98  HKLM\System\CurrentControlSet\Control\Print\Printers\Plotmarsh
//                                "Default DevMode" = DEVMODEA (DevModeBlobs.h)
//
// The first four do nothing for the handle 0; the printer actions do not use it.
#pragma once

#include "platform/msi/Msi.h"

#include <string>

extern "C"
{
    BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
    UINT SetupAppDir(MSIHANDLE install);
    UINT CheckForRebootCA(MSIHANDLE install);
    UINT RunUninstallQuestionPage(MSIHANDLE install);
    UINT WriteToRegistryForPDFCreator(MSIHANDLE install);
    UINT ConverterDwgPaperSizeHookXP(MSIHANDLE install);
    UINT ConverterDwgPaperSizeHook98(MSIHANDLE install);
}

namespace setwright
{
// The feedback page, to which "?product=" and the encoded name are added.
constexpr const char* kFeedbackPage = "https://www.setwright.example/uninstalled.htm";

// The product name as it goes into the address: at most 49 characters (a character is never
// cut in two), every byte outside RFC 3986's unreserved set as %XX.
std::string FeedbackAddress(const std::string& productName);
} // namespace setwright
