/*
 * Turns game text into numbers, vectors, colours, rectangles and tagged Values, and writes them
 * back as text, with commas between the parts. The Try readers return nothing for malformed text;
 * the Parse methods build on them, log the reason through LogBad and return a fallback. Composite
 * readers go through ReadFloats, which splits at commas and sends each part to ParseNumber, so
 * whitespace around a part does no harm. ConvertTo changes a Value directly between number types
 * and otherwise writes it as text and reads it again, which ties each ToString to the part order
 * its reader expects.
 */
#include "host/net/StringParser.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include <utf8.h>

#include "host/base/DebugInfo.h"

namespace VeltoEngine {
namespace {

// Game text can be long; an error line shows only its start.
std::string Quote(std::string_view text) {
    // Counted in bytes: a text of 80 is shown whole, one of 81 loses its last byte to the dots.
    constexpr size_t kMax = 80;
    if (text.size() <= kMax) return "\"" + std::string(text) + "\"";
    return "\"" + std::string(text.substr(0, kMax)) + "...\"";
}

void LogBad(std::string_view what, std::string_view text) {
    DebugInfo::Log("StringParser: " + Quote(text) + " is not " + std::string(what), LogLevel::Error);
}

// Strips the optional "+" that from_chars does not take; a sign must be
// followed by the number itself.
std::string_view NumberBody(std::string_view text) {
    text = StringParser::Trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this test "+-5" would lose its plus and read as -5. The empty view tells
        // ParseNumber that there is no number.
        if (text.empty() || text.front() == '-' || text.front() == '+') return {};
    }
    return text;
}

// Reads the whole trimmed text as one number, whatever the locale. Leftover characters fail it, so
// "12abc" and "0x10" are not numbers. An integer outside the range of T fails too instead of
// wrapping, and an unsigned T takes no minus sign.
template <class T>
std::optional<T> ParseNumber(std::string_view text) {
    text = NumberBody(text);
    if (text.empty()) return std::nullopt;
    T value{};
    const char* last = text.data() + text.size();
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>) r = std::from_chars(text.data(), last, value, std::chars_format::general);
    else r = std::from_chars(text.data(), last, value, 10);
    if (r.ec != std::errc() || r.ptr != last) return std::nullopt;
    // from_chars also accepts "inf" and "nan"; they are turned away here so that a parsed value is
    // finite.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// Writes the shortest digits that read back as the same value, so 0.1f gives "0.1" and a finite
// number survives the round trip through ParseNumber.
template <class T>
std::string FormatNumber(T value) {
    std::array<char, 64> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    if (ec != std::errc()) return "0";
    return std::string(buf.data(), end);
}

// By member, so the storage order of the quaternion type does not matter.
glm::quat QuatXYZW(float x, float y, float z, float w) {
    glm::quat q;
    q.x = x; q.y = y; q.z = z; q.w = w;
    return q;
}

// The first `use` parts of `text` (split at ",") as floats, and how many
// parts it has. Gives nullopt when one of those parts is not a number; parts
// past `use` are not read.
struct Floats {
    std::vector<float> v;
    // Counts the unread parts too, so callers can tell missing parts from surplus ones.
    size_t count = 0;
};
std::optional<Floats> ReadFloats(std::string_view text, size_t use) {
    Floats out;
    // Empty text still splits into one empty part, which is not a number, so it fails in the loop.
    // With use 2, "1,2,x" gives v = {1, 2} and count 3.
    auto parts = StringParser::Split(text, ',');
    out.count = parts.size();
    for (size_t i = 0; i < parts.size() && i < use; ++i) {
        auto f = StringParser::TryParseFloat(parts[i]);
        if (!f) return std::nullopt;
        out.v.push_back(*f);
    }
    return out;
}

// The readers below give nullopt for malformed text and fill `why`.
std::optional<glm::vec2> TryVector2(std::string_view text, std::string& why) {
    auto f = ReadFloats(text, 2);
    if (!f) { why = "a 2-vector (bad number)"; return std::nullopt; }
    // Surplus parts are tolerated here: "4,5,6" gives (4, 5). The 3-vector and 4-vector readers
    // insist on the exact count.
    if (f->count < 2) { why = "a 2-vector (needs 2 parts)"; return std::nullopt; }
    return glm::vec2(f->v[0], f->v[1]);
}

std::optional<glm::vec3> TryVector3(std::string_view text, std::string& why) {
    auto f = ReadFloats(text, 3);
    if (!f) { why = "a 3-vector (bad number)"; return std::nullopt; }
    // A trailing comma adds an empty part, so "1,2,3," has count 4 and fails here.
    if (f->count != 3) { why = "a 3-vector (needs exactly 3 parts)"; return std::nullopt; }
    return glm::vec3(f->v[0], f->v[1], f->v[2]);
}

// The name goes into the reason, so the quaternion reader can share this code and still report its
// own kind.
std::optional<glm::vec4> TryVector4(std::string_view text, std::string& why, const char* name) {
    auto f = ReadFloats(text, 4);
    if (!f) { why = std::string(name) + " (bad number)"; return std::nullopt; }
    if (f->count != 4) { why = std::string(name) + " (needs exactly 4 parts)"; return std::nullopt; }
    return glm::vec4(f->v[0], f->v[1], f->v[2], f->v[3]);
}

std::optional<glm::quat> TryQuaternion(std::string_view text, std::string& why) {
    auto v = TryVector4(text, why, "a quaternion");
    if (!v) return std::nullopt;
    return QuatXYZW(v->x, v->y, v->z, v->w);
}

// The text carries alpha first, while Color takes it last. With scale 255, "255,51,0,0" gives r
// 0.2, g 0, b 0 and a 1.
std::optional<Color> TryColor(std::string_view text, std::string& why, float scale) {
    auto f = ReadFloats(text, 4);
    if (!f) { why = "a colour (bad number)"; return std::nullopt; }
    if (f->count < 4) { why = "a colour (needs 4 parts a,r,g,b)"; return std::nullopt; }
    // At scale 1 there is no range check: parts below 0 or above 1 pass through unchanged.
    if (scale != 1.0f)
        for (float part : f->v)
            if (part < 0.0f || part > scale) { why = "a byte colour (parts 0 to 255)"; return std::nullopt; }
    return Color{f->v[1] / scale, f->v[2] / scale, f->v[3] / scale, f->v[0] / scale};
}

std::optional<Rect> TryRect(std::string_view text, std::string& why) {
    auto f = ReadFloats(text, 4);
    if (!f) { why = "a rectangle (bad number)"; return std::nullopt; }
    if (f->count < 4) { why = "a rectangle (needs 4 parts)"; return std::nullopt; }
    return Rect{f->v[0], f->v[1], f->v[2], f->v[3]};
}

// The reference for why matters: callers run the reader in the same argument list, where the order
// of evaluation is not fixed, and a copy could be made before the reader has filled it.
template <class T>
T OrLog(std::optional<T> v, const std::string& why, std::string_view text, T fallback) {
    if (v) return *v;
    LogBad(why, text);
    return fallback;
}

// Appends each part that is not empty after trimming, as an int; false
// when one is not an int.
bool AppendInts(const std::vector<std::string_view>& parts, std::vector<int>& out) {
    // Skipping blanks lets "1,,2" and a trailing separator through. On false, out keeps the ints
    // added so far, so the caller must drop them.
    for (auto part : parts) {
        if (StringParser::Trim(part).empty()) continue;
        auto v = StringParser::TryParseInt(part);
        if (!v) return false;
        out.push_back(*v);
    }
    return true;
}

// Valid UTF-8 (bad bytes replaced) so that the code-unit walks below are safe.
std::string ValidUtf8(std::string_view text) {
    // The checked utf8::next throws on a malformed sequence, so the walks must run on this copy
    // and not on the raw input.
    if (utf8::is_valid(text.begin(), text.end())) return std::string(text);
    std::string out;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

}  // namespace

// TypeFromName matches against these names, case included, so changing one also changes what it
// accepts. The last return serves a number outside the enumeration.
const char* TypeName(ValueType type) {
    switch (type) {
        case ValueType::None: return "none";
        case ValueType::Bool: return "bool";
        case ValueType::Int32: return "int32";
        case ValueType::UInt32: return "uint32";
        case ValueType::Int64: return "int64";
        case ValueType::Float: return "float";
        case ValueType::Double: return "double";
        case ValueType::String: return "string";
        case ValueType::Vector2: return "Vector2";
        case ValueType::Vector3: return "Vector3";
        case ValueType::Vector4: return "Vector4";
        case ValueType::Quaternion: return "Quaternion";
        case ValueType::Color: return "Color";
        case ValueType::Rect: return "Rect";
        case ValueType::Enum: return "enum";
    }
    return "none";
}

std::optional<ValueType> TypeFromName(std::string_view name) {
    // Goes through the enumerators by number, which needs them consecutive from Bool to Enum. None
    // is left out, so "none" is not found, just like an unknown name.
    for (int i = static_cast<int>(ValueType::Bool); i <= static_cast<int>(ValueType::Enum); ++i)
        if (name == TypeName(static_cast<ValueType>(i))) return static_cast<ValueType>(i);
    return std::nullopt;
}

// Takes the variant's index as the enumerator, so the alternatives of Value and the ValueType list
// must keep the same order; a type inserted in one alone would shift the ones after it.
ValueType TypeOf(const Value& value) { return static_cast<ValueType>(value.index()); }

// Strips ASCII whitespace; other Unicode spaces stay. The result points into text and is valid no
// longer than its storage. Blank text gives an empty view.
std::string_view StringParser::Trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    auto b = text.find_first_not_of(kSpace);
    if (b == std::string_view::npos) return {};
    auto e = text.find_last_not_of(kSpace);
    return text.substr(b, e - b + 1);
}

