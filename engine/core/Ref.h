#pragma once
// A handle to an engine object that reads as none once the object has been
// destroyed, even if something still holds a strong reference to it.
#include <memory>

namespace engine {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : p_(p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : p_(o.weak()) {}

    T* get() const {
        auto s = p_.lock();
        if (!s || s->IsDestroyed()) return nullptr;
        return s.get();
    }
    std::shared_ptr<T> lock() const {
        auto s = p_.lock();
        if (!s || s->IsDestroyed()) return nullptr;
        return s;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    const std::weak_ptr<T>& weak() const { return p_; }
    void reset() { p_.reset(); }

private:
    std::weak_ptr<T> p_;
};

}  // namespace engine
