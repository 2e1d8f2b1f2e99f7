/*
 * Advances tweens once per frame and writes their values into transforms, UI components or
 * callbacks. Each tween is one index across three parallel stores, hot_, slot_ and cold_, and
 * handles reach it by index and generation. Pass walks live_, adds the frame's time and calls
 * Goto, which sorts out rounds and calls Render for the value; a sequence's Render calls Goto
 * again for its parts. Ended tweens are only marked by Release, and Compact returns their slots
 * once the walk is over. Callbacks may make or end tweens midway, so code after one looks its slot
 * up again by index.
 */
#include "engine/tween/TweenRunner.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

// Rotations keep x, y and z in the shared from and to vectors and w in the Slot, while the
// quaternion constructor takes w first.
glm::quat QuatOf(const glm::vec3& xyz, float w) { return glm::quat(w, xyz.x, xyz.y, xyz.z); }
glm::quat FromEuler(const glm::vec3& degrees) { return glm::quat(glm::radians(degrees)); }

// Axes left out of the mask keep their current value, so something else may drive them meanwhile.
// With from 0, to 10, p 0.25 and only kAxisX set, x becomes 2.5 and y and z stay as passed in.
glm::vec3 Mix(const glm::vec3& a, const glm::vec3& b, float p, uint8_t axes, glm::vec3 current) {
    if (axes & kAxisX) current.x = a.x + (b.x - a.x) * p;
    if (axes & kAxisY) current.y = a.y + (b.y - a.y) * p;
    if (axes & kAxisZ) current.z = a.z + (b.z - a.z) * p;
    return current;
}

// A unit vector turned away from the reverse of dir by up to maxDegrees.
glm::vec3 NextShakeDirection(const glm::vec3& dir, float maxDegrees, std::mt19937& random) {
    // dir has to be a unit vector, or the projection below would not leave a perpendicular axis.
    // With maxDegrees 0 the result is the exact reverse.
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> angle(-maxDegrees, maxDegrees);
    glm::vec3 axis;
    // A random vector that lies almost along dir leaves nearly nothing after the projection and
    // could not be normalized, so it is drawn again.
    do {
        axis = glm::vec3(unit(random), unit(random), unit(random));
        axis -= dir * glm::dot(axis, dir);  // perpendicular to the reverse direction
    } while (glm::dot(axis, axis) < 1e-6f);
    const glm::quat turn = glm::angleAxis(glm::radians(angle(random)), glm::normalize(axis));
    return glm::normalize(turn * -dir);
}

}  // namespace

bool IsRotateMode(int32_t value) { return value >= 0 && value <= static_cast<int32_t>(RotateMode::LocalAxisAdd); }

TweenRunner::TweenRunner(Engine& engine) : engine_(&engine), world_(&engine.world()) {
    // The hook captures this, so the destructor has to remove it before the runner goes away.
    // Running in PostUpdate lets tweens made during the update be seen in the same frame.
    hook_ = engine.AddHook(Phase::PostUpdate, [this] {
        const auto& t = engine_->time();
        Pass(t.deltaTime, t.unscaledDeltaTime);
    });
}

// Without an engine no hook drives the runner, so its user calls Pass directly with the times to
// advance by.
TweenRunner::TweenRunner(World* world) : world_(world) {}

TweenRunner::~TweenRunner() {
    if (engine_) engine_->RemoveHook(hook_);
}

TweenRunner& TweenRunner::Current() { return Engine::Current().Service<TweenRunner>(); }

// Without an engine this differs from the kNoFrame that Make stores as the birth frame, so such
// tweens advance by the full time on their very first pass.
uint64_t TweenRunner::Frame() const { return engine_ ? engine_->time().frameCount : kNoFrame - 1; }

// --- slots -------------------------------------------------------------

TweenHandle TweenRunner::Make(Kind kind, Component* target, double duration) {
    uint32_t i;
    if (!free_.empty()) {
        // A freed slot comes back with its Cold already emptied by Compact, which is why only Hot
        // and Slot are reset below.
        i = free_.back();
        free_.pop_back();
    } else {
        i = static_cast<uint32_t>(hot_.size());
        hot_.emplace_back();
        slot_.emplace_back();
        cold_.emplace_back();
    }
    Hot& h = hot_[i];
    Slot& sl = slot_[i];
    // The generation must survive the reset: it is what tells handles to the slot's earlier tweens
    // apart from the new one.
    const uint32_t generation = sl.generation;
    h = Hot{};
    sl = Slot{};
    sl.generation = generation;
    h.kind = kind;
    h.alive = true;
    // Negative, infinite and NaN durations become 0, and Goto treats 0 as complete at once. Later
    // code can therefore divide by any duration above 0 without further checks.
    h.duration = std::isfinite(duration) ? std::max(0.0, duration) : 0.0;
    // Pass gives a tween no time in the frame it was born in, so it begins at its start value
    // instead of one frame ahead.
    sl.born = engine_ ? Frame() : kNoFrame;
    if (target) {
        h.hasTarget = true;
        h.target = target;
        sl.owner = target->gameObject();
        // Shared ownership keeps the component's memory valid while the tween lives, so the raw
        // pointer in Hot can still be asked whether it was destroyed.
        cold_[i].keep = target->shared_from_this();
        h.gone = target->IsDestroyed();
    }
    // Easing would stretch and squeeze the spacing of the shake points, so they are walked at an
    // even pace unless SetEase says otherwise.
    if (kind == Kind::Shake) h.ease = Ease::Linear;
    sl.inLive = true;
    live_.push_back(i);
    ++active_;
    return HandleOf(i);
}

