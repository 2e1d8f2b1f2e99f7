/*
 * Plays keyframe clips on a game object and its descendants by writing curve values straight into
 * transforms, graphics and canvas groups. Each named clip becomes a state holding its own time,
 * speed, wrap mode and enabled flag, and the list of states is filled lazily from the serialized
 * clips on first use. Every update moves each enabled state forward, fires the events its time
 * step crossed, then applies the pose for the new time. States are not blended: where two drive
 * the same property, the later one in the list wins.
 */
#include "engine/animation/Animation.h"

#include <algorithm>
#include <cmath>

#include "engine/bundle/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// The state's own mode wins, then the clip's, then Once, so the result is never Default.
WrapMode AnimationState::EffectiveWrap() const {
    if (wrapMode != WrapMode::Default) return wrapMode;
    if (clip_ && clip_->wrapMode() != WrapMode::Default) return clip_->wrapMode();
    return WrapMode::Once;
}

void Animation::AddInitialClips() {
    if (initialAdded_) return;
    // Set before the loop because GetState and AddClip both lead back here; setting it afterwards
    // would recurse without end.
    initialAdded_ = true;
    for (const auto& c : clips)
        if (c && !GetState(c->name())) AddClip(c, c->name());
    if (clip && !GetState(clip->name())) AddClip(clip, clip->name());
}

// Adding under a name already in use swaps the clip inside the existing state, so pointers to that
// state, its speed and its enabled flag survive. The GetState call also brings in the serialized
// clips first, so a clip added by code replaces a serialized one of the same name.
bool Animation::AddClip(std::shared_ptr<AnimationClip> c, const std::string& name) {
    if (!c || c->IsDestroyed() || name.empty()) return false;
    if (auto* s = GetState(name)) {
        s->clip_ = std::move(c);
        // Keeps the time inside a shorter replacement: 1.5 s into a 2 s clip becomes 1 s when the
        // new clip lasts 1 s.
        s->time = std::min(s->time, s->length());
        return true;
    }
    auto s = std::make_unique<AnimationState>();
    s->name_ = name;
    s->clip_ = std::move(c);
    // Copied only when the state is created; changing the component's mode later leaves existing
    // states as they are.
    if (wrapMode != WrapMode::Default) s->wrapMode = wrapMode;
    states_.push_back(std::move(s));
    return true;
}

// Destroys the state, so pointers to it obtained from GetState or states() dangle afterwards.
void Animation::RemoveClip(const std::string& name) {
    states_.erase(std::remove_if(states_.begin(), states_.end(), [&](const auto& s) { return s->name_ == name; }),
                  states_.end());
}

AnimationState* Animation::GetState(const std::string& name) {
    AddInitialClips();
    for (auto& s : states_)
        if (s->name_ == name) return s.get();
    return nullptr;
}

bool Animation::Play(const std::string& name) {
    AnimationState* s = GetState(name);
    if (!s) {
        LogWarning("animation on " + (gameObject() ? gameObject()->Path() : std::string("?")) + ": no state \"" +
                   name + "\"");
        return false;
    }
    // A state that is already playing keeps its time; calling Play again only reapplies its
    // current pose.
    if (!s->enabled) {
        s->enabled = true;
        s->time = std::clamp(s->time, 0.0f, s->length());
        // Reverse playback from time 0 would finish at once, so it begins at the clip's end
        // instead.
        if (s->speed < 0 && s->time == 0) s->time = s->length();
        s->fromStart_ = true;
    }
    Apply(*s, s->time);
    return true;
}

bool Animation::Play() {
    AddInitialClips();
    if (!clip) return false;
    return Play(clip->name());
}

// Rewinds without applying a pose, so the animated objects stay as they were last posed.
void Animation::Stop(const std::string& name) {
    if (auto* s = GetState(name)) {
        s->enabled = false;
        s->time = 0;
    }
}

