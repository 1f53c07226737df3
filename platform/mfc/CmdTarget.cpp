/*
 * Finds and runs the handler for a message by walking the maps from the object's own class to its
 * bases. DispatchToMessageMap does the lookup and the call, and OnCmdMsg feeds commands into the
 * same path.
 */
#include "platform/mfc/CmdTarget.h"

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The chain ends here: the null base stops the walk, and the only entry is the terminator with
    // no handler.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, WPARAM wParam) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfnHandler; ++entry)
        {
            // A registered number is read at each lookup, as it is known only at run time; while
            // it is still 0 the entry matches nothing.
            const UINT number = entry->pRegistered ? *entry->pRegistered : entry->nMessage;
            if (number != message || number == 0)
                continue;
            if (message == WM_COMMAND)
            {
                const UINT id = LOWORD(wParam);
                if (entry->nCode != HIWORD(wParam) || id < entry->nID || id > entry->nLastID)
                    continue;
            }
            return entry;
        }
    return nullptr;
}

BOOL CCmdTarget::DispatchToMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, wParam);
    if (!entry)
        return FALSE;
    const LRESULT answer = entry->pfnHandler(this, wParam, lParam);
    if (result)
        *result = answer;
    return TRUE;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code)
{
    return DispatchToMessageMap(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)), 0,
                                nullptr);
}
