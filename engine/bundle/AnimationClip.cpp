/*
 * Turns animation clips from JSON into checked data and back, and samples their curves.
 * ParseAnimationClip is the one gate for clip data: both compiling from text and loading compiled
 * bytes are given it, so they share its rules. AnimationClipToJson writes the form that the parser
 * accepts. The two name tables serve both directions, and AnimCurve::Evaluate relies on the key
 * order that the parser enforces.
 */
#include "engine/bundle/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include "engine/bundle/JsonLimits.h"

namespace engine {
namespace {

using Json = nlohmann::json;

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

struct PropertyName {
    const char* name;
    AnimProperty property;
};
// Parsing searches this table by name and writing searches it by property, so a property needs an
// entry here, and a width in AnimPropertyWidth, to survive the round trip.
constexpr PropertyName kProperties[] = {
    {"position", AnimProperty::Position},   {"rotation", AnimProperty::Rotation},
    {"scale", AnimProperty::Scale},         {"anchoredPosition", AnimProperty::AnchoredPosition},
    {"sizeDelta", AnimProperty::SizeDelta}, {"color", AnimProperty::Color},
    {"alpha", AnimProperty::Alpha},
};

struct WrapName {
    const char* name;
    WrapMode mode;
};
constexpr WrapName kWraps[] = {{"Default", WrapMode::Default},
                               {"Once", WrapMode::Once},
                               {"Loop", WrapMode::Loop},
                               {"PingPong", WrapMode::PingPong},
                               {"ClampForever", WrapMode::ClampForever}};

// Accepts 0 to 1000000 seconds. The range is checked as a double, before narrowing, and out is
// left alone on failure.
bool Time(const Json& j, float& out) {
    if (!j.is_number()) return false;
    const double t = j.get<double>();
    if (!std::isfinite(t) || t < 0 || t > 1e6) return false;
    out = static_cast<float>(t);
    return true;
}

// Reads exactly width numbers into the first components of out and leaves the rest at 0. A
// property of width 1 may be a bare number or a list of one: 0.5 and [0.5] give the same value.
bool Value(const Json& j, int width, glm::vec4& out) {
    if (width == 1 && j.is_number()) {
        out = glm::vec4(j.get<float>(), 0, 0, 0);
        return std::isfinite(out.x);
    }
    if (!j.is_array() || static_cast<int>(j.size()) != width) return false;
    out = glm::vec4(0.0f);
    for (int i = 0; i < width; ++i) {
        if (!j[static_cast<size_t>(i)].is_number()) return false;
        out[i] = j[static_cast<size_t>(i)].get<float>();
        // Checked after narrowing to float, since a number can be finite as a double and too large
        // for a float.
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}

}  // namespace

// These are the numbers of the WrapMode enumerators; a mode added there must be added here as well
// as to kWraps.
bool IsWrapMode(int32_t v) { return v == 0 || v == 1 || v == 2 || v == 4 || v == 8; }

int AnimPropertyWidth(AnimProperty p) {
    switch (p) {
        case AnimProperty::Position:
        case AnimProperty::Rotation:
        case AnimProperty::Scale: return 3;
        case AnimProperty::AnchoredPosition:
        case AnimProperty::SizeDelta: return 2;
        case AnimProperty::Color: return 4;
        case AnimProperty::Alpha: return 1;
    }
    return 1;
}

// Finds the two keys around the time by binary search and blends them linearly. With keys of value
// 0 at time 0 and 5 at time 1, time 0.25 gives 0 + (5 - 0) * 0.25 = 1.25. No keys give all zeros.
// The keys must be in order of time.
glm::vec4 AnimCurve::Evaluate(float time) const {
    if (keys.empty()) return glm::vec4(0.0f);
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // The two returns above leave a time strictly between the first and last keys, so hi is
    // neither begin nor end and hi - 1 is valid. Where several inner keys share the asked time, lo
    // is the last of them, which makes such keys a jump in value.
    auto hi = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const AnimKey& k) { return t < k.time; });
    auto lo = hi - 1;
    const float span = hi->time - lo->time;
    const float f = span > 0 ? (time - lo->time) / span : 1.0f;
    return lo->value + (hi->value - lo->value) * f;
}

