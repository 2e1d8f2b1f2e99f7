#pragma once
// Time source of the main loop. The shipped binary uses the steady clock;
// tests use ManualClock and step it, never sleeping.
#include <chrono>

namespace engine {

class IClock {
public:
    virtual ~IClock() = default;
    // Seconds since an arbitrary fixed origin, monotonic.
    virtual double Now() const = 0;
};

class SteadyClock final : public IClock {
public:
    SteadyClock() : origin_(std::chrono::steady_clock::now()) {}
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
    }
private:
    std::chrono::steady_clock::time_point origin_;
};

class ManualClock final : public IClock {
public:
    double Now() const override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }
private:
    double now_ = 0.0;
};

}  // namespace engine
