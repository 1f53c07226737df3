// The DDE management library (DDEML) in its Win32 shape, between processes of this user:
// a service registered with DdeNameService listens on a local socket in the user's runtime
// folder (GetRuntimeFolder), and a client's DdeConnect reaches it there. Only connect and
// execute transactions are carried; no window is involved, so there is no DDE with programs
// other than those that use this layer.
//
// The server accepts connections only from processes of the same user (peer credentials)
// and calls the instance's callback on a thread of its own, one conversation at a time:
// XTYP_CONNECT (topic, service) accepts the conversation when the callback returns non-null;
// XTYP_EXECUTE (topic, data) acknowledges when it returns DDE_FACK. The data handle given to
// the callback is valid during the call (DdeGetData). Frames on the socket: a 32-bit
// little-endian byte count and the bytes; the connect frame holds the topic as UTF-16LE,
// an execute frame the data as sent, each answered by one byte (1 accepted, 0 refused).
// Execute data is at most 1 MiB. A conversation whose client sends no whole frame for
// 2 seconds (after the connection, or after the last answer) is ended by the server, so an
// idle or slow client does not keep the service from others; a later transaction of that
// client fails. Thread-safe.
#pragma once

#include "platform/win32/headless/WinTypes.h"

SNAP_DECLARE_HANDLE(HSZ);
SNAP_DECLARE_HANDLE(HCONV);
SNAP_DECLARE_HANDLE(HDDEDATA);

using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                                 HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);
struct CONVCONTEXT
{
    UINT cb;
};
using PCONVCONTEXT = CONVCONTEXT*;

constexpr UINT DMLERR_NO_ERROR = 0;
constexpr UINT DMLERR_DLL_NOT_INITIALIZED = 0x4003;
constexpr UINT DMLERR_EXECACKTIMEOUT = 0x4005;
constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400A;
constexpr UINT DMLERR_NOTPROCESSED = 0x4009;
constexpr UINT DMLERR_SYS_ERROR = 0x400F;
constexpr UINT DMLERR_DLL_USAGE = 0x4004;

constexpr DWORD APPCMD_CLIENTONLY = 0x00000010;
constexpr DWORD CBF_SKIP_CONNECT_CONFIRMS = 0x00040000;
constexpr int CP_WINUNICODE = 1200;

constexpr UINT XTYP_CONNECT = 0x1062;
constexpr UINT XTYP_EXECUTE = 0x4050;
constexpr UINT DNS_REGISTER = 0x0001;
constexpr UINT DNS_UNREGISTER = 0x0002;
constexpr ULONG_PTR DDE_FACK = 0x8000;

UINT DdeInitializeW(DWORD* instance, PFNCALLBACK callback, DWORD commands, DWORD reserved);
BOOL DdeUninitialize(DWORD instance);
UINT DdeGetLastError(DWORD instance);
HSZ DdeCreateStringHandleW(DWORD instance, LPCWSTR text, int codePage);
BOOL DdeFreeStringHandle(DWORD instance, HSZ hsz);
// The text of a string handle into buffer (count characters with the zero); its length.
DWORD DdeQueryStringW(DWORD instance, HSZ hsz, LPWSTR buffer, DWORD count, int codePage);
HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, PCONVCONTEXT context);
BOOL DdeDisconnect(HCONV conversation);
// XTYP_EXECUTE only: a non-null result when the server acknowledged within timeout ms.
HDDEDATA DdeClientTransaction(LPBYTE data, DWORD byteCount, HCONV conversation, HSZ item, UINT format,
                              UINT type, DWORD timeout, LPDWORD result);
// Copies up to count bytes of the data from offset into buffer (buffer null: the size).
DWORD DdeGetData(HDDEDATA data, LPBYTE buffer, DWORD count, DWORD offset);
// Registers (DNS_REGISTER) or removes the service of an instance that is not client-only.
HDDEDATA DdeNameService(DWORD instance, HSZ service, HSZ reserved, UINT command);
