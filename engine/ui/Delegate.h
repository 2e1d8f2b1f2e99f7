#pragma once
// One replaceable callback (a handler field), none by default. `origin`
// keeps whatever the callback was made from (a script function), so the
// field reads back as what was assigned.
#include <functional>
#include <memory>
#include <utility>

namespace engine {

template <class... Args>
class Delegate {
public:
    using Fn = std::function<void(Args...)>;

    Delegate() = default;
    Delegate(Fn fn, std::shared_ptr<const void> origin = {}) : fn_(std::move(fn)), origin_(std::move(origin)) {}  // NOLINT

    explicit operator bool() const { return static_cast<bool>(fn_); }
    void operator()(Args... args) const {
        if (fn_) fn_(std::forward<Args>(args)...);
    }
    const std::shared_ptr<const void>& origin() const { return origin_; }

private:
    Fn fn_;
    std::shared_ptr<const void> origin_;
};

}  // namespace engine
