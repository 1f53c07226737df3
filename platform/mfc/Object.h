// CObject: the root of the MFC class tree as our classes derive from it (a virtual
// destructor; no run-time class information or serialisation).
#pragma once

class CObject
{
public:
    virtual ~CObject() = default;

protected:
    CObject() = default;
};
