/*
 * Lets nlohmann::json convert glm's vec2, vec3, vec4 and quat by argument-dependent lookup, which
 * is why the functions sit in namespace glm. Writing builds an array of plain numbers; reading
 * goes through one shared checker that fails by throwing.
 */
#pragma once
// JSON forms of the vector types template fields use: arrays of numbers.
// A quaternion is [x, y, z, w].
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

namespace glm {

inline void to_json(nlohmann::json& j, const vec2& v) { j = {v.x, v.y}; }
inline void to_json(nlohmann::json& j, const vec3& v) { j = {v.x, v.y, v.z}; }
inline void to_json(nlohmann::json& j, const vec4& v) { j = {v.x, v.y, v.z, v.w}; }
inline void to_json(nlohmann::json& j, const quat& q) { j = {q.x, q.y, q.z, q.w}; }

namespace detail_json {
template <int N>
inline void Numbers(const nlohmann::json& j, float (&out)[N]) {
    // Throws a json type_error, so a caller that catches nlohmann's exceptions handles a wrong
    // length and a non-number alike.
    if (!j.is_array() || j.size() != N) throw nlohmann::json::type_error::create(302, "expected a list of " + std::to_string(N) + " numbers", &j);
    for (int i = 0; i < N; ++i) {
        if (!j[i].is_number()) throw nlohmann::json::type_error::create(302, "expected a number", &j);
        out[i] = j[i].get<float>();
    }
}
}  // namespace detail_json

inline void from_json(const nlohmann::json& j, vec2& v) {
    float f[2];
    detail_json::Numbers<2>(j, f);
    v = {f[0], f[1]};
}
inline void from_json(const nlohmann::json& j, vec3& v) {
    float f[3];
    detail_json::Numbers<3>(j, f);
    v = {f[0], f[1], f[2]};
}
inline void from_json(const nlohmann::json& j, vec4& v) {
    float f[4];
    detail_json::Numbers<4>(j, f);
    v = {f[0], f[1], f[2], f[3]};
}
inline void from_json(const nlohmann::json& j, quat& q) {
    float f[4];
    detail_json::Numbers<4>(j, f);
    // glm's constructor takes w first while the list has it last: [0, 0, 0, 1] becomes quat(1, 0,
    // 0, 0), the identity.
    q = quat(f[3], f[0], f[1], f[2]);
}

}  // namespace glm
