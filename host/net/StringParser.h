#pragma once
// Text forms of numbers, vectors, colours, rectangles and integer lists, as
// they appear in configuration files, the settings file and the constant
// table. Parts are separated by "," with no spaces; numbers use "." as the
// decimal point whatever the process locale, and are written in the shortest
// form that reads back to the same value.
//
// Malformed text never throws: the plain readers log an error and give the
// type's fallback value, ParseObject logs and gives none, and the Try*
// readers give nullopt without logging, for callers that report on their own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace VeltoEngine {

// Colour with components 0 to 1. Its text form is alpha first: a,r,g,b.
struct Color {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    friend bool operator==(const Color&, const Color&) = default;
};
inline constexpr Color kOpaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};

// Rectangle by its minimum corner and size: xMin,yMin,width,height.
struct Rect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The types a text can be parsed to. The order matches Value's alternatives.
// Enum reads as a 32-bit integer and gives an Int32 value.
enum class ValueType : int32_t {
    None = 0, Bool, Int32, UInt32, Int64, Float, Double, String,
    Vector2, Vector3, Vector4, Quaternion, Color, Rect, Enum,
};

// A typed value; monostate is none.
using Value = std::variant<std::monostate, bool, int32_t, uint32_t, int64_t, float, double, std::string,
                           glm::vec2, glm::vec3, glm::vec4, glm::quat, Color, Rect>;

// The type name used in the settings files ("bool", "int32", "Vector3", ...).
const char* TypeName(ValueType type);
// The type of a name written by TypeName (case-sensitive), or nullopt.
std::optional<ValueType> TypeFromName(std::string_view name);
ValueType TypeOf(const Value& value);

template <class T> struct ValueTypeOf;
template <> struct ValueTypeOf<bool> { static constexpr ValueType value = ValueType::Bool; };
template <> struct ValueTypeOf<int32_t> { static constexpr ValueType value = ValueType::Int32; };
template <> struct ValueTypeOf<uint32_t> { static constexpr ValueType value = ValueType::UInt32; };
template <> struct ValueTypeOf<int64_t> { static constexpr ValueType value = ValueType::Int64; };
template <> struct ValueTypeOf<float> { static constexpr ValueType value = ValueType::Float; };
template <> struct ValueTypeOf<double> { static constexpr ValueType value = ValueType::Double; };
template <> struct ValueTypeOf<std::string> { static constexpr ValueType value = ValueType::String; };
template <> struct ValueTypeOf<glm::vec2> { static constexpr ValueType value = ValueType::Vector2; };
template <> struct ValueTypeOf<glm::vec3> { static constexpr ValueType value = ValueType::Vector3; };
template <> struct ValueTypeOf<glm::vec4> { static constexpr ValueType value = ValueType::Vector4; };
template <> struct ValueTypeOf<glm::quat> { static constexpr ValueType value = ValueType::Quaternion; };
template <> struct ValueTypeOf<Color> { static constexpr ValueType value = ValueType::Color; };
template <> struct ValueTypeOf<Rect> { static constexpr ValueType value = ValueType::Rect; };

class StringParser {
public:
    // Length and prefix in UTF-16 code units (what the scripts count).
    // Invalid UTF-8 counts each bad byte as one replacement character.
    static int WordCount(std::string_view text);
    // The first `limit` code units when text is longer, else text itself;
    // never splits a character (a pair that would be cut is left out).
    static std::string LimitWordCount(std::string_view text, int limit);

    static std::string ToString(bool value);  // "True" / "False"
    static std::string ToString(int32_t value);
    static std::string ToString(uint32_t value);
    static std::string ToString(int64_t value);
    static std::string ToString(float value);
    static std::string ToString(double value);
    static std::string ToString(const glm::vec2& v);
    static std::string ToString(const glm::vec3& v);
    static std::string ToString(const glm::vec4& v);
    static std::string ToString(const glm::quat& q);  // x,y,z,w
    static std::string ToString(const Color& c);      // a,r,g,b
    static std::string ToString(const Rect& r);
    // By the value's type; none gives "".
    static std::string ToString(const Value& value);

    // The value of that type, or none (with an error logged) when the text
    // does not read as one. A quaternion reads from 4 parts x,y,z,w or from
    // 3 parts as Euler angles in degrees.
    static Value ParseObject(std::string_view text, ValueType type);
    // As ParseObject, without logging; `why` says what the text is not.
    static Value TryParseObject(std::string_view text, ValueType type, std::string* why = nullptr);
    template <class T>
    static T ParseObject(std::string_view text) {
        Value v = ParseObject(text, ValueTypeOf<T>::value);
        if (auto* p = std::get_if<T>(&v)) return *p;
        return T{};
    }
    // Converts a value to another type (numbers directly, with range check
    // and rounding to nearest; anything else through its text form). None
    // when it does not convert; no error is logged.
    static Value ConvertTo(const Value& value, ValueType type);

    // Readers. On malformed text they log an error and give the fallback:
    // zero vectors, opaque black, an empty rectangle, an empty list.
    static Color ParseColor(std::string_view text);      // at least 4 parts a,r,g,b
    static Color ParseByteColor(std::string_view text);  // at least 4 parts, 0 to 255 each
    static glm::vec2 ParseVector2(std::string_view text);  // parts 0 and 1
    static glm::vec3 ParseVector3(std::string_view text);  // exactly 3 parts
    static glm::vec4 ParseVector4(std::string_view text);  // exactly 4 parts
    static glm::quat ParseQuaternion(std::string_view text);  // exactly 4 parts x,y,z,w; else (0,0,0,0)
    static Rect ParseRect(std::string_view text);  // parts 0 to 3
    // Integers separated by `separator`; parts empty after trimming are skipped.
    static std::vector<int> ParseIntArray(std::string_view text, char separator);
    // Lines split at line feeds, last line first; integers split at spaces.
    static std::vector<int> ParseIntMatrix(std::string_view text);

    // Numbers, locale-independent: surrounding white space and a leading "+"
    // are allowed; the whole text must be the number; out-of-range values,
    // infinities and NaN are rejected.
    static std::optional<float> TryParseFloat(std::string_view text);
    static std::optional<double> TryParseDouble(std::string_view text);
    static std::optional<int32_t> TryParseInt(std::string_view text);
    static std::optional<uint32_t> TryParseUInt(std::string_view text);
    static std::optional<int64_t> TryParseInt64(std::string_view text);
    // "True" / "False" in any case, white space trimmed.
    static std::optional<bool> TryParseBool(std::string_view text);

    // Splits at `separator` (no trimming), keeping empty parts.
    static std::vector<std::string_view> Split(std::string_view text, char separator);
    static std::string_view Trim(std::string_view text);
};

}  // namespace VeltoEngine