// n separators give n + 1 parts, empty ones included: "a,,b" gives "a", "" and "b", and empty text
// gives one empty part. The parts are views, so the storage behind text must outlive them.
std::vector<std::string_view> StringParser::Split(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        auto pos = text.find(separator, start);
        if (pos == std::string_view::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

// Counts UTF-16 code units, not words or bytes: a code point above U+FFFF takes a surrogate pair
// and counts 2, any other counts 1.
int StringParser::WordCount(std::string_view text) {
    std::string valid = ValidUtf8(text);
    int units = 0;
    for (auto it = valid.begin(); it != valid.end();) units += utf8::next(it, valid.end()) > 0xFFFF ? 2 : 1;
    return units;
}

std::string StringParser::LimitWordCount(std::string_view text, int limit) {
    std::string valid = ValidUtf8(text);
    if (limit <= 0) return {};
    int units = 0;
    for (auto it = valid.begin(); it != valid.end();) {
        auto start = it;
        int n = utf8::next(it, valid.end()) > 0xFFFF ? 2 : 1;
        // Cuts before the code point that would overstep the limit, so a surrogate pair is not
        // halved. With limit 3, two letters and a code point above U+FFFF need 4 units, and just
        // the two letters come back.
        if (units + n > limit) return std::string(valid.begin(), start);
        units += n;
    }
    return valid;
}

// TryParseBool ignores case, so these capitalised words read back.
std::string StringParser::ToString(bool value) { return value ? "True" : "False"; }
std::string StringParser::ToString(int32_t value) { return FormatNumber(value); }
std::string StringParser::ToString(uint32_t value) { return FormatNumber(value); }
std::string StringParser::ToString(int64_t value) { return FormatNumber(value); }
std::string StringParser::ToString(float value) { return FormatNumber(value); }
std::string StringParser::ToString(double value) { return FormatNumber(value); }

std::string StringParser::ToString(const glm::vec2& v) { return ToString(v.x) + "," + ToString(v.y); }
std::string StringParser::ToString(const glm::vec3& v) {
    return ToString(v.x) + "," + ToString(v.y) + "," + ToString(v.z);
}
std::string StringParser::ToString(const glm::vec4& v) {
    return ToString(v.x) + "," + ToString(v.y) + "," + ToString(v.z) + "," + ToString(v.w);
}
std::string StringParser::ToString(const glm::quat& q) {
    return ToString(q.x) + "," + ToString(q.y) + "," + ToString(q.z) + "," + ToString(q.w);
}
// Alpha goes first to match TryColor; changing the order in one of the two alone would swap
// channels on a round trip.
std::string StringParser::ToString(const Color& c) {
    return ToString(c.a) + "," + ToString(c.r) + "," + ToString(c.g) + "," + ToString(c.b);
}
std::string StringParser::ToString(const Rect& r) {
    return ToString(r.x) + "," + ToString(r.y) + "," + ToString(r.width) + "," + ToString(r.height);
}

// An empty Value and an empty string both give empty text, so the two cannot be told apart
// afterwards.
std::string StringParser::ToString(const Value& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) return {};
            else if constexpr (std::is_same_v<T, std::string>) return v;
            else return ToString(v);
        },
        value);
}

