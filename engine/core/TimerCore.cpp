#include "engine/core/TimerCore.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Equal times compare equal across the sums of float steps.
constexpr double kEpsilon = 1e-9;
}  // namespace

TimerCore::TimerCore(TimeSource now) : now_(std::move(now)) {}

TimerHandle TimerCore::Add(const Spec& spec, Callback callback) {
    if (!callback) return {};
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.callback = std::move(callback);
    s.due = now_(spec.kind) + std::max(0.0, spec.delay);
    s.repeat = spec.repeat;
    s.owner = spec.owner;
    s.kind = spec.kind;
    s.seq = ++seq_;
    // Inside a pass that is the next one; between passes, the coming one.
    s.firstPass = pass_ + 1;
    s.alive = true;
    ++alive_;
    return {index, s.generation};
}

const TimerCore::Slot* TimerCore::Find(TimerHandle handle) const {
    if (!handle || handle.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[handle.index];
    return s.alive && s.generation == handle.generation ? &s : nullptr;
}

bool TimerCore::IsAlive(TimerHandle handle) const { return Find(handle) != nullptr; }

double TimerCore::Remaining(TimerHandle handle) const {
    const Slot* s = Find(handle);
    return s ? s->due - now_(s->kind) : 0.0;
}

size_t TimerCore::CountOwner(const void* owner) const {
    return static_cast<size_t>(
        std::count_if(slots_.begin(), slots_.end(), [owner](const Slot& s) { return s.alive && s.owner == owner; }));
}

// The slot's handles go stale at once; the slot itself is reused only after
// the pass (if one runs), so a pass never sees an index change meaning.
void TimerCore::Release(uint32_t index) {
    Slot& s = slots_[index];
    s.alive = false;
    s.callback = nullptr;
    s.owner = nullptr;
    if (++s.generation == 0) s.generation = 1;
    --alive_;
    if (inPass_) releaseAfterPass_.push_back(index);
    else free_.push_back(index);
}

bool TimerCore::Kill(TimerHandle handle) {
    if (!Find(handle)) return false;
    Release(handle.index);
    return true;
}

size_t TimerCore::KillOwner(const void* owner) {
    size_t n = 0;
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].alive || slots_[i].owner != owner) continue;
        Release(i);
        ++n;
    }
    return n;
}

void TimerCore::KillAll() {
    for (uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].alive) Release(i);
}

void TimerCore::Fire(uint32_t index, double now) {
    Slot& s = slots_[index];
    const TimerHandle self{index, s.generation};
    Callback callback = std::move(s.callback);
    if (s.repeat > 0) {
        // The next due time on the period's grid after now: a late pass
        // catches up once, not in a burst.
        const double behind = now + kEpsilon - s.due;
        s.due += (std::floor(behind / s.repeat) + 1.0) * s.repeat;
    } else {
        Release(index);
    }
    callback();
    // Back into its slot unless the callback killed it (slots_ may have
    // grown meanwhile: index again).
    if (Find(self)) slots_[index].callback = std::move(callback);
}

void TimerCore::Run() {
    if (inPass_) return;  // a callback that runs the core runs no nested pass
    // The pass ends (and its kills are freed) also when a callback throws.
    struct PassEnd {
        TimerCore& core;
        ~PassEnd() {
            core.inPass_ = false;
            core.free_.insert(core.free_.end(), core.releaseAfterPass_.begin(), core.releaseAfterPass_.end());
            core.releaseAfterPass_.clear();
        }
    };
    inPass_ = true;
    PassEnd end{*this};
    ++pass_;
    double now[3];
    for (TimeKind k : {TimeKind::Game, TimeKind::Unscaled, TimeKind::Frames})
        now[static_cast<int>(k)] = now_(k);
    due_.clear();
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (s.alive && s.firstPass <= pass_ && s.due <= now[static_cast<int>(s.kind)] + kEpsilon) due_.push_back(i);
    }
    std::sort(due_.begin(), due_.end(), [this](uint32_t a, uint32_t b) {
        const Slot &x = slots_[a], &y = slots_[b];
        if (x.kind != y.kind) return x.kind < y.kind;
        return x.due != y.due ? x.due < y.due : x.seq < y.seq;
    });
    // What was due when the pass began; a slot killed meanwhile is skipped,
    // and none is reused before the pass ends.
    std::vector<std::pair<uint32_t, uint32_t>> batch;
    batch.reserve(due_.size());
    for (uint32_t i : due_) batch.emplace_back(i, slots_[i].generation);
    for (const auto& [index, generation] : batch) {
        const Slot& s = slots_[index];
        if (!s.alive || s.generation != generation) continue;
        Fire(index, now[static_cast<int>(s.kind)]);
    }
}

}  // namespace engine
