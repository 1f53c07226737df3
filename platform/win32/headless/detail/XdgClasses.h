// HKEY_CLASSES_ROOT as a read-only view of the XDG MIME database (desktop files,
// mimeapps.list, mimeinfo.cache, mime/globs2 of the XDG data and configuration folders):
//   <desktop id>\shell\open\command   default: the Exec line as a Windows-form command, its
//                                     file field codes (%f %F %u %U) one quoted "%1", which
//                                     a line without any of them gets last
//   <desktop id>\shell                "FriendlyCache": the Name of the desktop file
//   Applications\<desktop id>         the same, as the program's own key: each desktop file
//                                     is a program of its own, also where several start
//                                     through one launcher (flatpak run, env)
//   .<ext>                            default: the default application's desktop id;
//                                     "Content Type": the MIME type
//   .<ext>\OpenWithList\<desktop id>  programs added for the type in mimeapps.list
//   .<ext>\OpenWithProgids            a value per desktop id that handles the type
// HKEY_CURRENT_USER "Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts" is the
// user's own choices, from the mimeapps.list of XDG_CONFIG_HOME:
//   .<ext>\OpenWithList               "a", "b", … : the desktop ids of the added associations,
//                                     "MRUList": their letters in order
//   .<ext>\OpenWithProgids            a value per desktop id of the user's default
// Desktop files that are hidden, not applications, or removed for the type are left out.
// No DDE keys are made. The tree reflects the folders when it was built.
#pragma once

#include "platform/win32/headless/detail/RegistryHive.h"

#include <memory>

namespace snap::registry
{
std::unique_ptr<Node> BuildXdgClassesTree();
std::unique_ptr<Node> BuildXdgFileExtsTree();
// A stamp of the XDG folders the tree is built from; a different stamp means a new tree.
std::string XdgClassesStamp();
} // namespace snap::registry