std::optional<float> StringParser::TryParseFloat(std::string_view text) { return ParseNumber<float>(text); }
std::optional<double> StringParser::TryParseDouble(std::string_view text) { return ParseNumber<double>(text); }
std::optional<int32_t> StringParser::TryParseInt(std::string_view text) { return ParseNumber<int32_t>(text); }
std::optional<uint32_t> StringParser::TryParseUInt(std::string_view text) { return ParseNumber<uint32_t>(text); }
std::optional<int64_t> StringParser::TryParseInt64(std::string_view text) { return ParseNumber<int64_t>(text); }

std::optional<bool> StringParser::TryParseBool(std::string_view text) {
    text = Trim(text);
    // b must consist of lower-case letters. Setting bit 0x20 turns "T" (0x54) into "t" (0x74), and
    // for a letter in b just its two cases can match.
    auto equalsNoCase = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if ((a[i] | 0x20) != b[i]) return false;
        return true;
    };
    if (equalsNoCase(text, "true")) return true;
    if (equalsNoCase(text, "false")) return false;
    // Numbers are not booleans here: "1" and "0" end at this return.
    return std::nullopt;
}

Value StringParser::ParseObject(std::string_view text, ValueType type) {
    std::string why;
    Value v = TryParseObject(text, type, &why);
    // The empty Value is the mark of failure, so empty text read as a String counts as success and
    // logs nothing.
    if (std::holds_alternative<std::monostate>(v)) LogBad(why, text);
    return v;
}

