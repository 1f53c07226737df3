// CCmdTarget and MFC's message maps. A class that handles messages declares
// DECLARE_MESSAGE_MAP() and defines its map between BEGIN_MESSAGE_MAP(class, base) and
// END_MESSAGE_MAP() with the ON_... entries below. A message is looked up in the class's own
// map first, then in its bases' maps; the first entry that matches handles it.
// Each entry calls the named member through a small function made by the macro, so a
// handler's signature is checked by the compiler.
#pragma once

#include "platform/mfc/Object.h"
#include "platform/win32/display/Window.h"

class CCmdTarget;
class CWnd;

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage;
    // WM_COMMAND entries: the notification code and the range of command ids.
    UINT nCode;
    UINT nID;
    UINT nLastID;
    // A registered message: the variable that holds its number (nMessage is then 0).
    const UINT* pRegistered;
    LRESULT (*pfnHandler)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

class CCmdTarget : public CObject
{
public:
    // The entry of this object's maps that handles the message (for WM_COMMAND: its code and
    // id from wParam), or nullptr.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, WPARAM wParam) const;
    // Runs the handler of the message when the maps have one; FALSE when none.
    BOOL DispatchToMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A command (WM_COMMAND's id and code) to this object's maps: TRUE when handled.
    virtual BOOL OnCmdMsg(UINT id, int code);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                                                                                \
protected:                                                                                                   \
    static const AFX_MSGMAP* GetThisMessageMap();                                                            \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                                        \
    {                                                                                                        \
        return GetThisMessageMap();                                                                          \
    }                                                                                                        \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                          \
    {                                                                                                        \
        using ThisClass [[maybe_unused]] = theClass;                                                         \
        using TheBaseClass = baseClass;                                                                      \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                                                    \
    {                                                                                                        \
        0, 0, 0, 0, nullptr, nullptr                                                                         \
    }                                                                                                        \
    }                                                                                                        \
    ;                                                                                                        \
    static const AFX_MSGMAP map = {&TheBaseClass::GetThisMessageMap, entries};                               \
    return &map;                                                                                             \
    }

// The handler of one entry, with t the target as the map's class and w, l the message's
// parameters: SNAP_MSGMAP_RESULT answers what expr gives, SNAP_MSGMAP_VOID runs expr and
// answers 0. Each is a function of its own per entry, so the compiler checks the call.
#define SNAP_MSGMAP_RESULT(expr)                                                                             \
    [](CCmdTarget* target, [[maybe_unused]] WPARAM w, [[maybe_unused]] LPARAM l) -> LRESULT                  \
    {                                                                                                        \
        [[maybe_unused]] ThisClass* t = static_cast<ThisClass*>(target);                                     \
        return expr;                                                                                         \
    }
#define SNAP_MSGMAP_VOID(expr) SNAP_MSGMAP_RESULT((static_cast<void>(expr), LRESULT(0)))
// The entry of a window message that carries no command code or ids.
#define SNAP_MSGMAP_ENTRY(message, handler) {message, 0, 0, 0, nullptr, handler},

// LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn) SNAP_MSGMAP_ENTRY(message, SNAP_MSGMAP_RESULT((t->*(memberFxn))(w, l)))
// LRESULT memberFxn(WPARAM, LPARAM), for the number held in the variable.
#define ON_REGISTERED_MESSAGE(variable, memberFxn)                                                           \
    {0, 0, 0, 0, &(variable), SNAP_MSGMAP_RESULT((t->*(memberFxn))(w, l))},
// void memberFxn(WPARAM, LPARAM): a message posted to the thread (no window).
#define ON_THREAD_MESSAGE(message, memberFxn)                                                                \
    SNAP_MSGMAP_ENTRY(message, SNAP_MSGMAP_VOID((t->*(memberFxn))(w, l)))
// void memberFxn()
#define ON_COMMAND(id, memberFxn)                                                                            \
    {WM_COMMAND,                                                                                             \
     0,                                                                                                      \
     static_cast<UINT>(id),                                                                                  \
     static_cast<UINT>(id),                                                                                  \
     nullptr,                                                                                                \
     SNAP_MSGMAP_VOID((t->*(memberFxn))())},
// void OnTimer(UINT_PTR id)
#define ON_WM_TIMER() SNAP_MSGMAP_ENTRY(WM_TIMER, SNAP_MSGMAP_VOID(t->OnTimer(static_cast<UINT_PTR>(w))))
// int OnCreate(LPCREATESTRUCTW): -1 refuses the window
#define ON_WM_CREATE()                                                                                       \
    SNAP_MSGMAP_ENTRY(WM_CREATE, SNAP_MSGMAP_RESULT(t->OnCreate(reinterpret_cast<CREATESTRUCTW*>(l))))
// void OnDestroy()
#define ON_WM_DESTROY() SNAP_MSGMAP_ENTRY(WM_DESTROY, SNAP_MSGMAP_VOID(t->OnDestroy()))
// void OnPaint()
#define ON_WM_PAINT() SNAP_MSGMAP_ENTRY(WM_PAINT, SNAP_MSGMAP_VOID(t->OnPaint()))
// void OnClose()
#define ON_WM_CLOSE() SNAP_MSGMAP_ENTRY(WM_CLOSE, SNAP_MSGMAP_VOID(t->OnClose()))
// void OnSetFocus(CWnd* previous) / void OnKillFocus(CWnd* next)
#define ON_WM_SETFOCUS()                                                                                     \
    SNAP_MSGMAP_ENTRY(WM_SETFOCUS,                                                                           \
                      SNAP_MSGMAP_VOID(t->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w)))))
#define ON_WM_KILLFOCUS()                                                                                    \
    SNAP_MSGMAP_ENTRY(WM_KILLFOCUS,                                                                          \
                      SNAP_MSGMAP_VOID(t->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w)))))
