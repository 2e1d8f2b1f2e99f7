#pragma once
// Field helpers the component-type registrations share: colours as [r, g,
// b(, a)] arrays, enumerations by their names, properties read through a
// getter and written through a setter, and a graphic's own fields.
#include <cstddef>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/bundle/ComponentRegistry.h"
#include "engine/render/Color.h"

namespace engine::fields {

using Json = nlohmann::json;

inline Json ColorJson(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// Three or four numbers; alpha is 1 when left out.
inline bool ReadColor(const Json& j, Color& out) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        v[i] = j[i].get<float>();
    }
    out = Color(v[0], v[1], v[2], v[3]);
    return true;
}

template <class T>
void ColorField(ComponentRegistry::Builder<T>& b, const char* name, Color T::*member) {
    b.Field(
        name, [member](const T& c) { return ColorJson(c.*member); },
        [member](T& c, const Json& j) { return ReadColor(j, c.*member); });
}

// An enumeration written by its names, in value order from 0; the member
// may be one of a base class.
template <class T, class U, class E, size_t N>
void EnumField(ComponentRegistry::Builder<T>& b, const char* name, E U::*member, const char* const (&names)[N]) {
    static_assert(std::is_base_of_v<U, T>);
    b.Field(
        name, [member, &names](const T& c) { return Json(names[static_cast<size_t>(c.*member)]); },
        [member, &names](T& c, const Json& j) {
            if (!j.is_string()) return false;
            for (size_t k = 0; k < N; ++k)
                if (j.get<std::string>() == names[k]) {
                    c.*member = static_cast<E>(k);
                    return true;
                }
            return false;
        });
}

template <class T, class G, class S>
void BoolProperty(ComponentRegistry::Builder<T>& b, const char* name, bool (G::*get)() const, void (S::*set)(bool)) {
    b.Field(
        name, [get](const T& c) { return Json((c.*get)()); },
        [set](T& c, const Json& j) {
            if (!j.is_boolean()) return false;
            (c.*set)(j.get<bool>());
            return true;
        });
}

template <class T, class G, class S>
void FloatProperty(ComponentRegistry::Builder<T>& b, const char* name, float (G::*get)() const, void (S::*set)(float)) {
    b.Field(
        name, [get](const T& c) { return Json((c.*get)()); },
        [set](T& c, const Json& j) {
            if (!j.is_number()) return false;
            (c.*set)(j.get<float>());
            return true;
        });
}

// A graphic's colour (through SetColor, so it redraws) and raycast target.
template <class T>
void GraphicFields(ComponentRegistry::Builder<T>& b) {
    b.Field(
         "color", [](const T& g) { return ColorJson(g.color()); },
         [](T& g, const Json& j) {
             Color c;
             if (!ReadColor(j, c)) return false;
             g.SetColor(c);
             return true;
         })
        .Field("raycastTarget", &T::raycastTarget);
}

}  // namespace engine::fields