// Reads into a local clip and moves it to out only at the end, so a failure leaves out as it was.
// The top-level keys may come in any order: whatever depends on several of them waits until the
// loop is over.
bool ParseAnimationClip(const Json& j, AnimationClipData& out, std::string* error) {
    if (!j.is_object()) return Fail(error, "an animation clip is a JSON object");
    AnimationClipData clip;
    bool haveLength = false;
    // Counts keys over all curves together, so kMaxAnimKeys bounds the whole clip and not one
    // curve.
    size_t keyCount = 0;
    // The latest key or event time so far, which becomes the length when none is given.
    float last = 0;
    for (auto& [key, v] : j.items()) {
        if (key == "length") {
            if (!Time(v, clip.length)) return Fail(error, "length must be a number of seconds from 0");
            haveLength = true;
        } else if (key == "wrapMode") {
            bool found = false;
            if (v.is_string())
                for (const auto& w : kWraps)
                    if (v.get<std::string>() == w.name) {
                        clip.wrapMode = w.mode;
                        found = true;
                    }
            if (!found) return Fail(error, "wrapMode must be Default, Once, Loop, PingPong or ClampForever");
        } else if (key == "curves") {
            if (!v.is_array()) return Fail(error, "curves must be a list");
            if (v.size() > kMaxAnimCurves) return Fail(error, "too many curves");
            for (size_t c = 0; c < v.size(); ++c) {
                const Json& cj = v[c];
                const std::string where = "curve " + std::to_string(c);
                if (!cj.is_object()) return Fail(error, where + " is not an object");
                AnimCurve curve;
                // The path may be left out; it then stays empty, the same as writing "".
                if (cj.contains("path")) {
                    if (!cj["path"].is_string()) return Fail(error, where + ": path is not a string");
                    curve.path = cj["path"].get<std::string>();
                }
                bool known = false;
                if (cj.contains("property") && cj["property"].is_string())
                    for (const auto& p : kProperties)
                        if (cj["property"].get<std::string>() == p.name) {
                            curve.property = p.property;
                            known = true;
                        }
                if (!known)
                    return Fail(error, where + ": property must be position, rotation, scale, anchoredPosition, "
                                               "sizeDelta, color or alpha");
                if (!cj.contains("keys") || !cj["keys"].is_array() || cj["keys"].empty())
                    return Fail(error, where + ": keys must be a list of {time, value}");
                // The property has to be known before the keys are read, because it decides how
                // many numbers each value holds.
                const int width = AnimPropertyWidth(curve.property);
                for (const Json& kj : cj["keys"]) {
                    if (++keyCount > kMaxAnimKeys) return Fail(error, "too many keys");
                    AnimKey k;
                    if (!kj.is_object() || !kj.contains("time") || !Time(kj["time"], k.time))
                        return Fail(error, where + ": a key has no time from 0");
                    if (!kj.contains("value") || !Value(kj["value"], width, k.value))
                        return Fail(error, where + ": a key's value must be " + std::to_string(width) + " number(s)");
                    // Equal times pass, which allows a jump; only a step back in time is refused.
                    // Evaluate's search depends on this order.
                    if (!curve.keys.empty() && k.time < curve.keys.back().time)
                        return Fail(error, where + ": keys are not in order of time");
                    curve.keys.push_back(k);
                }
                // Refusing other names turns a misspelled key into an error instead of a setting
                // that is silently ignored.
                for (auto& extra : cj.items())
                    if (extra.key() != "path" && extra.key() != "property" && extra.key() != "keys")
                        return Fail(error, where + ": unknown key \"" + extra.key() + "\"");
                last = std::max(last, curve.keys.back().time);
                clip.curves.push_back(std::move(curve));
            }
        } else if (key == "events") {
            if (!v.is_array()) return Fail(error, "events must be a list");
            if (v.size() > kMaxAnimEvents) return Fail(error, "too many events");
            for (const Json& ej : v) {
                AnimEvent e;
                if (!ej.is_object() || !ej.contains("time") || !Time(ej["time"], e.time))
                    return Fail(error, "an event has no time from 0");
                if (!ej.contains("function") || !ej["function"].is_string() || ej["function"].get<std::string>().empty())
                    return Fail(error, "an event names no function");
                e.function = ej["function"].get<std::string>();
                if (ej.contains("parameter")) {
                    if (!ej["parameter"].is_string()) return Fail(error, "an event's parameter is not a string");
                    e.parameter = ej["parameter"].get<std::string>();
                }
                last = std::max(last, e.time);
                clip.events.push_back(std::move(e));
            }
        } else {
            return Fail(error, "unknown key \"" + key + "\" in an animation clip");
        }
    }
    // Events, unlike keys, may be listed out of order. The stable sort keeps events of the same
    // time in the order they were written.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
    // With the last key at 1 and an event at 1.5, a clip without a length lasts 1.5 seconds. A
    // given length is kept even when it is shorter than that.
    if (!haveLength) clip.length = last;
    out = std::move(clip);
    return true;
}

// Writes the length, the path and the wrap mode even where the source left them out, so a length
// worked out by the parser becomes a stated one.
Json AnimationClipToJson(const AnimationClipData& clip) {
    Json j = Json::object();
    j["length"] = clip.length;
    for (const auto& w : kWraps)
        if (w.mode == clip.wrapMode) j["wrapMode"] = w.name;
    Json curves = Json::array();
    for (const auto& c : clip.curves) {
        Json cj = Json::object();
        cj["path"] = c.path;
        for (const auto& p : kProperties)
            if (p.property == c.property) cj["property"] = p.name;
        const int width = AnimPropertyWidth(c.property);
        Json keys = Json::array();
        for (const auto& k : c.keys) {
            Json value;
            // A single number is written bare and wider values as a list; Value reads both forms.
            if (width == 1) {
                value = k.value.x;
            } else {
                value = Json::array();
                for (int i = 0; i < width; ++i) value.push_back(k.value[i]);
            }
            // The json library makes an object of a braced list when each element is a pair
            // starting with a string.
            keys.push_back(Json{{"time", k.time}, {"value", value}});
        }
        cj["keys"] = std::move(keys);
        curves.push_back(std::move(cj));
    }
    j["curves"] = std::move(curves);
    Json events = Json::array();
    for (const auto& e : clip.events) {
        Json ej{{"time", e.time}, {"function", e.function}};
        // An empty parameter is left out, and the parser reads its absence as empty again.
        if (!e.parameter.empty()) ej["parameter"] = e.parameter;
        events.push_back(std::move(ej));
    }
    j["events"] = std::move(events);
    return j;
}

// Hands the shared helper both directions, the parser and the writer, so the clip rules stay in
// this file.
bool CompileAnimationClip(std::string_view text, std::string& compiled, std::string* error) {
    return CompileJsonAsset<AnimationClipData>(text, compiled, error, "animation clip", ParseAnimationClip,
                                               AnimationClipToJson);
}

bool LoadCompiledAnimationClip(std::string_view compiled, AnimationClipData& out, std::string* error) {
    // Uses the same parser as the compile step, so a tighter rule or lower limit there also
    // applies to clips compiled earlier.
    return LoadCborAsset(compiled, out, error, "animation clip", ParseAnimationClip);
}

}  // namespace engine
