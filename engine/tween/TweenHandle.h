#pragma once
// A script's or component's hold on one tween (or sequence): index plus
// generation into its runner, so a handle outliving its tween, or the
// runner, reads as finished and every call on it does nothing.
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/tween/Ease.h"

namespace engine {

class TweenRunner;

class TweenHandle {
public:
    TweenHandle() = default;

    // Not finished and not killed.
    bool IsActive() const;
    // Active, not paused, and not held by a sequence that is paused.
    bool IsPlaying() const;

    // Ends it; complete = true first jumps to the end and runs the
    // completion callback (an endless loop ends its current round).
    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    void Pause();
    void Play();
    // Back to its start values and plays again from time 0.
    void Restart();

    // Settings; each returns the handle so calls chain.
    TweenHandle& OnComplete(std::function<void()> fn);
    TweenHandle& SetEase(Ease ease);
    // loops: 1 plays once, n > 1 restarts n - 1 times, -1 repeats forever.
    TweenHandle& SetLoops(int loops);
    // true: runs on unscaled time, independent of the time scale.
    TweenHandle& SetUnscaled(bool unscaled = true);

    // Sequences: a tween given here leaves its own playback and runs under
    // the sequence, from its time 0. A handle that is not active, already in
    // a sequence, or the sequence itself (or one of its parents) is ignored;
    // answers whether it was taken.
    bool Append(const TweenHandle& tween);
    bool Insert(double atTime, const TweenHandle& tween);
    void AppendInterval(double seconds);

    // Seconds of one round (a sequence: up to the end of its last part), or
    // of every round (-1 when endless).
    double Duration(bool includeLoops = false) const;
    // Seconds played since the start, over every round.
    double Elapsed() const;

    bool operator==(const TweenHandle& o) const;

private:
    friend class TweenRunner;
    TweenHandle(std::weak_ptr<TweenRunner> runner, uint32_t index, uint32_t generation)
        : runner_(std::move(runner)), index_(index), generation_(generation) {}
    TweenRunner* Live() const;

    std::weak_ptr<TweenRunner> runner_;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace engine