TweenHandle TweenRunner::HandleOf(uint32_t index) const {
    return TweenHandle(std::const_pointer_cast<TweenRunner>(shared_from_this()), index, slot_[index].generation);
}

uint32_t TweenRunner::Resolve(const TweenHandle& h) const {
    // The range check comes first because the handle may belong to another runner that has more
    // slots than this one.
    if (h.index_ >= hot_.size()) return kNone;
    return hot_[h.index_].alive && slot_[h.index_].generation == h.generation_ ? h.index_ : kNone;
}

// True only inside a pass, and only until something is destroyed: a changed destruction count at
// once sends TargetGone back to asking each target.
bool TweenRunner::TargetsTrusted() const { return targetsTrusted_ && world_->destructions() == checkedAt_; }

// The answer is cached once it is true, as a destroyed target does not come back. Outside a pass,
// for example in Kill or Restart, the target is asked each time.
bool TweenRunner::TargetGone(Hot& h) const {
    if (!h.hasTarget) return false;
    if (h.gone) return true;
    if (TargetsTrusted()) return false;
    h.gone = h.target->IsDestroyed();
    return h.gone;
}

void TweenRunner::Release(uint32_t i) {
    Hot& h = hot_[i];
    if (!h.alive) return;
    h.alive = false;
    // From here on every handle to this tween, and every Part entry naming it, fails its
    // generation check.
    ++slot_[i].generation;
    cold_[i].keep.reset();
    --active_;
    // Parts go with their sequence.
    std::vector<Part> parts = std::move(cold_[i].parts);
    for (const Part& p : parts)
        if (p.index < hot_.size() && hot_[p.index].alive && slot_[p.index].generation == p.generation) Release(p.index);
    // The slot's functions may be running right now (a setter that kills
    // its own tween): they are dropped, and the slot reused, only after the
    // next pass.
    if (!slot_[i].inLive) freeLater_.push_back(i);
    // The index stays in live_ for now, since Pass or a Kill loop may be walking that list by
    // position.
    liveChanged_ = true;
}

// Ends a tween: when asked, its callback runs after it already reads as
// finished, so the callback may make new tweens (even in this slot's place
// once the pass is over).
void TweenRunner::Finish(uint32_t i, bool runCallback) {
    // The function is moved out before Release, so it no longer depends on the slot when it runs.
    std::function<void()> fn = runCallback ? std::move(cold_[i].onComplete) : nullptr;
    Release(i);
    if (fn) fn();
}

void TweenRunner::RunCallback(uint32_t i, bool keep) {
    if (!cold_[i].onComplete) return;
    if (keep) {
        auto fn = cold_[i].onComplete;  // a copy: the callback may end the tween that holds it
        fn();
    } else {
        auto fn = std::move(cold_[i].onComplete);
        fn();
    }
}

// The -1 marks an endless tween and is not a length, so callers must deal with negative loops
// before doing arithmetic with it.
double TweenRunner::FullDuration(uint32_t i) const {
    if (slot_[i].loops < 0) return -1.0;
    return hot_[i].duration * slot_[i].loops;
}

// --- playback ----------------------------------------------------------

bool TweenRunner::Begin(uint32_t i) {
    Hot& h = hot_[i];
    // Start values are read on the first Goto rather than when the tween is made, so a later part
    // of a sequence starts from where the earlier ones left the target. The flag stays set through
    // rewinds, which return to these same values.
    h.started = true;
    if (h.kind == Kind::Sequence || h.kind == Kind::Number) {
        if (h.kind == Kind::Number && cold_[i].get) hot_[i].from.x = cold_[i].get();
        return true;
    }
    if (TargetGone(h)) return false;
    switch (h.kind) {
        case Kind::Position: h.from = static_cast<Transform*>(h.target)->position(); break;
        case Kind::LocalPosition:
        case Kind::Shake: h.from = static_cast<Transform*>(h.target)->localPosition; break;
        case Kind::Rotation:
        case Kind::LocalRotation: {
            auto* t = static_cast<Transform*>(h.target);
            const bool world = h.kind == Kind::Rotation;
            // Euler angles are kept as degrees here so that a turn from 0 to 720 really spins
            // twice; as quaternions both ends would be the same rotation.
            if (slot_[i].mode == RotateMode::FastBeyond360)
                h.from = world ? t->eulerAngles() : t->localEulerAngles();
            else
            {
                const glm::quat q = world ? t->rotation() : t->localRotation;
                h.from = glm::vec3(q.x, q.y, q.z);
                slot_[i].fromW = q.w;
            }
            break;
        }
        case Kind::LocalScale: h.from = static_cast<Transform*>(h.target)->localScale; break;
        case Kind::Anchored:
            h.from = glm::vec3(static_cast<RectTransform*>(h.target)->anchoredPosition(), 0);
            break;
        case Kind::Alpha: h.from.x = static_cast<CanvasGroup*>(h.target)->alpha; break;
        case Kind::ScrollValue: h.from.x = static_cast<Scrollbar*>(h.target)->value(); break;
        // No glyph count equals -1, so the first Render sets the text even when it shows 0 glyphs.
        case Kind::Text: cold_[i].shownGlyphs = -1; break;
        default: break;
    }
    return true;
}

