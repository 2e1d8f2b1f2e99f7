#pragma once
// Every live tween of one engine, advanced in one pass a frame (after the
// frame tasks, before LateUpdate).
//
// The rules, once:
// - A tween takes its start value when it first runs (a part of a sequence:
//   when the sequence reaches it), so chained parts start where the one
//   before ended.
// - A tween made during a frame starts in that frame's pass without moving;
//   its time runs from the next frame on. A tween of zero length completes
//   in its first pass, whatever the clock does.
// - Game-time tweens move by the frame's scaled delta, unscaled ones by the
//   real delta, both read from the engine clock.
// - A tween whose target is destroyed ends silently: no final value, no
//   callback. It holds its target's memory until then, so telling costs
//   one flag. A killed tween never runs its callback unless asked to
//   complete.
// - Kill by target reaches the tweens that run on their own, not the parts
//   of a sequence (kill the sequence through its handle).
// - Slots are index plus generation and are reused only after the pass;
//   a running tween allocates nothing per frame (typed text writes the
//   component's text when the shown part changes).
// - Callbacks run inside the pass and may make, kill or chain tweens; what
//   they make waits for the next pass.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/tween/Ease.h"
#include "engine/tween/TweenHandle.h"
#include "engine/tween/TypedText.h"

namespace engine {

class CanvasGroup;
class Component;
class Engine;
class GameObject;
class RectTransform;
class Scrollbar;
class Text;
class Transform;
class World;

// How a rotation tween turns; the numbers are what scripts pass.
enum class RotateMode : int32_t {
    Fast = 0,           // the shortest way to the end rotation (never more than 180 degrees)
    FastBeyond360 = 1,  // each Euler angle from its start value to its end value, whole turns included
    WorldAxisAdd = 2,   // adds the angles about the world axes to the start rotation
    LocalAxisAdd = 3,   // adds the angles about the object's own axes to the start rotation
};
bool IsRotateMode(int32_t value);

// Bits of the axes a move or anchored-position tween writes.
enum TweenAxis : uint8_t { kAxisX = 1, kAxisY = 2, kAxisZ = 4, kAxesXY = 3, kAxesXYZ = 7 };

class TweenRunner : public std::enable_shared_from_this<TweenRunner> {
public:
    // Runs in the engine's frame (made through Engine::Service).
    explicit TweenRunner(Engine& engine);
    // Runs when the owner calls Pass (benchmarks, tools); make it with
    // std::make_shared, since handles hold it weakly. Given the world of
    // the targets, a pass skips looking at them while nothing was destroyed.
    explicit TweenRunner(World* world = nullptr);
    ~TweenRunner();
    TweenRunner(const TweenRunner&) = delete;
    TweenRunner& operator=(const TweenRunner&) = delete;

    // The runner of the current engine.
    static TweenRunner& Current();

    // One pass over the live tweens.
    void Pass(double deltaTime, double unscaledDeltaTime);

    // --- making tweens (each starts playing; the target must be set) ---
    TweenHandle Move(Transform* t, glm::vec3 to, double duration, uint8_t axes = kAxesXYZ);
    TweenHandle LocalMove(Transform* t, glm::vec3 to, double duration, uint8_t axes = kAxesXYZ);
    TweenHandle Rotate(Transform* t, glm::vec3 eulerDegrees, double duration, RotateMode mode = RotateMode::Fast);
    TweenHandle LocalRotate(Transform* t, glm::vec3 eulerDegrees, double duration,
                            RotateMode mode = RotateMode::Fast);
    TweenHandle Scale(Transform* t, glm::vec3 to, double duration);
    TweenHandle AnchorPos(RectTransform* t, glm::vec2 to, double duration, bool snapping = false,
                          uint8_t axes = kAxesXY);
    TweenHandle Fade(CanvasGroup* group, float to, double duration);
    TweenHandle ScrollbarValue(Scrollbar* bar, float to, double duration);
    // Types text into the component from empty; rich-text tags stay whole.
    TweenHandle TypeText(Text* text, std::string value, double duration, bool richText = true);
    // Shakes the local position about where it starts and comes back to
    // it: strength per axis, vibrato shakes a second, each direction within
    // randomness degrees (0..180) of the reverse of the last, fading out.
    TweenHandle Shake(Transform* t, double duration, glm::vec3 strength, int vibrato = 10, float randomness = 90,
                      bool snapping = false, bool fadeOut = true);
    // A number read and written through functions; with a target, the
    // tween ends silently once that object is destroyed.
    TweenHandle Float(std::function<float()> get, std::function<void(float)> set, float to, double duration,
                      GameObject* target = nullptr);
    // An empty sequence: parts come through Append and Insert.
    TweenHandle Sequence();

    // Kills the tweens that run on their own with this target object (or
    // the target component's object); answers how many.
    int Kill(const GameObject* target, bool complete = false);
    int Kill(const Component* target, bool complete = false);
    void KillAll(bool complete = false);
    // Tweens of this object that run on their own and are active.
    int CountOf(const GameObject* target) const;
    // Active tweens, parts of sequences included.
    size_t ActiveCount() const { return active_; }