void Animation::Stop() {
    for (auto& s : states_) {
        s->enabled = false;
        s->time = 0;
    }
}

bool Animation::IsPlaying(const std::string& name) const {
    for (auto& s : states_)
        if (s->name_ == name) return s->enabled;
    return false;
}

bool Animation::isPlaying() const {
    for (auto& s : states_)
        if (s->enabled) return true;
    return false;
}

std::vector<AnimationState*> Animation::states() {
    AddInitialClips();
    std::vector<AnimationState*> out;
    out.reserve(states_.size());
    for (auto& s : states_) out.push_back(s.get());
    return out;
}

// Poses the objects at a given time without firing events or touching the state's own time and
// enabled flag. NaN or infinity samples time 0.
bool Animation::SampleState(const std::string& name, float time) {
    AnimationState* s = GetState(name);
    if (!s) return false;
    Apply(*s, std::isfinite(time) ? std::clamp(time, 0.0f, s->length()) : 0.0f);
    return true;
}

void Animation::Sample() {
    for (auto& s : states_)
        if (s->enabled) Apply(*s, s->time);
}

void Animation::Start() {
    AddInitialClips();
    if (playAutomatically && clip) Play();
}

void Animation::Update() {
    const float dt = static_cast<float>(Time().deltaTime);
    // By index: an event may add clips (states are held by pointer, so
    // they stay put).
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i]->enabled) Advance(*states_[i], dt);
}

void Animation::Advance(AnimationState& s, float dt) {
    const float length = s.length();
    const float before = s.time;
    const bool fromStart = s.fromStart_;
    // Cleared as it is read, so an event lying exactly on the start time is included only in the
    // first step after Play.
    s.fromStart_ = false;
    float t = before + dt * s.speed;
    const WrapMode wrap = s.EffectiveWrap();
    // Handled apart because a zero length would make the Loop case subtract zero forever and give
    // PingPong a zero period for fmod.
    if (length <= 0) {
        FireEvents(s, 0, 0, true);
        Apply(s, 0);
        if (wrap != WrapMode::ClampForever && wrap != WrapMode::Loop && wrap != WrapMode::PingPong) s.enabled = false;
        return;
    }
    const bool forward = s.speed >= 0;
    switch (wrap) {
        case WrapMode::Loop: {
            // Events over every round crossed.
            if (forward) {
                float from = before;
                bool include = fromStart;
                // With length 1, moving from 0.9 to 2.2 fires the events in (0.9, 1], then [0, 1],
                // then [0, 0.2], and leaves the time at 0.2. After a wrap the start is included,
                // so events at time 0 fire on every new round.
                while (t > length) {
                    FireEvents(s, from, length, include);
                    t -= length;
                    from = 0;
                    include = true;
                }
                FireEvents(s, from, t, include);
            } else {
                FireEvents(s, std::max(t, 0.0f), before, false);
                while (t < 0) t += length;
            }
            s.time = t;
            Apply(s, t);
            break;
        }
        case WrapMode::PingPong: {
            // The stored time stays unfolded, since it also carries the direction; only the
            // sampled time is folded. With length 2, time 3 samples 4 - 3 = 1 on the way back, and
            // time 5 samples 1 on the way out again.
            s.time = t;
            const float period = 2 * length;
            float local = std::fmod(std::fabs(t), period);
            if (local > length) local = period - local;
            Apply(s, local);
            break;
        }
        case WrapMode::ClampForever: {
            const float c = std::clamp(t, 0.0f, length);
            if (forward) FireEvents(s, before, c, fromStart);
            else FireEvents(s, c, before, false);
            // The state stays enabled and holds the end pose. Later forward steps run from length
            // to length with the start excluded, so the end's events do not repeat.
            s.time = c;
            Apply(s, c);
            break;
        }
        case WrapMode::Default:
        case WrapMode::Once: {
            const float c = std::clamp(t, 0.0f, length);
            if (forward) FireEvents(s, before, c, fromStart);
            else FireEvents(s, c, before, false);
            Apply(s, c);
            // At its end it stops, keeping its last pose.
            if ((forward && t >= length) || (!forward && t <= 0)) {
                s.enabled = false;
                // Rewound so that the next Play starts over rather than from the finished end.
                s.time = 0;
            } else {
                s.time = c;
            }
            break;
        }
    }
}

