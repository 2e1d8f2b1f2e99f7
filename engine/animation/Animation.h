#pragma once
// The legacy animation component: named states, each playing one clip on
// this object and its children, with its own time, speed and wrap mode.
// Playing a state leaves the others playing; where two states animate the
// same property, the one added later wins. Events call the method
// registered under their name on this object's components, with the
// event's parameter; when none of them has it, the nearest object above
// that has it gets the call (a panel's bridge hears its children's clips).
#include <memory>
#include <string>
#include <vector>

#include "engine/bundle/AnimationClip.h"
#include "engine/core/Component.h"

namespace engine {

class AnimationState {
public:
    const std::string& name() const { return name_; }
    const std::shared_ptr<AnimationClip>& clip() const { return clip_; }
    float time = 0;            // seconds into the clip
    float speed = 1;           // negative plays backwards
    WrapMode wrapMode = WrapMode::Default;  // Default: the clip's own
    bool enabled = false;      // playing
    float length() const { return clip_ ? clip_->length() : 0.0f; }
    float normalizedTime() const { return length() > 0 ? time / length() : 0.0f; }
    void SetNormalizedTime(float t) { time = t * length(); }
    WrapMode EffectiveWrap() const;

private:
    friend class Animation;
    std::string name_;
    std::shared_ptr<AnimationClip> clip_;
    bool fromStart_ = false;  // events at the start time fire on the first step
};

class Animation : public Component {
public:
    // The clip played automatically on the first frame, added as a state
    // under its asset name.
    std::shared_ptr<AnimationClip> clip;
    // Further clips added as states under their asset names.
    std::vector<std::shared_ptr<AnimationClip>> clips;
    bool playAutomatically = true;
    WrapMode wrapMode = WrapMode::Default;  // for states that leave it at Default

    // Adds (or replaces) the state `name` for the clip. A none clip is not
    // added; answers whether it was.
    bool AddClip(std::shared_ptr<AnimationClip> clip, const std::string& name);
    void RemoveClip(const std::string& name);
    int GetClipCount() const { return static_cast<int>(states_.size()); }
    AnimationState* GetState(const std::string& name);
    AnimationState* operator[](const std::string& name) { return GetState(name); }
    // Every state, in the order they were added.
    std::vector<AnimationState*> states();

    // Starts the state (or keeps it going when it already plays) and shows
    // its pose at once; false when there is none. A stopped state starts
    // from the time it was given, from its end when it plays backward from 0.
    bool Play(const std::string& name);
    // The default clip.
    bool Play();
    void Stop(const std::string& name);
    void Stop();
    bool IsPlaying(const std::string& name) const;
    bool isPlaying() const;
    // Applies every playing state at its current time, now.
    void Sample();
    // Poses the object at `time` of the state's clip (clamped to the clip)
    // without playing it or moving the state; false when there is none.
    bool SampleState(const std::string& name, float time);

    void Start() override;
    void Update() override;

private:
    void AddInitialClips();
    void Advance(AnimationState& s, float dt);
    void Apply(const AnimationState& s, float at);
    void FireEvents(const AnimationState& s, float from, float to, bool includeFrom);
    std::vector<std::unique_ptr<AnimationState>> states_;
    bool initialAdded_ = false;
};

// Registers "Animation" for templates (clip, clips, playAutomatically,
// wrapMode).
void RegisterAnimationComponentType();

}  // namespace engine