Value StringParser::TryParseObject(std::string_view text, ValueType type, std::string* whyOut) {
    std::string why;
    // The reader runs as the argument, before this body, so why already holds its reason if it
    // gave one; what is used otherwise. A null whyOut drops the reason and keeps the failure.
    auto wrap = [&](auto opt, const char* what) -> Value {
        if (opt) return Value(*opt);
        if (whyOut) *whyOut = why.empty() ? what : why;
        return Value{};
    };
    switch (type) {
        case ValueType::None: return wrap(std::optional<bool>{}, "of a known type");
        case ValueType::Bool: return wrap(TryParseBool(text), "a boolean");
        // Enum shares the integer reader, so it takes the number and not an enumerator's name, and
        // yields an int32 Value.
        case ValueType::Int32:
        case ValueType::Enum: return wrap(TryParseInt(text), "a 32-bit integer");
        case ValueType::UInt32: return wrap(TryParseUInt(text), "an unsigned 32-bit integer");
        case ValueType::Int64: return wrap(TryParseInt64(text), "a 64-bit integer");
        case ValueType::Float: return wrap(TryParseFloat(text), "a float");
        case ValueType::Double: return wrap(TryParseDouble(text), "a double");
        // Taken as it stands, surrounding whitespace included; this case cannot fail.
        case ValueType::String: return Value(std::string(text));
        case ValueType::Vector2: return wrap(TryVector2(text, why), "");
        case ValueType::Vector3: return wrap(TryVector3(text, why), "");
        case ValueType::Vector4: return wrap(TryVector4(text, why, "a 4-vector"), "");
        case ValueType::Quaternion:
            // Four parts are the components x, y, z, w. Three are Euler angles in degrees, so
            // "0,90,0" is a quarter turn about y.
            if (Split(text, ',').size() == 4) return wrap(TryQuaternion(text, why), "");
            if (auto euler = TryVector3(text, why)) return Value(glm::quat(glm::radians(*euler)));
            // With a wrong number of parts, the 3-vector reason would hide that four are accepted
            // too, so it gives way to the general one. A bad number keeps its reason: "1,x,3"
            // reports "a 3-vector (bad number)".
            if (why.find("bad number") == std::string::npos) why.clear();
            return wrap(std::optional<glm::quat>{}, "a quaternion or Euler angles");
        case ValueType::Color: return wrap(TryColor(text, why, 1.0f), "");
        case ValueType::Rect: return wrap(TryRect(text, why), "");
    }
    return wrap(std::optional<bool>{}, "of a known type");
}

