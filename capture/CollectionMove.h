// Bringing a collection kept by an older version in the capture data folder (a cache, which
// cleaners empty) over to the collection folder (DataFolder.h).
//
// The pictures ("sourceimage_" files) go first, "ImageCache.bin" last, each by a rename or,
// across file systems, by an atomic copy that is complete before the original is deleted.
// The old folder's "ImageCache.bin" is therefore there until everything else has moved: a move
// that is cut short is taken up again by the next call, and nothing is lost on the way. A
// collection folder that has an "ImageCache.bin" of its own is never written into.
//
// GUI thread, at start, before the collection is loaded.
#pragma once

#include "platform/win32/headless/CString.h"

// Moves the collection from "from" to "to" (both folders ending with "/"). True when there
// was nothing to move or everything moved; false when a file could not be moved (the
// last error set), what is left stays where it was.
bool MoveCollectionFromDataFolder(const CString& from, const CString& to);
