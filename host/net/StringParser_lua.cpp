/*
 * Registers the ValueType enumeration and the StringParser functions with a Lua state, so that
 * scripts can parse and print typed text. Functions whose C++ signature already fits are bound
 * directly; lambdas stand where an overload has to be picked or a script string must first become
 * a C++ value. Two helpers do that conversion, one for type names and one for separators, and both
 * throw on input they cannot use.
 */
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/net/StringParser.h"
#include "host/script/LuaGlue.h"
#include "host/script/LuaRegistry.h"

using VeltoEngine::StringParser;
using VeltoEngine::Value;
using VeltoEngine::ValueType;

namespace {

// The type to parse to, as the enumeration or as the name the settings
// files use ("bool", "int32", "Vector3", ...).
ValueType TypeNamed(const std::string& name) {
    // An unknown name throws, whereas malformed text is logged by ParseObject and gives none, so a
    // misspelt type is not mistaken for bad data.
    if (auto t = VeltoEngine::TypeFromName(name)) return *t;
    throw std::runtime_error("unknown value type \"" + name + "\"");
}

char Separator(const std::string& text) {
    // The size counts bytes: "," passes, while "" and a character such as "é", two bytes in UTF-8,
    // both throw.
    if (text.size() != 1) throw std::runtime_error("the separator is one character");
    return text[0];
}

}  // namespace

void RegisterStringParserLua(lua_State* L) {
    // A type added to ValueType has no name registered here until it gets its own entry in this
    // chain.
    lua::Enum<ValueType>(L, "VeltoEngine.ValueType")
        .Value("None", ValueType::None)
        .Value("Bool", ValueType::Bool)
        .Value("Int32", ValueType::Int32)
        .Value("UInt32", ValueType::UInt32)
        .Value("Int64", ValueType::Int64)
        .Value("Float", ValueType::Float)
        .Value("Double", ValueType::Double)
        .Value("String", ValueType::String)
        .Value("Vector2", ValueType::Vector2)
        .Value("Vector3", ValueType::Vector3)
        .Value("Vector4", ValueType::Vector4)
        .Value("Quaternion", ValueType::Quaternion)
        .Value("Color", ValueType::Color)
        .Value("Rect", ValueType::Rect)
        .Value("Enum", ValueType::Enum);

    // ToString goes through Value, so one entry serves all the overloads. The two ParseObject
    // entries differ only in the second parameter, the enumeration or a type name.
    lua::Class<StringParser>(L, "VeltoEngine.StringParser")
        .Static("WordCount", &StringParser::WordCount)
        .Static("LimitWordCount", &StringParser::LimitWordCount)
        .Static("ToString", [](const Value& v) { return StringParser::ToString(v); })
        .Static("ParseObject", [](std::string_view text, ValueType type) { return StringParser::ParseObject(text, type); })
        .Static("ParseObject",
                [](std::string_view text, const std::string& type) { return StringParser::ParseObject(text, TypeNamed(type)); })
        .Static("ParseColor", &StringParser::ParseColor)
        .Static("ParseByteColor", &StringParser::ParseByteColor)
        .Static("ParseVector2", &StringParser::ParseVector2)
        .Static("ParseVector3", &StringParser::ParseVector3)
        .Static("ParseVector4", &StringParser::ParseVector4)
        .Static("ParseQuaternion", &StringParser::ParseQuaternion)
        .Static("ParseRect", &StringParser::ParseRect)
        .Static("ParseIntArray",
                [](std::string_view text, const std::string& separator) {
                    return StringParser::ParseIntArray(text, Separator(separator));
                })
        .Static("ParseIntMatrix", &StringParser::ParseIntMatrix);
}