// t counts over all rounds, measured from the tween's start. Gone tells the caller to end the
// tween without its completion callback, Completed to end it with one.
TweenRunner::Status TweenRunner::Goto(uint32_t i, double t) {
    if (!hot_[i].started && !Begin(i)) return Status::Gone;
    const double dur = hot_[i].duration;
    // Most frames of most tweens: inside the first round.
    if (t < dur && slot_[i].loopIndex == 0) return Render(i, t);
    // Render uses progress 1 for a zero duration, so the end value is written. Leaving here also
    // avoids dividing by 0 below; an empty sequence completes this way too.
    if (dur <= 0.0) {
        const Status st = Render(i, 0.0);
        return st == Status::Gone ? st : Status::Completed;
    }
    const int32_t loops = slot_[i].loops;
    bool done = false;
    int64_t round;
    double local;
    // The last round ends at its full duration instead of wrapping to 0 of a next one. With a
    // duration of 2 and 3 loops, t = 6.5 gives round 2 and local 2, so the end value stays.
    if (loops >= 0 && t >= dur * loops) {
        round = std::max(0, loops - 1);
        local = dur;
        done = true;
    } else {
        // With a duration of 2 and 3 loops, t = 5 gives round 2 and local 1: the middle of the
        // third round.
        round = static_cast<int64_t>(std::floor(t / dur));
        local = t - static_cast<double>(round) * dur;
    }
    // A long frame may cross several round ends. Each round handled here is rendered at its end
    // first, so that sequence parts not yet reached still play and run their callbacks.
    while (slot_[i].loopIndex < round) {
        // Finish this round, then start the next from the start values.
        if (Render(i, dur) == Status::Gone) return Status::Gone;
        // A setter or a part's callback may have ended this tween during Render, and rewinding it
        // then would write to the target again.
        if (!hot_[i].alive) return Status::Gone;
        Rewind(i);
        ++slot_[i].loopIndex;
        // A round far shorter than the frame: skip to the last one crossed.
        if (round - slot_[i].loopIndex > 1) slot_[i].loopIndex = static_cast<int32_t>(round - 1);
    }
    const Status st = Render(i, local);
    if (st == Status::Gone) return st;
    return done ? Status::Completed : Status::Running;
}

