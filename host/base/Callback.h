#pragma once
// Listener types of the event bus. A callback carries an identity (target
// object and method) so that removing a listener finds the one that was
// added, as delegates compare.
#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace VeltoEngine {

template <class... Args>
class Callback {
public:
    Callback() = default;
    Callback(std::nullptr_t) {}
    // A free function; its address is its identity.
    Callback(void (*fn)(Args...)) : fn_(fn), target_(nullptr) {
        if (fn) method_ = Bytes(fn);
    }
    // A method on an object.
    template <class C>
    Callback(C* target, void (C::*method)(Args...))
        : target_(target), method_(Bytes(method)) {
        if (target && method) fn_ = [target, method](Args... a) { (target->*method)(std::forward<Args>(a)...); };
    }
    // Any callable with an explicit identity (a script function, a lambda
    // that must be removable later).
    Callback(const void* target, std::string id, std::function<void(Args...)> fn)
        : fn_(std::move(fn)), target_(target), method_(std::move(id)) {}

    explicit operator bool() const { return static_cast<bool>(fn_); }
    void operator()(Args... a) const { fn_(std::forward<Args>(a)...); }
    bool operator==(const Callback& o) const { return target_ == o.target_ && method_ == o.method_; }

private:
    template <class P>
    static std::string Bytes(const P& p) {
        std::string s(sizeof(P), '\0');
        std::memcpy(s.data(), &p, sizeof(P));
        return s;
    }
    std::function<void(Args...)> fn_;
    const void* target_ = nullptr;
    std::string method_;
};

}  // namespace VeltoEngine