// Gives an empty Value when the conversion is not possible, and logs nothing. On the text route
// the target's part order decides: a 4-vector becomes a colour with x as its alpha, and a 3-vector
// becomes a quaternion by way of Euler angles.
Value StringParser::ConvertTo(const Value& value, ValueType type) {
    if (TypeOf(value) == type) return value;
    if (std::holds_alternative<std::monostate>(value)) return Value{};
    auto asNumber = [](const Value& v) -> std::optional<double> {
        return std::visit(
            [](const auto& x) -> std::optional<double> {
                using T = std::decay_t<decltype(x)>;
                // bool is left out, so it does not become 1 or 0. It takes the text route, where
                // "True" fails for a number type but serves as a string.
                if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) return static_cast<double>(x);
                else return std::nullopt;
            },
            v);
    };
    auto inRange = [](double d, auto limitOf) {
        using L = decltype(limitOf);
        // Tested in double ahead of the cast, because casting an out-of-range floating value to an
        // integer is undefined. NaN fails both comparisons and so ends as an empty Value.
        return d >= static_cast<double>(std::numeric_limits<L>::lowest()) &&
               d <= static_cast<double>(std::numeric_limits<L>::max());
    };
    if (auto d = asNumber(value)) {
        // Rounds to the nearest integer, halves to the even one in the default rounding mode: 2.5
        // gives 2 and 3.5 gives 4. Rounding precedes the range test, so 2147483647.4 still fits an
        // int32.
        double r = std::nearbyint(*d);
        switch (type) {
            case ValueType::Int32:
            case ValueType::Enum: return inRange(r, int32_t{}) ? Value(static_cast<int32_t>(r)) : Value{};
            case ValueType::UInt32: return inRange(r, uint32_t{}) ? Value(static_cast<uint32_t>(r)) : Value{};
            // 2^63 is not below the limit's double; compare strictly.
            case ValueType::Int64:
                return (r >= -9223372036854775808.0 && r < 9223372036854775808.0) ? Value(static_cast<int64_t>(r))
                                                                                  : Value{};
            case ValueType::Float: return inRange(*d, float{}) ? Value(static_cast<float>(*d)) : Value{};
            case ValueType::Double: return Value(*d);
            // String, Bool and the composite targets go on to the text route. That keeps a large
            // int64 exact as a string, since it is formatted from value and not from the double.
            default: break;
        }
    }
    return TryParseObject(ToString(value), type);
}

Color StringParser::ParseColor(std::string_view text) {
    std::string why;
    return OrLog(TryColor(text, why, 1.0f), why, text, kOpaqueBlack);
}

Color StringParser::ParseByteColor(std::string_view text) {
    std::string why;
    // The scale brings the parts down to 0 to 1 and turns on the range check, so "255,300,0,0"
    // falls back to opaque black.
    return OrLog(TryColor(text, why, 255.0f), why, text, kOpaqueBlack);
}

glm::vec2 StringParser::ParseVector2(std::string_view text) {
    std::string why;
    return OrLog(TryVector2(text, why), why, text, glm::vec2(0.0f));
}

glm::vec3 StringParser::ParseVector3(std::string_view text) {
    std::string why;
    return OrLog(TryVector3(text, why), why, text, glm::vec3(0.0f));
}

glm::vec4 StringParser::ParseVector4(std::string_view text) {
    std::string why;
    return OrLog(TryVector4(text, why, "a 4-vector"), why, text, glm::vec4(0.0f));
}

glm::quat StringParser::ParseQuaternion(std::string_view text) {
    std::string why;
    // Four components are required here; Euler angles are not accepted as they are in
    // TryParseObject. The fallback has w = 0, so it is not the identity rotation.
    return OrLog(TryQuaternion(text, why), why, text, QuatXYZW(0.0f, 0.0f, 0.0f, 0.0f));
}

Rect StringParser::ParseRect(std::string_view text) {
    std::string why;
    return OrLog(TryRect(text, why), why, text, Rect{});
}

std::vector<int> StringParser::ParseIntArray(std::string_view text, char separator) {
    std::vector<int> out;
    // All or nothing: "1,x,3" gives an empty list and a log line, not {1}. Empty text gives an
    // empty list too, but without a log line.
    if (AppendInts(Split(text, separator), out)) return out;
    LogBad("a list of integers", text);
    return {};
}

std::vector<int> StringParser::ParseIntMatrix(std::string_view text) {
    std::vector<int> out;
    auto lines = Split(text, '\n');
    // The last line goes first: "1 2" above "3 4" gives 3, 4, 1, 2. Blank lines add nothing, and a
    // "\r" before the line break is trimmed off with its number. Row lengths are neither checked
    // nor returned, so the caller must know the width.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (AppendInts(Split(*line, ' '), out)) continue;
        LogBad("a matrix of integers", text);
        return {};
    }
    return out;
}

}  // namespace VeltoEngine