// Writes the value for one moment of a single round and reports Running or Gone; whether the tween
// has completed is for Goto to decide.
TweenRunner::Status TweenRunner::Render(uint32_t i, double local) {
    Hot& h = hot_[i];
    if (h.kind == Kind::Sequence) {
        // Parts in the order of their start; each is reached at most once a
        // round, and one that ended is left alone until the round restarts.
        for (size_t k = 0; k < cold_[i].parts.size(); ++k) {
            // A copy, because a callback run below may add to this sequence and move the list.
            // State changes are therefore written back by index.
            const Part part = cold_[i].parts[k];
            if (part.state == PartState::Done) continue;
            // Parts are sorted by start, so none of those after this one has begun either.
            if (local < part.start) break;
            // A part killed through its own handle is passed over, and the time it took up in the
            // sequence stays as a gap.
            if (!hot_[part.index].alive || slot_[part.index].generation != part.generation) {
                cold_[i].parts[k].state = PartState::Done;
                continue;
            }
            // The part gets its own time, overshoot included. With one-second parts at 0 and 1 and
            // local 1.2, the first receives 1.2 and completes, then the second receives 0.2 in the
            // same pass.
            const Status st = Goto(part.index, local - part.start);
            if (!hot_[i].alive) return Status::Gone;  // a callback killed the sequence
            if (st == Status::Running) {
                cold_[i].parts[k].state = PartState::Running;
                continue;
            }
            cold_[i].parts[k].state = PartState::Done;
            if (st == Status::Completed && slot_[part.index].generation == part.generation) {
                // The callback is kept because the sequence may loop or restart and has to run it
                // again in the next round.
                RunCallback(part.index, true);
                if (!hot_[i].alive) return Status::Gone;
            }
        }
        // Running even when every part is done: an interval may still follow, and Goto ends the
        // sequence by its duration.
        return Status::Running;
    }
    if (TargetGone(h)) return Status::Gone;
    // A negative time asks for the start values (rewinding).
    const float p = local < 0.0  ? 0.0f
                    : h.duration > 0.0 ? EaseValue(h.ease, static_cast<float>(local / h.duration))
                                       : 1.0f;
    const glm::vec3 from(h.from), to(h.to);
    if (h.kind == Kind::LocalPosition && h.axes == kAxesXYZ) {  // the commonest, kept short
        static_cast<Transform*>(h.target)->localPosition = from + (to - from) * p;
        return Status::Running;
    }
    switch (h.kind) {
        case Kind::Position: {
            auto* t = static_cast<Transform*>(h.target);
            // With all three axes set, Mix overwrites every component, so the world position need
            // not be computed just to be replaced.
            t->SetPosition(Mix(from, to, p, h.axes, h.axes == kAxesXYZ ? glm::vec3(0) : t->position()));
            break;
        }
        case Kind::LocalPosition: {
            auto* t = static_cast<Transform*>(h.target);
            t->localPosition = Mix(from, to, p, h.axes, t->localPosition);
            break;
        }
        case Kind::LocalScale: {
            auto* t = static_cast<Transform*>(h.target);
            t->localScale = Mix(from, to, p, kAxesXYZ, t->localScale);
            break;
        }
        case Kind::Rotation:
        case Kind::LocalRotation: {
            auto* t = static_cast<Transform*>(h.target);
            glm::quat q;
            const Slot& sl = slot_[i];
            switch (sl.mode) {
                // Slerp works on the two orientations alone and takes the short way round; full
                // turns need one of the other modes.
                case RotateMode::Fast: q = glm::slerp(QuatOf(h.from, sl.fromW), QuatOf(h.to, sl.toW), p); break;
                case RotateMode::FastBeyond360: q = FromEuler(from + (to - from) * p); break;
                // Here to holds degrees to add, so it is scaled by p and put in front of the start
                // rotation, turning about the outer axes. The next case multiplies from the right
                // and turns about the object's own axes.
                case RotateMode::WorldAxisAdd: q = FromEuler(to * p) * QuatOf(h.from, sl.fromW); break;
                case RotateMode::LocalAxisAdd: q = QuatOf(h.from, sl.fromW) * FromEuler(to * p); break;
            }
            if (h.kind == Kind::Rotation)
                t->SetRotation(q);
            else
                t->localRotation = q;
            break;
        }
        case Kind::Anchored: {
            auto* t = static_cast<RectTransform*>(h.target);
            glm::vec2 v = t->anchoredPosition();
            if (h.axes & kAxisX) v.x = h.from.x + (h.to.x - h.from.x) * p;
            if (h.axes & kAxisY) v.y = h.from.y + (h.to.y - h.from.y) * p;
            if (slot_[i].snapping) v = glm::round(v);
            t->SetAnchoredPosition(v);
            break;
        }
        case Kind::Alpha:
            static_cast<CanvasGroup*>(h.target)->alpha = h.from.x + (h.to.x - h.from.x) * p;
            break;
        case Kind::ScrollValue:
            static_cast<Scrollbar*>(h.target)->SetValue(h.from.x + (h.to.x - h.from.x) * p);
            break;
        case Kind::Number: {
            const float v = h.from.x + (h.to.x - h.from.x) * p;
            if (cold_[i].set) {
                auto& set = cold_[i].set;
                set(v);
            }
            break;
        }
        case Kind::Text: {
            Cold& c = cold_[i];
            const int glyphs = c.typed.glyphs();
            // The end shows all glyphs whatever the curve returns. Between, the count is rounded:
            // 10 glyphs at p = 0.34 show 3.
            const int n = local < 0.0           ? 0
                          : local >= h.duration ? glyphs
                                                : static_cast<int>(std::lround(static_cast<double>(p) * glyphs));
            // SetText is called only when the count changes, so frames between two glyphs leave
            // the component alone.
            if (n != c.shownGlyphs) {
                c.shownGlyphs = n;
                c.typed.Prefix(n, c.shown);
                static_cast<Text*>(h.target)->SetText(c.shown);
            }
            break;
        }
        case Kind::Shake: {
            auto* t = static_cast<Transform*>(h.target);
            const auto& points = cold_[i].shake;
            glm::vec3 offset(0.0f);
            // At the end and on a rewind the offset stays zero, which puts the target back exactly
            // at its start position.
            if (!points.empty() && local >= 0.0 && local < h.duration) {
                // The points form a path that sets out from zero. With 4 points and p = 0.625, at
                // is 2.5 and k is 2, so the offset lies halfway between points[1] and points[2].
                // The min keeps k in range when p reaches 1.
                const float at = p * static_cast<float>(points.size());
                const size_t k = std::min(points.size() - 1, static_cast<size_t>(at));
                const glm::vec3 a = k == 0 ? glm::vec3(0.0f) : points[k - 1];
                offset = a + (points[k] - a) * (at - static_cast<float>(k));
            }
            glm::vec3 v = from + offset;
            if (slot_[i].snapping) v = glm::round(v);
            t->localPosition = v;
            break;
        }
        case Kind::Sequence: break;
    }
    return Status::Running;
}

