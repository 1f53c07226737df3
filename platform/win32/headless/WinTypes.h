// Windows-shaped base types, constants and error codes used by the code above the layer.
// Sizes follow the Windows ABI where data crosses a byte boundary: BOOL, LONG and DWORD
// are 32-bit, WCHAR in memory is wchar_t (32-bit on Linux; UTF-16 only at byte boundaries,
// see TextConv.h). Handles are opaque pointers into the layer's own tables.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using INT = int32_t;
using UINT = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORD64 = uint64_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = ULONG_PTR;
using SIZE_T = size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = int32_t;
using ATOM = WORD;
using COLORREF = DWORD;
using LCID = DWORD;
using LANGID = WORD;

using CHAR = char;
using WCHAR = wchar_t;
using TCHAR = wchar_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPTSTR = wchar_t*;
using LPCTSTR = const wchar_t*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using PDWORD_PTR = DWORD_PTR*;

#ifndef TRUE
// TRUE is one non-zero value among many: a BOOL holds any 32-bit integer, so test it against FALSE
// or use it as a condition instead of comparing it with TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Pastes L straight onto the argument's token, so it works on a literal: _T("a") becomes L"a". A
// macro name passed here is not expanded first: _T(NAME) becomes the identifier LNAME.
#define _T(x) L##x
#define TEXT(x) L##x

// By Windows convention this count includes the terminating null, which leaves 259 characters for
// the path itself.
constexpr DWORD MAX_PATH = 260;
constexpr DWORD INFINITE = 0xFFFFFFFF;

// Handles: distinct opaque types so that a window cannot be passed for a file.
#define SNAP_DECLARE_HANDLE(name)                                                                            \
    struct name##__                                                                                          \
    {                                                                                                        \
        int unused;                                                                                          \
    };                                                                                                       \
    using name = name##__*
using HANDLE = void*;
// Any of these handles converts to HANDLE without a cast, since HANDLE is void*; the way back
// needs one. HMODULE is an alias of HINSTANCE, so the compiler does not tell those two apart.
SNAP_DECLARE_HANDLE(HWND);
SNAP_DECLARE_HANDLE(HINSTANCE);
SNAP_DECLARE_HANDLE(HKEY);
SNAP_DECLARE_HANDLE(HDC);
SNAP_DECLARE_HANDLE(HBITMAP);
SNAP_DECLARE_HANDLE(HICON);
SNAP_DECLARE_HANDLE(HMENU);
SNAP_DECLARE_HANDLE(HFONT);
SNAP_DECLARE_HANDLE(HMONITOR);
SNAP_DECLARE_HANDLE(HCURSOR);
SNAP_DECLARE_HANDLE(HBRUSH);
using HMODULE = HINSTANCE;
using HGLOBAL = HANDLE;
// All bits set, so it is not null: a null test does not catch it. It stays a macro because
// reinterpret_cast is not allowed in a constant expression.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

struct POINT
{
    LONG x;
    LONG y;
};
struct SIZE
{
    LONG cx;
    LONG cy;
};
// By Windows convention right and bottom lie just outside the rectangle, so the width is right -
// left: 10 to 30 covers 20 columns.
struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;

struct SECURITY_ATTRIBUTES
{
    DWORD nLength;
    void* lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Two 32-bit halves, aligned to 4 bytes. Build the 64-bit value by shifting the high half up by 32
// and adding the low one; a cast to a 64-bit pointer may be misaligned.
struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// wDayOfWeek sits between the month and the day, so a positional initialiser must give it a place.
// By Windows convention months count from 1 and weekdays from 0, Sunday.
struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// The halves overlay QuadPart low part first, which matches a little-endian machine. QuadPart = -1
// reads as LowPart 0xFFFFFFFF and HighPart -1; the sign lives in HighPart alone.
union LARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

// Window messages that cross process boundaries (values are Windows facts).
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_COPYDATA = 0x004A;

// The block of a WM_COPYDATA message: cbData bytes at lpData, tagged with dwData.
struct COPYDATASTRUCT
{
    ULONG_PTR dwData;
    // Counts bytes, not characters: three wchar_t take 12 bytes where wchar_t is 32-bit.
    DWORD cbData;
    PVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;

// Word and colour macros, as functions.
constexpr WORD LOWORD(DWORD_PTR v)
{
    // The result is unsigned, so a packed negative coordinate needs a cast to SHORT: -5 is stored
    // as 0xFFFB and comes back as 65531.
    return static_cast<WORD>(v & 0xFFFF);
}
constexpr WORD HIWORD(DWORD_PTR v)
{
    // Takes bits 16 to 31 and ignores the upper half of a 64-bit value: 0x12345678 gives 0x1234.
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
constexpr BYTE LOBYTE(DWORD_PTR v)
{
    return static_cast<BYTE>(v & 0xFF);
}
constexpr BYTE HIBYTE(DWORD_PTR v)
{
    // Takes bits 8 to 15, not the top byte of a wider value: 0x12345678 gives 0x56.
    return static_cast<BYTE>((v >> 8) & 0xFF);
}
constexpr LONG MAKELONG(WORD lo, WORD hi)
{
    // hi is widened to DWORD before the shift; as a promoted int, 0x8000 and above would shift
    // into the sign bit. The result is negative for such a hi.
    return static_cast<LONG>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
constexpr WORD MAKEWORD(BYTE lo, BYTE hi)
{
    return static_cast<WORD>(lo | (hi << 8));
}
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi)
{
    // The step through DWORD keeps the upper half of a 64-bit LPARAM zero. MAKELONG(0, 0x8000) is
    // negative, and widening it directly would give 0xFFFFFFFF80000000 instead of 0x80000000.
    return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(lo, hi)));
}
constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi)
{
    // WPARAM is unsigned, but converting a negative LONG to it would still extend the sign, hence
    // the same step through DWORD.
    return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(lo, hi)));
}

