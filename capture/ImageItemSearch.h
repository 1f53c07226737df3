// Finding the first collection item in a given state (1 checked, 0 not checked) in a range
// of item pointers, for the collection and the window module's commands. Works over any
// forward iterators whose elements point at objects with GetState(); the items are only
// read. A null element is never dereferenced: it matches no state.
#pragma once

#include <iterator>
#include <utility>

// The first position in [first, last) whose item's state equals state; last when none.
template <class Iterator, class State>
Iterator FindFirstItemWithState(Iterator first, Iterator last, State state)
{
    for (; first != last; ++first)
        if (*first && (*first)->GetState() == state)
            return first;
    return last;
}

// The same over a whole container, the position paired with the container it belongs to,
// so that a caller can test it against that container's end.
template <class Container, class State>
auto FindFirstItemWithStateIter(Container& items, State state)
    -> std::pair<Container*, decltype(std::begin(items))>
{
    return {&items, FindFirstItemWithState(std::begin(items), std::end(items), state)};
}