// Writes the start values back but leaves elapsed, and the loopIndex of this tween itself, to the
// caller. One that has not started has changed nothing and has no start values to restore.
void TweenRunner::Rewind(uint32_t i) {
    if (!hot_[i].started) return;
    if (hot_[i].kind == Kind::Sequence) {
        // Latest part first, so the earliest start values are the ones left.
        for (size_t k = cold_[i].parts.size(); k-- > 0;) {
            const Part part = cold_[i].parts[k];
            cold_[i].parts[k].state = PartState::Waiting;
            if (hot_[part.index].alive && slot_[part.index].generation == part.generation) {
                Rewind(part.index);
                // Nested tweens count their own rounds, so each has to begin at round 0 again when
                // the sequence does.
                slot_[part.index].loopIndex = 0;
            }
        }
        return;
    }
    // Any negative time makes Render use progress 0 without asking the curve. For a number tween
    // this calls its setter with the start value.
    Render(i, -1.0);
}

// Order matters here: targets are checked first, then the tweens run, and only then are dead
// entries taken out of live_, because the loop walks it by position.
void TweenRunner::Pass(double deltaTime, double unscaledDeltaTime) {
    inPass_ = true;
    // Targets are looked at only when something was destroyed since every
    // one of them was last seen: then all at once, here.
    if (world_ && world_->destructions() != checkedAt_) {
        checkedAt_ = world_->destructions();
        for (Hot& h : hot_)
            if (h.alive && h.hasTarget && !h.gone) h.gone = h.target->IsDestroyed();
    }
    // Without a world there is no destruction count to rely on, so every target is asked
    // individually.
    targetsTrusted_ = world_ != nullptr;
    const uint64_t frame = Frame();
    const size_t n = live_.size();  // tweens made during the pass wait for the next
    // Whether targets need no look; only a callback (on the slow path) can
    // destroy anything, so it is read again after one.
    bool trusted = TargetsTrusted();
    // Held in locals: writes through the targets might otherwise be taken to
    // move them, and they would be loaded again for every tween. Only the
    // slow path (callbacks) can grow the lists; they are read again after it.
    static const struct Keys {
        uint64_t mask, position, scale;
    } keys = [] {
        // The expected words are built from a sample Hot, so one 64-bit compare tests kind, axes
        // and flags together. Clearing the byte of unscaled lets tweens on either clock match.
        Keys k{};
        unsigned char mask[8];
        std::memset(mask, 0xff, sizeof mask);
        mask[offsetof(Hot, unscaled) - offsetof(Hot, kind)] = 0;  // either time
        std::memcpy(&k.mask, mask, sizeof mask);
        Hot want;
        want.axes = kAxesXYZ;
        want.alive = true;
        want.started = true;
        want.kind = Kind::LocalPosition;
        k.position = StateWord(want) & k.mask;
        want.kind = Kind::LocalScale;
        k.scale = StateWord(want) & k.mask;
        return k;
    }();
    const uint32_t* live = live_.data();
    Hot* hot = hot_.data();
    const double deltas[2] = {deltaTime, unscaledDeltaTime};
    for (size_t k = 0; k < n; ++k) {
        const uint32_t i = live[k];
        Hot& h = hot[i];
        // Most frames of most tweens: a local move or scale of all three
        // axes inside its first round, alive, playing, on its own, started
        // (its first pass is behind it), on a live target; either time.
        const uint64_t state = StateWord(h) & keys.mask;
        if ((state == keys.position || state == keys.scale) &&
            (trusted || !h.hasTarget || !h.target->IsDestroyed())) {
            // The flag serves as an index: false picks the scaled time, true the unscaled one. The
            // sum is stored only if it stays inside the first round; otherwise the slow path below
            // adds the time itself, and it must not be counted twice.
            const double e = h.elapsed + deltas[h.unscaled];
            if (e < h.duration) {
                h.elapsed = e;
                const float x = static_cast<float>(e / h.duration);
                // The default curve inline, the others through the switch.
                const float p = h.ease == kDefaultEase ? EaseValue(kDefaultEase, x) : EaseValue(h.ease, x);
                auto* t = static_cast<Transform*>(h.target);
                (h.kind == Kind::LocalPosition ? t->localPosition : t->localScale) = h.from + (h.to - h.from) * p;
                continue;
            }
        }
        // Nested tweens may still be in live_ until the next Compact, but they get their time from
        // their sequence.
        if (!h.alive || h.paused || h.nested) continue;
        // A tween made in frame 100 is rendered at time 0 by that frame's pass and receives its
        // first delta in frame 101.
        const double d = slot_[i].born == frame ? 0.0 : (h.unscaled ? unscaledDeltaTime : deltaTime);
        // Goto may run setters and callbacks that end this tween, in which case it must not be
        // finished a second time. h is not used after the call either, since hot_ may have grown.
        const uint32_t generation = slot_[i].generation;
        h.elapsed += d;
        const Status st = Goto(i, h.elapsed);
        if (hot_[i].alive && slot_[i].generation == generation) {
            if (st == Status::Completed)
                Finish(i, true);
            else if (st == Status::Gone)
                Finish(i, false);
        }
        trusted = TargetsTrusted();
        live = live_.data();
        hot = hot_.data();
    }
    inPass_ = false;
    // Between passes anything may be destroyed, so calls made through handles ask their target
    // directly again.
    targetsTrusted_ = false;
    Compact();
}

