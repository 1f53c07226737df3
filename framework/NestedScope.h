// "While one is alive": a scope object whose kind (Tag) is active as long as any of them
// lives; scopes of one kind nest. GUI thread only.
#pragma once

namespace snap
{
template <typename Tag> class NestedScope
{
public:
    NestedScope() { ++Depth(); }
    ~NestedScope() { --Depth(); }
    NestedScope(const NestedScope&) = delete;
    NestedScope& operator=(const NestedScope&) = delete;
    static bool Active() { return Depth() > 0; }

private:
    static int& Depth()
    {
        static int depth = 0;
        return depth;
    }
};
} // namespace snap
