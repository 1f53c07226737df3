// The add-in programs of the program folder's "addins" tree, as the context menu's add-ins
// submenu and the options dialog's external-viewer list offer them.
//
// Windows knows add-ins by their names' endings: programs ("*.exe"), then scripts ("*.vbs"),
// then batch files ("*.bat"). Here nothing is known by its ending: an add-in is any file of
// the tree that this user may run. The three kinds become two, in this order: programs
// (executable files that do not start with "#!") and scripts (executable files that start
// with "#!"); batch files have no kind of their own on this system. Within a kind the paths
// come in byte order of their full paths, so the list (and the menu ids given by it) is the
// same on every run. Hidden files and folders (a leading ".") and links that lead out of the
// tree are left out; a file that cannot be read is no add-in.
//
// A label is the "FileDescription" of the file's version record (our own programs carry
// one), or the file name with its extension when there is none. Any thread.
#pragma once

#include "platform/win32/headless/CString.h"

#include <vector>

// The add-ins under <programFolder>/addins and its subfolders, programs first, then
// scripts; at most limit of them (the rest are left out). Empty when there is no such folder.
std::vector<CString> CollectAddinPrograms(const CString& programFolder, size_t limit = 1000);
CString GetAddinLabel(const CString& path);