// Each dead slot reaches freeLater_ exactly once: from here if it was still in live_, otherwise
// from Release. inLive decides which.
void TweenRunner::Compact() {
    if (!liveChanged_) return;
    liveChanged_ = false;
    size_t out = 0;
    for (size_t k = 0; k < live_.size(); ++k) {
        const uint32_t i = live_[k];
        Hot& h = hot_[i];
        // Survivors are shifted down in place, which keeps their order. An adopted tween leaves
        // the list but stays alive, owned by its sequence.
        if (h.alive && !h.nested) {
            live_[out++] = i;
            continue;
        }
        slot_[i].inLive = false;
        if (!h.alive) freeLater_.push_back(i);
    }
    live_.resize(out);
    for (uint32_t i : freeLater_) {
        // Emptying Cold drops callbacks and whatever they captured, and gives Make the clean slot
        // it relies on.
        cold_[i] = Cold{};
        free_.push_back(i);
    }
    freeLater_.clear();
}

// --- sequences ---------------------------------------------------------

bool TweenRunner::Adopt(uint32_t seq, uint32_t part, double at) {
    // A tween has at most one parent, and the walk up from seq refuses a part that already
    // contains it. Without this, Render, Rewind and Release would recurse forever.
    if (seq == part || slot_[part].parent != kNone) return false;
    for (uint32_t p = slot_[seq].parent; p != kNone; p = slot_[p].parent)
        if (p == part) return false;
    Hot& h = hot_[part];
    // It leaves its own playback: back to where it began, from time 0.
    if (h.started) {
        Rewind(part);
        slot_[part].loopIndex = 0;
    }
    // Looked up again because Rewind may have called a setter that made tweens and moved the
    // storage.
    Hot& c = hot_[part];
    Slot& cs = slot_[part];
    cs.parent = seq;
    c.nested = true;
    liveChanged_ = true;  // it leaves the list of those that run on their own
    c.elapsed = 0.0;
    c.paused = false;
    if (cs.loops < 0) cs.loops = 1;  // an endless part would never let the sequence end
    // Every round of the part counts: placed at 2 with a duration of 1.5 and 2 loops, it ends at
    // 5. Endless loops were cut to 1 above, so the -1 cannot get in here.
    const double end = at + FullDuration(part);
    auto& parts = cold_[seq].parts;
    Part entry{part, cs.generation, at, PartState::Waiting};
    // Kept in the order of their start; equal starts in the order given.
    auto pos = std::upper_bound(parts.begin(), parts.end(), at, [](double t, const Part& p) { return t < p.start; });
    parts.insert(pos, entry);
    // A part inserted early may end before the others, so the duration only ever grows.
    hot_[seq].duration = std::max(hot_[seq].duration, end);
    return true;
}

// --- making tweens -----------------------------------------------------

TweenHandle TweenRunner::Move(Transform* t, glm::vec3 to, double duration, uint8_t axes) {
    auto h = Make(Kind::Position, t, duration);
    hot_[h.index_].to = to;
    hot_[h.index_].axes = axes;
    return h;
}

TweenHandle TweenRunner::LocalMove(Transform* t, glm::vec3 to, double duration, uint8_t axes) {
    auto h = Make(Kind::LocalPosition, t, duration);
    hot_[h.index_].to = to;
    hot_[h.index_].axes = axes;
    return h;
}

TweenHandle TweenRunner::Rotate(Transform* t, glm::vec3 eulerDegrees, double duration, RotateMode mode) {
    auto h = Make(Kind::Rotation, t, duration);
    Hot& s = hot_[h.index_];
    slot_[h.index_].mode = mode;
    // Fast needs the goal as an orientation. The other modes keep the raw degrees, either as a
    // goal beyond 360 or as an amount to add.
    if (mode == RotateMode::Fast) {
        const glm::quat q = FromEuler(eulerDegrees);
        s.to = glm::vec3(q.x, q.y, q.z);
        slot_[h.index_].toW = q.w;
    } else {
        s.to = eulerDegrees;
    }
    return h;
}

TweenHandle TweenRunner::LocalRotate(Transform* t, glm::vec3 eulerDegrees, double duration, RotateMode mode) {
    auto h = Rotate(t, eulerDegrees, duration, mode);
    // Changing the kind afterwards works because nothing has been read from the transform yet;
    // Begin picks the world or local rotation by kind.
    hot_[h.index_].kind = Kind::LocalRotation;
    return h;
}

TweenHandle TweenRunner::Scale(Transform* t, glm::vec3 to, double duration) {
    auto h = Make(Kind::LocalScale, t, duration);
    hot_[h.index_].to = to;
    return h;
}

TweenHandle TweenRunner::AnchorPos(RectTransform* t, glm::vec2 to, double duration, bool snapping, uint8_t axes) {
    auto h = Make(Kind::Anchored, t, duration);
    Hot& s = hot_[h.index_];
    s.to = glm::vec3(to, 0);
    slot_[h.index_].snapping = snapping;
    // An anchored position has no z, so that bit is dropped from the mask.
    s.axes = axes & kAxesXY;
    return h;
}