// COLORREF keeps red in the low byte: bytes red, green, blue, 0.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    // RGB(0x12, 0x34, 0x56) gives 0x00563412, the reverse of the usual RRGGBB notation.
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c)
{
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c)
{
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c)
{
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

// HRESULT
constexpr HRESULT S_OK = 0;
// Counts as success because it is not negative; a caller that must tell it from S_OK has to
// compare the value.
constexpr HRESULT S_FALSE = 1;
// The top bit marks failure. The cast to the signed HRESULT turns it into the sign, which
// SUCCEEDED and FAILED test.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
// The same value as HRESULT_FROM_WIN32(ERROR_OUTOFMEMORY), as 14 is 0x0E; likewise E_INVALIDARG
// matches ERROR_INVALID_PARAMETER, 87 being 0x57.
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}
constexpr HRESULT HRESULT_FROM_WIN32(DWORD e)
{
    // Zero is kept apart so that ERROR_SUCCESS stays S_OK. Other codes keep their low 16 bits
    // under 0x8007: ERROR_ACCESS_DENIED (5) becomes 0x80070005.
    return e == 0 ? 0 : static_cast<HRESULT>((e & 0xFFFF) | 0x80070000u);
}

// Win32 error codes (numeric values are Windows facts).
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_BAD_FORMAT = 11;
constexpr DWORD ERROR_INVALID_DATA = 13;
// Distinct from ERROR_NOT_ENOUGH_MEMORY (8), so a test for one does not catch the other.
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_NOT_READY = 21;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_BROKEN_PIPE = 109;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_CALL_NOT_IMPLEMENTED = 120;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_BUSY = 170;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_BADDB = 1009;
constexpr DWORD ERROR_BADKEY = 1010;
constexpr DWORD ERROR_CANTOPEN = 1011;
constexpr DWORD ERROR_CANTREAD = 1012;
constexpr DWORD ERROR_CANTWRITE = 1013;
constexpr DWORD ERROR_KEY_DELETED = 1018;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_HOTKEY_ALREADY_REGISTERED = 1409;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_TIMEOUT = 1460;
constexpr DWORD ERROR_CANCELLED = 1223;
constexpr DWORD ERROR_UNHANDLED_EXCEPTION = 574;
constexpr DWORD ERROR_MESSAGE_SYNC_ONLY = 1159;
constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
constexpr DWORD ERROR_RESOURCE_LANG_NOT_FOUND = 1815;
constexpr DWORD ERROR_NOT_ENOUGH_QUOTA = 1816;
constexpr DWORD ERROR_NOT_FOUND = 1168;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
// A wait's return value, not to be confused with ERROR_TIMEOUT (1460), which the window transport
// leaves as the last error.
constexpr DWORD WAIT_TIMEOUT = 258;
// Has the same bits as INFINITE, but this one is a result and INFINITE a timeout argument.
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// The calling thread's last error, as GetLastError / SetLastError keep it.
DWORD GetLastError();
// The value is kept per thread: read it on the thread whose call failed, before another call there
// can replace it.
void SetLastError(DWORD error);

namespace snap
{
// The Win32 error code that stands for a POSIX errno value.
DWORD Win32ErrorFromErrno(int err);
} // namespace snap
