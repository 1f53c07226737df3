// _com_ptr_t: the smart pointer through which our code holds the stand-in COM objects.
// Ownership is shared (the object lives while any pointer holds it), as reference counting
// does. Calling through a null pointer raises _com_error(E_POINTER) instead of crashing,
// which is what the callers' catch-all guards rely on. A pointer to a derived interface
// converts to one of its base.
#pragma once

#include "platform/com/ComUtil.h"

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

template <class T> class _com_ptr_t
{
public:
    _com_ptr_t() noexcept = default;
    _com_ptr_t(std::nullptr_t) noexcept {}
    explicit _com_ptr_t(std::shared_ptr<T> object) noexcept : m_p(std::move(object)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    _com_ptr_t(const _com_ptr_t<U>& other) noexcept : m_p(other.shared())
    {
    }

    T* operator->() const
    {
        if (!m_p)
            _com_issue_error(E_POINTER);
        return m_p.get();
    }
    T& operator*() const { return *operator->(); }
    T* GetInterfacePtr() const noexcept { return m_p.get(); }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    bool operator!() const noexcept { return m_p == nullptr; }
    bool operator==(std::nullptr_t) const noexcept { return m_p == nullptr; }
    void Release() noexcept { m_p.reset(); }

    const std::shared_ptr<T>& shared() const noexcept { return m_p; }

private:
    std::shared_ptr<T> m_p;
};
