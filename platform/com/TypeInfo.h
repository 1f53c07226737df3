// Type information built in memory: what a server of ours would otherwise keep in a type
// library resource. One description per type (an interface or a coclass); GetIDsOfNames
// answers the member names case-blind (ASCII), as automation compares them.
#pragma once

#include "platform/com/Dispatch.h"

#include <string>
#include <vector>

namespace snap
{
struct TypeDescription
{
    GUID guid;
    TYPEKIND kind;
    std::wstring name;
    std::wstring docString;
    WORD majorVersion = 1;
    WORD minorVersion = 0;
    LCID lcid = 0;
    // Members by name; their ids are their index + 1.
    std::vector<std::wstring> members;
    // For a coclass: the interfaces it implements (the first is the default); counted only.
    WORD implementedTypes = 0;
};

// A new type information object with one reference for the caller.
ITypeInfo* CreateTypeInfo(TypeDescription description);
} // namespace snap
