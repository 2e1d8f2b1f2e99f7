#pragma once
// Animation clips: curves of properties of an object and its children (by
// path), with named events, for the animation component. velto-pack builds
// them from a JSON source (".anim") and stores them compiled (CBOR):
//
//   {"length": 1.2,                       optional: default the last key or event
//    "wrapMode": "Once",                  Default, Once, Loop, PingPong, ClampForever
//    "curves": [{"path": "Arm",           "" the animated object itself
//                "property": "position",  see below
//                "keys": [{"time": 0, "value": [0, 0, 0]},
//                         {"time": 1, "value": [0, 5, 0]}]}],
//    "events": [{"time": 0.5, "function": "OnHit", "parameter": "door"}]}   parameter optional
//
// Properties and their values (linear between keys, held before the first
// and after the last):
//   position [x,y,z] local   rotation [x,y,z] local Euler degrees   scale [x,y,z]
//   anchoredPosition [x,y]   sizeDelta [x,y]   (user-interface elements)
//   color [r,g,b,a] 0..1 of the object's graphic   alpha a 0..1 of its canvas group
// Keys go in order of time. An event calls the method registered under
// that name on the animated object's components.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/bundle/Asset.h"

namespace engine {

// What happens at a clip's end; the numbers are what scripts pass.
enum class WrapMode : int32_t { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };
bool IsWrapMode(int32_t value);

enum class AnimProperty : uint8_t { Position, Rotation, Scale, AnchoredPosition, SizeDelta, Color, Alpha };
// Numbers of a property's value (3, 3, 3, 2, 2, 4, 1).
int AnimPropertyWidth(AnimProperty p);

struct AnimKey {
    float time = 0;
    glm::vec4 value{0.0f};
};

struct AnimCurve {
    std::string path;
    AnimProperty property = AnimProperty::Position;
    std::vector<AnimKey> keys;
    glm::vec4 Evaluate(float time) const;
};

struct AnimEvent {
    float time = 0;
    std::string function;
    std::string parameter;  // passed to the method; "" for none
};

// Bounds on what a clip may hold (outside bytes).
constexpr size_t kMaxAnimCurves = 4096;
constexpr size_t kMaxAnimKeys = 100000;
constexpr size_t kMaxAnimEvents = 4096;

struct AnimationClipData {
    float length = 0;
    WrapMode wrapMode = WrapMode::Default;
    std::vector<AnimCurve> curves;
    std::vector<AnimEvent> events;  // in order of time
};

bool ParseAnimationClip(const nlohmann::json& json, AnimationClipData& out, std::string* error = nullptr);
nlohmann::json AnimationClipToJson(const AnimationClipData& clip);
bool CompileAnimationClip(std::string_view jsonText, std::string& compiled, std::string* error = nullptr);
bool LoadCompiledAnimationClip(std::string_view compiled, AnimationClipData& out, std::string* error = nullptr);

class AnimationClip : public Asset {
public:
    AnimationClip(std::string name, AnimationClipData data)
        : Asset(std::move(name), AssetKind::AnimationClip), data_(std::move(data)) {}
    const AnimationClipData& data() const { return data_; }
    float length() const { return data_.length; }
    WrapMode wrapMode() const { return data_.wrapMode; }
    static bool Accepts(AssetKind k) { return k == AssetKind::AnimationClip; }

protected:
    void Release() override { data_ = AnimationClipData{}; }

private:
    AnimationClipData data_;
};

}  // namespace engine
