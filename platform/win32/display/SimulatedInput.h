// Simulated input and the pointer's position and confinement, in their Win32 shape, over the
// X server (display library).
//
// - SetCursorPos moves the pointer (XWarpPointer on the root window), Windows coordinates.
// - ClipCursor confines the pointer to a rectangle: an input-only window of that size is
//   made and the pointer is grabbed with it as the confining window (the pointer is moved
//   into it first). Null frees it. While confined, pointer events go to the layer; the
//   confinement ends at the latest when the process ends. FALSE (ERROR_ACCESS_DENIED) when
//   another client holds a grab, and for an empty rectangle.
// - SendInput plays keyboard and mouse records through XTest, in order, as real input that
//   every client sees: keys by virtual-key code (KeysymFromVirtualKey, HotKey.h, and the
//   left Ctrl, Shift and Alt for VK_CONTROL, VK_SHIFT and VK_MENU; KEYEVENTF_
//   SCANCODE and KEYEVENTF_UNICODE are not supported), mouse moves (absolute ones in the
//   0..65535 range of the primary monitor, as Windows reads them), the three buttons and
//   the wheel. The number of records played; 0 when size is not sizeof(INPUT), XTest is
//   missing or a record cannot be played (ERROR_NOT_SUPPORTED), and records after it are
//   not played.
// - GetAsyncKeyState: bit 15 when the key is down now, bit 0 when it was pressed since the
//   calling thread's previous query of that key. Each thread that asks has an X connection
//   of its own that listens to the raw key events of XInput 2 on the root window, so a tap
//   between two queries is seen as well; a thread's first query starts listening, so it
//   tells only whether the key is down. 0 without an X server or XInput 2.
//   The connection closes when the thread ends.
// Any thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

constexpr DWORD INPUT_MOUSE = 0;
constexpr DWORD INPUT_KEYBOARD = 1;

constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
constexpr DWORD KEYEVENTF_UNICODE = 0x0004;
constexpr DWORD KEYEVENTF_SCANCODE = 0x0008;

constexpr DWORD MOUSEEVENTF_MOVE = 0x0001;
constexpr DWORD MOUSEEVENTF_LEFTDOWN = 0x0002;
constexpr DWORD MOUSEEVENTF_LEFTUP = 0x0004;
constexpr DWORD MOUSEEVENTF_RIGHTDOWN = 0x0008;
constexpr DWORD MOUSEEVENTF_RIGHTUP = 0x0010;
constexpr DWORD MOUSEEVENTF_MIDDLEDOWN = 0x0020;
constexpr DWORD MOUSEEVENTF_MIDDLEUP = 0x0040;
constexpr DWORD MOUSEEVENTF_WHEEL = 0x0800;
constexpr DWORD MOUSEEVENTF_ABSOLUTE = 0x8000;

struct MOUSEINPUT
{
    LONG dx;
    LONG dy;
    DWORD mouseData;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};

struct KEYBDINPUT
{
    WORD wVk;
    WORD wScan;
    DWORD dwFlags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};

struct INPUT
{
    DWORD type;
    union
    {
        MOUSEINPUT mi;
        KEYBDINPUT ki;
    };
};
using LPINPUT = INPUT*;

BOOL SetCursorPos(int x, int y);
BOOL ClipCursor(const RECT* rect);
UINT SendInput(UINT count, LPINPUT inputs, int size);
SHORT GetAsyncKeyState(int virtualKey);