TweenHandle TweenRunner::Fade(CanvasGroup* group, float to, double duration) {
    auto h = Make(Kind::Alpha, group, duration);
    hot_[h.index_].to.x = to;
    return h;
}

TweenHandle TweenRunner::ScrollbarValue(Scrollbar* bar, float to, double duration) {
    auto h = Make(Kind::ScrollValue, bar, duration);
    hot_[h.index_].to.x = to;
    return h;
}

TweenHandle TweenRunner::TypeText(Text* text, std::string value, double duration, bool richText) {
    auto h = Make(Kind::Text, text, duration);
    // Linear, so glyphs appear at an even pace.
    hot_[h.index_].ease = Ease::Linear;
    cold_[h.index_].typed = TypedText(std::move(value), richText);
    return h;
}

TweenHandle TweenRunner::Shake(Transform* t, double duration, glm::vec3 strength, int vibrato, float randomness,
                               bool snapping, bool fadeOut) {
    auto h = Make(Kind::Shake, t, duration);
    slot_[h.index_].snapping = snapping;
    // Read back from the slot, where Make has already replaced negative or non-finite values with
    // 0.
    const double d = hot_[h.index_].duration;
    // vibrato is points per second: 10 over 0.5 seconds gives 5. At least 2 are needed, one swing
    // and the return, and the fade below divides by count - 1.
    const int count = std::max(2, static_cast<int>(std::lround(std::max(0, vibrato) * d)));
    randomness = std::clamp(std::isfinite(randomness) ? randomness : 0.0f, 0.0f, 180.0f);
    auto& points = cold_[h.index_].shake;
    points.resize(static_cast<size_t>(count));
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    glm::vec3 dir;
    // Drawing from a cube and keeping only what falls inside the unit sphere makes all directions
    // equally likely; vectors too short to normalize are drawn again too.
    do dir = glm::vec3(unit(random_), unit(random_), unit(random_));
    while (glm::dot(dir, dir) < 1e-4f || glm::dot(dir, dir) > 1.0f);
    dir = glm::normalize(dir);
    for (int k = 0; k < count - 1; ++k) {
        // With 5 points the swings are scaled by 1, 0.75, 0.5 and 0.25. The points are fixed when
        // the tween is made, so each loop repeats the same path.
        const float fade = fadeOut ? static_cast<float>(count - 1 - k) / static_cast<float>(count - 1) : 1.0f;
        // Strength multiplies per axis, so an axis of strength 0 never moves.
        points[static_cast<size_t>(k)] = dir * strength * fade;
        dir = NextShakeDirection(dir, randomness, random_);
    }
    points.back() = glm::vec3(0.0f);  // ends where it began
    return h;
}

TweenHandle TweenRunner::Float(std::function<float()> get, std::function<void(float)> set, float to,
                               double duration, GameObject* target) {
    // The transform stands in for the object, so the tween ends without its callback once that is
    // destroyed. Without a target it runs until it ends or is killed.
    auto h = Make(Kind::Number, target ? target->transform() : nullptr, duration);
    hot_[h.index_].to.x = to;
    cold_[h.index_].get = std::move(get);
    cold_[h.index_].set = std::move(set);
    return h;
}

TweenHandle TweenRunner::Sequence() {
    // The length starts at 0 and grows with each Append, Insert and AppendInterval.
    auto h = Make(Kind::Sequence, nullptr, 0.0);
    hot_[h.index_].ease = Ease::Linear;
    return h;
}

// --- kills ---------------------------------------------------------------

int TweenRunner::Kill(const GameObject* target, bool complete) {
    if (!target) return 0;
    int count = 0;
    const size_t n = live_.size();  // not what completion callbacks make now
    for (size_t k = 0; k < n; ++k) {
        const uint32_t i = live_[k];
        // Parts are passed over: they end with their sequence or through their own handle. The
        // alive test also skips tweens that an earlier completion callback in this loop has ended.
        if (!hot_[i].alive || slot_[i].parent != kNone || slot_[i].owner != target) continue;
        ++count;
        HandleOf(i).Kill(complete);
    }
    return count;
}

int TweenRunner::Kill(const Component* target, bool complete) {
    // Tweens are matched by game object, so this also ends those on the object's other components.
    return target ? Kill(target->gameObject(), complete) : 0;
}

void TweenRunner::KillAll(bool complete) {
    const size_t n = live_.size();
    for (size_t k = 0; k < n; ++k) {
        const uint32_t i = live_[k];
        if (hot_[i].alive && slot_[i].parent == kNone) HandleOf(i).Kill(complete);
    }
}

int TweenRunner::CountOf(const GameObject* target) const {
    int count = 0;
    for (uint32_t i : live_)
        if (hot_[i].alive && slot_[i].parent == kNone && slot_[i].owner == target) ++count;
    return count;
}

// --- handles -----------------------------------------------------------

TweenRunner* TweenHandle::Live() const {
    auto r = runner_.lock();
    if (!r || r->Resolve(*this) == TweenRunner::kNone) return nullptr;
    return r.get();
}

