// The clipboard's selection service as the keeper program runs it (Clipboard.h): the keeper
// reads the set of formats that the exiting program hands it, takes the CLIPBOARD selection,
// says so, and serves the set until another program takes the selection or the X server
// goes away.
#pragma once

namespace snap::clipboard
{
// contentFd: the hand-over stream, read to its end; readyFd: one byte "1" is written to it
// once the selection is held, then it is closed. Returns the keeper's exit status: 0 after
// the selection was taken away, 1 when the stream was broken or the selection could not be
// taken, 2 when the X server went away.
int RunKeeper(int contentFd, int readyFd);
} // namespace snap::clipboard
