// Registered window messages and global atoms. Both are tables of this process: our
// processes never exchange registered message numbers or atoms (the window transport
// carries plain numbers), so a table per process gives each caller what it relies on.
//
// RegisterWindowMessageW gives the same number in 0xC000..0xFFFF for the same name (compared
// without case) for the life of the process. GlobalAddAtomW gives an atom in 0xC000..0xFFFF
// for a name (without case) and counts its references; GlobalDeleteAtom drops one and frees
// the atom at zero (then 0, else the atom; an unknown atom gives the atom back with
// ERROR_INVALID_HANDLE). A name "#<number>" below 0xC000 is that integer atom, never counted.
// Empty names and names longer than 255 characters give 0 with ERROR_INVALID_PARAMETER.
// Thread-safe.
#pragma once

#include "platform/win32/headless/WinTypes.h"

UINT RegisterWindowMessageW(LPCWSTR name);
ATOM GlobalAddAtomW(LPCWSTR name);
ATOM GlobalFindAtomW(LPCWSTR name);
ATOM GlobalDeleteAtom(ATOM atom);
// The length copied without the terminator; 0 when the atom is unknown.
UINT GlobalGetAtomNameW(ATOM atom, LPWSTR buffer, int size);