    // The source shakes draw from. Seeded the same every run, so runs repeat
    // exactly; Seed picks another run.
    void Seed(uint32_t seed) { random_.seed(seed); }
    static constexpr uint32_t kDefaultSeed = 20240917u;

private:
    friend class TweenHandle;
    enum class Kind : uint8_t {
        Position, LocalPosition, Rotation, LocalRotation, LocalScale, Anchored, Alpha, ScrollValue, Number, Text,
        Shake, Sequence
    };
    enum class Status : uint8_t { Running, Completed, Gone };
    enum class PartState : uint8_t { Waiting, Running, Done };
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    static constexpr uint64_t kNoFrame = std::numeric_limits<uint64_t>::max();

    // What every pass reads, one cache line per tween: the running ones
    // stream through 64 bytes each and nothing else.
    struct alignas(64) Hot {
        double elapsed = 0.0;
        double duration = 0.0;
        Component* target = nullptr;
        glm::vec3 from{0.0f}, to{0.0f};  // a rotation's quaternion keeps its w in Slot
        Ease ease = kDefaultEase;
        // The pass reads these eight bytes as one word (StateWord), so they
        // stay together and in this order.
        Kind kind = Kind::Number;
        uint8_t axes = kAxesXYZ;
        bool alive = false;
        bool paused = false;
        bool started = false;
        bool gone = false;    // its target was seen destroyed
        bool nested = false;  // a part of a sequence
        bool unscaled = false;
        bool hasTarget = false;
    };
    static_assert(sizeof(Hot) == 64, "a tween's hot part is one cache line");
    static_assert(offsetof(Hot, hasTarget) == offsetof(Hot, kind) + 8, "the state word is eight bytes");
    // The bytes of kind .. unscaled, compared at once against the states the
    // pass's short path takes.
    static uint64_t StateWord(const Hot& h) {
        uint64_t w;
        std::memcpy(&w, reinterpret_cast<const unsigned char*>(&h) + offsetof(Hot, kind), sizeof w);
        return w;
    }
    // Read on the slower paths (loops, sequences, rotations, handles).
    struct Slot {
        RotateMode mode = RotateMode::Fast;
        bool snapping = false;
        bool inLive = false;
        float fromW = 1.0f, toW = 1.0f;
        uint32_t generation = 1;
        int32_t loops = 1;
        int32_t loopIndex = 0;
        uint32_t parent = kNone;
        uint64_t born = kNoFrame;
        const GameObject* owner = nullptr;
    };
    struct Part {
        uint32_t index;
        uint32_t generation;
        double start;
        PartState state;
    };
    // What only some kinds, events and set-up read.
    struct Cold {
        // Keeps the target's memory while the tween holds it, so a pass
        // reads its destroyed flag and nothing else to know it is gone.
        std::shared_ptr<Component> keep;
        std::function<void()> onComplete;
        std::function<float()> get;
        std::function<void(float)> set;
        TypedText typed;
        std::string shown;
        int shownGlyphs = -1;
        std::vector<glm::vec3> shake;
        std::vector<Part> parts;
    };

    TweenHandle Make(Kind kind, Component* target, double duration);
    TweenHandle HandleOf(uint32_t index) const;
    uint32_t Resolve(const TweenHandle& h) const;
    bool TargetGone(Hot& h) const;
    bool TargetsTrusted() const;
    // Moves a tween to total time t (every round); callbacks of its parts
    // may run.
    Status Goto(uint32_t i, double t);
    Status Render(uint32_t i, double local);
    void Rewind(uint32_t i);
    bool Begin(uint32_t i);
    bool Adopt(uint32_t seq, uint32_t part, double at);
    double FullDuration(uint32_t i) const;
    void Finish(uint32_t i, bool runCallback);
    void Release(uint32_t i);
    void RunCallback(uint32_t i, bool keep);
    uint64_t Frame() const;
    void Compact();

    Engine* engine_ = nullptr;
    World* world_ = nullptr;
    // The world's destruction count when every live target was last seen
    // alive; while it stands, a pass does not look at the targets.
    static constexpr uint64_t kUnchecked = std::numeric_limits<uint64_t>::max();
    uint64_t checkedAt_ = kUnchecked;
    bool targetsTrusted_ = false;  // in a pass: targets need no look while checkedAt_ holds
    int hook_ = 0;
    std::vector<Hot> hot_;
    std::vector<Slot> slot_;  // beside hot_, index for index
    // A deque: a callback may make tweens while it runs from its slot here.
    std::deque<Cold> cold_;
    std::vector<uint32_t> live_;         // tweens that run on their own, in the order made
    std::vector<uint32_t> free_;         // slots ready for reuse
    std::vector<uint32_t> freeLater_;    // slots released during a pass
    size_t active_ = 0;
    bool inPass_ = false;
    bool liveChanged_ = false;  // something in live_ ended or joined a sequence
    std::mt19937 random_{kDefaultSeed};
};

}  // namespace engine
