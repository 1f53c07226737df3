// What a dialog built from a description takes from the program that shows it: the folders
// its pictures are looked up in (the per-user data folder first, then the program folder),
// the help folder whose "tips" it shows, and the product name that captions its failure box.
// The maker of the dialog gives them (CLWApp::GetDialogFolders); a dialog given nothing
// looks in the program folder alone, shows no tips and captions its box with nothing. An
// empty folder is not looked in.
#pragma once

#include <string>

namespace snap
{
struct DialogFolders
{
    std::wstring dataFolder;
    std::wstring programFolder;
    std::wstring helpFolder;
    std::wstring productName;
};

// The folders of a dialog that was given none: the program folder of the moment.
DialogFolders ProgramFolderOnly();
} // namespace snap