// Covers the span (from, to], or [from, to] with includeFrom. Leaving out the start keeps an event
// on the border of two forward steps from firing twice.
void Animation::FireEvents(const AnimationState& s, float from, float to, bool includeFrom) {
    if (!s.clip_) return;
    // A copy of the names: an event may replace this state's clip.
    const auto clipHold = s.clip_;
    for (const auto& e : clipHold->data().events) {
        // Relies on the clip's events being sorted by ascending time.
        if (e.time > to) break;
        if (e.time < from || (e.time == from && !includeFrom)) continue;
        // Checked again for each event, because the handler of the previous one may have destroyed
        // the object.
        GameObject* obj = gameObject();
        if (!obj || obj->IsDestroyed()) return;
        const MethodArg arg = e.parameter.empty() ? MethodArg() : MethodArg(e.parameter);
        bool heard = false;
        // Climbs from the object through its parents and stops at the first one that accepts the
        // message.
        for (GameObject* at = obj; at && !heard; at = at->parent()) heard = at->SendMessage(e.function, arg);
        if (!heard)
            LogWarning("animation event \"" + e.function + "\" of " + s.name_ + " on " + obj->Path() +
                       " has no receiver");
    }
}

void Animation::Apply(const AnimationState& s, float at) {
    if (!s.clip_ || !transform()) return;
    for (const auto& curve : s.clip_->data().curves) {
        // An empty path means this component's own transform. Targets are looked up on every call,
        // so objects may come and go during playback; a curve whose target is not found is skipped
        // and the rest still apply.
        Transform* t = curve.path.empty() ? transform() : transform()->Find(curve.path);
        if (!t) continue;
        const glm::vec4 v = curve.Evaluate(at);
        switch (curve.property) {
            case AnimProperty::Position: t->localPosition = glm::vec3(v); break;
            case AnimProperty::Rotation: t->SetLocalEulerAngles(glm::vec3(v)); break;
            case AnimProperty::Scale: t->localScale = glm::vec3(v); break;
            case AnimProperty::AnchoredPosition:
                if (auto* rt = dynamic_cast<RectTransform*>(t)) rt->SetAnchoredPosition(glm::vec2(v));
                break;
            case AnimProperty::SizeDelta:
                if (auto* rt = dynamic_cast<RectTransform*>(t)) rt->SetSizeDelta(glm::vec2(v));
                break;
            case AnimProperty::Color:
                if (auto* g = t->gameObject()->GetComponent<Graphic>()) g->SetColor(Color(v.x, v.y, v.z, v.w));
                break;
            case AnimProperty::Alpha:
                if (auto* group = t->gameObject()->GetComponent<CanvasGroup>()) group->alpha = v.x;
                break;
        }
    }
}

void RegisterAnimationComponentType() {
    ComponentRegistry::Shared()
        .Register<Animation>("Animation")
        .Reference("clip", &Animation::clip)
        .Reference("clips", &Animation::clips)
        .Field("playAutomatically", &Animation::playAutomatically)
        .Field(
            "wrapMode", [](const Animation& a) { return nlohmann::json(static_cast<int>(a.wrapMode)); },
            [](Animation& a, const nlohmann::json& j) {
                // Rejects non-integers and values outside the enum before the cast, leaving the
                // current mode unchanged.
                if (!j.is_number_integer() || !IsWrapMode(j.get<int>())) return false;
                a.wrapMode = static_cast<WrapMode>(j.get<int>());
                return true;
            });
}

}  // namespace engine