bool TweenHandle::IsActive() const { return Live() != nullptr; }

bool TweenHandle::IsPlaying() const {
    auto* r = Live();
    if (!r) return false;
    // A part is held by any paused sequence above it, so the whole chain of parents is checked.
    for (uint32_t i = index_; i != TweenRunner::kNone; i = r->slot_[i].parent)
        if (r->hot_[i].paused) return false;
    return true;
}

void TweenHandle::Kill(bool complete) {
    auto* r = Live();
    if (!r) return;
    const uint32_t i = index_;
    // A part cannot complete on its own, since its sequence holds the time; it is simply ended,
    // without its callback.
    if (complete && r->slot_[i].parent == TweenRunner::kNone) {
        auto& h = r->hot_[i];
        auto& sl = r->slot_[i];
        // An endless tween in its fourth round, loopIndex 3, with a duration of 2 ends at 8.
        // Setting loops to 4 below makes Goto see that time as the end and stop there.
        const double end = sl.loops < 0 ? (sl.loopIndex + 1) * h.duration : r->FullDuration(i);
        // An endless loop ends its current round.
        if (sl.loops < 0) sl.loops = sl.loopIndex + 1;
        const auto st = r->Goto(i, end);
        if (r->Resolve(*this) == TweenRunner::kNone) return;  // its parts' callbacks ended it
        // If the target is gone, the end value was never written, so the callback does not run.
        r->Finish(i, st != TweenRunner::Status::Gone);
        return;
    }
    r->Finish(i, false);
}

void TweenHandle::Pause() {
    if (auto* r = Live()) r->hot_[index_].paused = true;
}

void TweenHandle::Play() {
    if (auto* r = Live()) r->hot_[index_].paused = false;
}

void TweenHandle::Restart() {
    auto* r = Live();
    if (!r || r->slot_[index_].parent != TweenRunner::kNone) return;  // a part follows its sequence
    // Start values go back first, while the tween still counts as started. The slot is looked up
    // afterwards, as a setter may have moved the storage.
    r->Rewind(index_);
    auto& h = r->hot_[index_];
    h.elapsed = 0.0;
    r->slot_[index_].loopIndex = 0;
    h.paused = false;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
    if (auto* r = Live()) r->cold_[index_].onComplete = std::move(fn);
    return *this;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (auto* r = Live()) r->hot_[index_].ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetLoops(int loops) {
    auto* r = Live();
    if (!r) return *this;
    auto& sl = r->slot_[index_];
    if (sl.parent != TweenRunner::kNone) return *this;  // a part's length is fixed in its sequence
    // Any negative count becomes -1 and 0 becomes 1, so the playback code meets only -1 or a count
    // of at least 1.
    sl.loops = loops < 0 ? -1 : std::max(1, loops);
    return *this;
}

TweenHandle& TweenHandle::SetUnscaled(bool unscaled) {
    if (auto* r = Live()) r->hot_[index_].unscaled = unscaled;
    return *this;
}

bool TweenHandle::Append(const TweenHandle& tween) {
    auto* r = Live();
    if (!r || r->hot_[index_].kind != TweenRunner::Kind::Sequence) return false;
    const uint32_t part = r->Resolve(tween);
    // Resolve compares only index and generation, which a handle from another runner could match
    // by chance, so the runner itself is compared too.
    if (part == TweenRunner::kNone || tween.runner_.lock().get() != r) return false;
    // The current duration is the end of the latest part plus any intervals after it, so the new
    // part starts there.
    return r->Adopt(index_, part, r->hot_[index_].duration);
}

bool TweenHandle::Insert(double atTime, const TweenHandle& tween) {
    auto* r = Live();
    if (!r || r->hot_[index_].kind != TweenRunner::Kind::Sequence) return false;
    const uint32_t part = r->Resolve(tween);
    if (part == TweenRunner::kNone || tween.runner_.lock().get() != r) return false;
    // Before the start means at the start.
    const double at = std::isfinite(atTime) ? std::max(0.0, atTime) : 0.0;
    return r->Adopt(index_, part, at);
}

void TweenHandle::AppendInterval(double seconds) {
    auto* r = Live();
    if (!r || r->hot_[index_].kind != TweenRunner::Kind::Sequence) return;
    // An interval is no part, just added length: after a 2-second part and an interval of 1, the
    // next Append starts at 3.
    if (std::isfinite(seconds) && seconds > 0) r->hot_[index_].duration += seconds;
}

double TweenHandle::Duration(bool includeLoops) const {
    auto* r = Live();
    if (!r) return 0.0;
    const auto& h = r->hot_[index_];
    return includeLoops ? r->FullDuration(index_) : h.duration;
}

double TweenHandle::Elapsed() const {
    auto* r = Live();
    return r ? r->hot_[index_].elapsed : 0.0;
}

bool TweenHandle::operator==(const TweenHandle& o) const {
    return runner_.lock() == o.runner_.lock() && index_ == o.index_ && generation_ == o.generation_;
}

}  // namespace engine
